// Saves the header of one file into another and prints why it failed: with
// --window through the editor window, as Open of SOURCE and then Save As
// into TARGET with Yes to the confirmation, printing the message the user
// is shown and, on a line of its own, its details; without it through the
// file operations alone. The fault test
// runs it under strace, which makes the durability flush fail on the way.
// Usage: fault_write [--window] TARGET SOURCE
// Exit: 0 saved, 1 the save failed, 2 the source could not be opened.

#include "HeaderFile.h"
#include "MainWindow.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

using namespace korvane;

namespace {

int Told(const QString& text, int exitCode)
{
    std::fputs(text.toUtf8().constData(), stdout);
    return exitCode;
}

int SaveDirectly(const QString& target, const QString& source)
{
    const auto read = ReadHeaderFile(source);
    if (!read.ok())
        return Told(read.error().description, 2);
    const Status written = WriteHeaderFile(target, read.value());
    return written.ok() ? 0 : Told(written.error(), 1);
}

int SaveThroughWindow(int argc, char* argv[], const QString& target, const QString& source)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompts prompts;
    prompts.files = {source, target};
    prompts.answers = {true};
    MainWindow window(&prompts);
    window.Open();
    if (!prompts.messages.isEmpty())
        return Told(prompts.messages.join(' '), 2);
    window.SaveAs();
    if (prompts.messages.isEmpty())
        return 0;
    return Told(prompts.messages.join(' ') + '\n' + prompts.messageDetails.join(' '), 1);
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool window = argc == 4 && std::strcmp(argv[1], "--window") == 0;
    if (argc != 3 && !window)
        return 2;
    const QString target = QFile::decodeName(argv[argc - 2]);
    const QString source = QFile::decodeName(argv[argc - 1]);
    return window ? SaveThroughWindow(argc, argv, target, source) : SaveDirectly(target, source);
}
