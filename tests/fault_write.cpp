// Saves the header of one file into another and prints why it failed: with
// --window through the editor window, as Open of SOURCE and then Save As
// into TARGET with Yes to the confirmation, printing the message the user
// is shown and, on a line of its own, its details; without it through the
// file operations alone; a save that succeeded with a note prints the note.
// It starts as the program does (same process set-up, same locale), so a
// fault test can run it under strace or prlimit.
// With --churn it saves and reads TARGET COUNT times instead, each header
// 384 copies of one byte, and fails if a read finds a mix of two headers
// (a busy file is tried again).
// Usage: fault_write [--window] TARGET SOURCE | --churn COUNT TARGET SEED
// Exit: 0 saved, 1 the save failed, 2 the source could not be opened,
// 3 a read found a mixed header.

#include "ScriptedPrompts.h"
#include "app/StartUp.h"
#include "editor/MainWindow.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "tests/support/NoJournal.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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
    const FileStatus written = WriteHeaderFile(target, read.value());
    return written.ok() ? Told(written.value().note, 0) : Told(written.error().description, 1);
}

int SaveThroughWindow(const QString& target, const QString& source)
{
    ScriptedPrompts prompts;
    prompts.files = {source, target};
    prompts.answers = {true};
    MainWindow window(&prompts);
    window.SetJournal(testing::OpenNoJournal);
    window.Open();
    if (!prompts.messages.isEmpty())
        return Told(prompts.messages.join(' '), 2);
    window.SaveAs();
    if (prompts.messages.isEmpty())
        return 0;
    // A warning after the save: saved, with what went wrong after that.
    if (prompts.messageIcons.back() == Prompts::Icon::Warning)
        return Told(prompts.messages.join(' '), 0);
    return Told(prompts.messages.join(' ') + '\n' + prompts.messageDetails.join(' '), 1);
}

int Churn(int count, const QString& target, int seed)
{
    int mixed = 0;
    for (int i = 0; i < count; ++i) {
        HeaderBytes bytes;
        bytes.fill(std::uint8_t(seed + 2 * i));
        // Two churners on a loaded machine can keep the header from each
        // other past the wait; "busy" is then the right answer, and the
        // step is simply taken again. Only a mix, or any other failure, fails.
        const FileStatus written = WriteHeaderFile(target, DecodeHeader(bytes));
        if (!written && written.error().kind == FileFailure::Busy) {
            --i;
            continue;
        }
        if (!written)
            return Told(written.error().description, 1);
        auto read = ReadHeaderFile(target);
        while (!read && read.error().kind == FileFailure::Busy)
            read = ReadHeaderFile(target);
        if (!read)
            return Told(read.error().description, 1);
        const HeaderBytes seen = EncodeHeader(read.value());
        if (std::count(seen.begin(), seen.end(), seen[0]) != std::ptrdiff_t(seen.size()))
            ++mixed;
    }
    return mixed == 0 ? 0 : Told(QStringLiteral("%1 of %2 reads found a mixed header").arg(mixed).arg(count), 3);
}

}  // namespace

int main(int argc, char* argv[])
{
    korvane::PrepareProcess();
    const bool window = argc == 4 && std::strcmp(argv[1], "--window") == 0;
    const bool churn = argc == 5 && std::strcmp(argv[1], "--churn") == 0;
    if (argc != 3 && !window && !churn)
        return 2;
    if (window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Either sets the process's locale from the environment, as the program's
    // QApplication does, so that system error texts come in the user's language.
    std::unique_ptr<QCoreApplication> app = window ? std::make_unique<QApplication>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);
    if (churn)
        return Churn(std::atoi(argv[2]), QFile::decodeName(argv[3]), std::atoi(argv[4]));
    const QString target = QFile::decodeName(argv[argc - 2]);
    const QString source = QFile::decodeName(argv[argc - 1]);
    return window ? SaveThroughWindow(target, source) : SaveDirectly(target, source);
}
