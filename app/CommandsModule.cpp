#include "app/CommandLine.h"
#include "app/Window.h"

// The one symbol main looks up in the commands module: the whole command
// line, parsed and answered as korvane.com answers it.
extern "C" __attribute__((visibility("default"))) int korvane_run_program(int argc, char* argv[])
{
    return korvane::RunProgram(argc, argv, korvane::StartWindow);
}
