#include "app/CommandLine.h"
#include "app/Window.h"

// The one symbol main looks up in the commands module: the whole command
// line, parsed and answered as korvane.com answers it, in the process main
// has prepared.
extern "C" __attribute__((visibility("default"))) int korvane_run_program(int argc, char* argv[], char* programName)
{
    return korvane::RunPreparedProgram(argc, argv, programName, korvane::StartWindow);
}
