/*
 * Runs the program with real arguments and checks its exit status, both output streams and the
 * bytes it leaves on disk. Headers are encoded here from the sample with chosen fields changed, so
 * the expected bytes do not depend on the program's own writing. initTestCase makes the shared
 * sources first: the reference file, the JSON the program prints for it, and the preset. The tests
 * only read those, and write their targets into temporary folders of their own, so rows do not
 * affect each other.
 */
#include "ScriptRun.h"
#include "fields/FieldNames.h"
#include "header/HeaderLayout.h"
#include "header/SaveRules.h"
#include "tests/support/FieldBytes.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <map>

// A reference's values into other files (--set-from), two headers compared
// (--diff), chosen fields a line per file (--show --fields) and folders
// walked (-r): the program run as a script runs it, on files made here.

using namespace korvane;
using namespace testfiles;

namespace {

// Qt's paths use / on every platform, while the program prints names with the system's separators.
// Where the separator is / the text comes back unchanged.
QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A text with %1 and %2 made the two files' names, where it has them.
QString Named(QString text, const QString& first, const QString& second = {})
{
    // replace is used and not QString::arg because many expected texts have no marker, such as the
    // errors about --fields itself; arg would warn about those, while replace leaves them as they
    // are.
    return text.replace(QStringLiteral("%1"), Native(first)).replace(QStringLiteral("%2"), Native(second));
}

// The sample header with some fields' bytes replaced.
QByteArray SampleWith(const std::map<QString, QByteArray>& fields)
{
    QByteArray header = Encoded(sample::EurUsdHour());
    for (const auto& [name, bytes] : fields)
        header.replace(FieldNamed(name).offset, bytes.size(), bytes);
    return header;
}

// A broker's file: every condition differs from the sample's, and so do
// fields that are no condition (symbol, digits, bars), which --fields
// conditions must leave alone.
HistoryHeader Reference()
{
    HistoryHeader h = sample::EurUsdHour();
    sample::SetText(h.Symbol, "GBPUSD");
    h.Digits = 5;
    h.Bars = 99;
    h.Spred = 20;
    h.Stops = 15;
    h.MinLot = 1;
    h.MaxLot = 50000;
    h.StepLot = 1;
    h.Swap = 0;
    h.SwapType = 2;
    // Equal to 0 as a number but not in its bytes, so a sign lost on the way through JSON or --set
    // shows up when the files are compared.
    h.SwapLong = -0.0;
    h.SwapShort = 1.25;
    h.Swap3Day = 5;
    h.Leverage = 500;
    h.MarginFree = 3;
    h.Margin = 1;
    h.StopOut = 30;
    h.MarginTreb = 100000.5;
    // This sum is 0.30000000000000004 and not 0.3. It takes 17 significant digits to print, so a
    // value shortened in the JSON would write different bytes.
    h.MarginTrebOb = 0.1 + 0.2;
    h.MarginTrebHej = 25000;
    h.MarginSplit = 2;
    sample::SetText(h.MarginCurr, "USD");
    h.Comiss = 7.5;
    h.ComissType = 1;
    h.ComissRange = 1;
    return h;
}

// Two files to write into, unlike each other and the reference.
QList<QByteArray> Targets()
{
    // Symbol, period and commission differ from the first target's, and the data after the header
    // has another length. A command that copied more than the named fields, or carried values from
    // one file to the next, would be noticed.
    HistoryHeader other = sample::EurUsdHour();
    sample::SetText(other.Symbol, "USDJPY");
    other.Period = 1440;
    other.Comiss = 3;
    return {Encoded(sample::EurUsdHour()) + RandomBytes(700, 1), Encoded(other) + RandomBytes(100, 2)};
}

// A member of --show --json as printed, for a --set value: QJsonValue
// reads -0.0 as 0.
QString PrintedMember(const QString& output, const QString& name)
{
    // Relies on the output having each member on a line of its own, and on the name being there.
    // From a line with "Spred": 20, it cuts the text after the colon and space up to the line's
    // end, then drops the comma, which leaves 20.
    const QString start = QStringLiteral("\"%1\": ").arg(name);
    const qsizetype at = output.indexOf(start) + start.size();
    QString member = output.mid(at, output.indexOf(QLatin1Char('\n'), at) - at);
    if (member.endsWith(QLatin1Char(',')))
        member.chop(1);
    // A text still has its quotes and escapes. It is wrapped in a one-element array because
    // fromJson expects an array or object at the top, and the parser then undoes the escapes.
    if (member.startsWith(QLatin1Char('"')))
        return QJsonDocument::fromJson("[" + member.toUtf8() + "]").array().at(0).toString();
    return member;
}

// Names its fields in several ways, by record name, by another name (Spread) and by the Russian
// title, and gives one list entry by its text and one negative zero. The preset list in
// sourcesWriteWhatSetWrites_data repeats the same values for --set, so the two must be changed
// together.
const QByteArray kPreset = R"({"Spread": 20, "Комиссия": 7.5, "ComissType": "Pips", "MarginCurr": "USD",
                               "SwapLong": -0.0, "Contract": 100000})";

}  // namespace

