#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's standard streams, the one part of the command line that
// differs between platforms: ConsolePosix.cpp, ConsoleWindows.cpp.

namespace korvane {

enum class Stream { Output, Errors };

// Writes text where the user who started the program reads it. A text
// that does not reach its stream (a full disk, a closed stream) is
// remembered for FinishOutput, and nothing more is written there. A pipe
// closed by its reader (`| head -1`) ends the program by SIGPIPE, as any
// other program's.
void Print(Stream stream, const QString& text);

// Flushes both streams and returns the status to exit with: `status`, or 1
// in its place when a text printed was lost, which standard error then
// says where it still can.
int FinishOutput(int status);

// What standard error says when standard output lost a text.
QString LostOutputText(const QString& systemText);

// The bytes Print writes into a pipe or a file (not a console): UTF-8, with
// the platform's line ends.
QByteArray PipedBytes(const QString& text);

// main's arguments as the user typed them (on Windows argv holds them only
// in the ANSI code page, which may lack their letters).
QStringList ProgramArguments(int argc, char* argv[]);

}  // namespace korvane
