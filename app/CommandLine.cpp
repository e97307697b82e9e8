/*
 * Turns the program's arguments into one CommandLine and then acts on it. ParseCommandLine first
 * tries a short way for a plain window start; otherwise it takes Qt's own options out, lets
 * QCommandLineParser read the rest, and checks which options may stand together. What comes out is
 * a text with an exit status, a script to run, or a window start with at most one file.
 * RunPreparedProgram parses once and picks the window or RunWithoutWindow by startWindow. The
 * OptionText constants feed the parser, the help and the error checks, so a spelling changed there
 * changes in all three.
 */
#include "app/CommandLine.h"

#include "app/Console.h"
#include "app/FilePatterns.h"
#include "app/PlainStart.h"

#include "fields/FieldCatalogue.h"
#include "fields/FieldNames.h"
#include "fields/ScriptForm.h"
#include "fields/ShownFields.h"
#include "header/HeaderLayout.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <vector>

namespace korvane {

namespace {

// The parser, the usage lines and the help text are all made from these.
struct OptionText {
    // Without dashes, the short name first where there is one. The usage lines take the first
    // name, so kRecursive shows there as "-r".
    QStringList names;
    QString description;
    // Empty means the option takes no value. TakesValue and ValueMisuse decide by this, so it
    // settles whether the next word is read as a value.
    QString valueName = {};
};
const OptionText kHelp{{QStringLiteral("h"), QStringLiteral("help")},
                       QStringLiteral("показать эту справку и выйти")};
const OptionText kVersion{{QStringLiteral("v"), QStringLiteral("version")},
                          QStringLiteral("показать версию программы и выйти")};
// The file argument, kept as an OptionText for its help line alone. It is not in kOptions, and its
// name is printed without dashes.
const OptionText kFile{{QStringLiteral("ФАЙЛ")},
                       QStringLiteral("открыть этот файл истории сразу, как командой «Открыть»")};
// Both counts are worked out from the field tables, so the help follows when a field moves between
// shown and hidden.
const OptionText kShow{{QStringLiteral("show")},
                       QStringLiteral("напечатать заголовки: %1 поля под их именами в записи\n"
                                      "(Version, Symbol, Period...), затем %2 скрытых в hex")
                           .arg(kShownFieldCount)
                           .arg(layout::kFieldCount - kShownFieldCount)};
const OptionText kJson{{QStringLiteral("json")},
                       QStringLiteral("вместе с --show: один массив JSON;\n"
                                      "вместе с --diff: один объект JSON")};
const OptionText kSet{{QStringLiteral("set")},
                      QStringLiteral("записать в каждый файл поле ИМЯ; остальные поля\n"
                                     "каждого файла остаются прежними; --set повторяется"),
                      QStringLiteral("ИМЯ=ЗНАЧЕНИЕ")};
const OptionText kDryRun{{QStringLiteral("dry-run")},
                         QStringLiteral("вместе с --set, --set-from или --undo: показать,\n"
                                        "что изменится, ничего не записывая")};
const OptionText kUndo{{QStringLiteral("undo")},
                       QStringLiteral("вернуть прежние заголовки файлов, записанные последней\n"
                                      "командой («Сохранить», «Применить к файлам», --set);\n"
                                      "ещё раз — командой до неё")};
const OptionText kHistory{{QStringLiteral("history")},
                          QStringLiteral("перечислить записанные команды, новые первыми")};
const OptionText kSetFrom{{QStringLiteral("set-from")},
                          QStringLiteral("записать в каждый файл значения из ИСТОЧНИКА: файла\n"
                                         "истории или его --show --json (поля — в --fields)\n"
                                         "или набора JSON {\"Spred\": 20, ...}; «-» — набор\n"
                                         "со стандартного ввода; --set поверх него"),
                          QStringLiteral("ИСТОЧНИК")};
const OptionText kFields{{QStringLiteral("fields")},
                         QStringLiteral("с --set-from: какие поля взять; с --show: только эти\n"
                                        "поля, строкой на файл; имена через запятую,\n"
                                        "conditions — условия торговли"),
                         QStringLiteral("ИМЯ,...")};
const OptionText kDiff{{QStringLiteral("diff")},
                       QStringLiteral("сравнить заголовки двух файлов: поле, которое\n"
                                      "различается, строкой «Имя: A → B»")};
const OptionText kListFields{{QStringLiteral("list-fields")},
                             QStringLiteral("перечислить поля: имена, подписи, виды и значения")};
const OptionText kRecursive{{QStringLiteral("r"), QStringLiteral("recursive")},
                            QStringLiteral("проходить папки среди ФАЙЛОВ с подпапками;\n"
                                           "файлы без заголовка истории пропускаются")};
const QString kFiles = QStringLiteral("ФАЙЛ...");
// Every option the parser knows, in the help's order.
const OptionText* const kOptions[] = {&kShow,      &kJson,       &kSet,       &kDryRun, &kSetFrom, &kFields,
                                      &kRecursive, &kDiff, &kListFields, &kUndo,   &kHistory, &kHelp,
                                      &kVersion};

// One letter gets one dash, a longer name two: "r" becomes "-r" and "json" becomes "--json".
QString Spelled(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Keeps the order of the names, which the callers of constFirst() rely on. Words are compared with
// these whole spellings, so "--set=Spred=20" does not count as "--set".
QStringList Spelled(const OptionText& option)
{
    QStringList spelled;
    for (const QString& name : option.names)
        spelled << Spelled(name);
    return spelled;
}

// The order of the arguments is the numbering of the places. The first arg() fills %1 to %9 and
// the second fills the lowest ones left, %10 to %16. The second call also scans the text put in by
// the first, so no name or value name may hold a percent sign followed by a digit.
QString Usage()
{
    const QString set = Spelled(kSet).constFirst() + QLatin1Char(' ') + kSet.valueName;
    const QString fields = Spelled(kFields).constFirst() + QLatin1Char(' ') + kFields.valueName;
    const QString recursive = Spelled(kRecursive).constFirst();
    return QStringLiteral("Использование: korvane [%1] [%2] [%3]\n"
                          "               korvane %4 [%5] [%6] [%7] %8\n"
                          "               korvane %9 [%9 ...] [%10] [%7] %8\n"
                          "               korvane %11 %12 [%6] [%9 ...] [%10] [%7] %8\n"
                          "               korvane %13 [%5] %3 %3\n"
                          "               korvane %14\n"
                          "               korvane %15 [%10] | %16\n")
        .arg(Spelled(kHelp).join(QStringLiteral(" | ")), Spelled(kVersion).join(QStringLiteral(" | ")),
             kFile.names.constFirst(), Spelled(kShow).constFirst(), Spelled(kJson).constFirst(), fields, recursive,
             kFiles, set)
        .arg(Spelled(kDryRun).constFirst(), Spelled(kSetFrom).constFirst(), kSetFrom.valueName,
             Spelled(kDiff).constFirst(), Spelled(kListFields).constFirst(), Spelled(kUndo).constFirst(),
             Spelled(kHistory).constFirst());
}

// The names stand on the first line of the description; the lines after it get blanks of the same
// width, so the text stays in one column.
QString HelpLine(const QString& names, const QString& description)
{
    // leftJustified() pads but does not cut. The longest entry now, "--set-from ИСТОЧНИК", has 19
    // characters and leaves two blanks; one of 21 or more would run straight into its description.
    constexpr int kColumn = 21;
    QString lines;
    const QStringList parts = description.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < parts.size(); ++i)
        lines += QStringLiteral("  ") + (i == 0 ? names : QString()).leftJustified(kColumn) + parts[i]
                 + QLatin1Char('\n');
    return lines;
}

// What a cmd or PowerShell user needs besides: cmd hands patterns over
// unexpanded, and its own tools read a pipe in the console's code page.
QString WindowsConsoleText()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\nШаблоны * и ? в последней части имени файла раскрываются, как у dir:\n"
                          "все подходящие файлы папки по порядку имён (скрытые и системные — нет).\n"
                          "В канал и в файл (| more, > файл) текст идёт в UTF-8 без метки BOM:\n"
                          "в cmd more, type и findstr покажут его после «chcp 65001», в Windows\n"
                          "PowerShell 5.1 — после [Console]::OutputEncoding = [Text.Encoding]::UTF8.\n");
#else
    return {};
#endif
}

