#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's standard streams, the one part of the command line that
// differs between platforms: ConsolePosix.cpp, ConsoleWindows.cpp.

namespace korvane {

enum class Stream { Output, Errors };

// Writes text where the user who started the program reads it.
void Print(Stream stream, const QString& text);

// The bytes Print writes into a pipe or a file (not a console): UTF-8, with
// the platform's line ends.
QByteArray PipedBytes(const QString& text);

// main's arguments as the user typed them (on Windows argv holds them only
// in the ANSI code page, which may lack their letters).
QStringList ProgramArguments(int argc, char* argv[]);

}  // namespace korvane
