/*
 * Checks a command-line program on three levels: the parse of its arguments, the built executable
 * run as a child process, and the main window loading the file that was named. Tables of rows feed
 * ParseCommandLine, whose result is compared field by field: window or not, file, exit status and
 * the two texts. Some process tests take that same parse as their expected output, others observe
 * from outside what the program prints or which file it opens. The shorter route,
 * PlainWindowStart, is held to the answer of the full parse. File names are resolved against the
 * current folder, which the whole test process shares, so a test that changes it restores it
 * before checking the result.
 */
#include "ScriptedPrompts.h"
#include "app/CommandLine.h"
#include "app/Console.h"
#include "app/PlainStart.h"
#include "editor/MainWindow.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QElapsedTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/inotify.h>
#include <unistd.h>
#endif

// `korvane [FILE]`: what each command line asks for, what the program
// prints and exits with, and a file named there opening as Open opens it.

using namespace korvane;
using namespace testfiles;
using korvane::CommandLine;
using korvane::ParseCommandLine;

namespace {

// A regular expression, not plain text: the brackets, bars and dots of the usage are escaped, and
// ` {15}` stands for the fifteen spaces that align the continuation lines. It starts with a
// newline because it is appended to the pattern of an error's first line, and it ends in `$`, so
// text added after the usage fails the rows that use it. A change to the program's usage has to be
// repeated here with the same escaping.
const QString kUsage = QStringLiteral(
    "\nИспользование: korvane \\[-h \\| --help\\] \\[-v \\| --version\\] \\[ФАЙЛ\\]\n"
    " {15}korvane --show \\[--json\\] \\[--fields ИМЯ,\\.\\.\\.\\] \\[-r\\] ФАЙЛ\\.\\.\\.\n"
    " {15}korvane --set ИМЯ=ЗНАЧЕНИЕ \\[--set ИМЯ=ЗНАЧЕНИЕ \\.\\.\\.\\] \\[--dry-run\\] \\[-r\\] ФАЙЛ\\.\\.\\.\n"
    " {15}korvane --set-from ИСТОЧНИК \\[--fields ИМЯ,\\.\\.\\.\\] \\[--set ИМЯ=ЗНАЧЕНИЕ \\.\\.\\.\\] \\[--dry-run\\] "
    "\\[-r\\] ФАЙЛ\\.\\.\\.\n"
    " {15}korvane --diff \\[--json\\] ФАЙЛ ФАЙЛ\n"
    " {15}korvane --list-fields\n"
    " {15}korvane --undo \\[--dry-run\\] \\| --history\n$");

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in `_data` fills the table for the slot
// of the same name, which then runs once per row. Values are streamed in the order of the
// addColumn calls and with their types, so a new column needs a value in each row at the same
// position and a QFETCH under the same name.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Rows are grouped by outcome: lines that start the window, misuses with status 2 and a
    // message followed by the usage, and lines answered with text and status 0. The two patterns
    // pin the stream as well: a misuse must leave the output empty, and an answer must leave the
    // errors empty.
    void parses_data()
    {
        QTest::addColumn<QStringList>("arguments");  // after the program's name
        QTest::addColumn<bool>("startWindow");
        QTest::addColumn<QString>("file");    // relative to the current folder; empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");  // patterns
        QTest::addColumn<QString>("errors");

        // With nothing to open, the window still starts. The empty file string stands for a
        // missing optional, not for an empty path.
        QTest::newRow("no argument") << QStringList{} << true << QString() << 0 << "^$" << "^$";
        QTest::newRow("one file") << QStringList{"EURUSD60.hst"} << true << "EURUSD60.hst" << 0 << "^$" << "^$";
#ifdef Q_OS_WIN
        QTest::newRow("one file, dots cleaned as Windows does") << QStringList{"./sub/../EURUSD60.hst"} << true
                                                                << "EURUSD60.hst" << 0 << "^$" << "^$";
#else
        // On Unix `sub` may be a symbolic link, so dropping `sub/..` as mere text could name
        // another file. The expected path is therefore the current folder followed by the name
        // exactly as typed.
        QTest::newRow("one file, dots kept where no folder resolves them")
            << QStringList{"./sub/../EURUSD60.hst"} << true << "./sub/../EURUSD60.hst" << 0 << "^$" << "^$";
#endif
        // Without the `--` a word with a leading dash would be read as an option; after it, the
        // same word is a file name and the window starts.
        QTest::newRow("file after --, like an option") << QStringList{"--", "-v.hst"} << true << "-v.hst" << 0
                                                       << "^$" << "^$";
        // `+` binds tighter than `<<`, so the message and the usage are joined into one pattern
        // before they are streamed as a single column value. The number in the message is the
        // count of files given, here 2.
        QTest::newRow("two files") << QStringList{"a.hst", "b.fxt"} << false << QString() << 2 << "^$"
                                   << "^korvane: открывается только один файл, а указано 2" + kUsage;
        QTest::newRow("unknown long option") << QStringList{"--open", "a.hst"} << false << QString() << 2 << "^$"
                                             << "^korvane: неизвестный параметр «--open»" + kUsage;
        QTest::newRow("unknown short option") << QStringList{"-x"} << false << QString() << 2 << "^$"
                                              << "^korvane: неизвестный параметр «-x»" + kUsage;
        QTest::newRow("value to an option") << QStringList{"--version=2"} << false << QString() << 2 << "^$"
                                            << "^korvane: параметр «--version» пишется без значения" + kUsage;
        QTest::newRow("value to --show") << QStringList{"--show=json", "a.hst"} << false << QString() << 2 << "^$"
                                         << "^korvane: параметр «--show» пишется без значения" + kUsage;
        // The word is reported whole. Read as bundled short options, `-json` would become j, s, o
        // and n, and the message would name a letter the user never typed as an option.
        QTest::newRow("a single-dash word named whole") << QStringList{"--show", "-json", "a.hst"} << false
                                                        << QString() << 2 << "^$"
                                                        << "^korvane: неизвестный параметр «-json»" + kUsage;
        QTest::newRow("a file named like an option") << QStringList{"--show", "-x.hst"} << false << QString() << 2
                                                     << "^$" << "^korvane: неизвестный параметр «-x.hst»" + kUsage;
        QTest::newRow("three dashes, as typed") << QStringList{"---"} << false << QString() << 2 << "^$"
                                                << "^korvane: неизвестный параметр «---»" + kUsage;
        // `--json` is accepted beside `--show`, so the missing file is the error that remains to
        // be told.
        QTest::newRow("--show without files") << QStringList{"--show", "--json"} << false << QString() << 2 << "^$"
                                              << "^korvane: не указан ни один файл" + kUsage;
        QTest::newRow("--set without files") << QStringList{"--set", "Spred=2"} << false << QString() << 2 << "^$"
                                             << "^korvane: не указан ни один файл" + kUsage;
        // `--set` comes last, so no word is left to be its value. The message ends after the
        // expected form, while the next row, which has a wrong word to show, quotes it.
        QTest::newRow("--set without its value") << QStringList{"a.hst", "--set"} << false << QString() << 2 << "^$"
                                                 << "^korvane: после «--set» нужно ИМЯ=ЗНАЧЕНИЕ" + kUsage;
        // `--set` takes the next word as its value whatever it looks like. `--show` is thus
        // consumed as a value without `=`, not read as a second command.
        QTest::newRow("--set without =") << QStringList{"--set", "--show", "a.hst"} << false << QString() << 2
                                         << "^$" << "^korvane: после «--set» нужно ИМЯ=ЗНАЧЕНИЕ, а не «--show»" + kUsage;
        // Field names are compared without regard to case, so `Spred` and `SPRED` are one field
        // given twice. The message quotes the later spelling, as typed.
        QTest::newRow("a field twice") << QStringList{"--set", "Spred=2", "--set", "SPRED=3", "a.hst"} << false
                                       << QString() << 2 << "^$" << "^korvane: поле «SPRED» указано дважды" + kUsage;
        // Two commands on one line are refused instead of one winning. The order in the message
        // need not be the typed order: in the row "--undo and --set", `--undo` is typed first but
        // `--set` is named first.
        QTest::newRow("--show and --set") << QStringList{"--show", "--set", "Spred=2", "a.hst"} << false << QString()
                                          << 2 << "^$" << "^korvane: --show и --set вместе не указываются" + kUsage;
        // `a.hst` alone would start the window; the stray `--json` turns the line into a misuse
        // instead of being ignored.
        QTest::newRow("--json without --show") << QStringList{"--json", "a.hst"} << false << QString() << 2 << "^$"
                                               << "^korvane: --json указывается только вместе с --show или --diff" + kUsage;
        QTest::newRow("--dry-run without --set") << QStringList{"--show", "--dry-run", "a.hst"} << false << QString()
                                                 << 2 << "^$"
                                                 << "^korvane: --dry-run указывается только вместе с --set, --set-from"
                                                    " или --undo" + kUsage;
        QTest::newRow("--set-from and --show") << QStringList{"--show", "--set-from", "p.json", "a.hst"} << false
                                               << QString() << 2 << "^$"
                                               << "^korvane: --show и --set-from вместе не указываются" + kUsage;
        QTest::newRow("--diff and --set") << QStringList{"--set", "Spred=1", "--diff", "a.hst", "b.hst"} << false
                                          << QString() << 2 << "^$"
                                          << "^korvane: --set и --diff вместе не указываются" + kUsage;
        // `--diff` needs exactly two files. This row and the next lie on either side of that, and
        // the message repeats the count received, 1 or 3.
        QTest::newRow("--diff of one file") << QStringList{"--diff", "a.hst"} << false << QString() << 2 << "^$"
                                            << "^korvane: --diff сравнивает два файла, а указано 1" + kUsage;
        QTest::newRow("--diff of three files") << QStringList{"--diff", "a.hst", "b.hst", "c.hst"} << false
                                               << QString() << 2 << "^$"
                                               << "^korvane: --diff сравнивает два файла, а указано 3" + kUsage;
        QTest::newRow("--fields with --set") << QStringList{"--set", "Spred=1", "--fields", "Spred", "a.hst"} << false
                                             << QString() << 2 << "^$"
                                             << "^korvane: --fields указывается только вместе с --show или --set-from"
                                                    + kUsage;
        // A second list is refused; it neither replaces the first nor is added to it.
        QTest::newRow("--fields twice") << QStringList{"--show", "--fields", "Spred", "--fields", "Comiss", "a.hst"}
                                        << false << QString() << 2 << "^$"
                                        << "^korvane: --fields указывается один раз" + kUsage;
        // Of the names in the list only the unknown one is reported, together with a near match:
        // `Sprad` differs from `Spred` in one letter. The question mark is escaped because in the
        // pattern it would otherwise make the closing quote optional.
        QTest::newRow("--fields with an unknown name") << QStringList{"--show", "--fields", "Spred,Sprad", "a.hst"}
                                                       << false << QString() << 2 << "^$"
                                                       << "^korvane: нет поля «Sprad»; может быть, «Spred»\\?" + kUsage;
        // Splitting `Spred,,Comiss` at the commas leaves an empty middle name. It is an error, not
        // skipped, and the message quotes the whole list because the empty name itself would show
        // nothing.
        QTest::newRow("--fields with an empty name") << QStringList{"--show", "--fields", "Spred,,Comiss", "a.hst"}
                                                     << false << QString() << 2 << "^$"
                                                     << "^korvane: в списке полей «Spred,,Comiss» пустое имя" + kUsage;
        // Without a command the line would ask for the window, which has no use for `-r`. The next
        // row expects the same message beside `--diff`, a command that does not take it either.
        QTest::newRow("-r without a command") << QStringList{"-r", "a.hst"} << false << QString() << 2 << "^$"
                                              << "^korvane: -r указывается только вместе с --show, --set или --set-from"
                                                     + kUsage;
        QTest::newRow("-r with --diff") << QStringList{"--diff", "-r", "a", "b"} << false << QString() << 2 << "^$"
                                        << "^korvane: -r указывается только вместе с --show, --set или --set-from"
                                               + kUsage;
        QTest::newRow("--list-fields with a file") << QStringList{"--list-fields", "a.hst"} << false << QString() << 2
                                                   << "^$" << "^korvane: --list-fields указывается без файлов" + kUsage;
        // The pattern has no `$`, so it fixes the heading, one field's line and one group name in
        // that order and leaves the rest of the list free to grow.
        QTest::newRow("--list-fields") << QStringList{"--list-fields"} << false << QString() << 0
                                       << "^Поля заголовка: .*\nSpred, Spread, «Спрэд» — целое .*\nГруппа conditions"
                                       << "^$";
        QTest::newRow("value to --recursive") << QStringList{"--show", "--recursive=yes", "a"} << false << QString()
                                              << 2 << "^$"
                                              << "^korvane: параметр «--recursive» пишется без значения" + kUsage;
        QTest::newRow("--undo with files") << QStringList{"--undo", "a.hst"} << false << QString() << 2 << "^$"
                                           << "^korvane: --undo не принимает имён файлов: файлы берутся из журнала"
                                              " записей" + kUsage;
        QTest::newRow("--undo and --set") << QStringList{"--undo", "--set", "Spred=2", "a.hst"} << false << QString()
                                          << 2 << "^$"
                                          << "^korvane: --set и --undo вместе не указываются" + kUsage;
        // `-style` is an option Qt knows, so it is not called unknown; the message says instead
        // that this command opens no window for it to act on.
        QTest::newRow("--history with a window's option") << QStringList{"--history", "-style", "fusion"} << false
                                                          << QString() << 2 << "^$"
                                                          << "^korvane: параметр «-style» — для окна, а с --history"
                                                             " окно не открывается" + kUsage;
        // Help wins over the command beside it: `--show` without files would be status 2, but the
        // answer here is the usage with status 0.
        QTest::newRow("help before --show") << QStringList{"--show", "--help"} << false << QString() << 0
                                            << "^Использование: " << "^$";
        // Both spellings share one expectation. The file beside the option is not opened, and the
        // pieces of the pattern joined by `.*` must turn up in this order, so moving an option in
        // the help text fails the row even if its wording is unchanged.
        for (const char* help : {"--help", "-h"})
            QTest::addRow("%s", help) << QStringList{help, "a.hst"} << false << QString() << 0
                                      << "^Использование: korvane .*\n  ФАЙЛ .*«Открыть».*--show ФАЙЛ\\.\\.\\. .*"
                                         "--json .*--set ИМЯ=ЗНАЧЕНИЕ .*--dry-run .*--set-from ИСТОЧНИК .*--fields ИМЯ,\\.\\.\\. .*"
                                         "-r, --recursive .*--diff A B .*--list-fields .*--undo .*--history .*--help.*--version.*"
                                         "inf, nan.*Код возврата: 0 .*; 1 .*; 2 " << "^$";
        // Here the pattern is closed with `$`: the version has to be a single line with three
        // numbers separated by dots, and nothing may follow it.
        for (const char* version : {"--version", "-v"})
            QTest::addRow("%s", version) << QStringList{version} << false << QString() << 0
                                         << "^Korvane, версия \\d+\\.\\d+\\.\\d+\n$" << "^$";
    }
    // Takes the fields of the result one after another; the first mismatch ends the row, so later
    // fields are not looked at.
    void parses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, startWindow);
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, errors);

        // The parse expects the full argument list with the program's name at index 0, so the name
        // goes in front of each row's words.
        const CommandLine command = ParseCommandLine(QStringList{QStringLiteral("korvane")} + arguments);
        QCOMPARE(command.startWindow, startWindow);
        // Made absolute, as the file dialog reports a name.
        QCOMPARE(command.file, file.isEmpty() ? std::nullopt : std::optional(QDir::current().absoluteFilePath(file)));
        QCOMPARE(command.exitStatus, status);
        // By default `.` stops at a newline. The help and field-list patterns use `.*` to cross
        // lines and would not match without this option.
        const QRegularExpression::PatternOption dotAll = QRegularExpression::DotMatchesEverythingOption;
        // match() searches anywhere in the text, so the anchors in the patterns carry the
        // strictness. The actual text is passed along as the failure message, since a failed match
        // by itself would not show it.
        QVERIFY2(QRegularExpression(output, dotAll).match(command.output).hasMatch(), qPrintable(command.output));
        QVERIFY2(QRegularExpression(errors, dotAll).match(command.errors).hasMatch(), qPrintable(command.errors));
    }

    // Qt's own options are taken out once, with the rest of the command
    // line, and go to the window's QApplication only; beside --show or
    // --set they are a misuse, told without a display.
    void qtOptionsAreTheWindowsOnly_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("qtOptions");  // for the window
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("errors");         // empty: none
        QTest::newRow("style and a file") << QStringList{"-style", "fusion", "a.hst"}
                                          << QStringList{"-style", "fusion"} << "a.hst" << "";
        // Mixes the accepted spellings: two dashes with a separate value, a value joined by `=`,
        // and a flag without one. The expected list keeps each word as typed and in its order, and
        // `a.hst`, standing between them, is still found as the file.
        QTest::newRow("two dashes, value inside, a flag")
            << QStringList{"--platform", "offscreen", "-style=fusion", "a.hst", "-reverse"}
            << QStringList{"--platform", "offscreen", "-style=fusion", "-reverse"} << "a.hst" << "";
        QTest::newRow("after --, a file") << QStringList{"--", "-style"} << QStringList{} << "-style" << "";
        // On a misuse nothing is left to act on: both the options for Qt and the file are expected
        // to be empty, even though `a.hst` was given.
        QTest::newRow("beside --set") << QStringList{"--set", "Version=77", "-style", "fusion", "a.hst"}
                                      << QStringList{} << ""
                                      << "korvane: параметр «-style» — для окна, а с --set окно не открывается";
        QTest::newRow("beside --show") << QStringList{"--show", "a.hst", "-platform", "offscreen"} << QStringList{}
                                       << "" << "korvane: параметр «-platform» — для окна, а с --show окно не открывается";
        // `--set` takes its value first, so `-style` is a bad value here. Were Qt's options picked
        // out before that, the message would speak of the window.
        QTest::newRow("a --set value is no option") << QStringList{"--set", "-style", "a.hst"} << QStringList{} << ""
                                                    << "korvane: после «--set» нужно ИМЯ=ЗНАЧЕНИЕ, а не «-style»";
    }
    void qtOptionsAreTheWindowsOnly()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, qtOptions);
        QFETCH(QString, file);
        QFETCH(QString, errors);
        const CommandLine command = ParseCommandLine(QStringList{QStringLiteral("korvane")} + arguments);
        // Just the first line is compared; for a misuse the usage follows it and is covered by the
        // patterns of parses(). With no error, the first line of an empty text is empty and equals
        // the row's empty string.
        QCOMPARE(command.errors.section(QLatin1Char('\n'), 0, 0), errors);
        // This equality holds because the rows contain no help, version or completed command,
        // which would have neither errors nor a window.
        QCOMPARE(command.startWindow, errors.isEmpty());
        QCOMPARE(command.qtOptions, qtOptions);
        QCOMPARE(command.file, file.isEmpty() ? std::nullopt : std::optional(QDir::current().absoluteFilePath(file)));
    }

    // The command lines main hands straight to the window without loading
    // the commands (Linux): the window and its file as the parse reads them;
    // any other word's meaning is the parse's alone.
    void plainCommandLinesGoStraightToTheWindow_data()
    {
        // `plain` says whether the short route takes the line at all. Two files and a Qt option
        // are both declined although one is a misuse and the other is valid: declining passes no
        // judgement, it leaves the line to the full parse.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("file");  // empty: none
        QTest::newRow("no argument") << QStringList{} << true << "";
        QTest::newRow("one file") << QStringList{"EURUSD60.hst"} << true << "EURUSD60.hst";
        QTest::newRow("two files") << QStringList{"a.hst", "b.hst"} << false << "";
        QTest::newRow("a command") << QStringList{"--show", "a.hst"} << false << "";
        QTest::newRow("Qt's own option") << QStringList{"-style", "fusion", "a.hst"} << false << "";
        QTest::newRow("a file after --") << QStringList{"--", "-style"} << false << "";
        QTest::newRow("a name like an option") << QStringList{"-foo.hst"} << false << "";
        QTest::newRow("a lone dash") << QStringList{"-"} << false << "";
    }
    void plainCommandLinesGoStraightToTheWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, plain);
        QFETCH(QString, file);
        const QStringList given = QStringList{QStringLiteral("korvane")} + arguments;
        const std::optional<CommandLine> window = PlainWindowStart(given);
        QCOMPARE(window.has_value(), plain);
        // A declined line has no value to look into, and the comparison above has already
        // confirmed that the row expects this.
        if (!window)
            return;
        const CommandLine parsed = ParseCommandLine(given);
        QVERIFY(window->startWindow && parsed.startWindow);
        QCOMPARE(window->file, file.isEmpty() ? std::nullopt : std::optional(QDir::current().absoluteFilePath(file)));
        // Compared with the full parse as well as with the row: the two routes must agree, so a
        // change in how one of them makes a name absolute shows up here.
        QCOMPARE(window->file, parsed.file);
        QVERIFY(window->qtOptions.isEmpty() && parsed.qtOptions.isEmpty());
    }

    // A file whose name begins with a dash (a glob matched "-foo.hst") is
    // an unknown option, and the answer says how to name the file.
    void fileNamedLikeAnOptionIsTold()
    {
        // The file really exists in the folder, and the expected message carries advice that the
        // row for `-x.hst` in parses_data does not have.
        QTemporaryDir dir;
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("-foo.hst")), Encoded(sample::EurUsdHour())));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const CommandLine command = ParseCommandLine({QStringLiteral("korvane"), QStringLiteral("--show"),
                                                      QStringLiteral("a.hst"), QStringLiteral("-foo.hst")});
        // Restored before the comparisons: a failing QCOMPARE returns from the function at once,
        // and the tests after it would run in a temporary folder that has been deleted.
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(command.exitStatus, 2);
        QCOMPARE(command.errors.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("korvane: неизвестный параметр «-foo.hst»; файл с таким именем пишется после «--» "
                                "или как «./-foo.hst»"));
    }

    // The program itself: texts on the right stream, the status, and no
    // window (one would keep the process running). Without Qt's own options
    // it answers before Qt looks for a display, so it answers where there
    // is none.
    void programPrintsAndExits_data()
    {
        // Qt's options have a column of their own because the program receives both lists, while
        // the expected texts are computed from `arguments` alone.
        QTest::addColumn<QStringList>("qtOptions");  // taken out by QApplication
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        const QStringList none;
        const QStringList offscreen{"-platform", "offscreen"};
        QTest::newRow("two files") << none << QStringList{"a.hst", "b.hst"} << 2;
        QTest::newRow("unknown option") << none << QStringList{"--bogus"} << 2;
        QTest::newRow("--help") << none << QStringList{"--help"} << 0;
        QTest::newRow("--version") << none << QStringList{"--version"} << 0;
        QTest::newRow("Qt's own option, then help") << offscreen << QStringList{"--help"} << 0;
        QTest::newRow("Qt's own option, then two files") << offscreen << QStringList{"a.hst", "b.hst"} << 2;
        QTest::newRow("--show with a single-dash word") << none << QStringList{"--show", "-json", "a.hst"} << 2;
        QTest::newRow("--show of a glob that matched -foo.hst") << none << QStringList{"--show", "-foo.hst"} << 2;
        // `-style` stands among the arguments here, not in the first column, because the parse has
        // to see it to report the misuse.
        QTest::newRow("--set with Qt's own option") << none
                                                    << QStringList{"--set", "Version=77", "-style", "fusion", "a.hst"}
                                                    << 2;
    }
    void programPrintsAndExits()
    {
        QFETCH(QStringList, qtOptions);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QTemporaryDir runtime;  // keeps Qt's warning about a missing one off standard error
        // Starts from a copy of the test's own environment, so that variables the program may need
        // to start, such as library paths, are kept; then the ways to a display are removed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));  // no display for it
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        // QStringLiteral takes a literal, so KORVANE_PROGRAM must be defined as a quoted string.
        // Where `-platform offscreen` is given, it overrides the `xcb` set in the environment.
        program.start(QStringLiteral(KORVANE_PROGRAM), qtOptions + arguments);
        QVERIFY2(program.waitForFinished(10000), "the program kept running");
        // Checked ahead of the exit code, which means something only after a normal exit; an abort
        // inside Qt for want of a display would show here as a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // The expected texts come from the same parse, run in this process. Their wording is the
        // matter of parses(); this test establishes that the program writes them unaltered, each
        // to its own stream.
        const CommandLine expected = ParseCommandLine(QStringList{QStringLiteral("korvane")} + arguments);
        // UTF-8 in a pipe whatever the code page, with the platform's line ends.
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), QString::fromUtf8(PipedBytes(expected.errors)));
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QString::fromUtf8(PipedBytes(expected.output)));
        QCOMPARE(program.exitCode(), status);
    }

