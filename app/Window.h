#pragma once

// The window, apart from main: on Linux it lives in a module of its own
// (korvane-window.so) that main loads only when the window is asked for, so
// that --show and --set load Qt Core alone and start as fast as any small
// Qt Core program; on Windows korvane.exe holds it.

namespace korvane {

// Runs the window under a QApplication for main's arguments; returns the
// exit status.
int RunWindow(int argc, char* argv[]);

// RunWindow, loading the module first where there is one.
int StartWindow(int argc, char* argv[]);

}  // namespace korvane
