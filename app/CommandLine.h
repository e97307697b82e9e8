#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// What the program was asked for on its command line: the window, with a
// file to open in it or none, or only a text to print before exiting.
struct CommandLine {
    bool startWindow = true;
    std::optional<QString> file;  // made absolute, as the file dialog reports it
    int exitStatus = 0;           // when no window starts
    QString output;               // for standard output
    QString errors;               // for standard error
};

// `arguments` as QCoreApplication::arguments() gives them: the program's
// name first, Qt's own options already taken out.
CommandLine ParseCommandLine(const QStringList& arguments);

// Prints the command line's texts and returns its exit status.
int PrintAndExit(const CommandLine& command);

// Answers a command line that asks for no window (--help, --version, a
// misuse) from main's own arguments, before a QApplication, which needs a
// display, exists; returns the exit status, or nothing when the window or
// Qt's own options need the QApplication.
std::optional<int> AnswerWithoutWindow(int argc, char* argv[]);

}  // namespace korvane
