#include "ScriptRun.h"
#include "app/CommandLine.h"
#include "app/Console.h"
#include "app/TextForm.h"
#include "fields/FillCollect.h"
#include "fields/HeaderChange.h"
#include "header/HeaderLayout.h"
#include "header/SaveRules.h"
#include "tests/support/FieldBytes.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "FaultTools.h"
#endif

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>

// `korvane --show` and `korvane --set` as a script meets them: the program
// run with no display, on files the test makes.

using namespace korvane;
using namespace testfiles;

namespace {

using Limits = std::numeric_limits<std::int32_t>;

#ifndef Q_OS_WIN
// The program through the shell, for what QProcess cannot set up: a
// closed or full standard output, a pipe into head. `script` runs with the
// program as $0 and `arguments` as $@.
Ran RunThroughShell(const QString& script, const QStringList& arguments)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral(KORVANE_PROGRAM)}
                                                 + arguments);
    if (!shell.waitForFinished(30000) || shell.exitStatus() != QProcess::NormalExit)
        return {-1, {}, QStringLiteral("the shell did not end by itself: ") + shell.errorString()};
    return {shell.exitCode(), QString::fromUtf8(shell.readAllStandardOutput()),
            QString::fromUtf8(shell.readAllStandardError())};
}
#endif

#ifndef Q_OS_WIN
// The folder a row's files live in: a temporary folder on the disk the
// tests run on, or an NTFS file system mounted in one through ntfs-3g, as a
// Windows partition is mounted on Linux.
class RowFolder {
public:
    RowFolder(bool ntfs, const QString& mountError)
    {
        if (!ntfs)
            return;
        if (!mountError.isEmpty()) {
            m_skip = QStringLiteral("cannot mount (%1)").arg(mountError);
            return;
        }
        const QString mounted = m_dir.filePath(QStringLiteral("ntfs"));
        QDir(m_dir.path()).mkdir(QStringLiteral("ntfs"));
        m_skip = faults::MountNtfs(m_dir.filePath(QStringLiteral("ntfs.img")), mounted);
        if (m_skip.isEmpty())
            m_mounted = mounted;
    }
    ~RowFolder()
    {
        if (!m_mounted.isEmpty())
            faults::Unmount(m_mounted);
    }
    RowFolder(const RowFolder&) = delete;
    RowFolder& operator=(const RowFolder&) = delete;
    QString skip() const { return m_skip; }  // why the row cannot run here, or empty
    QString path() const { return m_mounted.isEmpty() ? m_dir.path() : m_mounted; }
    QString filePath(const QString& name) const { return path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
    QString m_mounted;
    QString m_skip;
};
#endif

// Texts are in Windows-1251 on Linux, in the ANSI code page on Windows.
bool CodePageIsCyrillic()
{
#ifdef Q_OS_WIN
    return GetACP() == 1251;
#else
    return true;
#endif
}

// A file whose header the window cannot show, as --set reports it.
const QString kNotHistory = QStringLiteral("это не заголовок файла истории (%1)");

QByteArray TextBytes(const char* text, int width)
{
    QByteArray bytes(text);
    return bytes.leftJustified(width, '\0', true);
}

// The sample header with one field's bytes replaced.
QByteArray SampleWith(const QString& field, const QByteArray& bytes)
{
    QByteArray header = Encoded(sample::EurUsdHour());
    header.replace(FieldNamed(field).offset, bytes.size(), bytes);
    return header;
}

// The bytes of a header outside the named fields.
QByteArray OutsideFields(QByteArray header, const QStringList& fields)
{
    for (const QString& name : fields) {
        const layout::Field& field = FieldNamed(name);
        header.replace(field.offset, field.width, QByteArray(field.width, '\0'));
    }
    return header;
}

// One member of --show --json, as printed.
QString JsonMember(const QString& output, const QString& name)
{
    const QString start = QStringLiteral("\"%1\": ").arg(name);
    const qsizetype at = output.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype end = output.indexOf(QLatin1Char('\n'), at);
    QString member = output.mid(at + start.size(), end - at - start.size());
    if (member.endsWith(QLatin1Char(',')))
        member.chop(1);
    return member;
}

// A member of --show --json as a --set value: a string's text, a number as
// printed (QJsonValue reads -0.0 as 0).
QString AsArgument(const QJsonValue& value, const QString& output, const QString& name)
{
    return value.isString() ? value.toString() : JsonMember(output, name);
}

}  // namespace

class ScriptsTest : public QObject {
    Q_OBJECT

#ifndef Q_OS_WIN
    QString m_mountError;  // why this process cannot have mounts of its own, if it cannot
#endif

private slots:
#ifndef Q_OS_WIN
    void initTestCase()
    {
        // Mounts the tests make are then seen by nobody else.
        m_mountError = faults::PrivateMounts();
    }
#endif