// The option lines are listed here by hand, in the order of kOptions. A new option needs a line
// here, an entry in kOptions and a registration in ParseCommandLine.
QString HelpText()
{
    return Usage()
           + QStringLiteral("Korvane — редактор заголовка файлов истории MetaTrader: показывает\n"
                            "384 байта заголовка в одном окне и записывает их на место.\n\n")
           + HelpLine(kFile.names.constFirst(), kFile.description)
           + HelpLine(Spelled(kShow).constFirst() + QLatin1Char(' ') + kFiles, kShow.description)
           + HelpLine(Spelled(kJson).constFirst(), kJson.description)
           + HelpLine(Spelled(kSet).constFirst() + QLatin1Char(' ') + kSet.valueName, kSet.description)
           + HelpLine(Spelled(kDryRun).constFirst(), kDryRun.description)
           + HelpLine(Spelled(kSetFrom).constFirst() + QLatin1Char(' ') + kSetFrom.valueName, kSetFrom.description)
           + HelpLine(Spelled(kFields).constFirst() + QLatin1Char(' ') + kFields.valueName, kFields.description)
           + HelpLine(Spelled(kRecursive).join(QStringLiteral(", ")), kRecursive.description)
           + HelpLine(Spelled(kDiff).constFirst() + QStringLiteral(" A B"), kDiff.description)
           + HelpLine(Spelled(kListFields).constFirst(), kListFields.description)
           + HelpLine(Spelled(kUndo).constFirst(), kUndo.description)
           + HelpLine(Spelled(kHistory).constFirst(), kHistory.description)
           + HelpLine(Spelled(kHelp).join(QStringLiteral(", ")), kHelp.description)
           + HelpLine(Spelled(kVersion).join(QStringLiteral(", ")), kVersion.description)
           + QStringLiteral("\nЗначения для --set пишутся так, как их печатает --show, в любой локали:\n"
                            "числа с точкой (0.25, 1e-05, inf, nan), лоты в лотах (0.1), списки номером\n"
                            "или текстом пункта (60 или H1), даты 2005-12-20T00:00:00 или\n"
                            "«2005-12-20 00:00:00», тексты как есть. Поле называется именем в записи\n"
                            "(Spred), английским именем (Spread) или подписью в окне («Спрэд»), без\n"
                            "учёта регистра; все имена перечисляет --list-fields.\n"
                            "Код возврата: 0 — все файлы показаны, записаны или уже содержали эти\n"
                            "значения; 1 — хотя бы один файл не показан или не записан; 2 — ошибка\n"
                            "в командной строке или в ИСТОЧНИКЕ (тогда ни один файл не тронут).\n"
                            "--diff: 0 — заголовки совпадают, 1 — различаются, 2 — файл не прочитан.\n")
           + WindowsConsoleText();
}

