// Two headers compared field by field, as «Сравнить с файлом...» and
// korvane --diff see them, and the value a control takes from the other
// header.

#include "fields/FillCollect.h"
#include "fields/HeaderComparison.h"
#include "header/HeaderCodec.h"
#include "tests/support/SampleHeader.h"

#include <QLocale>
#include <QTest>

#include <functional>

using namespace korvane;

namespace {

using Change = std::function<void(HistoryHeader&)>;

// A number as the user's locale writes its decimal point.
QString Dec(QString text)
{
    // Replaces every point in the text, so it suits only expectations whose points are all decimal
    // ones; a date such as 03.01.2005 must not go through it.
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// One line a difference: «label: ours | theirs», each side's reason in
// brackets after it, and «=» when both read the same.
QStringList Lines(const HeaderComparison& c)
{
    // The text form lets a failed comparison print readable lines. The order is that of the
    // comparison itself, shown fields first and opaque rows last, so the tests check order too.
    QStringList lines;
    for (const FieldDifference& d : c.fields) {
        QString line = FieldName(kShownFields[d.field]) + QStringLiteral(": ") + d.ours;
        if (!d.oursReason.isEmpty())
            line += QStringLiteral(" [") + d.oursReason + QLatin1Char(']');
        line += QStringLiteral(" | ") + d.theirs;
        if (!d.theirsReason.isEmpty())
            line += QStringLiteral(" [") + d.theirsReason + QLatin1Char(']');
        if (d.sameText)
            line += QStringLiteral(" =");
        lines << line;
    }
    for (const int row : c.opaqueRows)
        lines << OpaqueText(row);
    return lines;
}

// Starts from a fresh sample each time, so changes do not pile up between rows. An empty function
// means no change; calling it would throw.
HistoryHeader Changed(const Change& change)
{
    HistoryHeader h = sample::EurUsdHour();
    if (change)
        change(h);
    return h;
}

// Gives the controls' values as they stand just after loading h. A sample that does not fill would
// make every later result meaningless, so the program stops there.
FieldValues Shown(const HistoryHeader& h)
{
    FieldValues values = InitialFieldValues();
    if (!FillFields(h, values))
        qFatal("sample does not fill");
    return values;
}

// The same index picks the control's entry in FieldValues, its row in kShownFields and the field
// passed to ValueToTake.
int Index(const char* control)
{
    return IndexOfControl(control);
}

}  // namespace

// Lets a test table hold functions as column values. It specialises a Qt template, so it stands
// outside the unnamed namespace and before the first column that uses the type.
Q_DECLARE_METATYPE(Change)

class HeaderComparisonTest : public QObject {
    Q_OBJECT

private slots:
    // The sample against itself changed: which fields differ and how each reads.
    void differences_data()
    {
        QTest::addColumn<Change>("ours");
        QTest::addColumn<Change>("theirs");
        QTest::addColumn<QStringList>("lines");
        const Change none;
        QTest::newRow("same header") << none << none << QStringList();
        QTest::newRow("one field") << none << Change([](HistoryHeader& h) { h.Spred = 20; })
                                   << QStringList{"Спрэд: 2 | 20"};
        // The changes are made out of order on purpose: the result must follow the header, not the
        // order of assignment. One changed opaque byte reports its whole row, so byte 63 of the
        // tail gives 320–383.
        QTest::newRow("shown fields in header order, opaque ones after")
            << none
            << Change([](HistoryHeader& h) {
                   h.OpaqueTail[63] = 0;
                   h.Comiss = 7.5;
                   h.Opaque1[0] = 9;
                   sample::SetText(h.Symbol, "GBPUSD");
                   h.ComissType = 1;
               })
            << QStringList{"Символ: «EURUSD» | «GBPUSD»", Dec("Комиссия: 0 | 7.5"), "Тип комиссии: Money | Pips",
                           "скрытые байты 108–111", "скрытые байты 320–383"};
        // The short form would print 90 on both sides, so the differing side has to show enough
        // digits to be told apart.
        QTest::newRow("reals that show alike") << none << Change([](HistoryHeader& h) { h.Quality = 90.00000000000001; })
                                               << QStringList{Dec("Качество: 90 | 90.00000000000001")};
        // The two are equal as numbers but differ in their bits, and still count as a difference.
        // The minus sign comes from the locale, like the decimal point.
        QTest::newRow("zero and minus zero") << none << Change([](HistoryHeader& h) { h.Comiss = -0.0; })
                                             << QStringList{QStringLiteral("Комиссия: 0 | ") + QLocale().negativeSign()
                                                            + QStringLiteral("0")};
        // EURUSD ends at index 6, so the X at index 10 lies behind the text's end. The bytes
        // differ while both sides read the same, which sameText reports and Lines marks with «=».
        QTest::newRow("a text's bytes after its end")
            << none << Change([](HistoryHeader& h) { h.Symbol[10] = 'X'; })
            << QStringList{"Символ: «EURUSD» | «EURUSD» ="};
        // A value with no entry is shown as its bare number, with the reason beside it, and only
        // on the side that has it.
        QTest::newRow("a period the list lacks") << none << Change([](HistoryHeader& h) { h.Period = 7; })
                                                 << QStringList{"Период: H1 | 7 [7 — нет такого периода]"};
        QTest::newRow("an entry the list lacks") << none << Change([](HistoryHeader& h) { h.SwapType = 9; })
                                                 << QStringList{"Тип свопа: Points | 9 [9 — нет такого пункта]"};
        QTest::newRow("a date before 1970")
            << none << Change([](HistoryHeader& h) { h.FromDate = -5; })
            << QStringList{"Дата с: 03.01.2005 00:00:00 | -5 [-5 — раньше 01.01.1970 00:00:00]"};
        QTest::newRow("neither side shows it") << Change([](HistoryHeader& h) { h.Model = 5; })
                                               << Change([](HistoryHeader& h) { h.Model = 6; })
                                               << QStringList{"Модель: 5 [5 — нет такого пункта] | 6 [6 — нет такого пункта]"};
        // Being unshowable is no difference in itself: 5 against 5 gives no line, although neither
        // side has an entry for it.
        QTest::newRow("unshowable on both sides alike") << Change([](HistoryHeader& h) { h.Model = 5; })
                                                        << Change([](HistoryHeader& h) { h.Model = 5; })
                                                        << QStringList();
    }
    void differences()
    {
        QFETCH(Change, ours);
        QFETCH(Change, theirs);
        QFETCH(QStringList, lines);
        const HeaderComparison c = CompareHeaders(Changed(ours), Changed(theirs));
        QCOMPARE(Lines(c), lines);
        // Same() must agree with the list, also when the only differences are in opaque rows or in
        // bytes that read alike.
        QCOMPARE(c.Same(), lines.isEmpty());
    }

