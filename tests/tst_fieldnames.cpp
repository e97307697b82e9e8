#include "fields/FieldNames.h"

#include <QTest>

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

        QTest::newRow("opaque field") << "opaquetail" << "" << "поле «OpaqueTail» не изменяется";
        QTest::newRow("near miss of a record name") << "Sprad" << "" << "нет поля «Sprad»; может быть, «Spred»?";
        QTest::newRow("near miss of an alias") << "Comision" << "" << "нет поля «Comision»; может быть, «Commission»?";
        QTest::newRow("near miss, any case") << "LEVERAGES" << "" << "нет поля «LEVERAGES»; может быть, «Leverage»?";
        QTest::newRow("near miss of a label") << "Спред" << "" << "нет поля «Спред»; может быть, «Спрэд»?";
        QTest::newRow("two fields as near") << "BarT" << "" << "нет поля «BarT»; может быть, «Bars» или «BarTo»?";
        QTest::newRow("the nearer of two") << "MnLot" << "" << "нет поля «MnLot»; может быть, «MinLot»?";
        QTest::newRow("nothing near") << "Цена" << "" << "нет поля «Цена»";
        QTest::newRow("short and far") << "xy" << "" << "нет поля «xy»";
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
            QCOMPARE(resolved.error().kind, error.startsWith(QStringLiteral("поле")) ? FieldNameError::Opaque
                                                                                     : FieldNameError::Unknown);
            return;
        }
        QVERIFY2(resolved, qPrintable(resolved.error().description));
        QCOMPARE(RecordName(resolved.value()), field);
    }

    // No two fields share a spelling, so no name is taken by the first of two.
    void spellingsAreDistinct()
    {
        QStringList seen;
        for (int i = 0; i < kShownFieldCount; ++i) {
            QStringList spellings = QStringList{RecordName(i)} + AliasesOf(i);
            if (kShownFields[i].labelControl)
                spellings << QString::fromUtf8(kShownFields[i].label);
            for (const QString& spelling : spellings) {
                QVERIFY2(!seen.contains(spelling, Qt::CaseInsensitive), qPrintable(spelling));
                seen << spelling;
                QCOMPARE(FieldByName(spelling).value(), i);
            }
        }
    }
};

QTEST_GUILESS_MAIN(FieldNamesTest)
#include "tst_fieldnames.moc"
