#include "CommandLine.h"

#include "Console.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace korvane {

namespace {

// The parser, the usage line and the help text are all made from these.
struct OptionText {
    QStringList names;
    QString description;
};
const OptionText kHelp{{QStringLiteral("h"), QStringLiteral("help")},
                       QStringLiteral("показать эту справку и выйти")};
const OptionText kVersion{{QStringLiteral("v"), QStringLiteral("version")},
                          QStringLiteral("показать версию программы и выйти")};
const OptionText kFile{{QStringLiteral("ФАЙЛ")},
                       QStringLiteral("открыть этот файл истории сразу, как командой «Открыть»")};

QString Spelled(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QStringList Spelled(const OptionText& option)
{
    QStringList spelled;
    for (const QString& name : option.names)
        spelled << Spelled(name);
    return spelled;
}

QString Usage()
{
    return QStringLiteral("Использование: korvane [%1] [%2] [%3]\n")
        .arg(Spelled(kHelp).join(QStringLiteral(" | ")), Spelled(kVersion).join(QStringLiteral(" | ")),
             kFile.names.constFirst());
}

QString HelpLine(const QString& names, const QString& description)
{
    return QStringLiteral("  ") + names.leftJustified(16) + description + QLatin1Char('\n');
}

QString HelpText()
{
    return Usage()
           + QStringLiteral("Korvane — редактор заголовка файлов истории MetaTrader: показывает\n"
                            "384 байта заголовка в одном окне и записывает их на место.\n\n")
           + HelpLine(kFile.names.constFirst(), kFile.description)
           + HelpLine(Spelled(kHelp).join(QStringLiteral(", ")), kHelp.description)
           + HelpLine(Spelled(kVersion).join(QStringLiteral(", ")), kVersion.description);
}

CommandLine Exit(int status, const QString& output, const QString& errors)
{
    CommandLine command;
    command.startWindow = false;
    command.exitStatus = status;
    command.output = output;
    command.errors = errors;
    return command;
}

CommandLine Misused(const QString& reason)
{
    return Exit(2, {}, QStringLiteral("korvane: ") + reason + QLatin1Char('\n') + Usage());
}

// Absolute, as the file dialog reports a name. Its folder as the system
// resolves it, links and ".." included: cleaned as text, "LINK/../NAME"
// would name another file than the shell means. As given when the folder
// does not exist. Windows itself resolves ".." as text.
QString FileArgument(const QString& given)
{
#ifdef Q_OS_WIN
    return QDir::cleanPath(QDir::current().absoluteFilePath(given));
#else
    const QFileInfo file(QDir::current().absoluteFilePath(given));
    const QString folder = QDir(file.path()).canonicalPath();
    return folder.isEmpty() ? file.filePath() : QDir(folder).filePath(file.fileName());
#endif
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(kHelp.names, kHelp.description);
    const QCommandLineOption version(kVersion.names, kVersion.description);
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // The one other failure: a value given to an option, and ours take none.
        if (unknown.isEmpty())
            return Misused(QStringLiteral("параметры пишутся без значений"));
        return Misused(QStringLiteral("неизвестный параметр «%1»").arg(Spelled(unknown.constFirst())));
    }
    if (parser.isSet(help))
        return Exit(0, HelpText(), {});
    if (parser.isSet(version))
        return Exit(0, QStringLiteral("Korvane, версия " KORVANE_VERSION "\n"), {});

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return Misused(QStringLiteral("открывается только один файл, а указано %1").arg(files.size()));
    CommandLine command;
    if (!files.isEmpty())
        command.file = FileArgument(files.constFirst());
    return command;
}

int PrintAndExit(const CommandLine& command)
{
    Print(Stream::Output, command.output);
    Print(Stream::Errors, command.errors);
    return command.exitStatus;
}

std::optional<int> AnswerWithoutWindow(int argc, char* argv[])
{
    const QStringList arguments = ProgramArguments(argc, argv);
    const CommandLine command = ParseCommandLine(arguments);
    if (command.startWindow)
        return std::nullopt;
    // Qt's own options are single-dash words (-platform, -style); only
    // QApplication takes them out, so a misuse beside one waits for it.
    const auto qtLike = [](const QString& argument) {
        return argument.size() > 2 && argument.startsWith(QLatin1Char('-')) && argument[1] != QLatin1Char('-');
    };
    if (command.exitStatus != 0 && std::any_of(arguments.cbegin() + 1, arguments.cend(), qtLike))
        return std::nullopt;
    return PrintAndExit(command);
}

}  // namespace korvane
