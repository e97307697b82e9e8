#include "app/CommandLine.h"
#include "app/Window.h"

int main(int argc, char* argv[])
{
    return korvane::RunProgram(argc, argv, korvane::StartWindow);
}
