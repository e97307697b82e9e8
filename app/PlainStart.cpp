#include "app/PlainStart.h"

#include "app/StartUp.h"

#include <QDir>
#include <QFileInfo>

#include <clocale>

namespace korvane {

// Hot: on the window's path (see RunProgram).
[[gnu::hot]] std::optional<CommandLine> PlainWindowStart(const QStringList& arguments)
{
    if (arguments.size() > 2 || (arguments.size() == 2 && arguments[1].startsWith(QLatin1Char('-'))))
        return std::nullopt;
    CommandLine command;
    if (arguments.size() == 2)
        command.file = FileArgument(arguments[1]);
    return command;
}

// Absolute, as the file dialog reports a name. Its folder as the system
// resolves it, links and ".." included: cleaned as text, "LINK/../NAME"
// would name another file than the shell means. As given when the folder
// does not exist. Windows itself resolves ".." as text.
// Hot: on the window's path (see RunProgram).
[[gnu::hot]] QString FileArgument(const QString& given)
{
#ifdef Q_OS_WIN
    return QDir::cleanPath(QDir::current().absoluteFilePath(given));
#else
    const QFileInfo file(QDir::current().absoluteFilePath(given));
    const QString folder = QDir(file.path()).canonicalPath();
    return folder.isEmpty() ? file.filePath() : QDir(folder).filePath(file.fileName());
#endif
}

// Hot: on the window's path (see RunProgram).
[[gnu::hot]] char* PreparedProgram(int argc, char* argv[])
{
    PrepareProcess();
    // As QCoreApplication sets it, so that the system's texts (a lost
    // output's reason) read alike whether or not one is made.
    std::setlocale(LC_ALL, "");
    static char fallbackName[] = "korvane";
    return argc > 0 && argv[0] ? argv[0] : fallbackName;
}

}  // namespace korvane