    // One field of a file made here, in the text form and as its JSON member.
    void showsEachKind_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");  // after the name column
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("note");  // empty: none

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("Cyrillic text in 1251") << "Symbol" << TextBytes("\xC5\xC2\xD0\xCE", 12) << "ЕВРО"
                                               << "\"ЕВРО\"" << "";
        QTest::newRow("text with JSON's own characters") << "Copyright" << TextBytes("A\"B\\C\tD", 64)
                                                          << "A\"B\\\\C\tD" << "\"A\\\"B\\\\C\\tD\"" << "";
        QTest::newRow("a literal \\x0a beside a real line break")
            << "Copyright" << TextBytes("a\\x0ab\nc", 64) << "a\\\\x0ab\\x0ac" << "\"a\\\\x0ab\\nc\"" << "";
        QTest::newRow("text with line breaks") << "Copyright" << TextBytes("A\nB\rC\x7f", 64) << "A\\x0aB\\x0dC\\x7f"
                                               << "\"A\\nB\\rC\\u007f\"" << "";
        QTest::newRow("text up to its first NUL") << "Symbol" << TextBytes("EUR\0X", 12) << "EUR" << "\"EUR\"" << "";
        QTest::newRow("text of full width") << "CurrBase" << TextBytes("ABCDEFGHIJKL", 12) << "ABCDEFGHIJKL"
                                            << "\"ABCDEFGHIJKL\"" << "";
        QTest::newRow("period MN1") << "Period" << Int32Bytes(43200) << "43200  MN1" << "43200" << "";
        QTest::newRow("period the list lacks") << "Period" << Int32Bytes(2)
                                               << "2  («Период»: 2 — нет такого периода)" << "2"
                                               << "«Период»: 2 — нет такого периода";
        QTest::newRow("list with none chosen") << "Model" << Int32Bytes(-1) << "-1" << "-1" << "";
        QTest::newRow("list, last entry") << "Model" << Int32Bytes(2) << "2  По ценам открытия" << "2" << "";
        QTest::newRow("unlabelled list") << "ComissRange" << Int32Bytes(1) << "1  За сделку" << "1" << "";
        QTest::newRow("list, four entries") << "MarginFree" << Int32Bytes(3) << "3  Use loss" << "3" << "";
        QTest::newRow("list past its entries") << "Margin" << Int32Bytes(4)
                                               << "4  («Тип расчета маржи»: 4 — нет такого пункта)" << "4"
                                               << "«Тип расчета маржи»: 4 — нет такого пункта";
        QTest::newRow("earliest date") << "FromDate" << Int32Bytes(0) << "1970-01-01T00:00:00"
                                       << "\"1970-01-01T00:00:00\"" << "";
        QTest::newRow("latest date") << "ToDate" << Int32Bytes(Limits::max()) << "2038-01-19T03:14:07"
                                     << "\"2038-01-19T03:14:07\"" << "";
        QTest::newRow("negative date") << "FromDate" << Int32Bytes(-1)
                                       << "-1  («Дата с»: -1 — раньше 01.01.1970 00:00:00)" << "-1"
                                       << "«Дата с»: -1 — раньше 01.01.1970 00:00:00";
        QTest::newRow("NaN") << "Quality" << RealBytes(nan) << "nan" << "\"nan\"" << "";
        QTest::newRow("infinity") << "SwapLong" << RealBytes(inf) << "inf" << "\"inf\"" << "";
        QTest::newRow("minus infinity") << "SwapShort" << RealBytes(-inf) << "-inf" << "\"-inf\"" << "";
        QTest::newRow("real of 17 digits") << "Point" << RealBytes(0.1 + 0.2) << "0.30000000000000004"
                                           << "0.30000000000000004" << "";
        QTest::newRow("negative zero") << "Point" << RealBytes(-0.0) << "-0.0" << "-0.0" << "";
        QTest::newRow("whole real in digits") << "Contract" << RealBytes(1e5) << "100000" << "1e+05" << "";
        QTest::newRow("negative whole real") << "SwapLong" << RealBytes(-300) << "-300" << "-300" << "";
        QTest::newRow("whole real of 10^15") << "TickPrice" << RealBytes(1e15) << "1000000000000000" << "1e+15" << "";
        QTest::newRow("whole real past 10^15") << "Contract" << RealBytes(1e16) << "1e+16" << "1e+16" << "";
        QTest::newRow("real in exponent form") << "Contract" << RealBytes(1e21) << "1e+21" << "1e+21" << "";
        QTest::newRow("whole lots in digits") << "MaxLot" << Int32Bytes(10000000) << "100000" << "1e+05" << "";
        QTest::newRow("lot") << "MinLot" << Int32Bytes(10) << "0.1" << "0.1" << "";
        QTest::newRow("lowest lot") << "MaxLot" << Int32Bytes(Limits::min()) << "-21474836.48" << "-21474836.48"
                                    << "";
        QTest::newRow("lowest integer") << "Version" << Int32Bytes(Limits::min()) << "-2147483648"
                                        << "-2147483648" << "";
        QTest::newRow("opaque field") << "Opaque2" << QByteArray("\xff\x00\xab\x10", 4) << "ff00ab10"
                                      << "\"ff00ab10\"" << "";
    }
    void showsEachKind()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, json);
        QFETCH(QString, note);

        if (text == QStringLiteral("ЕВРО") && !CodePageIsCyrillic())
            QSKIP("texts are in the system's ANSI code page, and here it is not Windows-1251");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
        QVERIFY(WriteFile(file, SampleWith(field, bytes) + RandomBytes(1000, 1)));

        const Ran shown = RunProgram({QStringLiteral("--show"), file});
        QCOMPARE(shown.status, 0);
        QCOMPARE(shown.errors, QString());
        const QStringList lines = shown.output.split(QLatin1Char('\n'));
        QCOMPARE(lines.constFirst(), QDir::toNativeSeparators(file));
        QCOMPARE(lines.size(), 1 + 49 + 1);  // the name, every field, the last line's end
        QVERIFY2(lines.contains(field.leftJustified(15) + text), qPrintable(shown.output));

        const Ran asJson = RunProgram({QStringLiteral("--show"), QStringLiteral("--json"), file});
        QCOMPARE(asJson.status, 0);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(asJson.output.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + asJson.output));
        const QJsonObject object = document.array().at(0).toObject();
        QCOMPARE(object.value(QStringLiteral("file")).toString(), QDir::toNativeSeparators(file));
        QCOMPARE(object.value(QStringLiteral("header")).toObject().size(), 49);
        QCOMPARE(JsonMember(asJson.output, field), json);
        QCOMPARE(object.value(QStringLiteral("notes")).toObject().value(field).toString(), note);
    }

    // Fields in file order under their names, the opaque ones last; every
    // file in the order given, those that cannot be read reported (a folder
    // is refused before any, see tst_reference).
    void showsEveryFile()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("EURUSD60.hst"));
        const QString missing = dir.filePath(QStringLiteral("missing.hst"));
        const QString shortFile = dir.filePath(QStringLiteral("short.hst"));
        QVERIFY(WriteFile(good, Encoded(sample::EurUsdHour())));
        QVERIFY(WriteFile(shortFile, QByteArray(100, 'x')));
        const QStringList files{good, missing, shortFile, good};
        const QString expectedErrors = QStringLiteral("korvane: %1: %2\nkorvane: %3: %4\n")
                                           .arg(QDir::toNativeSeparators(missing), MissingFileText(),
                                                QDir::toNativeSeparators(shortFile), TooShortText());

        const Ran text = RunProgram(QStringList{QStringLiteral("--show")} + files);
        QCOMPARE(text.status, 1);
        QCOMPARE(text.errors, expectedErrors);
        const QStringList blocks = text.output.split(QStringLiteral("\n\n"));
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks[0] + QLatin1Char('\n'), blocks[1]);
        QStringList names;
        for (const QString& line : blocks[0].split(QLatin1Char('\n')).mid(1))
            names << line.section(QLatin1Char(' '), 0, 0);
        QCOMPARE(names.mid(0, 5), (QStringList{"Version", "Copyright", "Symbol", "Period", "Model"}));
        QCOMPARE(names.mid(40, 2), (QStringList{"BarTo", "BestBar"}));
        QCOMPARE(names.mid(42), (QStringList{"Opaque1", "Opaque2", "Opaque3", "Opaque4", "Opaque5", "Opaque6",
                                             "OpaqueTail"}));

        const Ran json = RunProgram(QStringList{QStringLiteral("--show"), QStringLiteral("--json")} + files);
        QCOMPARE(json.status, 1);
        QCOMPARE(json.errors, expectedErrors);
        const QJsonArray array = QJsonDocument::fromJson(json.output.toUtf8()).array();
        QCOMPARE(array.size(), 4);
        QCOMPARE(array[1].toObject().value(QStringLiteral("error")).toString(), MissingFileText());
        QCOMPARE(array[2].toObject().value(QStringLiteral("error")).toString(), TooShortText());
        QCOMPARE(array[3].toObject().value(QStringLiteral("header")).toObject().keys().size(), 49);
        QCOMPARE(array[3].toObject().value(QStringLiteral("header")).toObject().value(QStringLiteral("Symbol")),
                 QJsonValue(QStringLiteral("EURUSD")));
    }

    // Values as --show prints them, read alike in every locale, stored by
    // the window's rules.
    void readsValues_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QByteArray>("stored");  // the field's bytes afterwards; empty: refused
        QTest::addColumn<QString>("error");

        QTest::newRow("lot, rounded to even") << "MinLot=0.125" << Int32Bytes(12) << "";
        QTest::newRow("lot, rounded up") << "maxlot=0.375" << Int32Bytes(38) << "";
        QTest::newRow("integer, tie to even") << "Spred=2.5" << Int32Bytes(2) << "";
        QTest::newRow("integer in exponent form") << "SPRED=3.5e1" << Int32Bytes(35) << "";
        QTest::newRow("real with a point") << "SwapLong=0.25" << RealBytes(0.25) << "";
        QTest::newRow("real in exponent form") << "Point=1e-05" << RealBytes(1e-5) << "";
        QTest::newRow("real of 17 digits") << "Point=0.30000000000000004" << RealBytes(0.1 + 0.2) << "";
        QTest::newRow("infinity") << "Quality=-inf" << RealBytes(-std::numeric_limits<double>::infinity()) << "";
        QTest::newRow("period by minutes") << "Period=240" << Int32Bytes(240) << "";
        QTest::newRow("period by entry") << "period=mn1" << Int32Bytes(43200) << "";
        QTest::newRow("list by number") << "Model=2" << Int32Bytes(2) << "";
        QTest::newRow("list by none") << "Profit=-1" << Int32Bytes(-1) << "";
        QTest::newRow("list by Russian entry") << "ComissRange=за сделку" << Int32Bytes(1) << "";
        QTest::newRow("list by entry") << "MarginFree=Use loss" << Int32Bytes(3) << "";
        QTest::newRow("date with T") << "FromDate=2005-12-20T13:45:00"
                                     << Int32Bytes(sample::Seconds(2005, 12, 20, 13, 45)) << "";
        QTest::newRow("date with a space") << "ToDate=2038-01-19 03:14:07" << Int32Bytes(Limits::max()) << "";
        QTest::newRow("Cyrillic text, padded with spaces")
            << "Symbol=ЕВРО" << QByteArray("\xC5\xC2\xD0\xCE        ") << "";
        QTest::newRow("text at its typing limit") << "Symbol=EURUSDGBPJPY" << QByteArray("EURUSDGBPJPY") << "";

        QTest::newRow("locale's comma") << "Point=0,25" << QByteArray() << "«Пойнт»: «0,25» — не число";
        QTest::newRow("NaN into an integer") << "Bars=nan" << QByteArray() << "«Баров»: «nan» — не число";
        QTest::newRow("integer overflow")
            << "Bars=2147483648" << QByteArray() << "«Баров»: «2147483648» — вне диапазона от −2147483648 до 2147483647";
        QTest::newRow("real overflow") << "Point=1e400" << QByteArray()
                                       << "«Пойнт»: «1e400» — вне диапазона вещественных чисел";
        QTest::newRow("lot overflow") << "MinLot=21474837" << QByteArray()
                                      << "«Мин. лот»: «21474837» — вне диапазона от −21474836.48 до 21474836.47";
        QTest::newRow("digits past the typing limit and a double's")
            << "Point=3.14159265358979323846" << QByteArray() << "«Пойнт»: «3.14159265358979323846» — длиннее 12 знаков";
        QTest::newRow("zeros past the typing limit") << "Point=0.1000000000000" << QByteArray()
                                                     << "«Пойнт»: «0.1000000000000» — длиннее 12 знаков";
        QTest::newRow("a double's own digits past the typing limit")
            << "Point=0.3333333333333333" << RealBytes(1.0 / 3) << "";
        QTest::newRow("text past the typing limit") << "Symbol=EURUSDGBPJPY1" << QByteArray()
                                                    << "«Символ»: «EURUSDGBPJPY1» — длиннее 12 знаков";
        QTest::newRow("character the code page lacks") << "Symbol=EUR€≠" << QByteArray()
                                                       << "«Символ»: «EUR€≠» — знака «≠» нет в кодовой странице";
        QTest::newRow("period the list lacks")
            << "Period=2" << QByteArray()
            << "«Период»: «2» — нет такого периода; есть 1 «M1», 5 «M5», 15 «M15», 30 «M30», 60 «H1», 240 «H4», "
               "1440 «D1», 10080 «W1», 43200 «MN1»";
        QTest::newRow("list entry it lacks") << "Model=3" << QByteArray()
                                             << "«Модель»: «3» — нет такого пункта; есть 0 «Все тики», "
                                                "1 «Контрольные точки», 2 «По ценам открытия»";
        QTest::newRow("list entry by a wrong text") << "ComissType=Lots" << QByteArray()
                                                    << "«Тип комиссии»: «Lots» — нет такого пункта; есть 0 «Money», "
                                                       "1 «Pips», 2 «Percent»";
        QTest::newRow("date after 2038") << "ToDate=2038-01-19T03:14:08" << QByteArray()
                                         << "«Дата по»: позже 19.01.2038 03:14:07";
        QTest::newRow("date before 1970") << "FromDate=1969-12-31T23:59:59" << QByteArray()
                                          << "«Дата с»: раньше 01.01.1970 00:00:00";
        QTest::newRow("date in the window's form") << "FromDate=20.12.2005 00:00:00" << QByteArray()
                                                   << "«Дата с»: «20.12.2005 00:00:00» — не дата вида ГГГГ-ММ-ДДTЧЧ:ММ:СС";
        QTest::newRow("whole real in digits past the typing limit")
            << "Contract=1000000000000000" << RealBytes(1e15) << "";
        QTest::newRow("by alias") << "Spread=7" << Int32Bytes(7) << "";
        QTest::newRow("by label") << "плечо=500" << Int32Bytes(500) << "";
        QTest::newRow("unknown field") << "Sprad=2" << QByteArray() << "нет поля «Sprad»; может быть, «Spred»?";
        QTest::newRow("opaque field") << "opaquetail=00" << QByteArray() << "поле «OpaqueTail» не изменяется";
        QTest::newRow("no value") << "Spred" << QByteArray() << "после «--set» нужно ИМЯ=ЗНАЧЕНИЕ, а не «Spred»";
    }
    void readsValues()
    {
        QFETCH(QString, setting);
        QFETCH(QByteArray, stored);
        QFETCH(QString, error);

        if (setting == QStringLiteral("Symbol=ЕВРО") && !CodePageIsCyrillic())
            QSKIP("texts are in the system's ANSI code page, and here it is not Windows-1251");
        const CommandLine command =
            ParseCommandLine({QStringLiteral("korvane"), QStringLiteral("--set"), setting, QStringLiteral("a.hst")});
        QCOMPARE(command.startWindow, false);
        if (stored.isEmpty()) {
            QCOMPARE(command.exitStatus, 2);
            QVERIFY(!command.script);
            QCOMPARE(command.errors.section(QLatin1Char('\n'), 0, 0), QStringLiteral("korvane: ") + error);
            return;
        }
        QVERIFY2(command.script, qPrintable(command.errors));
        QCOMPARE(command.script->settings.size(), std::size_t(1));
        const HeaderChange change = ChangeOf(command.script->settings);
        const layout::Field& field = layout::kFields[kShownFields[command.script->settings[0].field].layoutIndex];
        const HeaderBytes after = Overlaid(EncodeHeader(sample::EurUsdHour()), change.values, change.mask);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(after.data()) + field.offset, field.width), stored);
        for (int i = 0; i < int(change.mask.size()); ++i)
            QCOMPARE(change.mask[std::size_t(i)], i >= field.offset && i < field.offset + field.width);
    }

    // The named fields into files that differ in everything else: each keeps
    // the rest of its header and its bars; a file that fails, or whose
    // header the window could not show (a period the list lacks, a negative
    // date), is reported in its place and the others are written.
    void setsNamedFieldsOnly()
    {
        QTemporaryDir dir;
        QStringList files;
        QList<QByteArray> before;
        const char* symbols[] = {"EURUSD", "GBPUSD", "", "USDJPY"};
        const int periods[] = {60, 2, 0, 1440};
        for (int i = 0; i < 4; ++i) {
            files << dir.filePath(QStringLiteral("%1%2.hst").arg(symbols[i]).arg(periods[i]));
            HistoryHeader header = sample::EurUsdHour();
            sample::SetText(header.Symbol, symbols[i]);
            header.Period = periods[i];
            header.Spred = i;
            header.Bars = 100 * i;
            if (i == 1)
                header.FromDate = -1;
            before << (i == 2 ? QByteArray(200, 'x') : Encoded(header) + RandomBytes(100 * i * 44, quint32(i)));
            QVERIFY(WriteFile(files.last(), before.last()));
        }
        const QStringList named{"Spred", "ComissType", "Comiss"};
        const Ran set = RunProgram(QStringList{"--set", "Spred=20", "--set", "comisstype=Pips", "--set", "Comiss=0.5"}
                                   + files);
        QCOMPARE(set.status, 1);
        QCOMPARE(set.errors, QString());
        QCOMPARE(set.output, QStringLiteral("%1: записан\n%2: не записан: %3\n%4: не записан: %5\n%6: записан\n")
                                 .arg(QDir::toNativeSeparators(files[0]), QDir::toNativeSeparators(files[1]),
                                      kNotHistory.arg(kBadStructure), QDir::toNativeSeparators(files[2]),
                                      TooShortText(), QDir::toNativeSeparators(files[3])));
        for (int i : {0, 3}) {
            const QByteArray after = ReadFile(files[i]);
            QCOMPARE(after.size(), before[i].size());
            QCOMPARE(after.mid(384), before[i].mid(384));
            QCOMPARE(OutsideFields(after.left(384), named), OutsideFields(before[i].left(384), named));
            QCOMPARE(after.mid(FieldNamed("Spred").offset, 4), Int32Bytes(20));
            QCOMPARE(after.mid(FieldNamed("ComissType").offset, 4), Int32Bytes(1));
            QCOMPARE(after.mid(FieldNamed("Comiss").offset, 8), RealBytes(0.5));
        }
        QCOMPARE(ReadFile(files[1]), before[1]);
        QCOMPARE(ReadFile(files[2]), before[2]);

        // Again: nothing to write, and the same file under another name told as such.
#ifdef Q_OS_WIN
        // Windows names are told cleaned, as the file dialog gives them; the
        // letters' case still spells the name otherwise.
        const QString again = dir.path() + QLatin1Char('/') + QFileInfo(files[0]).fileName().toUpper();
#else
        const QString again = dir.path() + QStringLiteral("/./") + QFileInfo(files[0]).fileName();
#endif
        const Ran repeated = RunProgram({"--set", "SPRED=20", files[0], again, files[3]});
        QCOMPARE(repeated.status, 0);
        QCOMPARE(repeated.output, QStringLiteral("%1: уже содержал эти значения\n%2: тот же файл, что и %1\n"
                                                 "%3: уже содержал эти значения\n")
                                      .arg(QDir::toNativeSeparators(files[0]), QDir::toNativeSeparators(again),
                                           QDir::toNativeSeparators(files[3])));
    }

    // A glob a little too wide: the files beside the history files (notes,
    // a symbol list, random bytes) are named and left alone, with the reason
    // Open gives, by --set and --dry-run alike; --show still shows them.
    void setsOnlyHistoryFilesOfAFolder()
    {
        QTemporaryDir dir;
        const QString history = dir.filePath(QStringLiteral("EURUSD60.hst"));
        const QString notes = dir.filePath(QStringLiteral("notes.txt"));
        const QString symbols = dir.filePath(QStringLiteral("symbols.txt"));
        const QString random = dir.filePath(QStringLiteral("random.bin"));
        QVERIFY(WriteFile(history, Encoded(sample::EurUsdHour()) + RandomBytes(44 * 10, 2)));
        QVERIFY(WriteFile(notes, QByteArray("spread 20, commission 7\n").repeated(42).left(1000)));
        QVERIFY(WriteFile(symbols, QByteArray("EURUSD\nGBPUSD\nUSDJPY\nXAUUSD\n").repeated(20)));
        QVERIFY(WriteFile(random, RandomBytes(500, 9)));
        const QStringList all = {history, notes, random, symbols};
        QByteArray others;
        for (const QString& name : all.mid(1))
            others += ReadFile(name);
        const QString refused = QStringLiteral(": не записан: ") + kNotHistory.arg(kBadStructure) + QLatin1Char('\n');
        const QString otherLines = QDir::toNativeSeparators(notes) + refused + QDir::toNativeSeparators(random)
                                   + refused + QDir::toNativeSeparators(symbols) + refused;

        const Ran dryRun = RunProgram(QStringList{"--set", "Spred=20", "--dry-run"} + all);
        QCOMPARE(dryRun.status, 1);
        QCOMPARE(dryRun.output, QDir::toNativeSeparators(history) + QStringLiteral(": будет записан\n  Spred: 2 → 20\n")
                                    + otherLines);
        const Ran set = RunProgram(QStringList{"--set", "Spred=20"} + all);
        QCOMPARE(set.status, 1);
        QCOMPARE(set.output, QDir::toNativeSeparators(history) + QStringLiteral(": записан\n") + otherLines);
        QCOMPARE(ReadFile(history).mid(FieldNamed("Spred").offset, 4), Int32Bytes(20));
        QByteArray after;
        for (const QString& name : all.mid(1))
            after += ReadFile(name);
        QCOMPARE(after, others);

        const Ran shown = RunProgram({"--show", notes});
        QCOMPARE(shown.status, 0);
        QVERIFY2(shown.output.contains(QStringLiteral("нет такого периода")), qPrintable(shown.output));
    }

    // A value that does not convert stops everything before any file is
    // opened; --dry-run tells what would change and writes nothing.
    void setsNothingBeforeEveryValueConverts()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
        const QByteArray bytes = Encoded(sample::EurUsdHour()) + RandomBytes(500, 9);
        QVERIFY(WriteFile(file, bytes));

        const Ran refused = RunProgram({"--set", "Spred=20", "--set", "Digits=пять", file});
        QCOMPARE(refused.status, 2);
        QCOMPARE(refused.output, QString());
        QVERIFY(refused.errors.startsWith(QStringLiteral("korvane: «Точность»: «пять» — не число\nИспользование: ")));
        QCOMPARE(ReadFile(file), bytes);

        const QString missing = dir.filePath(QStringLiteral("missing.hst"));
        const Ran dry = RunProgram({"--set", "Spred=20", "--set", "Period=H4", "--set", "Digits=4", "--dry-run", file,
                                    missing});
        QCOMPARE(dry.status, 1);
        QCOMPARE(dry.output, QStringLiteral("%1: будет записан\n  Period: 60 H1 → 240 H4\n  Spred: 2 → 20\n"
                                            "%2: не записан: %3\n")
                                 .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(missing),
                                      MissingFileText()));
        QCOMPARE(ReadFile(file), bytes);
        QVERIFY(!QFile::exists(missing));
    }

    // Into a pipe standard output is handed over by the block; what standard
    // error says still comes after every line printed before it when both
    // go into one pipe, and no line is lost at the end.
    void errorsComeAfterTheLinesBeforeThem()
    {
        QTemporaryDir dir;
        const QString tester = dir.filePath(QStringLiteral("tester"));
        const QString empty = dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(tester) && QDir().mkpath(empty));
        QString lines;
        for (int i = 0; i < 120; ++i) {  // some 9 KiB of lines: more than one block
            const QString file = tester + QStringLiteral("/EURUSD%1-a-name-long-enough.hst").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(WriteFile(file, Encoded(sample::EurUsdHour())));
            lines += NameOnOneLine(file) + QStringLiteral(": записан\n");
        }
        const Ran ran = RunProgram({"-r", "--set", "Spred=5", tester, empty}, dir.path(), {}, QProcess::MergedChannels);
        QCOMPARE(ran.output, lines + QStringLiteral("korvane: в папке «%1» нет ни одного файла истории\n")
                                         .arg(NameOnOneLine(empty)));
        QCOMPARE(ran.status, 1);
    }

