#include "CommandLine.h"

#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

namespace korvane {

namespace {

const QString kUsage = QStringLiteral("Использование: korvane [-h | --help] [-v | --version] [ФАЙЛ]\n");

// Both the parser and the help text are made from this one list.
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

QString HelpLine(const QString& names, const QString& description)
{
    return QStringLiteral("  ") + names.leftJustified(16) + description + QLatin1Char('\n');
}

QString OptionNames(const OptionText& option)
{
    QStringList spelled;
    for (const QString& name : option.names)
        spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return spelled.join(QStringLiteral(", "));
}

QString HelpText()
{
    return kUsage
           + QStringLiteral("Korvane — редактор заголовка файлов истории MetaTrader: показывает\n"
                            "384 байта заголовка в одном окне и записывает их на место.\n\n")
           + HelpLine(kFile.names.constFirst(), kFile.description) + HelpLine(OptionNames(kHelp), kHelp.description)
           + HelpLine(OptionNames(kVersion), kVersion.description);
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
    return Exit(2, {}, QStringLiteral("korvane: ") + reason + QLatin1Char('\n') + kUsage);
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
            return Misused(QStringLiteral("параметры -h и -v пишутся без значения"));
        const QString& name = unknown.constFirst();
        return Misused(QStringLiteral("неизвестный параметр «%1%2»")
                           .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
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
        command.file = QDir::cleanPath(QDir::current().absoluteFilePath(files.constFirst()));
    return command;
}

int PrintAndExit(const CommandLine& command)
{
    std::fputs(command.output.toLocal8Bit().constData(), stdout);
    std::fputs(command.errors.toLocal8Bit().constData(), stderr);
    return command.exitStatus;
}

std::optional<int> AnswerHelpOrVersion(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Anything else, a misuse included, waits for QApplication: only it
    // knows Qt's own options (-platform, -style, ...).
    const CommandLine command = ParseCommandLine(arguments);
    if (command.startWindow || command.exitStatus != 0)
        return std::nullopt;
    return PrintAndExit(command);
}

}  // namespace korvane
