#pragma once

#include "app/ScriptCommands.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// What the program was asked for on its command line: the window, with a
// file to open in it or none, --show or --set, or only a text to print
// before exiting.
struct CommandLine {
    bool startWindow = true;
    std::optional<QString> file;  // made absolute, as the file dialog reports it
    std::optional<ScriptCommand> script;  // runs without a window
    int exitStatus = 0;           // when no window starts and no script runs
    QString output;               // for standard output
    QString errors;               // for standard error
};

// `arguments` as QCoreApplication::arguments() gives them: the program's
// name first, Qt's own options already taken out.
CommandLine ParseCommandLine(const QStringList& arguments);

// Prints the command line's texts; returns its exit status for main.
int PrintAnswer(const CommandLine& command);

// Runs --show or --set, or prints the command line's texts; returns the
// exit status.
int RunWithoutWindow(const CommandLine& command);

// Answers a command line that asks for no window (--help, --version, a
// misuse, --show, --set) from main's own arguments, before a QApplication,
// which needs a display, exists: --show and --set run under a
// QCoreApplication only. Returns the exit status, or nothing when the window
// or Qt's own options need the QApplication.
std::optional<int> AnswerWithoutWindow(int argc, char* argv[]);

}  // namespace korvane