#ifndef Q_OS_WIN
    // What a command prints and cannot reach standard output (a full disk,
    // a closed stream) is never lost in silence: exit 1, and standard error
    // says why. The files are written all the same.
    void lostOutputFails_data()
    {
        QTest::addColumn<QStringList>("arguments");  // before the file's name; none for --help
        QTest::addColumn<QString>("redirection");
        QTest::addColumn<int>("error");
        const QList<std::pair<const char*, QStringList>> commands{
            {"--show", {"--show"}},
            {"--show --json", {"--show", "--json"}},
            {"--set", {"--set", "Spred=5"}},
            {"--set --dry-run", {"--set", "Spred=5", "--dry-run"}},
            {"--help", {"--help"}},
        };
        for (const auto& [name, arguments] : commands) {
            QTest::addRow("%s into a full disk", name) << arguments << ">/dev/full" << ENOSPC;
            QTest::addRow("%s into a closed stream", name) << arguments << ">&-" << EBADF;
        }
    }
    void lostOutputFails()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, redirection);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
        QVERIFY(WriteFile(file, Encoded(sample::EurUsdHour())));
        const bool help = arguments == QStringList{QStringLiteral("--help")};
        const Ran ran = RunThroughShell(QStringLiteral("exec \"$0\" \"$@\" ") + redirection,
                                        help ? arguments : arguments + QStringList{file});
        QCOMPARE(ran.errors, LostOutputText(QString::fromLocal8Bit(std::strerror(error))));
        QCOMPARE(ran.status, 1);
        const bool written = arguments.contains(QStringLiteral("--set")) && !arguments.contains(QStringLiteral("--dry-run"));
        QCOMPARE(ReadFile(file).mid(FieldNamed("Spred").offset, 4), Int32Bytes(written ? 5 : sample::EurUsdHour().Spred));
    }

    // A reader that stops early (`| head -1`) ends the program by SIGPIPE,
    // as it ends any other, with nothing on standard error.
    void pipeClosedEarlyEndsBySigpipe()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
        QVERIFY(WriteFile(file, Encoded(sample::EurUsdHour())));
        // More than a pipe holds, so the program is still writing when head leaves.
        QStringList files;
        for (int i = 0; i < 500; ++i)
            files << file;
        const Ran ran = RunThroughShell(QStringLiteral("\"$0\" --show \"$@\" | head -1 >/dev/null; "
                                                       "echo ${PIPESTATUS[0]}"),
                                        files);
        QCOMPARE(ran.errors, QString());
        QCOMPARE(ran.output, QStringLiteral("%1\n").arg(128 + SIGPIPE));
    }