// A command line answered without the window: its exit status and texts.
CommandLine Answered(int status, const QString& output, const QString& errors)
{
    CommandLine command;
    command.startWindow = false;
    command.exitStatus = status;
    command.output = output;
    command.errors = errors;
    return command;
}

// Status 2 with the reason and the usage lines on standard error, and nothing on standard output,
// so a script reading the output gets no stray text.
CommandLine Misused(const QString& reason)
{
    return Answered(2, {}, QStringLiteral("korvane: ") + reason + QLatin1Char('\n') + Usage());
}

// The files of --show and --set, patterns expanded. On Windows absolute, as
// the window's file argument: each is told by the same path the apply's file
// dialog gives for it (the drive letter as typed). Elsewhere as given, as
// the shell expanded them.
QStringList ScriptFiles(const QStringList& given, bool recursive)
{
    // Expansion comes first, so the names that a pattern or a folder yields go through
    // FileArgument below as well.
    QStringList files = ExpandedFileNames(given, recursive);
#ifdef Q_OS_WIN
    for (QString& file : files)
        file = FileArgument(file);
#endif
    return files;
}

// Our options that take a value: the word after one is that value,
// whatever it looks like (--set -x=1).
bool TakesValue(const QString& word)
{
    // A file's name, the common word, is no option.
    if (!word.startsWith(QLatin1Char('-')))
        return false;
    // The whole word must match. With "--set=Spred=20" the value is already inside the word, so
    // the word after it is not passed over.
    for (const OptionText* option : kOptions)
        if (!option->valueName.isEmpty() && Spelled(*option).contains(word))
            return true;
    return false;
}

