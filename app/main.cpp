#include "app/CommandLine.h"
#include "app/StartUp.h"
#include "app/Window.h"

int main(int argc, char* argv[])
{
    korvane::PrepareProcess();
    if (const std::optional<int> answered = korvane::AnswerWithoutWindow(argc, argv))
        return *answered;
    return korvane::StartWindow(argc, argv);
}
