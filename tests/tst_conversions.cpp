/*
 * Checks the conversions between a HistoryHeader and the values a form shows for it, in both
 * directions. The usual path starts from a sample header, plants one stored value, runs FillFields
 * to get FieldValues, edits one of them and hands the set to CollectFields, which writes back into
 * a header. Results are mostly compared as encoded bytes, so a change to a neighbouring field
 * fails the test as well as a wrong conversion. Expected texts depend on the process locale and
 * expected text bytes on the code page, so helpers adapt the tables to both. Failing conversions
 * must name the field and leave their target untouched.
 */
#include "fields/Conversions.h"
#include "fields/FillCollect.h"
#include "header/HeaderCodec.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace korvane;

// Runs under the locale and time zone its registration sets (LC_ALL, TZ).
// Tables write numbers with a point; Localised() gives the user's form.

namespace {

// The code page of the text fields: the system's ANSI one on Windows.
unsigned AnsiCodePage()
{
#ifdef Q_OS_WIN
    return ::GetACP();
#else
    // There is no ANSI code page to ask for here, so the tests expect Windows-1251, and the
    // Cyrillic rows run.
    return 1251;
#endif
}

// Takes the text by value because replace() works in place. Works on whole messages as well as on
// single numbers.
QString Localised(QString text)
{
    // A point counts only between two digits. In "«Макс. лот»: … 21474836.47" the point after
    // "Макс" stays, while the one in the number becomes a comma in a comma locale.
    static const QRegularExpression point(QStringLiteral("(\\d)\\.(\\d)"));
    return text.replace(point, QStringLiteral("\\1") + QLocale().decimalPoint() + QStringLiteral("\\2"));
}

// MetaTrader's periods in minutes, in the order the period list shows them.
constexpr int kPeriods[] = {1, 5, 15, 30, 60, 240, 1440, 10080, 43200};

// Plants a raw value in the header, past the conversions under test. One double parameter serves
// integer and real fields alike, since a double holds any int32 exactly. A value outside the
// member's range must not be passed, because the cast would be undefined.
void SetStored(HistoryHeader& h, int index, double value)
{
    // The layout holds a pointer to member whose type differs by field, so visit picks the right
    // assignment for the field at this index.
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(h.*member)>;
            // The check has to be made at compile time: the lambda is also instantiated for text
            // members, which a double cannot be cast to. For those, the call does nothing.
            if constexpr (std::is_arithmetic_v<T>)
                h.*member = T(value);
        },
        LayoutOf(kShownFields[index]).member);
}

// For tests that expect filling to succeed. A failure is only logged and the starting values come
// back, so the caller's own comparison has to catch it. Tests of failing fills call FillFields
// directly to see the status.
FieldValues Filled(const HistoryHeader& h)
{
    FieldValues values = InitialFieldValues();
    const FieldStatus status = FillFields(h, values);
    if (!status)
        qWarning() << "fill failed:" << status.error().description;
    return values;
}

// Returns a text field as it lies in the encoded header, padding included, by cutting width bytes
// at the field's offset.
QByteArray TextBytes(const HistoryHeader& h, const char* control)
{
    const auto& f = kShownFields[IndexOfControl(control)];
    const auto bytes = EncodeHeader(h);
    // The length is passed explicitly, so NUL bytes inside the field are kept; the bytes are
    // copied before the encoded header goes out of scope.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()) + LayoutOf(f).offset, LayoutOf(f).width);
}

// Builds a plain clock reading. UTC has no summer time, so a reading such as 02:30 on 14 March
// 2021 stays valid in whatever zone the test runs.
QDateTime Naive(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

}  // namespace