#endif

#ifdef Q_OS_LINUX
    // --set where the system fails around the write: a close that fails
    // once the header is durable leaves the file written, and says so; a
    // kernel file on a read-only /proc is refused as a kernel file, before
    // it is opened for writing. That row runs with a host name and mounts
    // of its own, so the machine's host name file is never the one opened.
    void setMeetsTheSystem_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");  // after the file's name
        QTest::newRow("close fails after the write")
            << "close" << 0 << SavedWithNoteText(CloseFailedNote(SystemText(EIO)));
        QTest::newRow("a kernel file, /proc read-only") << "proc" << 1 << "не записан: " + PseudoFileText();
        // The history file's volume is known to hold plain files: the kernel
        // file beside it is still asked its own.
        QTest::newRow("a kernel file after a history file") << "beside" << 1 << "не записан: " + PseudoFileText();
    }
    void setMeetsTheSystem()
    {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
        const QByteArray bytes = Encoded(sample::EurUsdHour()) + RandomBytes(440, 30);
        QVERIFY(WriteFile(file, bytes));
        QString script;
        QString before;  // the lines of the names before the file
        if (fault == QLatin1String("beside")) {
            // A host name of its own, so that the machine's is never at stake.
            const QStringList own{"--uts", "sh", "-c"};
            if (QProcess::execute(QStringLiteral("unshare"), own + QStringList{QStringLiteral("true")}) != 0)
                QSKIP("cannot have a host name of its own here (unshare needs root)");
            // On tmpfs where there is one: a volume whose file system is asked.
            static QTemporaryDir inMemory(QStringLiteral("/dev/shm/korvane-test-XXXXXX"));
            if (inMemory.isValid()) {
                file = inMemory.filePath(QStringLiteral("EURUSD60.hst"));
                QVERIFY(WriteFile(file, bytes));
            }
            script = QStringLiteral("exec unshare --uts \"$0\" --set Spred=5 %1 \"$1\"").arg(file);
            before = file + QStringLiteral(": записан\n");
            file = QStringLiteral("/proc/sys/kernel/hostname");
        } else if (fault == QLatin1String("close")) {
            if (QProcess::execute(QStringLiteral("strace"), {"-o", "/dev/null", "true"}) != 0)
                QSKIP("strace cannot run or trace here");
            // LeakSanitizer cannot work under a tracer.
            script = QStringLiteral("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" exec strace -f -qq -o /dev/null"
                                    " -P \"$1\" -e trace=close -e inject=close:error=EIO:when=1"
                                    " \"$0\" --set Spred=5 \"$1\"");
        } else {
            const QString readOnlyProc = QStringLiteral("mount --bind /proc/sys /proc/sys"
                                                        " && mount -o remount,bind,ro /proc/sys");
            const QStringList own{"--mount", "--uts", "--propagation", "private", "sh", "-c"};
            if (QProcess::execute(QStringLiteral("unshare"), own + QStringList{readOnlyProc}) != 0)
                QSKIP("cannot have mounts and a host name of its own here (unshare needs root)");
            script = QStringLiteral("exec unshare %1 '%2 && exec \"$0\" \"$@\"' \"$0\" --set Spred=5 \"$1\"")
                         .arg(own.join(QLatin1Char(' ')), readOnlyProc);
            file = QStringLiteral("/proc/sys/kernel/hostname");
        }
        const Ran set = RunThroughShell(script, {file});
        QCOMPARE(set.errors, QString());
        QCOMPARE(set.output, before + file + QStringLiteral(": ") + outcome + '\n');
        QCOMPARE(set.status, status);
        if (fault == QLatin1String("close"))
            QCOMPARE(ReadFile(file), SampleWith("Spred", Int32Bytes(5)) + bytes.mid(384));
    }