class ReferenceTest : public QObject {
    Q_OBJECT

    // The sources, made once: the reference, its --show --json, a preset.
    QTemporaryDir m_sources;
    // Paths inside m_sources, set once in initTestCase. walksFolders uses this one as well, so
    // changing the reference's values affects more than the source rows.
    QString m_reference;
    QString m_json;
    QString m_shown;  // the reference's --show --json as printed
    QString m_preset;

private slots:
    void initTestCase()
    {
        m_reference = m_sources.filePath(QStringLiteral("reference.hst"));
        QVERIFY(WriteFile(m_reference, Encoded(Reference()) + RandomBytes(300, 3)));
        // The JSON source is what the program itself prints, so a row that uses it tests printing
        // and reading together. The reference must be on disk before this, and a failure here
        // stops the whole class, since Qt Test runs no tests after a failed initTestCase.
        const Ran shown = RunProgram({QStringLiteral("--show"), QStringLiteral("--json"), m_reference});
        QVERIFY2(shown.status == 0, qPrintable(shown.errors));
        m_shown = shown.output;
        m_json = m_sources.filePath(QStringLiteral("reference.json"));
        QVERIFY(WriteFile(m_json, m_shown.toUtf8()));
        m_preset = m_sources.filePath(QStringLiteral("preset.json"));
        QVERIFY(WriteFile(m_preset, kPreset));
    }

