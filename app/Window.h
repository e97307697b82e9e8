#pragma once

// The window, apart from main: on Linux it lives in a module of its own
// (korvane-window.so) that main loads only when the window is asked for, so
// that --show and --set load Qt Core alone and start as fast as any small
// Qt Core program; on Windows korvane.exe holds it.

#include "app/CommandLine.h"

#include <QString>

#include <optional>

namespace korvane {

// Runs the window under a QApplication made from `argc` and `argv` (the
// program's name and Qt's own options only: the command line was parsed
// already), opening `file` in it when there is one; returns the exit status.
int RunWindow(int argc, char* argv[], const std::optional<QString>& file);

// RunWindow for the parsed command line; on Linux first whether there is a
// display to show the window on, then the module loaded.
int StartWindow(const CommandLine& command, char* programName);

// main on Linux: `korvane` and `korvane FILE` start the window at once; any
// other command line goes to the commands module (korvane-commands.so),
// which parses it whole and answers it, or starts the window itself. The
// window's start so maps none of the commands' code, texts and imports.
int RunLauncher(int argc, char* argv[]);

}  // namespace korvane
