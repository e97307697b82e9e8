#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The two kinds of history file as the desktop sees them: the definition
// read by a real MIME database, and the desktop entry offering Korvane for
// exactly those kinds.

namespace {

const QString kDist = QStringLiteral(KORVANE_DIST_DIR);

QString DesktopKey(const QString& key)
{
    QFile entry(kDist + QStringLiteral("/korvane.desktop"));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(entry.readAll())).captured(1);
}

}  // namespace

class FileTypesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;

private slots:
    // Installed as share/mime/packages/korvane.xml, beside the system's.
    void initTestCase()
    {
        QVERIFY(QDir(m_data.path()).mkpath(QStringLiteral("mime/packages")));
        QVERIFY(QFile::copy(kDist + QStringLiteral("/korvane-mime.xml"),
                            m_data.filePath(QStringLiteral("mime/packages/korvane.xml"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_data.path()) + ":/usr/local/share:/usr/share");
    }

    void knownByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");  // empty: not one of ours
        QTest::newRow("history") << "EURUSD60.hst" << "application/x-metatrader-history";
        QTest::newRow("history, upper case") << "EURUSD60.HST" << "application/x-metatrader-history";
        QTest::newRow("tester") << "EURUSD60_0.fxt" << "application/x-metatrader-tester-history";
        QTest::newRow("a copy's backup") << "EURUSD60.hst.bak" << QString();
        QTest::newRow("name only ends in hst") << "firsthst" << QString();
    }
    void knownByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        const QMimeType found = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        if (type.isEmpty()) {
            QVERIFY2(!found.name().startsWith(QLatin1String("application/x-metatrader")), qPrintable(found.name()));
            return;
        }
        QCOMPARE(found.name(), type);
        QVERIFY2(found.comment().contains(QLatin1String("MetaTrader")), qPrintable(found.comment()));
    }

    // A double-click hands the file to `korvane FILE`; the entry offers
    // Korvane for every kind defined and for nothing else.
    void desktopEntryOffersTheseKinds()
    {
        QCOMPARE(DesktopKey(QStringLiteral("Exec")), QStringLiteral("korvane %f"));
        QStringList offered = DesktopKey(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        offered.sort();
        QCOMPARE(offered, (QStringList{QStringLiteral("application/x-metatrader-history"),
                                       QStringLiteral("application/x-metatrader-tester-history")}));
        for (const QString& type : offered)
            QVERIFY2(QMimeDatabase().mimeTypeForName(type).isValid(), qPrintable(type));
    }
};

QTEST_GUILESS_MAIN(FileTypesTest)
#include "tst_filetypes.moc"
