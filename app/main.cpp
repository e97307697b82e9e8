/*
 * Hands the process's arguments to RunLauncher or RunProgram, chosen at compile time.
 */
#include "app/CommandLine.h"
#include "app/Window.h"

int main(int argc, char* argv[])
{
#ifdef KORVANE_COMMANDS_MODULE
    return korvane::RunLauncher(argc, argv);
#else
    return korvane::RunProgram(argc, argv, korvane::StartWindow);
#endif
}