    // Scripts read numbers in the C form whatever the user's locale.
    void numbersInTheCForm()
    {
        const HistoryHeader theirs = Changed([](HistoryHeader& h) {
            h.Comiss = 7.5;
            h.Quality = 90.00000000000001;
        });
        // The expected texts have a plain point and skip Dec, because this form must not follow
        // the locale.
        QCOMPARE(Lines(CompareHeaders(sample::EurUsdHour(), theirs, NumberForm::C)),
                 (QStringList{"Качество: 90 | 90.00000000000001", "Комиссия: 0 | 7.5"}));
    }

    // The window's side is its controls as a save would store them.
    void windowValues_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("lines");
        // The other header differs from the sample in «Спрэд» (20) only.
        QTest::newRow("unedited") << QString() << QString() << QStringList{"Спрэд: 2 | 20"};
        QTest::newRow("edited to the other's value") << "txtMSpred" << "20" << QStringList();
        // Digits is 4 in both headers, so the edit alone creates this difference; the one in
        // «Спрэд» stays.
        QTest::newRow("edited away from a shared value")
            << "txtMDigits" << "5" << QStringList{"Спрэд: 2 | 20", "Точность: 5 | 4"};
        // The typed text is compared by the number it would store: the leading space is dropped
        // and 6172 equals the loaded value.
        QTest::newRow("typed back as loaded") << "txtMBars" << " 6172" << QStringList{"Спрэд: 2 | 20"};
        // Text that does not parse is still listed, as typed and with its reason, so the
        // comparison goes on to the remaining fields.
        QTest::newRow("a value that would not store")
            << "txtMBars" << "abc" << QStringList{"Баров: abc [«abc» — не число] | 6172", "Спрэд: 2 | 20"};
        QTest::newRow("a text") << "txtMCurrBase" << "GBP" << QStringList{"Валютная база: «GBP» | «USD»", "Спрэд: 2 | 20"};
    }
    void windowValues()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QStringList, lines);
        // Starts from the loaded values and then overwrites one control, as a user's edit would.
        FieldValues values = Shown(sample::EurUsdHour());
        if (!control.isEmpty())
            values[Index(qPrintable(control))] = typed;
        const HistoryHeader theirs = Changed([](HistoryHeader& h) { h.Spred = 20; });
        // The sample is passed along with the values, as the header the window was loaded from.
        QCOMPARE(Lines(CompareWithValues(sample::EurUsdHour(), values, theirs)), lines);
    }

    // A taken value stores the other header's number exactly, even where
    // the shown form rounds it, and a text as the window stores texts.
    void takenValueStoresTheirs_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Change>("theirs");
        QTest::newRow("integer") << "txtMSpred" << Change([](HistoryHeader& h) { h.Spred = -20; });
        QTest::newRow("real") << "txtMComiss" << Change([](HistoryHeader& h) { h.Comiss = 7.25; });
        // The sum is 0.30000000000000004 in binary arithmetic, so a value taken in a rounded form
        // such as 0.3 would store another number.
        QTest::newRow("real the shown form rounds")
            << "txtMQuality" << Change([](HistoryHeader& h) { h.Quality = 0.1 + 0.2; });
        QTest::newRow("minus zero") << "txtMComiss" << Change([](HistoryHeader& h) { h.Comiss = -0.0; });
        QTest::newRow("tiny real") << "txtMPoint" << Change([](HistoryHeader& h) { h.Point = 1.2345678901234567e-300; });
        // Lots are stored in hundredths, so this is 0.01, the smallest step.
        QTest::newRow("lot") << "txtMMinLot" << Change([](HistoryHeader& h) { h.MinLot = 1; });
        QTest::newRow("list") << "cmbMSwap" << Change([](HistoryHeader& h) { h.SwapType = 2; });
        QTest::newRow("period") << "cmbMPeriod" << Change([](HistoryHeader& h) { h.Period = 43200; });
        // Seconds takes its time down to the minute, so the 59 seconds are added by hand; a
        // control that dropped seconds would store 23:59:00 and fail.
        QTest::newRow("date") << "dtTo" << Change([](HistoryHeader& h) { h.ToDate = sample::Seconds(2031, 7, 9, 23, 59) + 59; });
        QTest::newRow("text") << "txtMMarginCurr" << Change([](HistoryHeader& h) { sample::SetText(h.MarginCurr, "JPY"); });
    }
    void takenValueStoresTheirs()
    {
        QFETCH(QString, control);
        QFETCH(Change, theirs);
        const HistoryHeader other = Changed(theirs);
        const int index = Index(qPrintable(control));
        FieldValues values = Shown(sample::EurUsdHour());
        // The result is what the control would hold, not a header value. Putting it into the
        // values and comparing again proves that it stores the other header's number.
        const Result<FieldValue, FieldError> taken = ValueToTake(other, index);
        QVERIFY(taken);
        values[index] = taken.value();
        const HeaderComparison after = CompareWithValues(sample::EurUsdHour(), values, other);
        if (kShownFields[index].kind == ValueKind::Text) {
            // Padded with spaces where the other has zeros: only the bytes differ.
            QCOMPARE(after.fields.size(), std::size_t(1));
            // One difference has to remain, and it must be in the bytes only, with the same text
            // on both sides.
            QVERIFY(after.fields.front().sameText);
        } else {
            QCOMPARE(Lines(after), QStringList{});
        }
    }

    // With no entry for a period of 7 there is nothing the control could hold, so taking it fails
    // instead of choosing a neighbouring entry. The description carries the field's label in front
    // of the reason.
    void unshownValueCannotBeTaken()
    {
        const Result<FieldValue, FieldError> taken =
            ValueToTake(Changed([](HistoryHeader& h) { h.Period = 7; }), Index("cmbMPeriod"));
        QVERIFY(!taken);
        QCOMPARE(taken.error().description, QStringLiteral("«Период»: 7 — нет такого периода"));
    }
};

QTEST_GUILESS_MAIN(HeaderComparisonTest)
#include "tst_headercomparison.moc"