#ifndef Q_OS_WIN
    // With no display to show it on, the window says what to do instead,
    // before Qt would abort.
    void windowWithoutDisplaySaysWhatToDo_data()
    {
        QTest::addColumn<QStringList>("environment");  // NAME=value; "NAME=": none
        QTest::addColumn<QStringList>("qtOptions");
        QTest::newRow("no display at all") << QStringList{"QT_QPA_PLATFORM="} << QStringList{};
        QTest::newRow("xcb asked for") << QStringList{"QT_QPA_PLATFORM=xcb"} << QStringList{};
        // The environment names a platform that would work without a display, yet the command-line
        // option takes precedence, so the display check has to take the option into account.
        QTest::newRow("-platform xcb") << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{"-platform", "xcb"};
        // DISPLAY is set but no X server is expected to answer at that number. Looking only at
        // whether the variable exists would not be enough to pass this row.
        QTest::newRow("a display nobody serves") << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:987"}
                                                 << QStringList{};
    }
    void windowWithoutDisplaySaysWhatToDo()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, qtOptions);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // XDG_RUNTIME_DIR goes too, since a Wayland client can find the default socket in that
        // folder even when WAYLAND_DISPLAY is unset. This comes before the row's settings, which
        // may put DISPLAY back.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            variables.remove(QString::fromLatin1(name));
        for (const QString& setting : environment) {
            const QString name = setting.section(QLatin1Char('='), 0, 0);
            // Takes everything after the first `=`, so a value may itself contain one.
            // `DISPLAY=:987` gives the name `DISPLAY` and the value `:987`; `QT_QPA_PLATFORM=`
            // gives an empty value and removes the variable, including one inherited from whoever
            // runs the tests.
            const QString value = setting.section(QLatin1Char('='), 1);
            value.isEmpty() ? variables.remove(name) : variables.insert(name, value);
        }
        QProcess program;
        program.setProcessEnvironment(variables);
        // Naming a file makes this a request for the window. The file need not exist, because the
        // program is expected to stop before opening anything.
        program.start(QStringLiteral(KORVANE_PROGRAM), qtOptions + QStringList{QStringLiteral("a.hst")});
        QVERIFY2(program.waitForFinished(10000), "the program kept running");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // The whole of standard error must equal the text, so a line from Qt before or after it
        // fails the test as well.
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), NoDisplayText());
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        QCOMPARE(program.exitCode(), 2);
    }

    // The real window opens the file named and no other: a name that is not
    // UTF-8 never reaches the file spelled with U+FFFD in its place. Qt's
    // own warnings (no XDG_RUNTIME_DIR, the plugin's) stay off the terminal.
    // Named alone (`korvane FILE`, which main hands to the window itself)
    // and after one of Qt's options (which the commands' parse reads).
    void windowOpensOnlyTheFileNamed_data()
    {
        QTest::addColumn<QString>("named");  // printf's form of the argument's bytes
        QTest::addColumn<bool>("opened");    // whether the file there, X<U+FFFD>.hst, is opened
        QTest::addColumn<bool>("alone");     // offscreen asked for by the environment, not by -platform
        // Two names by two ways of starting give four rows. In printf's octal, `\357\277\275` is
        // EF BF BD, the UTF-8 form of U+FFFD, and `\377` is the byte FF, which cannot occur in
        // UTF-8. Decoding FF to a QString yields U+FFFD, and encoding that again would name the
        // other file.
        for (const bool alone : {false, true}) {
            const char* how = alone ? "alone" : "after -platform";
            QTest::addRow("the file's own name, %s", how) << "X\\357\\277\\275.hst" << true << alone;
            QTest::addRow("0xFF where the file has U+FFFD, %s", how) << "X\\377.hst" << false << alone;
        }
    }
    void windowOpensOnlyTheFileNamed()
    {
        QFETCH(QString, named);
        QFETCH(bool, opened);
        QFETCH(bool, alone);
        QTemporaryDir dir;
        const QString present = dir.filePath(QStringLiteral("X\uFFFD.hst"));
        // Written before the watch is set up, so the test's own opening of the file is not counted
        // as the program's.
        QVERIFY(WriteFile(present, Encoded(sample::EurUsdHour())));
        // Non-blocking, so that the read in the loop below returns at once when nothing has
        // happened. Close-on-exec keeps the descriptor out of the child process.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The folder is watched, not the file, so each event carries the name of the entry opened
        // and can be compared byte for byte.
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_OPEN) >= 0);

        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (alone)
            variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(variables);
        const QString platform = alone ? QString() : QStringLiteral("-platform offscreen ");
        // The shell builds the name because a QString cannot carry the lone byte FF to the child.
        // `$0` is the program, `$1` the folder and `$2` the escaped name, which printf turns into
        // raw bytes. With `exec` the program replaces the shell, so the state and the kill below
        // concern the program itself.
        program.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0\" %1\"$1/$(printf \"$2\")\"").arg(platform),
                       QStringLiteral(KORVANE_PROGRAM), dir.path(), named});
        QVERIFY(program.waitForStarted());
        // The window opens its file as it starts; a few seconds show one that never opens.
        bool seen = false;
        QElapsedTimer waited;
        waited.start();
        // Ends as soon as the file is seen, when the program exits, or after 4 seconds. The rows
        // expecting no opening spend the full time, as absence can be shown only by waiting.
        while (!seen && waited.elapsed() < 4000 && program.state() == QProcess::Running) {
            QTest::qWait(50);
            // The buffer is read through inotify_event pointers, so it needs that type's
            // alignment, which a plain char array does not promise.
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch, events, sizeof events);
            // One read may return several events. With nothing pending it returns -1, and the loop
            // body does not run.
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // An event about the folder itself has no name and a `len` of 0, so that is tested
                // before the name is touched. The name is padded with NULs, at the first of which
                // QByteArray stops, leaving the 8 bytes of `X`, U+FFFD and `.hst` to compare.
                seen = seen || (event->len > 0 && QByteArray(event->name) == QFile::encodeName(QFileInfo(present).fileName()));
                // Events vary in size: the next one starts after the fixed part plus `len`, which
                // counts the padding too.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        QCOMPARE(program.state(), QProcess::Running);  // the window, waiting for its user
        // The window would wait for its user without end, so it is killed, and only after the
        // check that it was still running.
        program.kill();
        // Waiting lets the rest of standard error arrive before it is compared with the empty
        // string below.
        program.waitForFinished();
        QCOMPARE(seen, opened);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), QString());
    }