#endif

#ifndef Q_OS_WIN
    // Every name given gets its line, in the order given: a name of a file
    // named before says which, and a name the system cannot be handed
    // exactly (a byte that is not UTF-8) is refused with its reason, even
    // beside the name spelled with U+FFFD in its place.
    void everyNameGetsItsLine_data()
    {
        QTest::addColumn<QStringList>("names");  // printf's forms, in the folder; "LINK:" a link to the first
        QTest::addColumn<QStringList>("lines");  // after "NAME: ", "=N": the same file as names[N]
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target");  // the one file written
        QTest::addColumn<bool>("ntfs");
        const QString written = QStringLiteral("записан");
        const QString inexact = QStringLiteral("не записан: ") + InexactNameText();
        for (const bool ntfs : {false, true}) {
            const char* where = ntfs ? ", on ntfs-3g" : "";
            QTest::addRow("names of one file%s", where)
                << QStringList{"g.hst", "HARD:g-hard.hst", "./g.hst", "SOFT:g-soft.hst", "sub/../g.hst"}
                << QStringList{written, "=0", "=0", "=0", "=0"} << 0 << "g.hst" << ntfs;
            QTest::addRow("U+FFFD, then 0xFF%s", where) << QStringList{"X\\357\\277\\275.hst", "X\\377.hst"}
                                                       << QStringList{written, inexact} << 1 << "X\uFFFD.hst" << ntfs;
            QTest::addRow("0xFF, then U+FFFD%s", where) << QStringList{"X\\377.hst", "X\\357\\277\\275.hst"}
                                                       << QStringList{inexact, written} << 1 << "X\uFFFD.hst" << ntfs;
        }
    }
    void everyNameGetsItsLine()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, lines);
        QFETCH(int, status);
        QFETCH(QString, target);
        QFETCH(bool, ntfs);
        const RowFolder dir(ntfs, m_mountError);
        if (!dir.skip().isEmpty())
            QSKIP(qPrintable(dir.skip()));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        for (const char* file : {"g.hst", "X\uFFFD.hst"})
            QVERIFY(WriteFile(dir.filePath(QString::fromUtf8(file)), Encoded(sample::EurUsdHour())));
        QStringList formats;
        for (const QString& name : names) {
            const QString plain = name.section(QLatin1Char(':'), -1);
            if (name.startsWith(QStringLiteral("HARD:")))
                QVERIFY(::link(QFile::encodeName(dir.filePath(QStringLiteral("g.hst"))).constData(),
                               QFile::encodeName(dir.filePath(plain)).constData())
                        == 0);
            if (name.startsWith(QStringLiteral("SOFT:")))
                QVERIFY(QFile::link(dir.filePath(QStringLiteral("g.hst")), dir.filePath(plain)));
            formats << dir.path() + QLatin1Char('/') + plain;
        }
        const Ran ran = RunThroughShell(QStringLiteral("names=(); for name in \"$@\"; do names+=(\"$(printf \"$name\")\"); done; "
                                                       "exec \"$0\" --set Spred=5 \"${names[@]}\""),
                                        formats);
        // How the program prints a name: each byte that is not UTF-8 as \xNN.
        const auto shown = [](const QString& format) {
            return QString(format).replace(QStringLiteral("\\357\\277\\275"), QStringLiteral("\uFFFD"))
                .replace(QStringLiteral("\\377"), QStringLiteral("\\xff"));
        };
        QString expected;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString line = lines[i].startsWith(QLatin1Char('='))
                                     ? QStringLiteral("тот же файл, что и ") + shown(formats[lines[i].mid(1).toInt()])
                                     : lines[i];
            expected += shown(formats[i]) + QStringLiteral(": ") + line + QLatin1Char('\n');
        }
        QCOMPARE(ran.output, expected);
        QCOMPARE(ran.errors, QString());
        QCOMPARE(ran.status, status);
        for (const char* file : {"g.hst", "X\uFFFD.hst"}) {
            const QString name = QString::fromUtf8(file);
            QCOMPARE(ReadFile(dir.filePath(name)).mid(FieldNamed("Spred").offset, 4),
                     Int32Bytes(name == target ? 5 : sample::EurUsdHour().Spred));
        }
    }

    // A name with a line break or an escape sequence stays on its one line
    // in the text form, and reaches the terminal as text, not as commands.
    void namesStayOnOneLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line break") << "a\nb.hst" << "a\\x0ab.hst";
        QTest::newRow("escape sequence") << "\x1b[31mred.hst" << "\\x1b[31mred.hst";
        QTest::newRow("C1's CSI") << "\u009b31mred.hst" << "\\xc2\\x9b31mred.hst";
        QTest::newRow("backslash") << "a\\x0ab.hst" << "a\\\\x0ab.hst";
    }
    void namesStayOnOneLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QVERIFY(WriteFile(file, Encoded(sample::EurUsdHour())));
        const QString printed = dir.path() + QLatin1Char('/') + shown;
        const Ran show = RunProgram({QStringLiteral("--show"), file});
        QCOMPARE(show.output.section(QLatin1Char('\n'), 0, 0), printed);
        const Ran set = RunProgram({QStringLiteral("--set"), QStringLiteral("Spred=5"), file});
        QCOMPARE(set.output, printed + QStringLiteral(": записан\n"));
        const Ran missing = RunProgram({QStringLiteral("--show"), file + QStringLiteral(".gone")});
        QCOMPARE(missing.errors, QStringLiteral("korvane: %1.gone: %2\n").arg(printed, MissingFileText()));
        // JSON has its own escapes, and gives the name back exactly.
        const Ran json = RunProgram({QStringLiteral("--show"), QStringLiteral("--json"), file});
        QCOMPARE(QJsonDocument::fromJson(json.output.toUtf8()).array().at(0).toObject().value(QStringLiteral("file")),
                 QJsonValue(file));
    }

    // --dry-run takes every step of the write but the write itself (the file
    // opened for writing, under its lock) and says what --set then says; a
    // file that cannot be written but already holds the values needs no
    // writing in either.
    void dryRunSaysWhatSetSays_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("spred");  // to set; the sample holds 2
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");  // after "NAME: "; empty: «не записан: » with the system's reason
        QTest::addColumn<bool>("ntfs");
        const QString held = QStringLiteral("уже содержал эти значения");
        for (const bool ntfs : {false, true}) {
            const char* where = ntfs ? ", on ntfs-3g" : "";
            for (const char* fixture : {"read-only mount", "immutable", "no write permission"}) {
                QTest::addRow("%s, a change%s", fixture, where) << fixture << 5 << 1 << QString() << ntfs;
                QTest::addRow("%s, already held%s", fixture, where) << fixture << 2 << 0 << held << ntfs;
            }
            QTest::addRow("dangling link%s", where) << "dangling link" << 5 << 1
                                                    << QStringLiteral("не записан: ") + DanglingLinkText() << ntfs;
        }
    }
    void dryRunSaysWhatSetSays()
    {
        QFETCH(QString, fixture);
        QFETCH(int, spred);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(bool, ntfs);
        const RowFolder dir(ntfs, m_mountError);
        if (!dir.skip().isEmpty())
            QSKIP(qPrintable(dir.skip()));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther
                                                      | QFileDevice::ReadOther));
        QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
        const QByteArray bytes = Encoded(sample::EurUsdHour()) + RandomBytes(300, 4);
        QVERIFY(WriteFile(file, bytes));
        QString runAs = QStringLiteral("exec \"$0\" \"$@\"");
        std::function<void()> undo = [] {};
        if (fixture == QStringLiteral("read-only mount")) {
            if (!m_mountError.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot make a mount of its own (%1)").arg(m_mountError)));
            const QString shown = dir.filePath(QStringLiteral("ro"));
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
            if (const QString error = faults::BindReadOnly(dir.path(), shown); !error.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot make a read-only bind mount (%1)").arg(error)));
            undo = [shown] { faults::Unmount(shown); };
            file = shown + QStringLiteral("/EURUSD60.hst");
        } else if (fixture == QStringLiteral("immutable")) {
            if (const QString error = faults::SetImmutable(file, true); !error.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot set the immutable attribute (%1)").arg(error)));
            undo = [file] { faults::SetImmutable(file, false); };
        } else if (fixture == QStringLiteral("no write permission")) {
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadOther));
            if (QFile::permissions(file) & QFileDevice::WriteOwner)
                QSKIP("this file system keeps no permission bits (ntfs-3g without its permissions option)");
            // Root passes over permission bits: the program runs as nobody
            // then, with a journal of writes nobody may write.
            if (::geteuid() == 0) {
                const QString state = dir.filePath(QStringLiteral("state"));
                QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("state")));
                QVERIFY(QFile::setPermissions(state, QFileDevice::Permissions(0x7777)));
                runAs = QStringLiteral("XDG_STATE_HOME='%1' exec setpriv --reuid=65534 --regid=65534 --clear-groups"
                                       " \"$0\" \"$@\"")
                            .arg(state);
            }
        } else {
            file = dir.filePath(QStringLiteral("link.hst"));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.hst")), file));
        }
        const QStringList setting{QStringLiteral("--set"), QStringLiteral("Spred=%1").arg(spred)};
        const Ran dry = RunThroughShell(runAs, setting + QStringList{QStringLiteral("--dry-run"), file});
        const Ran set = RunThroughShell(runAs, setting + QStringList{file});
        undo();
        QCOMPARE(dry.errors, QString());
        QCOMPARE(dry.output, set.output);
        QCOMPARE(dry.status, status);
        QCOMPARE(set.status, status);
        if (text.isEmpty())
            QVERIFY2(set.output.startsWith(file + QStringLiteral(": не записан: ")), qPrintable(set.output));
        else
            QCOMPARE(set.output, file + QStringLiteral(": ") + text + QLatin1Char('\n'));
        if (fixture != QStringLiteral("dangling link"))
            QCOMPARE(ReadFile(dir.filePath(QStringLiteral("EURUSD60.hst"))), bytes);
    }