    // Each form of a source writes the bytes the same values given to --set
    // write: a history file, its --show --json, a preset in a file and on
    // standard input, with --set over any of them.
    void sourcesWriteWhatSetWrites_data()
    {
        QTest::addColumn<QString>("source");  // file, json, preset, stdin
        QTest::addColumn<QString>("fields");  // --fields; empty: none
        QTest::addColumn<QStringList>("over");  // --set NAME=VALUE over the source
        // Left empty where the source is the reference or its JSON; the test then takes the values
        // for --set from m_shown.
        QTest::addColumn<QStringList>("preset");  // what --set is given for a preset

        const QStringList none;
        const QStringList preset{"Spred=20", "Comiss=7.5", "ComissType=Pips", "MarginCurr=USD", "SwapLong=-0.0",
                                 "Contract=100000"};
        QTest::newRow("history file, the conditions") << "file" << "conditions" << none << none;
        QTest::newRow("history file, names of every kind") << "file" << "Spread,комиссия,COMISSTYPE,Symbol" << none
                                                           << none;
        QTest::newRow("history file, --set over it") << "file" << "conditions" << QStringList{"Spred=30", "Digits=3"}
                                                     << none;
        QTest::newRow("its --show --json") << "json" << "conditions" << none << none;
        QTest::newRow("preset") << "preset" << "" << none << preset;
        QTest::newRow("preset on standard input") << "stdin" << "" << none << preset;
        QTest::newRow("preset, the fields named") << "preset" << "Spred,Comiss" << none
                                                  << QStringList{"Spred=20", "Comiss=7.5"};
        QTest::newRow("preset, --set over it") << "stdin" << "" << QStringList{"Spread=30"} << preset;
    }
    // Does the same change twice, on two sets of identical files: once with --set-from and once
    // with plain --set options built from the same values. The bytes and the printed lines must
    // then agree, so no expected header has to be spelled out here.
    void sourcesWriteWhatSetWrites()
    {
        QFETCH(QString, source);
        QFETCH(QString, fields);
        QFETCH(QStringList, over);
        QFETCH(QStringList, preset);

        QTemporaryDir dir;
        // What --set is given: the source's values, --set's over them.
        std::map<QString, QString> values;
        if (preset.isEmpty()) {
            const auto rows = ReadFieldList(fields, OpaqueFields::Refused);
            QVERIFY(rows);
            // Turns the --fields text into the separate fields it stands for, a group such as
            // conditions included, and looks up each one's printed value under its record name.
            for (const int row : rows.value()) {
                const QString name = RecordName(kShownIndexOfRow[std::size_t(row)]);
                values[name] = PrintedMember(m_shown, name);
            }
        }
        // Keys are record names, so different spellings of a field meet in one entry and the later
        // setting wins. With Spred=20 in the preset and Spread=30 over it, the map ends with Spred
        // = 30. The value is all that follows the first = sign, so it may contain another.
        for (const QString& setting : preset + over)
            values[RecordName(FieldByName(setting.section(QLatin1Char('='), 0, 0)).value())] =
                setting.section(QLatin1Char('='), 1);
        QStringList settings;
        for (const auto& [name, value] : values)
            settings << QStringLiteral("--set") << name + QLatin1Char('=') + value;

        QStringList arguments{QStringLiteral("--set-from")};
        // A source of - means standard input, and only that row passes the preset's bytes to the
        // program when it is run.
        arguments << (source == QStringLiteral("file")     ? m_reference
                      : source == QStringLiteral("json")   ? m_json
                      : source == QStringLiteral("preset") ? m_preset
                                                           : QStringLiteral("-"));
        if (!fields.isEmpty())
            arguments << QStringLiteral("--fields") << fields;
        for (const QString& setting : over)
            arguments << QStringLiteral("--set") << setting;

        const QList<QByteArray> before = Targets();
        QStringList fromSource, fromSet;
        for (int i = 0; i < before.size(); ++i) {
            fromSource << dir.filePath(QStringLiteral("from-source-%1.hst").arg(i));
            fromSet << dir.filePath(QStringLiteral("from-set-%1.hst").arg(i));
            // Both sides start from the same bytes, so any difference afterwards comes from the
            // commands.
            QVERIFY(WriteFile(fromSource.last(), before[i]));
            QVERIFY(WriteFile(fromSet.last(), before[i]));
        }
        const Ran taken = RunProgram(arguments + fromSource, QDir::currentPath(),
                                     source == QStringLiteral("stdin") ? kPreset : QByteArray());
        QVERIFY2(taken.status == 0, qPrintable(taken.errors));
        const Ran set = RunProgram(settings + fromSet);
        QVERIFY2(set.status == 0, qPrintable(set.errors));
        for (int i = 0; i < before.size(); ++i) {
            const QByteArray written = ReadFile(fromSource[i]);
            // Without this the test would also pass if neither command wrote anything, since the
            // two files would still be equal.
            QVERIFY(written != before[i]);
            QCOMPARE(written, ReadFile(fromSet[i]));
        }
        // The files share a folder and an ending, so the two outputs may differ only in this part
        // of the names. The copy is needed because replace changes the string in place.
        QCOMPARE(taken.output, QString(set.output).replace(QStringLiteral("from-set-"), QStringLiteral("from-source-")));
    }