#endif

    // A file named on the command line, relative to the current folder,
    // ends exactly as the same file chosen in Open's dialog.
    void fileOpensAsOpenWould_data()
    {
        // `loaded` stands for what the user may do afterwards: the two save actions are enabled
        // after a successful load and disabled otherwise.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("period");  // 0: no such file
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("loaded");
        const QString failed = QStringLiteral("Не удалось загрузить файл! ");
        QTest::newRow("history file") << "EURUSD60.hst" << 60 << QStringList{} << true;
        QTest::newRow("tester file") << "EURUSD60_0.fxt" << 60 << QStringList{} << true;
        // The message is the bare prefix with its trailing space, since no reason follows it. The
        // next row has a file to read, and there the reason is appended to the same prefix.
        QTest::newRow("missing file") << "missing.hst" << 0 << QStringList{failed} << false;
        QTest::newRow("unrecognised period") << "period2.hst" << 2
                                             << QStringList{failed + "Некорректная структура файла."} << false;
    }
    void fileOpensAsOpenWould()
    {
        QFETCH(QString, name);
        QFETCH(int, period);
        QFETCH(QStringList, messages);
        QFETCH(bool, loaded);

        QTemporaryDir dir;
        const QString absolute = dir.filePath(name);
        // The bytes do not depend on the extension: the `.fxt` row gets the same header and the
        // same kind of tail as the `.hst` rows. A period of 0 writes nothing, which is how the
        // missing file stays missing.
        if (period) {
            HistoryHeader header = sample::EurUsdHour();
            header.Period = period;
            QVERIFY(WriteFile(absolute, Encoded(header) + RandomBytes(1000, 3)));
        }
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // The name becomes absolute during the parse, so the parse has to run while the temporary
        // folder is current. The folder can then be restored, and `command.file` still leads to
        // the right place.
        const CommandLine command = ParseCommandLine({QStringLiteral("korvane"), name});
        QVERIFY(QDir::setCurrent(before));
        QVERIFY(command.startWindow && command.file);

        // Each window has its own prompts, so their messages cannot mix. The prompts are declared
        // first and therefore outlive the window that holds a pointer to them.
        ScriptedPrompts started;
        MainWindow fromCommandLine(&started);
        fromCommandLine.OpenFile(*command.file);

        ScriptedPrompts opened;
        // The answer the file dialog will give when Open asks. The other window needs none, as
        // OpenFile is handed the path.
        opened.files.push_back(absolute);
        MainWindow fromOpen(&opened);
        fromOpen.Open();

        QCOMPARE(started.messages, messages);
        QCOMPARE(opened.messages, messages);
        // The rows give no text for the details, so the two ways of opening are compared with each
        // other.
        QCOMPARE(started.messageDetails, opened.messageDetails);
        // Expected in the failing rows too: the window keeps the name it was asked to open even
        // when the load did not succeed.
        QCOMPARE(fromCommandLine.TargetFile(), absolute);
        QCOMPARE(fromOpen.TargetFile(), absolute);
        // Headers are compared in their encoded form, so a difference in any encoded field shows.
        // After a failed load the two windows must still agree.
        QCOMPARE(Encoded(fromCommandLine.Header()), Encoded(fromOpen.Header()));
        QVERIFY(fromCommandLine.ControlValues() == fromOpen.ControlValues());
        for (MainWindow* window : {&fromCommandLine, &fromOpen}) {
            // The actions are found by object name, and findChild returns null for an unknown one,
            // so renaming an action in the window makes this line crash instead of failing with a
            // message.
            QCOMPARE(window->findChild<QAction*>(QStringLiteral("mnuFSave"))->isEnabled(), loaded);
            QCOMPARE(window->findChild<QAction*>(QStringLiteral("mnuFSaveAs"))->isEnabled(), loaded);
        }
    }
};

// The class with Q_OBJECT lives in this source file, so the output of moc has to be included after
// the class definition, as the next line does; without it the test does not link.
QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