// The one walk over the words where options stand: after the program's
// name, up to "--", values of our options passed over. Their indexes.
std::vector<qsizetype> OptionWords(const QStringList& arguments)
{
    // File names are listed too, not just options. For "korvane --set -x=1 a.hst" the result is 1
    // and 3: index 0 is the program and index 2 is the value of --set.
    std::vector<qsizetype> words;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Tested before the word is stored, so "--" itself is not listed. A "--" right after --set
        // does not get here: it has been passed over as that option's value.
        if (arguments[i] == QStringLiteral("--"))
            break;
        words.push_back(i);
        // When such an option is the last word, its index is already stored and the loop simply
        // ends. ValueMisuse finds a missing value by that last index.
        if (TakesValue(arguments[i]))
            ++i;
    }
    return words;
}

// Qt's own options, which QApplication takes out of the arguments it gets,
// with one dash or two (and -style=NAME, -stylesheet=FILE): whether each
// takes the next word as its value.
struct QtOption {
    // Without dashes; QtOptionOf strips them from the word before comparing.
    const char* name;
    bool takesValue;
};
// style and stylesheet stand here for the form with a separate value word. The form with "=" is
// recognised in QtOptionOf before this table is searched.
constexpr QtOption kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true}, {"qwindowtitle", true}, {"title", true},
    {"qwindowicon", true}, {"icon", true}, {"session", true}, {"style", true}, {"stylesheet", true},
    {"display", true}, {"name", true}, {"visual", true}, {"reverse", false}, {"testability", false},
    {"widgetcount", false}, {"sync", false}, {"nograb", false}, {"dograb", false},
};

