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
    QStringList qtOptions;        // Qt's own (-style fusion, -platform offscreen), for the window's QApplication
    std::optional<ScriptCommand> script;  // runs without a window
    int exitStatus = 0;           // when no window starts and no script runs
    QString output;               // for standard output
    QString errors;               // for standard error
};

// The one parse of the command line, for the window and the scripts alike:
// `arguments` as ProgramArguments gives them, the program's name first and
// every word exactly as typed. Qt's own options are taken out here, for the
// window only; beside --show or --set they are a misuse.
CommandLine ParseCommandLine(const QStringList& arguments);

// Prints the command line's texts; returns its exit status for main.
int PrintAnswer(const CommandLine& command);

// Runs --show or --set under a QCoreApplication (never a QGuiApplication,
// whose platform plugin needs a display), or prints the command line's
// texts; returns the exit status.
int RunWithoutWindow(const CommandLine& command, char* programName);

// Starts the window for a parsed command line; returns the exit status.
using WindowStarter = int (*)(const CommandLine& command, char* programName);

// The start of korvane and of korvane.com alike: the process prepared, the
// command line parsed once from main's arguments, then answered without a
// window or handed to `startWindow`; the exit status, 1 where printed output
// was lost.
int RunProgram(int argc, char* argv[], WindowStarter startWindow);

// The same for a process already prepared (PreparedProgram gave
// `programName`): the commands module's start, after the launcher's.
int RunPreparedProgram(int argc, char* argv[], char* programName, WindowStarter startWindow);

// Why the window cannot start here, and what works instead.
QString NoDisplayText();

}  // namespace korvane
