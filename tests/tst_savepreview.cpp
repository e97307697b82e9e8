#include "FillCollect.h"
#include "HeaderCodec.h"
#include "HeaderFile.h"
#include "SavePreview.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace korvane;

namespace {

HistoryHeader Sample()
{
    HistoryHeader h;
    h.Period = 60;
    h.Spred = 2;
    h.Quality = 0.1 + 0.2;
    std::memcpy(h.Symbol.data(), "EURUSD\0\0\0\0\0\0", 12);
    return h;
}

FieldValues Shown(const HistoryHeader& h)
{
    FieldValues values = InitialFieldValues();
    if (!FillFields(h, values))
        qFatal("sample does not fill");
    return values;
}

// The confirmation's details for a save of `values` over `header`.
QString Preview(const QString& target, const HistoryHeader& header, const FieldValues& values)
{
    HistoryHeader toWrite = header;
    const FieldStatus collected = CollectFields(values, toWrite);
    return DescribeSave(target, collected, toWrite);
}

}  // namespace

class SavePreviewTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString fileHolding(const HistoryHeader& h, const char* name)
    {
        const QString path = m_dir.filePath(QString::fromUtf8(name));
        if (!WriteHeaderFile(path, h))
            qFatal("cannot write %s", name);
        return path;
    }

private slots:
    void listsExactlyTheEditedFields()
    {
        const QString file = fileHolding(Sample(), "two-edits.hst");
        FieldValues values = Shown(Sample());
        values[IndexOfControl("txtMSpred")] = QStringLiteral("5");
        values[IndexOfControl("cmbMPeriod")] = 6;
        const QString details = Preview(file, Sample(), values);
        QCOMPARE(details, QStringLiteral("Изменится в файле:\nПериод: H1 → D1\nСпрэд: 2 → 5"));
        QCOMPARE(ReadHeaderFile(file).value().Spred, 2);  // a preview writes nothing
    }

    void uneditedHeaderChangesNothing()
    {
        const QString file = fileHolding(Sample(), "unedited.hst");
        QCOMPARE(Preview(file, Sample(), Shown(Sample())), QStringLiteral("Ни одно поле файла не изменится."));
    }

    void comparesWithTheTargetFile()
    {
        // Save As onto another file: its own header is what "now" means.
        HistoryHeader other = Sample();
        std::memcpy(other.Symbol.data(), "GBPUSD", 6);
        other.Quality = 0.3;
        other.OpaqueTail[63] = 1;
        const QString file = fileHolding(other, "other.hst");
        const QString details = Preview(file, Sample(), Shown(Sample()));
        const QStringList lines = details.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], QStringLiteral("Символ: «GBPUSD» → «EURUSD»"));
        QVERIFY2(lines[2].startsWith(QStringLiteral("Качество: ")) && lines[2].contains(QStringLiteral("→")),
                 qPrintable(lines[2]));
        QVERIFY2(lines[2].section(QStringLiteral(" → "), 0, 0) != lines[2].section(QStringLiteral(" → "), 1),
                 qPrintable(lines[2]));
        QCOMPARE(lines[3], QStringLiteral("скрытые байты 320–383"));
    }

    void newOrShortTargets_data()
    {
        QTest::addColumn<int>("size");  // -1: no file
        QTest::addColumn<QString>("starts");
        QTest::newRow("missing") << -1 << "Файла ещё нет: он будет создан";
        QTest::newRow("100 bytes") << 100 << "Файл короче 384 байт: он будет дополнен до 384 байт";
    }
    void newOrShortTargets()
    {
        QFETCH(int, size);
        QFETCH(QString, starts);
        const QString file = m_dir.filePath(QStringLiteral("target-%1").arg(QTest::currentDataTag()));
        if (size >= 0)
            QVERIFY(testfiles::WriteFile(file, QByteArray(size, 'x')));
        const QString details = Preview(file, Sample(), Shown(Sample()));
        QVERIFY2(details.startsWith(starts), qPrintable(details));
    }

    void unconvertibleFieldIsNamed()
    {
        const QString file = fileHolding(Sample(), "bad.hst");
        FieldValues values = Shown(Sample());
        values[IndexOfControl("txtMBars")] = QStringLiteral("abc");
        QCOMPARE(Preview(file, Sample(), values),
                 QStringLiteral("Сохранение не состоится: «Баров»: «abc» — не число"));
    }

    void valuesNoControlShowsAppearAsNumbers()
    {
        HistoryHeader before = Sample();
        before.Model = 7;
        before.FromDate = -5;
        const QStringList lines = DescribeChanges(before, Sample());
        QCOMPARE(lines, (QStringList{QStringLiteral("Модель: 7 → Все тики"),
                                     QStringLiteral("Дата с: -5 → 01.01.1970 00:00:00")}));
    }
};

QTEST_GUILESS_MAIN(SavePreviewTest)
#include "tst_savepreview.moc"