// Gives null for a word that is not one of Qt's options, otherwise a pointer to static data that
// the caller need not free.
const QtOption* QtOptionOf(const QString& word)
{
    // A lone "-" is too short to be an option; it is the value that asks --set-from for standard
    // input.
    if (word.size() < 2 || word[0] != QLatin1Char('-'))
        return nullptr;
    const QString name = word.mid(word[1] == QLatin1Char('-') ? 2 : 1);
    // Stands for "-style=NAME" and "-stylesheet=FILE". The value is part of the word, so
    // takesValue is false and the next word is left alone.
    static constexpr QtOption kWithValueInside{"", false};
    if (name.startsWith(QStringLiteral("style=")) || name.startsWith(QStringLiteral("stylesheet=")))
        return &kWithValueInside;
    for (const QtOption& option : kQtOptions)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

// The arguments without Qt's own options, and those options with their values.
struct WithoutQt {
    QStringList arguments;
    QStringList qtOptions;
};

// Marks first and splits afterwards, so both lists keep the order in which the words were typed.
WithoutQt TakeQtOptions(const QStringList& given)
{
    // One mark for each word given, also for the program's name and the words after "--".
    // OptionWords does not list those, so they stay unmarked and remain in the arguments.
    std::vector<bool> qt(std::size_t(given.size()), false);
    // Going by this walk keeps the values of our options out of the search: in "--set -style=x"
    // the second word stays the value of --set.
    const std::vector<qsizetype> words = OptionWords(given);
    for (std::size_t k = 0; k < words.size(); ++k) {
        const QtOption* option = QtOptionOf(given[words[k]]);
        if (!option)
            continue;
        qt[std::size_t(words[k])] = true;
        // The value is taken whatever it looks like, and ++k keeps it from being read as an option
        // itself: "-title -sync" moves both words, with "-sync" as the title. At the end of the
        // words or before "--" there is no value to take.
        if (option->takesValue && k + 1 < words.size() && words[k + 1] == words[k] + 1)
            qt[std::size_t(words[++k])] = true;
    }
    WithoutQt split;
    // The program's name stays first in the arguments, as QCommandLineParser::parse expects; it
    // skips that word.
    for (qsizetype i = 0; i < given.size(); ++i)
        (qt[std::size_t(i)] ? split.qtOptions : split.arguments) << given[i];
    return split;
}

// An unknown option as the user wrote it: "---" stays "---", and the word
// "-json" is named whole, not as the letter the parser stopped at.
QString AsTyped(const QStringList& arguments, const QString& unknown)
{
    // The first word that fits wins. Values of our options are passed over, so one that looks like
    // the unknown option is not named by mistake.
    for (const qsizetype i : OptionWords(arguments)) {
        const QString name = arguments[i].section(QLatin1Char('='), 0, 0);
        // A word with two dashes must be the unknown name exactly. After one dash the parser reads
        // letter by letter and reports "j" for "-json", so there it is enough that the word
        // contains the name.
        const bool matches = name.startsWith(QStringLiteral("--"))
                                 ? name.mid(2) == unknown
                                 : name.size() > 1 && name[0] == QLatin1Char('-') && name.mid(1).contains(unknown);
        if (matches)
            return name;
    }
    // No word fitted, so the name is spelled from what the parser reported.
    return Spelled(unknown);
}

// Why QCommandLineParser refused arguments that hold no unknown option: a
// value given to an option that takes none, or an option's value missing.
QString ValueMisuse(const QStringList& arguments)
{
    // Called after a failed parse with no unknown names. Two causes are looked for in turn: a
    // value attached to an option that takes none, then a value missing at the end.
    const std::vector<qsizetype> words = OptionWords(arguments);
    for (const qsizetype i : words) {
        const QString name = arguments[i].section(QLatin1Char('='), 0, 0);
        // Passes over words with no "=" and file names that contain one. "--json=1" goes on, is
        // cut to "--json" and is found among the options without a value.
        if (!arguments[i].contains(QLatin1Char('=')) || !name.startsWith(QLatin1Char('-')))
            continue;
        for (const OptionText* option : kOptions)
            if (option->valueName.isEmpty() && Spelled(*option).contains(name))
                return QStringLiteral("параметр «%1» пишется без значения").arg(name);
    }
    // An option can lack its value only as the last word, because OptionWords takes whatever
    // follows as the value. So the last index is enough to check.
    for (const OptionText* option : kOptions)
        if (!option->valueName.isEmpty() && !words.empty() && Spelled(*option).contains(arguments[words.back()]))
            return QStringLiteral("после «%1» нужно %2").arg(arguments[words.back()], option->valueName);
    return QStringLiteral("после «--set» нужно ИМЯ=ЗНАЧЕНИЕ");
}

// An unknown option; when a file has that name (a glob matched "-foo.hst"),
// how to name the file instead.
QString UnknownOption(const QString& typed)
{
    QString reason = QStringLiteral("неизвестный параметр «%1»").arg(typed);
    // A relative name is looked up in the current directory. Written as "./-foo.hst" the word no
    // longer begins with a dash, and after "--" the parser stops looking for options.
    if (QFileInfo::exists(typed))
        reason += QStringLiteral("; файл с таким именем пишется после «--» или как «./%1»").arg(typed);
    return reason;
}

// Every --set checked before any file is touched.
Result<std::vector<FieldSetting>> ReadSettings(const QStringList& values)
{
    using R = Result<std::vector<FieldSetting>>;
    // Stays empty when --set-from is used without --set; that is a success with nothing to lay
    // over the source.
    std::vector<FieldSetting> settings;
    for (const QString& setting : values) {
        // Split at the first "=", so the value may contain more of them: "Symbol=a=b" gives the
        // name "Symbol" and the value "a=b".
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        // Covers both a missing "=" (-1) and an empty name as in "=20" (0).
        if (equals <= 0)
            return R::Failure(QStringLiteral("после «--set» нужно ИМЯ=ЗНАЧЕНИЕ, а не «%1»").arg(setting));
        const QString name = setting.left(equals);
        const auto field = FieldByName(name);
        if (!field)
            return R::Failure(field.error().description);
        // Compares the fields found, not the words typed, so "Spred=1" and "Spread=2" are refused
        // as the same field named twice.
        for (const FieldSetting& earlier : settings)
            if (earlier.field == field.value())
                return R::Failure(QStringLiteral("поле «%1» указано дважды").arg(name));
        // The value is read according to its field. "Symbol=" passes an empty text on, and
        // ReadScriptValue decides whether the field accepts it.
        const Result<FieldValue> value = ReadScriptValue(field.value(), setting.mid(equals + 1));
        if (!value)
            return R::Failure(value.error());
        settings.push_back({field.value(), value.value()});
    }
    return R::Success(std::move(settings));
}

}  // namespace

