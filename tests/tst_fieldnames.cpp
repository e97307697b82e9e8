/*
 * Checks how typed names resolve to fields and how the field catalogue prints them. FieldByName
 * yields either an index into kShownFields, turned back into a name by RecordName, or an error
 * with a kind and a Russian description. The first test feeds it a table of spellings, the second
 * walks the record names, aliases and labels of the shown fields and resolves each one back to its
 * index. The third takes FieldCatalogue apart into lines and looks for exact ones, so a change of
 * wording there has to be repeated here.
 */
#include "fields/FieldCatalogue.h"
#include "fields/FieldNames.h"

#include <QTest>

#include <algorithm>

using namespace korvane;

// The names a trader types for a field, as one table: the record's names,
// the plain English aliases and the window's labels, in any case, and what
// a name that is none of them says.

class FieldNamesTest : public QObject {
    Q_OBJECT

private slots:
    void resolvesNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");  // the record's name; empty: refused
        QTest::addColumn<QString>("error");

        QTest::newRow("record name") << "Spred" << "Spred" << "";
        QTest::newRow("record name, lower case") << "comisstype" << "ComissType" << "";
        QTest::newRow("record name, upper case") << "MARGINTREBHEJ" << "MarginTrebHej" << "";
        QTest::newRow("record name with spaces round it") << " Leverage " << "Leverage" << "";
        QTest::newRow("alias") << "Spread" << "Spred" << "";
        QTest::newRow("alias, any case") << "COMMISSIONtype" << "ComissType" << "";
        QTest::newRow("alias of the unlabelled list") << "CommissionRange" << "ComissRange" << "";
        QTest::newRow("alias of a text") << "basecurrency" << "CurrBase" << "";
        QTest::newRow("label") << "Спрэд" << "Spred" << "";
        QTest::newRow("label, upper case") << "СПРЭД" << "Spred" << "";
        QTest::newRow("label, mixed case") << "пЛеЧо" << "Leverage" << "";
        QTest::newRow("label with a space and a point") << "Мин. лот" << "MinLot" << "";
        QTest::newRow("longest label") << "закрытие отложенных в конце дня" << "Pending" << "";
        QTest::newRow("label that begins another") << "Марж. требования" << "MarginTreb" << "";
        QTest::newRow("label that another begins") << "Марж. требования хедж." << "MarginTrebHej" << "";

