#pragma once

#include "app/CommandLine.h"

#include <QString>
#include <QStringList>

#include <optional>

// The window's two plain command lines, `korvane` and `korvane FILE`, read
// apart from the whole parse: on Linux main hands them straight to the
// window module, and every other command line to the commands module,
// which parses it whole. Light on purpose: none of the commands' code or
// texts.

namespace korvane {

// The window with its file for `arguments` (as ProgramArguments gives them,
// the program's name first) when none of the words after the name begins
// with a dash and there is one at most; nothing otherwise. ParseCommandLine
// reads these command lines alike.
std::optional<CommandLine> PlainWindowStart(const QStringList& arguments);

// A file named on the command line, absolute as the file dialog reports a
// name.
QString FileArgument(const QString& given);

// PrepareProcess, the C library's locale as QCoreApplication sets it, and
// the program's name for QApplication: the start of every command line.
char* PreparedProgram(int argc, char* argv[]);

}  // namespace korvane