// Hot: on the window's path (see RunProgram).
[[gnu::hot]] CommandLine ParseCommandLine(const QStringList& given)
{
    // When this gives an answer, the parser below is not built at all. The move is needed because
    // *plain is not itself a local variable: without it the CommandLine would be copied.
    if (std::optional<CommandLine> plain = PlainWindowStart(given))
        return std::move(*plain);
    // Has to come before the parse, since QCommandLineParser would report Qt's options as unknown.
    const WithoutQt split = TakeQtOptions(given);
    const QStringList& arguments = split.arguments;
    QCommandLineParser parser;
    // Registers the option and hands it back, so the questions below use the object and not a name
    // typed a second time.
    const auto option = [&](const OptionText& text) {
        QCommandLineOption made(text.names, text.description, text.valueName);
        parser.addOption(made);
        return made;
    };
    const QCommandLineOption help = option(kHelp);
    const QCommandLineOption version = option(kVersion);
    const QCommandLineOption show = option(kShow);
    const QCommandLineOption json = option(kJson);
    const QCommandLineOption set = option(kSet);
    const QCommandLineOption dryRun = option(kDryRun);
    const QCommandLineOption setFrom = option(kSetFrom);
    const QCommandLineOption fields = option(kFields);
    const QCommandLineOption diff = option(kDiff);
    const QCommandLineOption listFields = option(kListFields);
    const QCommandLineOption recursive = option(kRecursive);
    const QCommandLineOption undo = option(kUndo);
    const QCommandLineOption history = option(kHistory);
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // The parse can fail without an unknown name, and then the fault lies in a value. If there
        // are several unknown options, the first is reported.
        if (unknown.isEmpty())
            return Misused(ValueMisuse(arguments));
        return Misused(UnknownOption(AsTyped(arguments, unknown.constFirst())));
    }
    // Help and then version are answered before the combinations are checked, so "--help --show"
    // prints the help and does not ask for a file. An unknown option has already been refused
    // above.
    if (parser.isSet(help))
        return Answered(0, HelpText(), {});
    if (parser.isSet(version))
        return Answered(0, QStringLiteral("Korvane, версия " KORVANE_VERSION "\n"), {});

    // The words that are neither options nor their values, including those after "--".
    const QStringList files = parser.positionalArguments();
    // The commands, each with the options that go with it.
    const bool setting = parser.isSet(set) || parser.isSet(setFrom);
    // Holds one entry for each command asked for, so its size tells a clash (more than one) from a
    // window start (none).
    QStringList commands;
    if (parser.isSet(show))
        commands << QStringLiteral("--show");
    // --set may be laid over --set-from, so the two together make one entry and do not clash.
    if (setting)
        commands << (parser.isSet(setFrom) ? QStringLiteral("--set-from") : QStringLiteral("--set"));
    if (parser.isSet(diff))
        commands << QStringLiteral("--diff");
    if (parser.isSet(listFields))
        commands << QStringLiteral("--list-fields");
    if (parser.isSet(undo))
        commands << QStringLiteral("--undo");
    if (parser.isSet(history))
        commands << QStringLiteral("--history");
    // The names come in the order of the tests above, not as typed: "--diff --show" is reported as
    // --show and --diff.
    if (commands.size() > 1)
        return Misused(QStringLiteral("%1 и %2 вместе не указываются").arg(commands[0], commands[1]));
    // This check and the three after it also apply when no command is given, so "--json a.hst" is
    // refused instead of opening the window.
    if (parser.isSet(json) && !parser.isSet(show) && !parser.isSet(diff))
        return Misused(QStringLiteral("--json указывается только вместе с --show или --diff"));
    if (parser.isSet(dryRun) && !setting && !parser.isSet(undo))
        return Misused(QStringLiteral("--dry-run указывается только вместе с --set, --set-from или --undo"));
    if (parser.isSet(fields) && !parser.isSet(show) && !parser.isSet(setFrom))
        return Misused(QStringLiteral("--fields указывается только вместе с --show или --set-from"));
    if (parser.isSet(recursive) && !parser.isSet(show) && !setting)
        return Misused(QStringLiteral("-r указывается только вместе с --show, --set или --set-from"));
    // value() gives the last of several values, so a repeated option would lose the earlier ones
    // without a word. --set is not in this list because all its values are used.
    for (const QCommandLineOption* once : {&setFrom, &fields})
        if (parser.values(*once).size() > 1)
            return Misused(QStringLiteral("--%1 указывается один раз").arg(once->names().constFirst()));

    // --list-fields, --undo and --history take no files, so they return here, ahead of the branch
    // that refuses an empty file list.
    if (parser.isSet(listFields)) {
        if (!files.isEmpty())
            return Misused(QStringLiteral("--list-fields указывается без файлов"));
        return Answered(0, FieldCatalogue(), {});
    }
    if (parser.isSet(undo) || parser.isSet(history)) {
        // RunWithoutWindow gives its application nothing but the program's name, so an option
        // meant for the window would have no effect there.
        if (!split.qtOptions.isEmpty())
            return Misused(QStringLiteral("параметр «%1» — для окна, а с %2 окно не открывается")
                               .arg(split.qtOptions.constFirst(), commands.constFirst()));
        if (!files.isEmpty())
            return Misused(QStringLiteral("%1 не принимает имён файлов: файлы берутся из журнала записей")
                               .arg(commands.constFirst()));
        ScriptCommand script;
        script.kind = parser.isSet(undo) ? ScriptCommand::Undo : ScriptCommand::History;
        script.dryRun = parser.isSet(dryRun);
        // Answered turns startWindow off. The script set next is what RunWithoutWindow runs, in
        // place of printing the empty texts.
        CommandLine command = Answered(0, {}, {});
        command.script = std::move(script);
        return command;
    }
    // Exactly one command is left at this point: --show, --diff, or --set with or without
    // --set-from.
    if (!commands.isEmpty()) {
        if (!split.qtOptions.isEmpty())
            return Misused(QStringLiteral("параметр «%1» — для окна, а с %2 окно не открывается")
                               .arg(split.qtOptions.constFirst(), commands.constFirst()));
        if (files.isEmpty())
            return Misused(QStringLiteral("не указан ни один файл"));
        ScriptCommand script;
        script.recursive = parser.isSet(recursive);
        script.files = ScriptFiles(files, script.recursive);
        if (parser.isSet(fields)) {
            // The same list is read under two rules: --show may name opaque fields, --set-from may
            // not.
            const OpaqueFields opaque = parser.isSet(show) ? OpaqueFields::Allowed : OpaqueFields::Refused;
            const auto rows = ReadFieldList(parser.value(fields), opaque);
            if (!rows)
                return Misused(rows.error());
            script.rows = rows.value();
            // Tells a list given by the user from rows left as they were built.
            script.fieldsGiven = true;
        }
        if (parser.isSet(show)) {
            script.kind = ScriptCommand::Show;
            script.json = parser.isSet(json);
        } else if (parser.isSet(diff)) {
            // Counted after the expansion, so a pattern that yields three files is refused
            // although one word was typed.
            if (script.files.size() != 2)
                return Misused(QStringLiteral("--diff сравнивает два файла, а указано %1").arg(script.files.size()));
            script.kind = ScriptCommand::Diff;
            script.json = parser.isSet(json);
        } else {
            // Checked here, before the script exists, so a bad setting ends as a misuse. For
            // --set-from alone there are no values and the settings stay empty.
            const auto settings = ReadSettings(parser.values(set));
            if (!settings)
                return Misused(settings.error());
            script.kind = ScriptCommand::Set;
            script.settings = settings.value();
            script.dryRun = parser.isSet(dryRun);
            // Just the name is passed on; the source is not opened during the parse.
            if (parser.isSet(setFrom))
                script.source = parser.value(setFrom);
        }
        CommandLine command = Answered(0, {}, {});
        command.script = std::move(script);
        return command;
    }

    // No command was given, so this is a window start, and the window takes one file at most.
    if (files.size() > 1)
        return Misused(QStringLiteral("открывается только один файл, а указано %1").arg(files.size()));
    CommandLine command;
    command.qtOptions = split.qtOptions;
    // Without a file the optional stays empty, which asks for a window with nothing opened.
    if (!files.isEmpty())
        command.file = FileArgument(files.constFirst());
    return command;
}