    // Bad input stops the command before any file is opened: one clear
    // line, status 2, the file as it was.
    void refusesBadSources_data()
    {
        QTest::addColumn<QByteArray>("source");  // the source file's bytes; empty: no such file
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("error");  // the first line on standard error; %1: the source's name

        const QStringList none;
        const QStringList spred{"--fields", "Spred"};
        // Line and column count from 1. In the third line the name takes columns 3 to 10 and a
        // space follows, so column 12 is the 7, found where the colon should be.
        QTest::newRow("JSON that does not parse") << QByteArray("{\n  \"Spred\": 20,\n  \"Comiss\" 7\n}") << none
                                                  << "%1: не читается как JSON: строка 3, столбец 12: после имени нет «:»";
        QTest::newRow("JSON cut short") << QByteArray("{\"Spred\": 20,\n") << none
                                        << "%1: не читается как JSON: строка 2, столбец 1: объект не закрыт";
        QTest::newRow("JSON of two files")
            << QByteArray(R"([{"file": "a.hst", "header": {"Spred": 2}}, {"file": "b.hst", "header": {"Spred": 3}}])")
            << spred << "%1: в нём заголовки 2 файлов, а нужен один";
        QTest::newRow("JSON of a file not read") << QByteArray(R"([{"file": "a.hst", "error": "нет файла"}])") << spred
                                                 << "%1: в нём нет заголовка: нет файла";
        QTest::newRow("a field the source cannot show")
            << QByteArray(R"([{"file": "a.hst", "header": {"Period": 2},
                              "notes": {"Period": "«Период»: 2 — нет такого периода"}}])")
            << QStringList{"--fields", "Period"} << "%1: поле «Period» не показывается: «Период»: 2 — нет такого периода";
        // 24 bytes repeated 40 times make 960, so the file is refused for its content and not for
        // being too short.
        QTest::newRow("not a history file") << QByteArray("spread 20, commission 7\n").repeated(40) << spred
                                            << "%1: это не заголовок файла истории (Некорректная структура файла.)";
        QTest::newRow("a history file without --fields")
            << Encoded(Reference()) << none
            << "--set-from из файла берёт только поля, названные в --fields (например, --fields conditions)";
        QTest::newRow("unknown name in a preset") << QByteArray(R"({"Sprad": 1})") << none
                                                  << "%1: нет поля «Sprad»; может быть, «Spred»?";
        QTest::newRow("opaque field in a preset") << QByteArray(R"({"Opaque1": "00000000"})") << none
                                                  << "%1: поле «Opaque1» не изменяется";
        QTest::newRow("a field twice in a preset") << QByteArray(R"({"Spread": 1, "spred": 2})") << none
                                                   << "%1: поле «spred» указано дважды";
        QTest::newRow("a number for a text") << QByteArray(R"({"Symbol": 5})") << none
                                             << "%1: у поля «Symbol» значение 5, а нужен текст в кавычках";
        QTest::newRow("true for a number") << QByteArray(R"({"Spred": true})") << none
                                           << "%1: у поля «Spred» значение true, а нужно число или текст";
        QTest::newRow("a value --set refuses") << QByteArray(R"({"Spred": "много"})") << none
                                               << "%1: «Спрэд»: «много» — не число";
        QTest::newRow("a list entry it lacks")
            << QByteArray(R"({"ComissType": "Lots"})") << none
            << "%1: «Тип комиссии»: «Lots» — нет такого пункта; есть 0 «Money», 1 «Pips», 2 «Percent»";
        QTest::newRow("a field --fields names that the preset lacks") << QByteArray(R"({"Spred": 1})")
                                                                      << QStringList{"--fields", "Comiss"}
                                                                      << "%1: в нём нет поля «Comiss»";
        // The error quotes the second spelling as it was typed, Spread, and has no source name
        // before it because the mistake is in the command line.
        QTest::newRow("--fields naming a field twice") << QByteArray(R"({"Spred": 1})")
                                                       << QStringList{"--fields", "Spred,Spread"}
                                                       << "поле «Spread» указано дважды";
        // conditions already includes Leverage, so naming it again counts as a repeat even though
        // the word appears once.
        QTest::newRow("--fields naming a field twice by its group")
            << Encoded(Reference()) << QStringList{"--fields", "conditions,Leverage"} << "поле «Leverage» указано дважды";
        QTest::newRow("--fields naming an opaque field") << Encoded(Reference())
                                                         << QStringList{"--fields", "Spred,OpaqueTail"}
                                                         << "поле «OpaqueTail» не изменяется";
        QTest::newRow("no such source") << QByteArray() << spred << "%1: " + MissingFileText();
    }
    void refusesBadSources()
    {
        QFETCH(QByteArray, source);
        QFETCH(QStringList, options);
        QFETCH(QString, error);

        QTemporaryDir dir;
        const QString sourceFile = dir.filePath(QStringLiteral("source.json"));
        // An empty source column leaves the file uncreated, which is how the row about a missing
        // source works.
        if (!source.isEmpty())
            QVERIFY(WriteFile(sourceFile, source));
        const QString target = dir.filePath(QStringLiteral("EURUSD60.hst"));
        const QByteArray bytes = Encoded(sample::EurUsdHour()) + RandomBytes(200, 4);
        QVERIFY(WriteFile(target, bytes));

        // Digits=3 is a valid setting on its own. If the bad source were merely passed over, this
        // would still change the target, so the unchanged bytes below show that the whole command
        // was refused.
        const Ran ran = RunProgram(QStringList{QStringLiteral("--set-from"), sourceFile} + options
                                   + QStringList{QStringLiteral("--set"), QStringLiteral("Digits=3"), target});
        QCOMPARE(ran.status, 2);
        QCOMPARE(ran.output, QString());
        // Only the first line is compared, so the program may add further lines after it.
        QCOMPARE(ran.errors.section(QLatin1Char('\n'), 0, 0), QStringLiteral("korvane: ") + Named(error, sourceFile));
        QCOMPARE(ReadFile(target), bytes);
    }

    // --diff: one line per field whose bytes differ, the status as cmp's.
    void comparesTwoHeaders_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");  // empty: no such file
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");  // %1, %2: the files' names
        QTest::addColumn<QString>("errors");

        const QByteArray sample = Encoded(sample::EurUsdHour());
        // The two files differ in length and in everything after the header; status 0 shows that
        // only the headers are compared.
        QTest::newRow("same headers, other bars") << sample + RandomBytes(100, 1) << sample + RandomBytes(900, 2)
                                                  << false << 0 << "" << "";
        // The expected lines run Symbol, Period, Spred, Contract, although the map passed to
        // SampleWith is sorted by name and would put Contract first. The lengths are given with
        // the texts because the bytes contain zeros, at which a plain literal would end.
        QTest::newRow("fields differ")
            << sample
            << SampleWith({{"Symbol", QByteArray("GBPUSD\0\0\0\0\0\0", 12)}, {"Period", Int32Bytes(240)},
                           {"Spred", Int32Bytes(20)}, {"Contract", RealBytes(1e6)}})
            << false << 1
            << "Symbol: «EURUSD» → «GBPUSD»\nPeriod: 60 H1 → 240 H4\nSpred: 2 → 20\nContract: 100000 → 1000000\n" << "";
        QTest::newRow("an opaque field differs") << sample << SampleWith({{"Opaque2", QByteArray("\xff\x00\xab\x10", 4)}})
                                                 << false << 1 << "Opaque2: 00000000 → ff00ab10\n" << "";
        // The text ends at the first zero byte, so the X after it does not show in the value. The
        // bytes still differ, hence the note and the status 1.
        QTest::newRow("bytes after a text's end") << sample
                                                  << SampleWith({{"Symbol", QByteArray("EURUSD\0X\0\0\0\0", 12)}})
                                                  << false << 1
                                                  << "Symbol: «EURUSD» → «EURUSD»  (значения на вид одинаковы, "
                                                     "байты разные)\n"
                                                  << "";
        QTest::newRow("zero and negative zero") << SampleWith({{"Point", RealBytes(0.0)}})
                                                << SampleWith({{"Point", RealBytes(-0.0)}}) << false << 1
                                                << "Point: 0 → -0.0\n" << "";
        // 2 is not a known period, so the number is printed without a name such as H1, and the
        // note says which of the two files holds it.
        QTest::newRow("a value one side cannot show") << sample << SampleWith({{"Period", Int32Bytes(2)}}) << false
                                                      << 1 << "Period: 60 H1 → 2  (в %2: 2 — нет такого периода)\n"
                                                      << "";
        QTest::newRow("JSON, same") << sample << sample << true << 0
                                    << "{\n  \"a\": \"%1\",\n  \"b\": \"%2\",\n  \"same\": true,\n"
                                       "  \"differences\": []\n}\n"
                                    << "";
        QTest::newRow("JSON, differ")
            << sample << SampleWith({{"Spred", Int32Bytes(20)}, {"Period", Int32Bytes(2)}, {"Opaque1", Int32Bytes(0)}})
            << true << 1
            << "{\n  \"a\": \"%1\",\n  \"b\": \"%2\",\n  \"same\": false,\n  \"differences\": [\n"
               "    {\"name\": \"Period\", \"a\": 60, \"b\": 2, \"bNote\": \"2 — нет такого периода\"},\n"
               "    {\"name\": \"Spred\", \"a\": 2, \"b\": 20},\n"
               "    {\"name\": \"Opaque1\", \"a\": \"01020304\", \"b\": \"00000000\"}\n  ]\n}\n"
            << "";
        QTest::newRow("no such file") << sample << QByteArray() << false << 2 << ""
                                      << "korvane: %2: " + MissingFileText() + "\n";
        // Asks for JSON, yet expects nothing on standard output: a failure is reported as plain
        // text on standard error in both forms.
        QTest::newRow("too short for a header") << sample << QByteArray(100, 'x') << true << 2 << ""
                                                << "korvane: %2: " + TooShortText() + "\n";
    }
    void comparesTwoHeaders()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, json);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, errors);

        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.hst"));
        const QString second = dir.filePath(QStringLiteral("b.hst"));
        QVERIFY(WriteFile(first, a));
        if (!b.isEmpty())
            QVERIFY(WriteFile(second, b));
        QStringList arguments{QStringLiteral("--diff"), first, second};
        if (json)
            arguments << QStringLiteral("--json");
        const Ran ran = RunProgram(arguments);
        // In JSON a name's backslashes (Windows' separators) are escaped.
        const auto inOutput = [&](const QString& path) {
            // On Windows a path such as C:\t\a.hst appears in JSON as C:\\t\\a.hst. Named calls
            // Native on the result again, which does no harm because it turns only / into the
            // system's separator.
            return json ? Native(path).replace(QStringLiteral("\\"), QStringLiteral("\\\\")) : path;
        };
        // The errors are matched with unescaped names even when JSON was asked for, because they
        // are not part of the JSON.
        QCOMPARE(ran.errors, Named(errors, first, second));
        QCOMPARE(ran.output, Named(output, inOutput(first), inOutput(second)));
        QCOMPARE(ran.status, status);
        // Status 2 comes with empty output, so there is a document to parse only for 0 and 1.
        if (json && status < 2)
            QVERIFY(QJsonDocument::fromJson(ran.output.toUtf8()).isObject());
    }

    // --show --fields: a file's name on each line, the fields as NAME=VALUE
    // in the order named, for grep and awk; JSON with those members only.
    void showsChosenFieldsOnALine()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("EURUSD60.hst"));
        const QString second = dir.filePath(QStringLiteral("GBPUSD60.hst"));
        QVERIFY(WriteFile(first, Encoded(sample::EurUsdHour())));
        QVERIFY(WriteFile(second, SampleWith({{"Spred", Int32Bytes(20)}, {"Copyright", QByteArray("\"A\" B").leftJustified(64, '\0')},
                                              {"Comiss", RealBytes(7)}})));
        // Mixes another name, a Russian title and record names. The output uses record names
        // throughout, so Spread comes back as Spred and комиссия as Comiss.
        const QStringList fields{QStringLiteral("--fields"), QStringLiteral("Spread,комиссия,Contract,Copyright,Opaque1")};

        const Ran text = RunProgram(QStringList{QStringLiteral("--show")} + fields + QStringList{first, second});
        QCOMPARE(text.status, 0);
        QCOMPARE(text.output,
                 QStringLiteral("%1: Spred=2 Comiss=0 Contract=100000 Copyright=\"(C) Korvane sample history\" "
                                "Opaque1=01020304\n"
                                "%2: Spred=20 Comiss=7 Contract=100000 Copyright=\"\\\"A\\\" B\" "
                                "Opaque1=01020304\n")
                     .arg(Native(first), Native(second)));

        const Ran json = RunProgram(QStringList{QStringLiteral("--show"), QStringLiteral("--json")} + fields
                                    + QStringList{second});
        QCOMPARE(json.status, 0);
        const QJsonObject header =
            QJsonDocument::fromJson(json.output.toUtf8()).array().at(0).toObject().value("header").toObject();
        // QJsonObject returns its keys sorted, so this checks which members are present and not
        // their order in the output; the order is covered by the line form above.
        QCOMPARE(header.keys(), (QStringList{"Comiss", "Contract", "Copyright", "Opaque1", "Spred"}));
        QCOMPARE(header.value("Contract").toDouble(), 100000.0);
    }

    // Folders: refused without -r; with it walked in name order for regular
    // files, links to folders (a loop among them) not followed, files
    // without a history header passed over and counted last.
    void walksFolders()
    {
        QTemporaryDir dir;
        const QString top = dir.filePath(QStringLiteral("tester"));
        QVERIFY(QDir().mkpath(top + QStringLiteral("/b-sub/deeper")));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("empty"))));
        const QByteArray history = Encoded(sample::EurUsdHour()) + RandomBytes(100, 5);
        const QByteArray notes = QByteArray("spread 20, commission 7\n").repeated(40);
        // Listed in the order the walk must print them: a.hst, then what lies under b-sub, then
        // c.hst. The expected outputs below take the names by index and depend on this order.
        const QStringList historyFiles{top + QStringLiteral("/a.hst"), top + QStringLiteral("/b-sub/deeper/c.fxt"),
                                       top + QStringLiteral("/c.hst")};
        for (const QString& file : historyFiles)
            QVERIFY(WriteFile(file, history));
        // This file, zeros.hst and readme.txt lack a header in three different ways: long text, a
        // history file's name over nothing but zeros, and too few bytes. They are the 3 in the
        // message about skipped files.
        QVERIFY(WriteFile(top + QStringLiteral("/b-sub/notes.txt"), notes));
        QVERIFY(WriteFile(top + QStringLiteral("/zeros.hst"), QByteArray(384, '\0')));
        QVERIFY(WriteFile(top + QStringLiteral("/readme.txt"), QByteArray("see notes\n")));  // shorter than a header