#endif

#ifdef Q_OS_WIN
    // A trading terminal keeps the file open for reading only, or another
    // save has locked its header: --dry-run opens the file as the write
    // would, so it says what --set says; nothing to write needs no writing.
    void dryRunSaysWhatSetSaysWhileHeld_data()
    {
        QTest::addColumn<QString>("mode");  // hold_file's
        QTest::addColumn<int>("spred");     // to set; the sample holds 2
        QTest::addColumn<int>("status");
        QTest::newRow("open for reading only, a change") << "read" << 5 << 1;
        QTest::newRow("open for reading only, already held") << "read" << 2 << 0;
        QTest::newRow("header locked, a change") << "lock" << 5 << 1;
    }
    void dryRunSaysWhatSetSaysWhileHeld()
    {
        QFETCH(QString, mode);
        QFETCH(int, spred);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
        const QByteArray bytes = Encoded(sample::EurUsdHour()) + RandomBytes(300, 4);
        QVERIFY(WriteFile(file, bytes));
        QProcess holder;
        holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hold_file.exe"),
                     {QDir::toNativeSeparators(file), mode});
        QVERIFY2(holder.waitForReadyRead(30000), qPrintable(holder.errorString()));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        const QStringList setting{QStringLiteral("--set"), QStringLiteral("Spred=%1").arg(spred)};
        const Ran dry = RunProgram(setting + QStringList{QStringLiteral("--dry-run"), file});
        const Ran set = RunProgram(setting + QStringList{file});
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(dry.output, set.output);
        QCOMPARE(dry.status, status);
        QCOMPARE(set.status, status);
        QVERIFY2(set.output.startsWith(QDir::toNativeSeparators(file)
                                       + (status == 0 ? QStringLiteral(": уже содержал эти значения")
                                                      : QStringLiteral(": не записан: "))),
                 qPrintable(set.output));
        QCOMPARE(ReadFile(file), bytes);
    }