int PrintAnswer(const CommandLine& command)
{
    Print(Stream::Output, command.output);
    Print(Stream::Errors, command.errors);
    return command.exitStatus;
}

int RunWithoutWindow(const CommandLine& command, char* programName)
{
    // A text needs no application object, so help, version and misuse are answered without
    // creating one.
    if (!command.script)
        return PrintAnswer(command);
    // QCoreApplication keeps a reference to the count and uses the array for as long as it lives,
    // so both are declared before it and outlive it. The list ends with a null pointer, as main's
    // does.
    int count = 1;
    char* names[] = {programName, nullptr};
    QCoreApplication app(count, names);
    // The application object stays alive while the script runs, because each case returns from
    // inside its scope.
    switch (command.script->kind) {
    case ScriptCommand::Show: return RunShow(*command.script);
    case ScriptCommand::Set: return RunSet(*command.script);
    case ScriptCommand::Diff: return RunDiff(*command.script);
    case ScriptCommand::Undo: return RunUndo(*command.script);
    case ScriptCommand::History: return RunHistory();
    }
    // Reached only if kind holds none of the values above; it gives the status of a misuse.
    return 2;
}

// Hot: on the window's path through the program. GCC gathers hot
// functions in one stretch of the binary, so starting the window maps a few
// of its pages rather than all of them (0.2 MiB).
[[gnu::hot]] int RunProgram(int argc, char* argv[], WindowStarter startWindow)
{
    // PreparedProgram is evaluated as an argument, so the process is prepared before the callee's
    // body reads the command line.
    return RunPreparedProgram(argc, argv, PreparedProgram(argc, argv), startWindow);
}

[[gnu::hot]] int RunPreparedProgram(int argc, char* argv[], char* programName, WindowStarter startWindow)
{
    // Kept in a local until the end, because the window and the scripts get it by reference.
    const CommandLine command = ParseCommandLine(ProgramArguments(argc, argv));
    // Both ways out pass through FinishOutput, which has the last word on the exit status. A new
    // way of answering should pass through it too.
    if (command.startWindow)
        return FinishOutput(startWindow(command, programName));
    return FinishOutput(RunWithoutWindow(command, programName));
}

}  // namespace korvane