// Qt Test runs the private slots as tests. A slot with a _data partner runs once for each row the
// partner adds, and QFETCH reads the columns by name, so the names and types must match in both.
class ConversionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Expected results vary with these settings, so they are logged first to make a failure in
        // one registration readable.
        qInfo() << "locale" << QLocale().name() << "time zone" << qgetenv("TZ") << QTimeZone::systemTimeZoneId()
                << "code page" << AnsiCodePage();
    }

    void numbersFill_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");  // with a point
        QTest::newRow("integer") << "txtMVersion" << 401.0 << "401";
        QTest::newRow("negative integer") << "txtMBars" << -5.0 << "-5";
        QTest::newRow("no group separator") << "txtMLeverage" << 1234567.0 << "1234567";
        // The lowest int32 has no positive counterpart, so a conversion that negates first would
        // overflow here.
        QTest::newRow("int32 minimum") << "txtMStops" << -2147483648.0 << "-2147483648";
        // Lots are stored as whole hundredths: 10 / 100 shows as 0.1, and 10000 / 100 as 100.
        QTest::newRow("lot 10 is 0.1") << "txtMMinLot" << 10.0 << "0.1";
        QTest::newRow("lot 1 is 0.01") << "txtMStepLot" << 1.0 << "0.01";
        QTest::newRow("lot 10000 is 100") << "txtMMaxLot" << 10000.0 << "100";
        QTest::newRow("real") << "txtMQuality" << 99.9 << "99.9";
        // The sum is 0.30000000000000004 as a double; at 15 significant digits it shows as 0.3.
        // The stored value therefore cannot be recovered from the text, which matters for unedited
        // fields.
        QTest::newRow("15 significant digits") << "txtMPoint" << (0.1 + 0.2) << "0.3";
        // The exponent is a capital E with at least two digits, 1E-05 and not 1e-5.
        QTest::newRow("small real in exponent form") << "txtMPoint" << 0.00001 << "1E-05";
        QTest::newRow("large real in exponent form") << "txtMContract" << 1e20 << "1E+20";
        // Six digits before the point leave nine after it, so …789012345678 is rounded to
        // …789012346.
        QTest::newRow("long real") << "txtMTickPrice" << 123456.789012345678 << "123456.789012346";
        QTest::newRow("nan") << "txtMSwapLong" << double(NAN) << "nan";
        QTest::newRow("infinity") << "txtMSwapShort" << -double(INFINITY) << "-inf";
        // 4.9e-324 reads as the smallest positive double, about 4.94065645841247e-324, so the
        // shown text has more digits than the literal.
        QTest::newRow("denormal") << "txtMComiss" << 4.9e-324 << "4.94065645841247E-324";
    }
    void numbersFill()
    {
        QFETCH(QString, control);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        HistoryHeader h = sample::EurUsdHour();
        // The same index addresses the field's layout and its entry in FieldValues.
        const int index = IndexOfControl(control.toStdString());
        SetStored(h, index, stored);
        QCOMPARE(std::get<QString>(Filled(h)[index]), Localised(shown));
    }

    void numbersCollect_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("localise");  // false: typed exactly as given
        QTest::addColumn<double>("stored");
        QTest::newRow("integer") << "txtMBars" << "1000" << true << 1000.0;
        QTest::newRow("surrounding spaces") << "txtMBars" << "  7 " << true << 7.0;
        // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding halves away from
        // zero would give 3 for the first.
        QTest::newRow("2.5 rounds to 2") << "txtMSpred" << "2.5" << true << 2.0;
        QTest::newRow("3.5 rounds to 4") << "txtMSpred" << "3.5" << true << 4.0;
        QTest::newRow("-2.5 rounds to -2") << "txtMSpred" << "-2.5" << true << -2.0;
        QTest::newRow("exponent into integer") << "txtMLeverage" << "1e3" << true << 1000.0;
        QTest::newRow("int32 maximum") << "txtMLeverage" << "2147483647" << true << 2147483647.0;
        QTest::newRow("lot 0.1 is 10") << "txtMMinLot" << "0.1" << true << 10.0;
        // The even rule applies after scaling to hundredths: 0.125 is 12.5 and gives 12, 0.375 is
        // 37.5 and gives 38. Both inputs are exact in binary, so these are true halves.
        QTest::newRow("lot 0.125 is 12") << "txtMMinLot" << "0.125" << true << 12.0;
        QTest::newRow("lot 0.375 is 38") << "txtMMaxLot" << "0.375" << true << 38.0;
        QTest::newRow("real") << "txtMQuality" << "90.5" << true << 90.5;
        QTest::newRow("real in exponent form") << "txtMPoint" << "1E-05" << true << 0.00001;
        QTest::newRow("plus sign") << "txtMContract" << "+100000" << true << 100000.0;
        QTest::newRow("infinity typed") << "txtMSwapLong" << "inf" << false << double(INFINITY);
        QTest::newRow("denormal typed") << "txtMComiss" << "4.9e-324" << true << 4.9e-324;
    }
    void numbersCollect()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(bool, localise);
        QFETCH(double, stored);
        HistoryHeader h = sample::EurUsdHour();
        // Starting from the filled values leaves the edited field as the only difference from the
        // header.
        FieldValues values = Filled(h);
        const int index = IndexOfControl(control.toStdString());
        values[index] = localise ? Localised(typed) : typed;
        const FieldStatus status = CollectFields(values, h);
        QVERIFY2(status.ok(), qPrintable(status.error().description));
        HistoryHeader expected = sample::EurUsdHour();
        SetStored(expected, index, stored);
        // Comparing whole headers also shows that the fields not edited kept their bytes.
        QVERIFY(EncodeHeader(h) == EncodeHeader(expected));
    }

    void numbersCollectFail_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("description");  // numbers in it with a point
        // The message echoes the typed text as it was entered, even when it is empty.
        QTest::newRow("letters") << "txtMBars" << "abc" << "«Баров»: «abc» — не число";
        QTest::newRow("empty") << "txtMBars" << "" << "«Баров»: «» — не число";
        QTest::newRow("group separator") << "txtMContract" << "1 000" << "«Контракт»: «1 000» — не число";
        QTest::newRow("hexadecimal") << "txtMVersion" << "0x10" << "«Версия»: «0x10» — не число";
        QTest::newRow("nan into integer") << "txtMSpred" << "nan" << "«Спрэд»: «nan» — не число";
        // The bounds in the message carry a real minus sign (U+2212), while the echoed text keeps
        // the hyphen that was typed.
        QTest::newRow("integer overflow") << "txtMLeverage" << "3000000000"
                                          << "«Плечо»: «3000000000» — вне диапазона от −2147483648 до 2147483647";
        QTest::newRow("integer underflow") << "txtMLeverage" << "-2147483649"
                                           << "«Плечо»: «-2147483649» — вне диапазона от −2147483648 до 2147483647";
        // The limit is that of the stored hundredths: 30000000 × 100 is 3000000000, above
        // 2147483647. The bounds are given in lots, 2147483647 / 100 = 21474836.47.
        QTest::newRow("lot overflow") << "txtMMaxLot" << "30000000"
                                      << "«Макс. лот»: «30000000» — вне диапазона от −21474836.48 до 21474836.47";
        QTest::newRow("real overflow") << "txtMPoint" << "1e400" << "«Пойнт»: «1e400» — вне диапазона вещественных чисел";
        // Nearer zero than the smallest real: refused, never stored as 0.
        QTest::newRow("real underflow") << "txtMPoint" << "1e-400" << "«Пойнт»: «1e-400» — вне диапазона вещественных чисел";
        QTest::newRow("negative real underflow") << "txtMTickSize" << "-25e-401"
                                                 << "«Тик»: «-25e-401» — вне диапазона вещественных чисел";
        // Rounding would turn this into a harmless 0, but the text has to be readable as a real
        // number first, so the message is the one for reals.
        QTest::newRow("underflow into integer") << "txtMBars" << "1e-400"
                                                << "«Баров»: «1e-400» — вне диапазона вещественных чисел";
        // Text that is not a number as a whole is reported as such, even if its leading part is
        // out of range.
        QTest::newRow("underflow with letters after") << "txtMPoint" << "1e-400x" << "«Пойнт»: «1e-400x» — не число";
    }
    void numbersCollectFail()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, description);
        HistoryHeader h = sample::EurUsdHour();
        const HeaderBytes before = EncodeHeader(h);
        FieldValues values = Filled(h);
        values[IndexOfControl("txtMDigits")] = QStringLiteral("5");  // a valid edit must not be stored either
        const int index = IndexOfControl(control.toStdString());
        // Typed texts in this table contain no point, so they are used as they stand; only the
        // bounds in the description need the locale's form.
        values[index] = typed;
        const FieldStatus status = CollectFields(values, h);
        QVERIFY(!status.ok());
        QCOMPARE(status.error().field, index);
        QCOMPARE(status.error().description, Localised(description));
        // The valid edit to txtMDigits makes this check meaningful: a collector that stored fields
        // one by one could have written it before failing.
        QVERIFY(EncodeHeader(h) == before);
    }

    // A point is taken for the C form's decimal point only where it cannot be
    // the locale's grouping; the locale's own grouping is never read.
    void pointOrGrouping_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");  // "_" stands for the locale's group separator
        QTest::addColumn<double>("stored");  // where a point is no group separator; NaN: refused everywhere
        QTest::newRow("C form real") << "txtMPoint" << "Пойнт" << "0.00001" << 0.00001;
        QTest::newRow("thousand with a point") << "txtMLeverage" << "Плечо" << "1.000" << 1.0;
        QTest::newRow("two and a half thousand with a point") << "txtMContract" << "Контракт" << "2.500" << 2.5;
        // NaN is only a marker in this column. SetStored is not reached for such a row.
        QTest::newRow("the locale's own grouping") << "txtMLeverage" << "Плечо" << "1_000" << double(NAN);
        // In a comma locale the grouping makes this unreadable, and in a point locale the comma
        // does as well, so refusal is expected in both.
        QTest::newRow("the locale's grouping in a real") << "txtMContract" << "Контракт" << "2_500,5" << double(NAN);
    }
    void pointOrGrouping()
    {
        QFETCH(QString, control);
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        typed.replace('_', QLocale().groupSeparator());
        HistoryHeader h = sample::EurUsdHour();
        const HeaderBytes before = EncodeHeader(h);
        FieldValues values = Filled(h);
        const int index = IndexOfControl(control.toStdString());
        values[index] = typed;
        const FieldStatus status = CollectFields(values, h);
        // Where the locale groups with a point, all rows are refused, even 0.00001. "1.000" shows
        // why: it could mean one or one thousand, and storing either would be a guess.
        const bool refused = std::isnan(stored) || QLocale().groupSeparator() == QStringLiteral(".");
        if (refused) {
            QVERIFY(!status.ok());
            // The echo contains the real group separator, not the underscore, because typed was
            // already replaced above.
            QCOMPARE(status.error().description, QStringLiteral("«%1»: «%2» — не число").arg(label, typed));
            QVERIFY(EncodeHeader(h) == before);
        } else {
            QVERIFY2(status.ok(), qPrintable(status.error().description));
            HistoryHeader expected = sample::EurUsdHour();
            SetStored(expected, index, stored);
            QVERIFY(EncodeHeader(h) == EncodeHeader(expected));
        }
    }

    void decimalSeparatorOfTheOtherLocale()
    {
        // In a point locale a comma is refused, never read as grouping.
        HistoryHeader h = sample::EurUsdHour();
        FieldValues values = Filled(h);
        // Deliberately not passed through Localised(): the comma is the input under test. It gives
        // 1.5 where the comma is the decimal point and is an error elsewhere.
        values[IndexOfControl("txtMQuality")] = QStringLiteral("1,5");
        const FieldStatus status = CollectFields(values, h);
        if (QLocale().decimalPoint() == QStringLiteral(","))
            QCOMPARE(h.Quality, 1.5);
        else
            QVERIFY(!status.ok());
    }

    void texts_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("short text is space padded") << "txtMSymbol" << "EURUSD" << QByteArray("EURUSD      ");
        // Thirteen letters go into twelve bytes; the last one is dropped without an error.
        QTest::newRow("long text is cut") << "txtMSymbol" << "ABCDEFGHIJKLM" << QByteArray("ABCDEFGHIJKL");
        // The rows differ by code page because the same five letters are stored as five
        // Windows-1251 bytes or, in Windows-1252, as five question marks. Seven spaces fill the
        // field either way.
        if (AnsiCodePage() == 1251)
            QTest::newRow("Cyrillic in Windows-1251") << "txtMCurrBase" << "Рубль" << QByteArray("\xD0\xF3\xE1\xEB\xFC       ");
        if (AnsiCodePage() == 1252) {
            QTest::newRow("Cyrillic is ? in Windows-1252") << "txtMCurrBase" << "Рубль" << QByteArray("?????       ");
            QTest::newRow("accents in Windows-1252") << "txtMCurrBase" << "Café" << QByteArray("Caf\xE9        ");
        }
        QTest::newRow("unrepresentable becomes ?") << "txtMMarginCurr" << "✓A" << QByteArray("?A          ");
        // The emoji takes two UTF-16 units in a QString, yet must cost one byte, so the conversion
        // has to work by character and not by unit.
        QTest::newRow("surrogate pair is one ?") << "txtMMarginCurr" << "😀B" << QByteArray("?B          ");
        QTest::newRow("empty is all spaces") << "txtMSymbol" << "" << QByteArray(12, ' ');
        QTest::newRow("copyright is 64 bytes") << "txtMCopyright" << "(C) Korvane" << QByteArray("(C) Korvane").leftJustified(64, ' ');
    }
    void texts()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        HistoryHeader h = sample::EurUsdHour();
        std::memset(h.Symbol.data(), 'x', h.Symbol.size());  // so that every typed text is an edit
        std::memset(h.CurrBase.data(), 'x', h.CurrBase.size());
        std::memset(h.MarginCurr.data(), 'x', h.MarginCurr.size());
        std::memset(h.Copyright.data(), 'x', h.Copyright.size());
        // Must come after the fields are overwritten, so that the values show the x's and not the
        // sample's texts.
        FieldValues values = Filled(h);
        values[IndexOfControl(control.toStdString())] = typed;
        QVERIFY(CollectFields(values, h).ok());
        QCOMPARE(TextBytes(h, qPrintable(control)), stored);
    }

    void textStopsAtFirstNul()
    {
        HistoryHeader h = sample::EurUsdHour();
        // The length of 12 is given because a string copy would stop at the first NUL and leave
        // old bytes behind it.
        std::memcpy(h.Symbol.data(), "EURUSD\0\0\0\0\0\0", 12);
        // A NUL in first place means an empty text, although "USD" still follows it in the field.
        std::memcpy(h.CurrBase.data(), "\0USD\0\0\0\0\0\0\0\0", 12);
        std::memcpy(h.MarginCurr.data(), "\xC5\xE2\xF0\xEE\0\0\0\0\0\0\0\0", 12);
        const FieldValues values = Filled(h);
        QCOMPARE(std::get<QString>(values[IndexOfControl("txtMSymbol")]), QStringLiteral("EURUSD"));
        QCOMPARE(std::get<QString>(values[IndexOfControl("txtMCurrBase")]), QString());
        // The four bytes C5 E2 F0 EE are the same in both cases; only the code page decides which
        // letters they are.
        QCOMPARE(std::get<QString>(values[IndexOfControl("txtMMarginCurr")]),
                 AnsiCodePage() == 1252 ? QStringLiteral("Åâðî") : QStringLiteral("Евро"));
    }

    void periods_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("position");  // -1: not in the table
        for (int position = 0; position < int(std::size(kPeriods)); ++position)
            QTest::addRow("%d minutes", kPeriods[position]) << kPeriods[position] << position;
        // 0 is what ReadPeriod gives when nothing is selected, but it has no place in the list.
        QTest::newRow("0 minutes") << 0 << -1;
        QTest::newRow("2 minutes") << 2 << -1;
        QTest::newRow("negative") << -60 << -1;
    }
    void periods()
    {
        QFETCH(int, minutes);
        QFETCH(int, position);
        const std::optional<int> shown = PeriodPosition(minutes);
        // Checked before the value is read, as an empty optional must not be dereferenced. For
        // known periods the two functions must then undo each other.
        QCOMPARE(shown.has_value(), position >= 0);
        if (!shown)
            return;
        QCOMPARE(*shown, position);
        QCOMPARE(ReadPeriod(position), minutes);
    }

    void noPeriodSelectedStoresZero()
    {
        QCOMPARE(ReadPeriod(-1), 0);
        // Nine periods take positions 0 to 8, so 9 is the first one past the end. It gives 0 like
        // -1 does, and not an out-of-range read.
        QCOMPARE(ReadPeriod(9), 0);
        HistoryHeader h = sample::EurUsdHour();
        FieldValues values = Filled(h);
        values[IndexOfControl("cmbMPeriod")] = -1;
        QVERIFY(CollectFields(values, h).ok());
        QCOMPARE(h.Period, 0);
    }

    void lists_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("fills");
        // A list field stores the position itself, and -1 is a valid value for no selection. With
        // three models the accepted range is therefore -1 to 2.
        QTest::newRow("model none") << "cmbMModel" << -1 << true;
        QTest::newRow("model last") << "cmbMModel" << 2 << true;
        QTest::newRow("model 3") << "cmbMModel" << 3 << false;
        QTest::newRow("model -2") << "cmbMModel" << -2 << false;
        QTest::newRow("margin free last") << "cmbMMarginFree" << 3 << true;
        QTest::newRow("margin 4") << "cmbMMargin" << 4 << false;
        QTest::newRow("commission range last") << "cmbMComissRange" << 1 << true;
        QTest::newRow("commission range 2") << "cmbMComissRange" << 2 << false;
    }
    void lists()
    {
        QFETCH(QString, control);
        QFETCH(int, stored);
        QFETCH(bool, fills);
        HistoryHeader h = sample::EurUsdHour();
        const int index = IndexOfControl(control.toStdString());
        SetStored(h, index, stored);
        FieldValues values = InitialFieldValues();
        const FieldStatus status = FillFields(h, values);
        QCOMPARE(status.ok(), fills);
        if (!fills) {
            // An unknown list position is an ordinary field error, unlike an unknown period.
            QVERIFY(!status.error().badStructure);
            QCOMPARE(status.error().field, index);
            QVERIFY2(status.error().description.endsWith(QStringLiteral(": %1 — нет такого пункта").arg(stored)),
                     qPrintable(status.error().description));
            return;
        }
        QCOMPARE(std::get<int>(values[index]), stored);
        // Collected after an edit elsewhere, the list keeps its position.
        HistoryHeader other = sample::EurUsdHour();
        QVERIFY(CollectFields(values, other).ok());
        // The other header started as the plain sample, so equality means that the list position
        // was carried over and nothing else moved.
        QVERIFY(EncodeHeader(other) == EncodeHeader(h));
    }

    void listFailureNamesTheField()
    {
        HistoryHeader h = sample::EurUsdHour();
        h.Model = 3;
        FieldValues values = InitialFieldValues();
        QCOMPARE(FillFields(h, values).error().description, QStringLiteral("«Модель»: 3 — нет такого пункта"));
        // Made valid again so that the next failure can only come from ComissRange; a status
        // carries one error.
        h.Model = 0;
        h.ComissRange = 7;
        QCOMPARE(FillFields(h, values).error().description, QStringLiteral("«За лот / За сделку»: 7 — нет такого пункта"));
    }

    void datesFill_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QDateTime>("shown");  // invalid: filling fails
        QTest::newRow("epoch") << 0 << Naive(1970, 1, 1);
        // 86401 is one day of 86400 seconds plus 1.
        QTest::newRow("a day and a second") << 86401 << Naive(1970, 1, 2, 0, 0, 1);
        // 18700 days of 86400 seconds leave 9000, which is 02:30. Clocks in New York skipped that
        // time on this day, so a conversion through local time would shift it.
        QTest::newRow("New York's missing hour") << 1615689000 << Naive(2021, 3, 14, 2, 30);
        QTest::newRow("Moscow's old summer time") << 1206838800 << Naive(2008, 3, 30, 1, 0);
        QTest::newRow("int32 maximum") << 2147483647 << Naive(2038, 1, 19, 3, 14, 7);
        QTest::newRow("negative") << -1 << QDateTime();
    }
    void datesFill()
    {
        QFETCH(int, stored);
        QFETCH(QDateTime, shown);
        HistoryHeader h = sample::EurUsdHour();
        h.FromDate = stored;
        FieldValues values = InitialFieldValues();
        const FieldStatus status = FillFields(h, values);
        QCOMPARE(status.ok(), shown.isValid());
        if (!status) {
            QVERIFY(!status.error().badStructure);
            QCOMPARE(status.error().field, IndexOfControl("dtFrom"));
            return;
        }
        const QDateTime value = std::get<QDateTime>(values[IndexOfControl("dtFrom")]);
        // Date and time are compared apart, so the time zone attached to the value does not
        // matter, only what the clock shows.
        QCOMPARE(value.date(), shown.date());
        QCOMPARE(value.time(), shown.time());

        // Collected after an edit, the clock reading comes back unchanged.
        HistoryHeader other = sample::EurUsdHour();
        QVERIFY(CollectFields(values, other).ok());
        QCOMPARE(other.FromDate, stored);
    }

    void datesCollect_data()
    {
        QTest::addColumn<QDateTime>("shown");
        QTest::addColumn<qint64>("stored");  // -1: overflow
        QTest::newRow("epoch") << Naive(1970, 1, 1) << qint64(0);
        QTest::newRow("New York's missing hour") << Naive(2021, 3, 14, 2, 30) << qint64(1615689000);
        QTest::newRow("last second") << Naive(2038, 1, 19, 3, 14, 7) << qint64(2147483647);
        // The last second is 2147483647, the int32 maximum. One more would wrap to a negative
        // number if it were stored without a check.
        QTest::newRow("one second later") << Naive(2038, 1, 19, 3, 14, 8) << qint64(-1);
        QTest::newRow("2040") << Naive(2040, 1, 1) << qint64(-1);
        // This value is in local time, not UTC. The same number as in the UTC row is expected, so
        // the date and clock reading count and not the instant.
        QTest::newRow("local-time value reads the clock") << QDateTime(QDate(2021, 3, 14), QTime(2, 30)) << qint64(1615689000);
    }
    void datesCollect()
    {
        QFETCH(QDateTime, shown);
        QFETCH(qint64, stored);
        HistoryHeader h = sample::EurUsdHour();
        // 5 shows as 00:00:05 on 1 January 1970, which no row uses, so setting the date is an edit
        // in each of them.
        h.ToDate = 5;
        FieldValues values = Filled(h);
        values[IndexOfControl("dtTo")] = shown;
        const FieldStatus status = CollectFields(values, h);
        QCOMPARE(status.ok(), stored >= 0);
        if (status)
            QCOMPARE(qint64(h.ToDate), stored);
        else
            QCOMPARE(status.error().description, QStringLiteral("«Дата по»: позже 19.01.2038 03:14:07"));
    }

    // A failed fill changes no value at all, and says why as the load expects:
    // only an unknown period is a bad structure.
    void fillIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("badStructure");
        // A period outside the table is a bad structure; the wrong positions and the negative date
        // below it are not.
        QTest::newRow("period 2") << "cmbMPeriod" << 2 << true;
        QTest::newRow("period 0") << "cmbMPeriod" << 0 << true;
        QTest::newRow("model 3") << "cmbMModel" << 3 << false;
        QTest::newRow("from date -1") << "dtFrom" << -1 << false;
        QTest::newRow("last list") << "cmbMComissRange" << 5 << false;
    }
    void fillIsAllOrNothing()
    {
        QFETCH(QString, control);
        QFETCH(int, stored);
        QFETCH(bool, badStructure);
        HistoryHeader previous = sample::EurUsdHour();
        previous.Version = 400;
        std::memcpy(previous.Symbol.data(), "GBPUSD", 6);
        const FieldValues shown = Filled(previous);

        // Differs from the previous header in several fields besides the bad one, so a fill that
        // wrote values as it went along would leave traces.
        HistoryHeader next = sample::EurUsdHour();
        next.Version = 401;
        std::memcpy(next.Symbol.data(), "EURUSD", 6);
        next.BestBar = 9;
        SetStored(next, IndexOfControl(control.toStdString()), stored);

        // Filling starts from the values already shown, as when a second header is loaded over the
        // first.
        FieldValues values = shown;
        const FieldStatus status = FillFields(next, values);
        QVERIFY(!status.ok());
        QCOMPARE(status.error().badStructure, badStructure);
        QVERIFY(values == shown);
    }

    // Opening and saving without edits leaves all 384 bytes as they were.
    void uneditedRoundTripKeepsEveryByte_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make a failing row repeatable.
        for (quint32 seed = 1; seed <= 20; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    void uneditedRoundTripKeepsEveryByte()
    {
        QFETCH(quint32, seed);
        const QByteArray random = testfiles::RandomBytes(384, seed);
        HeaderBytes bytes{};
        std::memcpy(bytes.data(), random.constData(), bytes.size());
        HistoryHeader h = DecodeHeader(bytes);
        // Make every shown field showable; reals and texts stay random bits.
        QRandomGenerator random2(seed);
        // Random bits would hardly ever give a known period, and FillFields would refuse the
        // header.
        h.Period = kPeriods[random2.bounded(int(std::size(kPeriods)))];
        for (int i = 0; i < kShownFieldCount; ++i) {
            const ShownField& f = kShownFields[i];
            // The random number runs from 0 to the entry count, and less 1 it covers -1 up to the
            // last position. With three entries that is -1 to 2.
            if (f.kind == ValueKind::List)
                SetStored(h, i, int(random2.bounded(int(f.entries.size()) + 1)) - 1);
            // The lower bound of 0 keeps dates from being negative, which filling refuses.
            if (f.kind == ValueKind::Date)
                SetStored(h, i, random2.bounded(0, std::numeric_limits<int>::max()));
        }
        // Shown as 0.3, this value would change its last bits if it were read back from the text.
        h.Quality = 0.1 + 0.2;
        // The shown text ends at this NUL and the random bytes behind it are not visible, so only
        // leaving the field alone can preserve them.
        h.Symbol[6] = 0;
        // Taken after the adjustments above, so the reference is the header that is really filled.
        const HeaderBytes original = EncodeHeader(h);

        FieldValues values = InitialFieldValues();
        QVERIFY(FillFields(h, values).ok());
        // Decoded separately, so the collected result does not share an object with the header
        // that was filled.
        HistoryHeader saved = DecodeHeader(original);
        QVERIFY(CollectFields(values, saved).ok());
        QVERIFY(EncodeHeader(saved) == original);
    }

    void editedFieldsFollowTheConversions()
    {
        HistoryHeader h = sample::EurUsdHour();
        h.Quality = 0.1 + 0.2;
        h.Point = 0.1 + 0.2;
        std::memcpy(h.Symbol.data(), "EURUSD\0\0\0\0\0\0", 12);
        FieldValues values = Filled(h);
        values[IndexOfControl("txtMQuality")] = Localised(QStringLiteral("0.4"));
        // One trailing space makes the text differ from the one shown. The field is then encoded
        // anew, and the NULs behind the six letters become spaces.
        values[IndexOfControl("txtMSymbol")] = QStringLiteral("EURUSD ");  // an edit, however small
        QVERIFY(CollectFields(values, h).ok());
        QCOMPARE(h.Quality, 0.4);
        QCOMPARE(h.Point, 0.1 + 0.2);  // untouched, so not rounded to 0.3
        QCOMPARE(TextBytes(h, "txtMSymbol"), QByteArray("EURUSD      "));
    }
};

// Starts a QCoreApplication only, so the tests need no display. The moc output is included below
// because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(ConversionsTest)
#include "tst_conversions.moc"