#endif

    // File arguments with wildcards, as cmd hands them over: on Windows each
    // pattern reaches the files dir lists for it, in name order, and one that
    // matches nothing is told while the others are written; on Linux, where
    // the shell has expanded, the same words are names of their own.
    void expandsPatterns_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // What Windows reaches, in the order printed: a file beside the
        // folder; "!" and a pattern told to match nothing; "=" and a file
        // reached again, told as the same file; "?" and a file
        // reached through its short 8.3 name, where the volume keeps one
        // (GBPUSD60.hstx as GBPUSD~1.HST), as dir lists it.
        QTest::addColumn<QStringList>("onWindows");

        QTest::newRow("*.hst") << QStringList{"*.hst"}
                               << QStringList{"EURUSD1.hst", "EURUSD60.hst", "GBPUSD60.hst", "?GBPUSD60.hstx", "ЕВРО60.hst"};
        QTest::newRow("a prefix") << QStringList{"EURUSD*.hst"} << QStringList{"EURUSD1.hst", "EURUSD60.hst"};
        QTest::newRow("one letter") << QStringList{"a?.fxt"} << QStringList{"a1.fxt", "ab.fxt"};
        QTest::newRow("Cyrillic") << QStringList{"ЕВРО*.hst"} << QStringList{"ЕВРО60.hst"};
        QTest::newRow("a folder with a space, quoted")
            << QStringList{"sub dir\\*.hst"} << QStringList{"sub dir/EURUSD5.hst"};
        QTest::newRow("another folder, with a slash")
            << QStringList{"tester/GBPUSD?.fxt"} << QStringList{"tester/GBPUSD1.fxt", "tester/GBPUSD5.fxt"};
        QTest::newRow("beside plain names")
            << QStringList{"GBPUSD60.hst", "EURUSD*.hst", "ab.fxt"}
            << QStringList{"GBPUSD60.hst", "EURUSD1.hst", "EURUSD60.hst", "ab.fxt"};
        QTest::newRow("matching nothing, the others go on")
            << QStringList{"*.xyz", "EURUSD60.hst", "tester\\*.hst"}
            << QStringList{"!*.xyz", "EURUSD60.hst", "!tester/*.hst"};
        QTest::newRow("-r: a pattern in a folder and the folders below it")
            << QStringList{"-r", "tester\\*.fxt"}
            << QStringList{"tester/GBPUSD1.fxt", "tester/GBPUSD15.fxt", "tester/GBPUSD5.fxt", "tester/M1/GBPUSD30.fxt",
                           "tester/M1/old/EURUSD1.fxt"};
        QTest::newRow("-r: *.hst here and below")
            << QStringList{"-r", "*.hst"}
            << QStringList{"EURUSD1.hst", "EURUSD60.hst", "GBPUSD60.hst", "?GBPUSD60.hstx", "ЕВРО60.hst",
                           "sub dir/EURUSD5.hst"};
        QTest::newRow("a file reached twice is written once")
            << QStringList{"EURUSD60.hst", "EURUSD*.hst"}
            << QStringList{"EURUSD60.hst", "EURUSD1.hst", "=EURUSD60.hst"};
    }

    void expandsPatterns()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, onWindows);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub dir")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("tester/M1/old")));
        // A folder and a hidden file whose names match: dir lists neither.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.hst")));
        QStringList files = {"EURUSD1.hst", "EURUSD60.hst", "GBPUSD60.hst", "GBPUSD60.hstx", "ЕВРО60.hst", "hidden.hst", "a1.fxt",
                             "ab.fxt", "abc.fxt", "sub dir/EURUSD5.hst", "sub dir/notes.hst.txt",
                             "tester/GBPUSD1.fxt", "tester/GBPUSD5.fxt", "tester/GBPUSD15.fxt",
                             "tester/M1/GBPUSD30.fxt", "tester/M1/old/EURUSD1.fxt"};
#ifndef Q_OS_WIN
        // Here each word but an option is a name; each has a file of its own.
        const QStringList names = arguments.filter(QRegularExpression(QStringLiteral("^[^-]")));
        files += names;
#endif
        QMap<QString, QByteArray> before;
        for (qsizetype i = 0; i < files.size(); ++i) {
            before[files[i]] = Encoded(sample::EurUsdHour()) + RandomBytes(44 * 3, quint32(i));
            QVERIFY2(WriteFile(dir.filePath(files[i]), before[files[i]]), qPrintable(files[i]));
        }
#ifdef Q_OS_WIN
        const std::wstring hidden = QDir::toNativeSeparators(dir.filePath(QStringLiteral("hidden.hst"))).toStdWString();
        QVERIFY(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
        const std::wstring longer = QDir::toNativeSeparators(dir.filePath(QStringLiteral("GBPUSD60.hstx"))).toStdWString();
        wchar_t shortName[MAX_PATH] = {};
        const bool throughShortName = GetShortPathNameW(longer.c_str(), shortName, MAX_PATH) > 0
                                      && QString::fromWCharArray(shortName).endsWith(QStringLiteral(".HST"), Qt::CaseInsensitive);
        QStringList reached;
        for (const QString& entry : onWindows) {
            if (!entry.startsWith(QLatin1Char('?')))
                reached << entry;
            else if (throughShortName)
                reached << entry.mid(1);
        }
        // Told by the path the file dialog gives.
        const auto told = [&](const QString& name) { return NameOnOneLine(dir.filePath(name)); };
#else
        const QStringList reached = names;
        const auto told = [](const QString& name) { return NameOnOneLine(name); };
#endif

        const Ran set = RunProgram(QStringList{"--set", "Spred=9"} + arguments, dir.path());
        QString lines;
        bool unmatched = false;
        for (const QString& entry : reached) {
            if (entry.startsWith(QLatin1Char('!'))) {
                unmatched = true;
                lines += told(entry.mid(1)) + QStringLiteral(": не записан: ни один файл не подходит под этот шаблон\n");
            } else if (entry.startsWith(QLatin1Char('='))) {
                lines += told(entry.mid(1)) + QStringLiteral(": тот же файл, что и ") + told(entry.mid(1)) + QLatin1Char('\n');
            } else {
                lines += told(entry) + QStringLiteral(": записан\n");
            }
        }
        QCOMPARE(set.output, lines);
        QCOMPARE(set.status, unmatched ? 1 : 0);
        const int spread = FieldNamed("Spred").offset;
        for (const QString& file : files) {
            QByteArray expected = before[file];
            if (reached.contains(file))
                expected.replace(spread, 4, Int32Bytes(9));
            QVERIFY2(ReadFile(dir.filePath(file)) == expected, qPrintable(file));
        }
    }