#ifndef Q_OS_WIN
        // Following this link would find the same files again under ever longer names. The links
        // are left out on Windows, where QFile::link makes shortcut files; those are ordinary
        // files and would raise the count of skipped ones.
        QVERIFY(QFile::link(top, top + QStringLiteral("/b-sub/up")));  // a loop, were it followed
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("empty")), top + QStringLiteral("/d-link")));
#endif
        // The three history files come first and the three others after them, so mid(3) below
        // picks out exactly the files that must stay untouched.
        const auto snapshot = [&] {
            QList<QByteArray> bytes;
            for (const QString& file : historyFiles)
                bytes << ReadFile(file);
            return bytes << ReadFile(top + QStringLiteral("/b-sub/notes.txt")) << ReadFile(top + QStringLiteral("/zeros.hst"))
                         << ReadFile(top + QStringLiteral("/readme.txt"));
        };
        const QList<QByteArray> before = snapshot();

        for (const QStringList& command : {QStringList{"--set", "Spred=20"}, QStringList{"--show"}}) {
            // A good file is named before the folder. Empty output and unchanged bytes show that
            // the folder is noticed before any work starts on the file.
            const Ran refused = RunProgram(command + QStringList{historyFiles[0], top});
            QCOMPARE(refused.status, 2);
            QCOMPARE(refused.output, QString());
            QCOMPARE(refused.errors, QStringLiteral("korvane: «%1» — папка; чтобы пройти папки с подпапками, "
                                                    "укажите -r (--recursive)\n")
                                         .arg(Native(top)));
        }
        QCOMPARE(snapshot(), before);

        const QString skipped = QStringLiteral("korvane: пропущено файлов, в которых нет заголовка истории: 3\n");
        const Ran shown = RunProgram({QStringLiteral("--show"), QStringLiteral("-r"), QStringLiteral("--fields"),
                                      QStringLiteral("Spred"), top});
        QCOMPARE(shown.status, 0);
        QCOMPARE(shown.errors, skipped);
        QCOMPARE(shown.output, QStringLiteral("%1: Spred=2\n%2: Spred=2\n%3: Spred=2\n")
                                   .arg(Native(historyFiles[0]), Native(historyFiles[1]), Native(historyFiles[2])));

        const Ran set = RunProgram({QStringLiteral("--recursive"), QStringLiteral("--set"), QStringLiteral("Spred=20"),
                                    top, historyFiles[0]});
        QCOMPARE(set.status, 0);
        QCOMPARE(set.errors, skipped);
        // The file named again after its folder gets its line, as every name given does.
        QCOMPARE(set.output, QStringLiteral("%1: записан\n%2: записан\n%3: записан\n%1: тот же файл, что и %1\n")
                                 .arg(Native(historyFiles[0]), Native(historyFiles[1]), Native(historyFiles[2])));
        const QList<QByteArray> after = snapshot();
        // Compares only the four bytes of this field, at the same offset in each history file.
        for (int i = 0; i < historyFiles.size(); ++i)
            QCOMPARE(after[i].mid(FieldNamed(QStringLiteral("Spred")).offset, 4), Int32Bytes(20));
        QCOMPARE(after.mid(3), before.mid(3));

        // A reference's conditions into the whole folder in one command.
        const Ran taken = RunProgram({QStringLiteral("--set-from"), m_reference, QStringLiteral("--fields"),
                                      QStringLiteral("conditions"), QStringLiteral("-r"), top});
        QCOMPARE(taken.status, 0);
        QCOMPARE(taken.errors, skipped);
        // Every number and list as the reference holds it (a text is
        // padded as --set pads it), the symbol the file's own.
        const QByteArray reference = Encoded(Reference());
        for (const QString& file : historyFiles) {
            const QByteArray now = ReadFile(file);
            // ConditionFields gives indexes into kShownFields, and the layout entry found through
            // them gives each field's place and width. The test thus follows the group if fields
            // are added to it.
            for (const int field : ConditionFields()) {
                const layout::Field& f = LayoutOf(kShownFields[field]);
                if (f.type != layout::FieldType::Text)
                    QCOMPARE(now.mid(f.offset, f.width), reference.mid(f.offset, f.width));
            }
            // Compared with the bytes first written and not with the reference, whose symbol is
            // GBPUSD: a symbol is not among the conditions and must not be carried over.
            QCOMPARE(now.mid(FieldNamed(QStringLiteral("Symbol")).offset, 12),
                     history.mid(FieldNamed(QStringLiteral("Symbol")).offset, 12));
        }
        QCOMPARE(snapshot().mid(3), before.mid(3));

        const QString empty = dir.filePath(QStringLiteral("empty"));
        const Ran none = RunProgram({QStringLiteral("-r"), QStringLiteral("--set"), QStringLiteral("Spred=5"), empty});
        // The arguments are valid and only the folder holds nothing to work on, so the status is 1
        // and not the 2 given for a refused command.
        QCOMPARE(none.status, 1);
        QCOMPARE(none.output, QString());
        QCOMPARE(none.errors, QStringLiteral("korvane: в папке «%1» нет ни одного файла истории\n").arg(Native(empty)));
    }
};

// The tests open no windows, so a QCoreApplication is enough and they can run without a display.
QTEST_GUILESS_MAIN(ReferenceTest)
#include "tst_reference.moc"
