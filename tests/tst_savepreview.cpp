/*
 * Checks the text a save shows for confirmation: which fields of the target file would change, and
 * from what to what. A sample header is turned into field values, a test may edit those, and they
 * are collected over a copy of the header. The result is then described against a read result
 * standing for the target, either a header or a failure. Both are built in memory, so no history
 * file is opened.
 */
#include "fields/FillCollect.h"
#include "fields/SavePreview.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "tests/support/SampleHeader.h"

#include <QTest>

#include <cstring>

using namespace korvane;

namespace {

// A real the shown form cannot carry exactly.
HistoryHeader Sample()
{
    // As doubles, 0.1 + 0.2 gives 0.30000000000000004, not 0.3, so a Quality re-read from rounded
    // text would show up as a change.
    return sample::With([](HistoryHeader& h) { h.Quality = 0.1 + 0.2; });
}

FieldValues Shown(const HistoryHeader& h)
{
    FieldValues values = InitialFieldValues();
    // QVERIFY returns without a value, so it cannot be used in a helper that returns one; qFatal
    // ends the run instead.
    if (!FillFields(h, values))
        qFatal("sample does not fill");
    return values;
}

using InFile = Result<HistoryHeader, FileFailure>;

// The confirmation's details for a save of `values` over `header` into a
// target read as `inFile`.
QString Preview(const InFile& inFile, const HistoryHeader& header, const FieldValues& values)
{
    // Collecting starts from the header itself, so whatever CollectFields does not write, such as
    // hidden bytes, keeps its value.
    HistoryHeader toWrite = header;
    if (const FieldStatus collected = CollectFields(values, toWrite); !collected)
        qFatal("values do not collect: %s", qPrintable(collected.error().description));
    return DescribeSave(inFile, toWrite);
}

}  // namespace

class SavePreviewTest : public QObject {
    Q_OBJECT

private slots:
    void listsExactlyTheEditedFields()
    {
        FieldValues values = Shown(Sample());
        values[IndexOfControl("txtMSpred")] = QStringLiteral("5");
        // The list counts from 0: M1, M5, M15, M30, H1, H4, D1, so entry 6 is D1. The period is
        // expected first although the spread was edited first.
        values[IndexOfControl("cmbMPeriod")] = 6;
        const QString details = Preview(InFile::Success(Sample()), Sample(), values);
        QCOMPARE(details, QStringLiteral("Изменится в файле:\nПериод: H1 → D1\nСпрэд: 2 → 5"));
    }

    void uneditedHeaderChangesNothing()
    {
        QCOMPARE(Preview(InFile::Success(Sample()), Sample(), Shown(Sample())),
                 QStringLiteral("Ни одно поле файла не изменится."));
    }

    void comparesWithTheTargetFile()
    {
        // Save As onto another file: its own header is what "now" means.
        HistoryHeader other = Sample();
        // Six bytes replace the six of EURUSD, so the rest of the array stays as it was.
        std::memcpy(other.Symbol.data(), "GBPUSD", 6);
        other.Quality = 0.3;
        // Index 63 is the last hidden byte, 320 + 63 = 383; one differing byte is reported as the
        // whole range.
        other.OpaqueTail[63] = 1;
        const QString details = Preview(InFile::Success(other), Sample(), Shown(Sample()));
        const QStringList lines = details.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], QStringLiteral("Символ: «GBPUSD» → «EURUSD»"));
        QVERIFY2(lines[2].startsWith(QStringLiteral("Качество: ")) && lines[2].contains(QStringLiteral("→")),
                 qPrintable(lines[2]));
        // 0.3 and 0.30000000000000004 must print differently, or the line would show a change
        // between two equal texts.
        QVERIFY2(lines[2].section(QStringLiteral(" → "), 0, 0) != lines[2].section(QStringLiteral(" → "), 1),
                 qPrintable(lines[2]));
        QCOMPARE(lines[3], QStringLiteral("скрытые байты 320–383"));
    }

    // A target the read found no header in: what the save makes of it.
    void newOrShortTargets_data()
    {
        QTest::addColumn<int>("kind");  // FileFailure::Kind
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("starts");
        QTest::newRow("missing") << int(FileFailure::Missing) << "No such file or directory"
                                 << "Файла ещё нет: он будет создан";
        QTest::newRow("100 bytes") << int(FileFailure::TooShort) << "файл короче 384 байт"
                                   << "Файл короче 384 байт: он будет дополнен до 384 байт";
        QTest::newRow("unreadable") << int(FileFailure::SystemError) << "Permission denied"
                                    << "Не удалось прочитать заголовок файла: Permission denied";
    }
    void newOrShortTargets()
    {
        QFETCH(int, kind);
        QFETCH(QString, description);
        QFETCH(QString, starts);
        // The failure is made by hand, so the row named "100 bytes" needs no such file.
        const InFile inFile = InFile::Failure({FileFailure::Kind(kind), description});
        const QString details = Preview(inFile, Sample(), Shown(Sample()));
        QVERIFY2(details.startsWith(starts), qPrintable(details));
    }

    void unconvertibleFieldIsNamed()
    {
        FieldValues values = Shown(Sample());
        values[IndexOfControl("txtMBars")] = QStringLiteral("abc");
        HistoryHeader toWrite = Sample();
        // Called directly because Preview would abort on a refused value.
        const FieldStatus collected = CollectFields(values, toWrite);
        QVERIFY(!collected);
        QCOMPARE(DescribeRefusedSave(collected.error()),
                 QStringLiteral("Сохранение не состоится: «Баров»: «abc» — не число"));
    }

    void valuesNoControlShowsAppearAsNumbers()
    {
        HistoryHeader before = Sample();
        before.Model = 7;
        before.FromDate = -5;
        // Model entries run from 0 to 2 and dates start at 1970, so 7 and -5 have no shown form
        // and appear raw.
        const QStringList lines = DescribeChanges(before, Sample());
        QCOMPARE(lines, (QStringList{QStringLiteral("Модель: 7 → Все тики"),
                                     QStringLiteral("Дата с: -5 → 03.01.2005 00:00:00")}));
    }
};

QTEST_GUILESS_MAIN(SavePreviewTest)
#include "tst_savepreview.moc"