#ifdef Q_OS_WIN
    // `korvane` typed in cmd is korvane.com beside korvane.exe: cmd waits
    // for it, passes its exit status on and its Russian texts through.
    void cmdRunsTheCompanion()
    {
        // Russian texts only where the ANSI code page holds them.
        const bool russian = CodePageIsCyrillic();
        QTemporaryDir dir;
        const QString file = dir.filePath(russian ? QStringLiteral("ЕВРО60.hst") : QStringLiteral("EURO60.hst"));
        QVERIFY(WriteFile(file, SampleWith("Symbol", TextBytes(russian ? "\xC5\xC2\xD0\xCE" : "EURO", 12))));
        const QString folder = QFileInfo(QStringLiteral(KORVANE_PROGRAM)).absolutePath();
        const auto cmd = [&](const QStringList& arguments) {
            QProcess program;
            program.setWorkingDirectory(folder);
            program.start(QStringLiteral("cmd.exe"), QStringList{QStringLiteral("/c"), QStringLiteral("korvane")}
                                                         + arguments);
            program.waitForFinished(30000);
            return Ran{program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
                       QString::fromUtf8(program.readAllStandardError())};
        };
        const Ran shown = cmd({QStringLiteral("--show"), QDir::toNativeSeparators(file)});
        QCOMPARE(shown.status, 0);
        QVERIFY2(shown.output.startsWith(QDir::toNativeSeparators(file) + QStringLiteral("\r\n")),
                 qPrintable(shown.output));
        QVERIFY2(shown.output.contains(russian ? QStringLiteral("Symbol         ЕВРО\r\n")
                                               : QStringLiteral("Symbol         EURO\r\n")),
                 qPrintable(shown.output));
        const Ran misused = cmd({QStringLiteral("--set"), QStringLiteral("Символы=1"), QDir::toNativeSeparators(file)});
        QCOMPARE(misused.status, 2);
        QVERIFY2(misused.errors.startsWith(QStringLiteral("korvane: нет поля «Символы»; может быть, «Символ»?\r\n")), qPrintable(misused.errors));
        const Ran set = cmd({QStringLiteral("--set"), QStringLiteral("Spred=20"), QDir::toNativeSeparators(file)});
        QCOMPARE(set.status, 0);
        QCOMPARE(set.output, QDir::toNativeSeparators(file) + QStringLiteral(": записан\r\n"));
        const Ran missing = cmd({QStringLiteral("--show"), dir.filePath(QStringLiteral("missing.hst"))});
        QCOMPARE(missing.status, 1);
    }

    // --set tells each file by the path the apply's file dialog gives for
    // it: absolute, cleaned, with backslashes, the drive letter as typed.
    void namesFilesAsTheFileDialog_data()
    {
        QTest::addColumn<QString>("typed");  // %1: the folder, as QTemporaryDir names it
        QTest::addColumn<bool>("lowerDrive");
        QTest::newRow("relative") << "EURUSD60.hst" << false;
        QTest::newRow("with slashes") << "%1/EURUSD60.hst" << false;
        QTest::newRow("a dot and a parent") << ".\\sub\\..\\EURUSD60.hst" << false;
        QTest::newRow("the drive in lower case") << "%1\\EURUSD60.hst" << true;
    }

    void namesFilesAsTheFileDialog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, lowerDrive);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("EURUSD60.hst")), Encoded(sample::EurUsdHour())));
        QString folder = dir.path();
        if (lowerDrive)
            folder[0] = folder[0].toLower();
        const QString name = typed.contains(QStringLiteral("%1")) ? typed.arg(folder) : typed;
        const Ran set = RunProgram({"--set", "Spred=20", name}, dir.path());
        QVERIFY2(set.status == 0, qPrintable(set.errors));
        QCOMPARE(set.output, QDir::toNativeSeparators(folder + QStringLiteral("/EURUSD60.hst")) + QStringLiteral(": записан\n"));
    }

    // Into a file (cmd's `>`) the texts go as UTF-8 with no byte-order mark,
    // the JSON too, with CR LF line ends: Notepad, PowerShell 7 and jq read
    // them as they are.
    void redirectedOutputIsUtf8_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("--show") << QStringList{"--show"};
        QTest::newRow("--show --json") << QStringList{"--show", "--json"};
    }

    void redirectedOutputIsUtf8()
    {
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        const QString file = QDir::toNativeSeparators(dir.filePath(QStringLiteral("ЕВРО60.hst")));
        QVERIFY(WriteFile(file, Encoded(sample::EurUsdHour())));
        const QString out = QDir::toNativeSeparators(dir.filePath(QStringLiteral("out.txt")));
        QProcess cmd;
        cmd.setWorkingDirectory(QFileInfo(QStringLiteral(KORVANE_PROGRAM)).absolutePath());
        cmd.setProgram(QStringLiteral("cmd.exe"));
        cmd.setNativeArguments(QStringLiteral("/c korvane %1 \"%2\" > \"%3\"").arg(options.join(QLatin1Char(' ')), file, out));
        cmd.start();
        QVERIFY(cmd.waitForFinished(30000));
        QCOMPARE(cmd.exitCode(), 0);
        const QByteArray bytes = ReadFile(out);
        QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), bytes.left(16).toHex().constData());
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        QVERIFY(!utf8.hasError());
        // The Cyrillic name as the text form's first line or JSON's "file" holds it.
        const QString named = options.contains(QStringLiteral("--json"))
                                  ? QStringLiteral("\"file\": \"%1\",\r\n").arg(QString(file).replace(QLatin1Char('\\'), QStringLiteral("\\\\")))
                                  : file + QStringLiteral("\r\n");
        QVERIFY2(text.contains(named), qPrintable(text));
        QVERIFY(!QString(text).remove(QStringLiteral("\r\n")).contains(QLatin1Char('\n')));
    }
#endif

    // Every shown field of --show --json fed back through --set leaves each
    // seed of the fuzzer's corpus byte for byte as it was. A value the
    // window could not show is refused, as the window's conversions refuse
    // it, and a seed holding one is no history file: neither is written.
    void roundTripsTheSeedCorpus_data()
    {
        QTest::addColumn<QString>("seed");
        const QDir corpus(QStringLiteral(KORVANE_SEED_CORPUS));
        const QStringList seeds = corpus.entryList({QStringLiteral("*.hst")}, QDir::Files, QDir::Name);
        QVERIFY(seeds.size() >= 20);
        for (const QString& seed : seeds)
            QTest::newRow(qPrintable(seed)) << corpus.filePath(seed);
    }
    void roundTripsTheSeedCorpus()
    {
        QFETCH(QString, seed);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("copy.hst"));
        const QByteArray bytes = ReadFile(seed) + RandomBytes(300, 5);
        QVERIFY(WriteFile(file, bytes));

        const Ran shown = RunProgram({QStringLiteral("--show"), QStringLiteral("--json"), file});
        QCOMPARE(shown.status, 0);
        const QJsonObject object = QJsonDocument::fromJson(shown.output.toUtf8()).array().at(0).toObject();
        const QJsonObject header = object.value(QStringLiteral("header")).toObject();
        const QJsonObject notes = object.value(QStringLiteral("notes")).toObject();
        QStringList settings;
        QStringList refused;
        for (const ShownField& field : kShownFields) {
            const QString name = QString::fromLatin1(layout::kFields[field.layoutIndex].name.data());
            QVERIFY2(header.contains(name), qPrintable(name));
            (notes.contains(name) ? refused : settings)
                << QStringLiteral("--set") << name + QLatin1Char('=') + AsArgument(header.value(name), shown.output, name);
        }
        QCOMPARE(settings.size() + refused.size(), 2 * kShownFieldCount);

        // A header the window cannot show is no history header: not written.
        const Ran set = RunProgram(settings + QStringList{file});
        QVERIFY2(set.status == (notes.isEmpty() ? 0 : 1),
                 qPrintable(QStringLiteral("status %1: ").arg(set.status) + set.output + set.errors));
        if (notes.isEmpty())
            QCOMPARE(set.output, QDir::toNativeSeparators(file) + QStringLiteral(": уже содержал эти значения\n"));
        else
            QVERIFY2(set.output.startsWith(QDir::toNativeSeparators(file) + QStringLiteral(": не записан: ")
                                           + kNotHistory.arg(QString())
                                                 .chopped(1)),
                     qPrintable(set.output));
        QCOMPARE(ReadFile(file), bytes);
        for (qsizetype i = 0; i < refused.size(); i += 2) {
            const Ran notSet = RunProgram({refused[i], refused[i + 1], file});
            QCOMPARE(notSet.status, 2);
            QCOMPARE(ReadFile(file), bytes);
        }
    }
};

QTEST_GUILESS_MAIN(ScriptsTest)
#include "tst_scripts.moc"
