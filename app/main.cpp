#include "CommandLine.h"
#include "StartUp.h"
#include "Window.h"

int main(int argc, char* argv[])
{
    korvane::PrepareProcess();
    if (const std::optional<int> answered = korvane::AnswerWithoutWindow(argc, argv))
        return *answered;
    return korvane::StartWindow(argc, argv);
}