        // Recognised in any case but refused: the message gives the field's own spelling,
        // OpaqueTail, not what was typed.
        QTest::newRow("opaque field") << "opaquetail" << "" << "поле «OpaqueTail» не изменяется";
        QTest::newRow("near miss of a record name") << "Sprad" << "" << "нет поля «Sprad»; может быть, «Spred»?";
        // The suggestion repeats the spelling that was near, here an alias, and not the record
        // name Comiss behind it.
        QTest::newRow("near miss of an alias") << "Comision" << "" << "нет поля «Comision»; может быть, «Commission»?";
        QTest::newRow("near miss, any case") << "LEVERAGES" << "" << "нет поля «LEVERAGES»; может быть, «Leverage»?";
        QTest::newRow("near miss of a label") << "Спред" << "" << "нет поля «Спред»; может быть, «Спрэд»?";
        // Both are one edit away: BarT becomes Bars by changing its last letter and BarTo by
        // adding one. A tie names both.
        QTest::newRow("two fields as near") << "BarT" << "" << "нет поля «BarT»; может быть, «Bars» или «BarTo»?";
        // MinLot needs one added letter, MaxLot a changed letter and an added one, so only the
        // nearer is offered.
        QTest::newRow("the nearer of two") << "MnLot" << "" << "нет поля «MnLot»; может быть, «MinLot»?";
        QTest::newRow("nothing near") << "Цена" << "" << "нет поля «Цена»";
        QTest::newRow("short and far") << "xy" << "" << "нет поля «xy»";
        // The catalogue describes a conditions group, but the group's name must not resolve to a
        // single field.
        QTest::newRow("the group is no field") << "conditions" << "" << "нет поля «conditions»";
        QTest::newRow("empty") << "" << "" << "нет поля «»";
    }
    void resolvesNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, error);

        const auto resolved = FieldByName(typed);
        if (field.isEmpty()) {
            QVERIFY(!resolved);
            QCOMPARE(resolved.error().description, error);
            // The kind is read off the expected text: the opaque row begins with «поле», the
            // unknown names with «нет поля». A reworded message must keep that difference.
            QCOMPARE(resolved.error().kind, error.startsWith(QStringLiteral("поле")) ? FieldNameError::Opaque
                                                                                     : FieldNameError::Unknown);
            return;
        }
        QVERIFY2(resolved, qPrintable(resolved.error().description));
        // Going back through RecordName shows that aliases and labels reach the same field as the
        // record's own name.
        QCOMPARE(RecordName(resolved.value()), field);
    }

    // No two fields share a spelling, so no name is taken by the first of two.
    void spellingsAreDistinct()
    {
        QStringList seen;
        for (int i = 0; i < kShownFieldCount; ++i) {
            QStringList spellings = QStringList{RecordName(i)} + AliasesOf(i);
            // A field without a label control adds no label; ComissRange, for one, is listed by
            // its record name and alias alone.
            if (kShownFields[i].labelControl)
                spellings << QString::fromUtf8(kShownFields[i].label);
            for (const QString& spelling : spellings) {
                // The list grows inside the loop, so a spelling repeated within one field fails
                // just as one shared by two fields does. Case is ignored because lookup ignores it
                // too.
                QVERIFY2(!seen.contains(spelling, Qt::CaseInsensitive), qPrintable(spelling));
                seen << spelling;
                QCOMPARE(FieldByName(spelling).value(), i);
            }
        }
    }

    // --list-fields: each field on a line of its own under every name it
    // answers to, its kind and values, the lists' entries; the opaque
    // fields; the conditions group.
    void listsEveryField()
    {
        const QStringList lines = FieldCatalogue().split(QLatin1Char('\n'));
        for (int i = 0; i < kShownFieldCount; ++i) {
            // The comma and space end the name, so MarginTreb does not also count the lines of
            // MarginTrebOb and MarginTrebHej. The group's line is indented and therefore never
            // counted.
            const QString start = RecordName(i) + QStringLiteral(", ");
            QCOMPARE(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); }), 1);
        }
        // Whole lines are compared, not parts of them. The limits are those of a signed 32-bit
        // number: lots are hundredths, so 2147483647 reads 21474836.47, and as seconds from 1970
        // it reads 2038-01-19T03:14:07.
        for (const char* line :
             {"Spred, Spread, «Спрэд» — целое от -2147483648 до 2147483647",
              "ComissType, CommissionType, «Тип комиссии» — список: -1 (не выбрано), 0 Money, 1 Pips, 2 Percent",
              "ComissRange, CommissionRange — список: -1 (не выбрано), 0 За лот, 1 За сделку",
              "Period, «Период» — период в минутах: 1 M1, 5 M5, 15 M15, 30 M30, 60 H1, 240 H4, 1440 D1, 10080 W1, "
              "43200 MN1",
              "MinLot, «Мин. лот» — лоты от -21474836.48 до 21474836.47, с точностью до 0.01",
              "Symbol, «Символ» — текст до 12 знаков в кодовой странице",
              "FromDate, «Дата с» — дата от 1970-01-01T00:00:00 до 2038-01-19T03:14:07",
              "Не изменяются, --show печатает их в hex: Opaque1 (4 байта), Opaque2 (4 байта), Opaque3 (4 байта), "
              "Opaque4 (4 байта), Opaque5 (4 байта), Opaque6 (4 байта), OpaqueTail (64 байта).",
              // Spread, stops, swaps and their type, lots, leverage, margin
              // settings, commission and its type and range.
              "  Spred, MinLot, MaxLot, StepLot, Stops, Swap, SwapType, SwapLong, SwapShort, Swap3Day, Leverage, "
              "MarginFree, Margin, StopOut, MarginTreb, MarginTrebOb, MarginTrebHej, MarginSplit, MarginCurr, Comiss, "
              "ComissType, ComissRange"})
            QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
    }
};

// Runs on a core application, so no display is needed. The moc output is included below because
// the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(FieldNamesTest)
#include "tst_fieldnames.moc"
