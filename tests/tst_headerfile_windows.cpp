// The Windows file layer on what only Windows has or does differently:
// sharing modes, read-only attributes, \\?\ long paths, UTF-16 names and
// the system's own error texts.

#include "header/FileSystem.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>
#include <winioctl.h>

#include <io.h>

using namespace korvane;
using namespace testfiles;

namespace {

// A sharing violation has words of its own, not the system's.
QString HeldByAnotherText()
{
    // The expected words come from fs::ErrorText itself, asked for the system code
    // ERROR_SHARING_VIOLATION, so the tests hold no copy of the wording and follow it when it
    // changes.
    return fs::ErrorText({fs::Error::Other, ERROR_SHARING_VIOLATION});
}

}  // namespace

// The tests share one temporary folder, filled by initTestCase() before the first of them, and
// files stay in it from row to row. A row that needs a file to be absent or untouched therefore
// needs a name that no other row writes.
class HeaderFileWindowsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A folder chain deep enough that the file's full name passes MAX_PATH.
    QString longPath(const QString& name) const
    {
        // Four folders of 60 letters add 4 * 61 = 244 characters to the temporary folder's own
        // path. MAX_PATH is 260, so with "/new.hst" the full name passes it once that path has
        // nine characters or more. Each folder name alone stays below the 255 characters Windows
        // allows for one.
        QString folder = m_dir.path();
        for (int i = 0; i < 4; ++i)
            folder += QLatin1Char('/') + QString(60, QChar(u'a' + i));
        return folder + QLatin1Char('/') + name;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The "x" is a placeholder that path() drops again; what is made is the chain of folders
        // above it, which the long-path rows need before they can write.
        QVERIFY(QDir().mkpath(QFileInfo(longPath("x")).path()));
        // One byte less than the 384 a header takes, so this is the longest file that still has to
        // be refused as too short.
        QVERIFY(WriteFile(path("short.hst"), QByteArray(383, 'a')));
        // With 1000 bytes the file is long enough for a header, so readOnlyFileIsRefused() can
        // expect the read to succeed while the write fails.
        QVERIFY(WriteFile(path("readonly.hst"), RandomBytes(1000, 3)));
        QVERIFY(QFile::setPermissions(path("readonly.hst"), QFile::ReadOwner | QFile::ReadUser));
        QVERIFY(QDir(m_dir.path()).mkdir("folder"));
    }
    void cleanupTestCase()
    {
        // Windows refuses to delete a file that has the read-only attribute, so it is lifted
        // before m_dir removes the folder.
        QFile::setPermissions(path("readonly.hst"), QFile::ReadOwner | QFile::WriteOwner);
    }

    void writeThenReadKeepsTheRest_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qsizetype>("sizeBefore");  // -1: no file yet
        // QTest checks the type of each value against its column, so a plain 1000, an int, would
        // not do for a qsizetype column.
        QTest::newRow("Cyrillic name") << path("Файл истории ЕВРОДОЛЛАР60.hst") << qsizetype(1000);
        QTest::newRow("long path") << longPath("EURUSD60.hst") << qsizetype(1000);
        QTest::newRow("long path, new file") << longPath("new.hst") << qsizetype(-1);
        QTest::newRow("new file") << path("new.hst") << qsizetype(-1);
        QTest::newRow("100-byte file grows") << path("grows.hst") << qsizetype(100);
    }
    void writeThenReadKeepsTheRest()
    {
        QFETCH(QString, file);
        QFETCH(qsizetype, sizeBefore);
        // A row whose tag starts with "long" must really pass MAX_PATH. In a very short temporary
        // folder it would otherwise test an ordinary path and still succeed.
        QVERIFY2(file.size() > MAX_PATH || !QByteArrayView(QTest::currentDataTag()).startsWith("long"), qPrintable(file));
        const QByteArray before = sizeBefore < 0 ? QByteArray() : RandomBytes(sizeBefore, 5);
        if (sizeBefore >= 0)
            QVERIFY(WriteFile(file, before));
        const QDir folder = QFileInfo(file).dir();
        // Hidden and system entries are listed too, so that a temporary file left behind by the
        // write shows up whatever its attributes.
        QStringList entries = folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden);

        const FileStatus written = WriteHeaderFile(file, sample::EurUsdHour());
        QVERIFY2(written.ok(), qPrintable(written.error().description));
        // A new file's private name is gone: the folder holds the file alone.
        if (sizeBefore < 0)
            entries << QFileInfo(file).fileName();
        QStringList now = folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        // The new file's name was appended at the end of the list taken before, so both lists are
        // sorted before they are compared.
        now.sort();
        entries.sort();
        QCOMPARE(now, entries);
        const QByteArray after = ReadFile(file);
        // The file never shrinks and ends up at least a header long: 1000 bytes stay 1000, while
        // 100 bytes or no file at all become 384.
        QCOMPARE(after.size(), std::max<qsizetype>(before.size(), 384));
        QCOMPARE(after.first(384), Encoded(sample::EurUsdHour()));
        // For a file that had 384 bytes or fewer both sides are empty, since mid() past the end
        // gives an empty array.
        QCOMPARE(after.mid(384), before.mid(384));

        const auto read = ReadHeaderFile(file);
        QVERIFY2(read.ok(), qPrintable(read.error().description));
        QCOMPARE(Encoded(read.value()), Encoded(sample::EurUsdHour()));
    }

    void failsWithDescription_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("kind");  // FileFailure::Kind
        // The enumerator is stored as an int because the "kind" column is declared as int, and
        // QTest does not convert between the two.
        const int notRegular = FileFailure::NotRegularFile;
        QTest::newRow("read a folder") << path("folder") << false << NotRegularFileText() << notRegular;
        QTest::newRow("write a folder") << path("folder") << true << NotRegularFileText() << notRegular;
        const QString device = QStringLiteral("\\\\.\\NUL");
        QTest::newRow("read a device") << device << false << NotRegularFileText() << notRegular;
        QTest::newRow("write a device") << device << true << NotRegularFileText() << notRegular;
        // Windows tells a missing folder (ERROR_PATH_NOT_FOUND) from a missing file
        // (ERROR_FILE_NOT_FOUND). The texts differ accordingly, but both count as
        // FileFailure::Missing.
        QTest::newRow("read in a missing folder") << path("no-such-folder/a.hst") << false
                                                  << WindowsText(ERROR_PATH_NOT_FOUND) << int(FileFailure::Missing);
        QTest::newRow("write in a missing folder") << path("no-such-folder/a.hst") << true
                                                   << WindowsText(ERROR_PATH_NOT_FOUND) << int(FileFailure::Missing);
        QTest::newRow("read a missing file") << path("missing.hst") << false << WindowsText(ERROR_FILE_NOT_FOUND)
                                             << int(FileFailure::Missing);
        QTest::newRow("read a short file") << path("short.hst") << false << TooShortText()
                                           << int(FileFailure::TooShort);
    }
    void failsWithDescription()
    {
        QFETCH(QString, file);
        QFETCH(bool, write);
        QFETCH(QString, expected);
        QFETCH(int, kind);
        // The listing is compared again at the end: a refused write must not leave a new file or a
        // temporary one in the folder.
        const QStringList entries = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System);
        const FileFailure failure = write ? WriteHeaderFile(file, sample::EurUsdHour()).error()
                                          : ReadHeaderFile(file).error();
        QVERIFY2(failure.description.contains(expected), qPrintable(failure.description));
        QCOMPARE(int(failure.kind), kind);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System), entries);
    }

    void readOnlyFileIsRefused()
    {
        const QString file = path("readonly.hst");
        // Append opens the file for writing without truncating it, so this probe leaves the bytes
        // as they are even where it succeeds.
        if (QFile(file).open(QIODevice::Append)) {
            // Wine keeps the attribute as missing write permission bits,
            // which root passes over.
            QSKIP("this system lets this user write a read-only file");
        }
        const QByteArray before = ReadFile(file);
        const FileStatus written = WriteHeaderFile(file, sample::EurUsdHour());
        QVERIFY(!written.ok());
        QCOMPARE(written.error().description, fs::ErrorText({fs::Error::ReadOnly, ERROR_ACCESS_DENIED}));
        QVERIFY(written.error().description.contains(WindowsText(ERROR_ACCESS_DENIED)));
        QCOMPARE(ReadFile(file), before);
        QVERIFY(ReadHeaderFile(file).ok());
    }

    // A second process holds the file: a terminal that lets others at most
    // read it, or one that lets nobody in, or another save that has locked
    // the header (refused after a bounded wait).
    void heldByAnotherProcess_data()
    {
        // The mode is the word handed to the helper program and also becomes part of the file's
        // name, so the rows do not share a file.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("holder lets others read") << "read" << true << HeldByAnotherText();
        QTest::newRow("holder lets nobody in") << "none" << false << HeldByAnotherText();
        QTest::newRow("holder locked the header") << "lock" << false << LockedText();
    }
    void heldByAnotherProcess()
    {
        QFETCH(QString, mode);
        QFETCH(bool, readable);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("held-%1.hst").arg(mode));
        const QByteArray before = Encoded(sample::EurUsdHour()) + RandomBytes(1000, 11);
        QVERIFY(WriteFile(file, before));

        QProcess holder;
        holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hold_file.exe"),
                     {QDir::toNativeSeparators(file), mode});
        // The helper prints "held" once it has the file. Without waiting for that line, the read
        // and the write below could run before the file is held and succeed.
        QVERIFY2(holder.waitForReadyRead(30000), qPrintable(holder.errorString()));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        const auto read = ReadHeaderFile(file);
        QCOMPARE(read.ok(), readable);
        if (!readable)
            QVERIFY2(read.error().description.contains(expected), qPrintable(read.error().description));
        HistoryHeader changed = sample::EurUsdHour();
        changed.Spred = 7;
        const FileStatus written = WriteHeaderFile(file, changed);
        QVERIFY(!written.ok());
        QVERIFY2(written.error().description.contains(expected), qPrintable(written.error().description));

        // Closing the helper's input is its signal to end. It must be gone before the last
        // comparison, because a holder that lets nobody in would keep ReadFile() out as well.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(ReadFile(file), before);
    }

    // Only the header's bytes are touched: the 4 GiB hole after them is
    // neither read nor filled in.
    void sparseFourGiBFile()
    {
        const QString file = path("sparse.hst");
        // The cast comes before the shift because 4 << 30 does not fit in an int. The size,
        // 4294968296, does not fit in 32 bits either, so an offset or size cut to 32 bits would
        // show.
        constexpr qint64 size = (qint64(4) << 30) + 1000;
        const QByteArray bars = RandomBytes(600, 13);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            DWORD unused = 0;
            // QFile::handle() gives a C runtime descriptor; DeviceIoControl needs the system
            // handle behind it.
            const auto handle = HANDLE(_get_osfhandle(f.handle()));
            // A plain NTFS file would be filled with zeros up to its end.
            QVERIFY(::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr));
            QVERIFY(f.resize(size));
            // The bars take bytes 384 to 983. The header's place before them is left unwritten and
            // reads as zeros until WriteHeaderFile() fills it.
            QVERIFY(f.seek(384));
            QCOMPARE(f.write(bars), bars.size());
        }

        HistoryHeader changed = sample::EurUsdHour();
        changed.Bars = 123456789;
        const FileStatus written = WriteHeaderFile(file, changed);
        QVERIFY2(written.ok(), qPrintable(written.error().description));
        const auto read = ReadHeaderFile(file);
        QVERIFY2(read.ok(), qPrintable(read.error().description));
        QCOMPARE(read.value().Bars, 123456789);

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), size);
        // 984 is the 384-byte header and the 600 bytes of bars: the header is the new one and the
        // bars right behind it are unchanged.
        QCOMPARE(f.read(984), Encoded(changed) + bars);
        QVERIFY(f.seek(size - 16));
        QCOMPARE(f.readAll(), QByteArray(16, '\0'));
    }
};

// The macro creates a QCoreApplication, which heldByAnotherProcess() needs to find the helper
// program beside the test.
QTEST_GUILESS_MAIN(HeaderFileWindowsTest)
#include "tst_headerfile_windows.moc"
