/*
 * Runs the reading, saving and in-place updating of headers against real files in a temporary
 * folder. Most tests write a file with known bytes, call one operation and then compare the result
 * or error and the whole file, since what must stay untouched matters as much as what changes.
 * Refused writes, locks held elsewhere and two saving processes are produced with system calls and
 * helper programs, not simulated. The fixtures shared by the failure tests are made once in
 * initTestCase, which Qt Test runs first although it is defined last.
 */
#include "header/FileNames.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

using namespace testfiles;

namespace {

// A real, a negative number and opaque bytes of its own, to come back as written.
HistoryHeader SampleHeader()
{
    return sample::With([](HistoryHeader& h) {
        h.Quality = 99.9;
        h.BestBar = -7;
        h.OpaqueTail.fill(0xAB);
    });
}

}  // namespace

class HeaderFileTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Everything lives in the temporary folder, which is removed with the test object.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void writeReplacesOnlyTheHeader_data()
    {
        // -1 and 0 are different cases: with -1 the file does not exist and has to be created,
        // with 0 it exists and is empty.
        QTest::addColumn<qsizetype>("sizeBefore");  // -1: no file yet
        QTest::addColumn<qsizetype>("sizeAfter");
        QTest::newRow("10 MB file keeps its size") << qsizetype(10 << 20) << qsizetype(10 << 20);
        QTest::newRow("missing name is created") << qsizetype(-1) << qsizetype(384);
        QTest::newRow("100-byte file grows") << qsizetype(100) << qsizetype(384);
        QTest::newRow("empty file grows") << qsizetype(0) << qsizetype(384);
        QTest::newRow("384-byte file") << qsizetype(384) << qsizetype(384);
    }
    void writeReplacesOnlyTheHeader()
    {
        QFETCH(qsizetype, sizeBefore);
        QFETCH(qsizetype, sizeAfter);
        // The row's name is part of the file name, so no row sees a file left by another.
        const QString file = path(QStringLiteral("write-%1.hst").arg(QTest::currentDataTag()));
        const QByteArray before = sizeBefore < 0 ? QByteArray() : RandomBytes(sizeBefore, 7);
        if (sizeBefore >= 0)
            QVERIFY(WriteFile(file, before));

        const FileStatus written = WriteHeaderFile(file, SampleHeader());
        QVERIFY2(written.ok(), qPrintable(written.error().description));

        const QByteArray after = ReadFile(file);
        QCOMPARE(after.size(), sizeAfter);
        // The encoded sample is the reference, so opaque bytes and reals are compared along with
        // the visible fields.
        QCOMPARE(after.first(384), Encoded(SampleHeader()));
        // Beyond the header nothing may change. For files that were shorter than 384 bytes both
        // sides are empty, so the same line serves every row.
        QCOMPARE(after.mid(384), before.mid(384));
    }

    void readsWhatWasWritten()
    {
        // Spaces and Cyrillic letters in the name take it through the file name encoding as well.
        const QString file = path(QStringLiteral("Файл истории EURUSD 60.hst"));
        QVERIFY(WriteFile(file, Encoded(SampleHeader()) + QByteArray(1000, 'x')));
        const auto read = ReadHeaderFile(file);
        QVERIFY2(read.ok(), qPrintable(read.error().description));
        QCOMPARE(Encoded(read.value()), Encoded(SampleHeader()));

        HistoryHeader changed = read.value();
        // Saves over the file just read, as an edit does, and reads it back to see the new value.
        changed.Spred = 5;
        QVERIFY(WriteHeaderFile(file, changed).ok());
        QCOMPARE(ReadHeaderFile(file).value().Spred, 5);
    }

    void readFailsWithDescription_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The kind travels as an int, so the column needs no metatype of its own.
        QTest::addColumn<int>("kind");
        QTest::newRow("383 bytes") << "short.hst" << TooShortText() << int(FileFailure::TooShort);
        QTest::newRow("empty") << "empty.hst" << TooShortText() << int(FileFailure::TooShort);
        QTest::newRow("missing") << "missing.hst" << SystemText(ENOENT) << int(FileFailure::Missing);
        QTest::newRow("directory") << "folder" << NotRegularFileText() << int(FileFailure::NotRegularFile);
        // An ordinary open of a fifo for reading waits for a writer that never comes, so this row
        // would hang if the reader did not avoid that.
        QTest::newRow("fifo") << "fifo" << NotRegularFileText() << int(FileFailure::NotRegularFile);
    }
    void readFailsWithDescription()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(int, kind);
        const auto read = ReadHeaderFile(path(name));
        QVERIFY(!read.ok());
        // The description may say more than the reason, so only the part that matters is looked
        // for.
        QVERIFY2(read.error().description.contains(expected), qPrintable(read.error().description));
        QCOMPARE(int(read.error().kind), kind);
    }

    void writeFailsWithoutChangingAnything_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("kind");
        QTest::newRow("directory") << "folder" << NotRegularFileText() << int(FileFailure::NotRegularFile);
        QTest::newRow("fifo") << "fifo" << NotRegularFileText() << int(FileFailure::NotRegularFile);
        // A save creates a missing file but not a missing folder, so here the system's own error
        // comes through.
        QTest::newRow("missing folder") << "no-such-folder/new.hst" << SystemText(ENOENT) << int(FileFailure::Missing);
    }
    void writeFailsWithoutChangingAnything()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(int, kind);
        // QDir::System is needed for the fifo to be listed. Comparing the listing before and after
        // shows whether a failed save created or removed an entry.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System);
        const FileStatus written = WriteHeaderFile(path(name), SampleHeader());
        QVERIFY(!written.ok());
        QVERIFY2(written.error().description.contains(expected), qPrintable(written.error().description));
        QCOMPARE(int(written.error().kind), kind);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System), before);
    }

    // The system refuses the write: a file-size limit below 384 bytes, set in
    // a child so that this process keeps its own limits.
    void refusedWriteReportsTheSystemError_data()
    {
        QTest::addColumn<qsizetype>("sizeBefore");  // -1: no file yet
        QTest::newRow("new file") << qsizetype(-1);
        QTest::newRow("100-byte file") << qsizetype(100);
    }
    void refusedWriteReportsTheSystemError()
    {
        QFETCH(qsizetype, sizeBefore);
        const QString file = path(QStringLiteral("limited-%1.hst").arg(QTest::currentDataTag()));
        const QByteArray before = sizeBefore < 0 ? QByteArray() : RandomBytes(sizeBefore, 9);
        if (sizeBefore >= 0)
            QVERIFY(WriteFile(file, before));

        // The child's error text returns through this pipe, because a QCOMPARE failing in the
        // child would not reach this process.
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // 200 lies between the two sizes: the 100-byte file is within the limit, while a
            // 384-byte header crosses it. With SIGXFSZ ignored the system answers EFBIG instead of
            // killing the child.
            const rlimit limit{200, 200};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const QByteArray error = WriteHeaderFile(file, SampleHeader()).error().description.toUtf8();
            // Only the text is sent. The child then leaves by _exit, which skips the exit handlers
            // and buffered output it copied from this process.
            [[maybe_unused]] auto n = ::write(pipeFds[1], error.constData(), size_t(error.size()));
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        char buffer[512] = {};
        // The parent has closed its own writing end, so if the child dies without writing, this
        // read ends with nothing instead of waiting. One byte of the buffer stays zero.
        const auto n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
        ::close(pipeFds[0]);
        ::waitpid(child, nullptr, 0);

        QCOMPARE(QString::fromUtf8(buffer, n), SystemText(EFBIG));
        // A file that did not exist must not be left behind by the refused save.
        QCOMPARE(QFile::exists(file), sizeBefore >= 0);
        // The system may accept bytes up to the limit before refusing the rest, so the old content
        // has to be intact even after a partly accepted write.
        QCOMPARE(ReadFile(file), before);
    }

    // Two processes save and read one file in a loop; the locks keep every
    // read from finding a header half-way through another's save.
    void concurrentSavesNeverMix()
    {
        const QString file = path("churn.hst");
        // Begins with a uniform header and a random body; the body is checked at the end, as no
        // save may reach beyond byte 384.
        QVERIFY(WriteFile(file, QByteArray(384, 'a') + RandomBytes(1000, 5)));
        QProcess first, second;
        first.start(QStringLiteral(KORVANE_FAULT_WRITE), {"--churn", "3000", file, "1"});
        second.start(QStringLiteral(KORVANE_FAULT_WRITE), {"--churn", "3000", file, "2"});
        // Both helpers are already running when the first wait begins, so they overlap. Each has
        // two minutes, and its output becomes the failure message if its exit code is not zero.
        for (QProcess* helper : {&first, &second}) {
            QVERIFY(helper->waitForFinished(120000));
            QVERIFY2(helper->exitCode() == 0, helper->readAllStandardOutput().constData());
        }
        QCOMPARE(ReadFile(file).mid(384), RandomBytes(1000, 5));
    }

    // Another Korvane holds the header too long: the read or the save gives
    // up after a short wait and says why, and nothing is written.
    void heldLockFailsWithDescription_data()
    {
        // Reading while another reads has no row, because shared locks do not exclude each other.
        QTest::addColumn<bool>("heldForSave");
        QTest::addColumn<bool>("save");
        QTest::newRow("read while another saves") << true << false;
        QTest::newRow("save while another saves") << true << true;
        QTest::newRow("save while another reads") << false << true;
    }
    void heldLockFailsWithDescription()
    {
        QFETCH(bool, heldForSave);
        QFETCH(bool, save);
        const QString file = path("held.hst");
        const QByteArray before = Encoded(SampleHeader()) + RandomBytes(100, 6);
        QVERIFY(WriteFile(file, before));
        // The lock belongs to this open file and not to the process, so it also conflicts with the
        // file layer opening the same file in this process. Writing access is needed for an
        // exclusive lock through fcntl.
        const int holder = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(holder >= 0);
        // Held the way the file layer of this build takes it.
#ifdef KORVANE_PORTABLE_POSIX
        QCOMPARE(::flock(holder, heldForSave ? LOCK_EX : LOCK_SH), 0);
#else
        // The empty braces matter: zero means a start at offset 0 counted from the beginning, and
        // an open file description lock requires l_pid to be 0. With the length below it covers
        // bytes 0 to 383, the header alone.
        struct flock range {};
        range.l_type = heldForSave ? F_WRLCK : F_RDLCK;
        range.l_len = 384;
        QCOMPARE(::fcntl(holder, F_OFD_SETLK, &range), 0);
#endif

        HistoryHeader other = SampleHeader();
        // Differs from the header in the file, so a save that went through despite the lock would
        // show in the bytes.
        other.Digits = 3;
        const FileFailure failure = save ? WriteHeaderFile(file, other).error() : ReadHeaderFile(file).error();
        ::close(holder);
        // The holder is closed only after the attempt, so the lock was in force throughout the
        // wait.
        QCOMPARE(failure.kind, FileFailure::Busy);
        QCOMPARE(failure.description, LockedText());
        QCOMPARE(ReadFile(file), before);
    }

    // An update changes in place only the bytes it is told to, writes
    // nothing when they already hold that, and never creates a file.
    void updateChangesInPlace_data()
    {
        QTest::addColumn<qsizetype>("sizeBefore");  // -1: no file
        QTest::addColumn<char>("digits");           // the byte at offset 0x58 after the change
        // Successes stay at zero or above and failures fall below: kind 0 becomes -1, kind 1
        // becomes -2. The two can never be mistaken for each other in one column.
        QTest::addColumn<int>("outcome");           // Update, or the FileFailure kind negated, minus one
        QTest::newRow("changed") << qsizetype(5000) << char(3) << int(Update::Written);
        // The test sets the byte to 7 beforehand, so asking for 7 changes nothing.
        QTest::newRow("already so") << qsizetype(5000) << char(7) << int(Update::AlreadyHeld);
        QTest::newRow("383 bytes") << qsizetype(383) << char(3) << -1 - int(FileFailure::TooShort);
        QTest::newRow("missing") << qsizetype(-1) << char(3) << -1 - int(FileFailure::Missing);
    }
    void updateChangesInPlace()
    {
        QFETCH(qsizetype, sizeBefore);
        QFETCH(char, digits);
        QFETCH(int, outcome);
        const QString file = path(QStringLiteral("update-%1.hst").arg(QTest::currentDataTag()));
        QByteArray before = sizeBefore < 0 ? QByteArray() : RandomBytes(sizeBefore, 12);
        // Puts a known value over the random one, so that the rows for 3 and 7 are certain to
        // differ from it and to match it.
        if (sizeBefore > 0x58)
            before[0x58] = 7;
        if (sizeBefore >= 0)
            QVERIFY(WriteFile(file, before));
        // The other values are zero but not selected by the mask. An update that ignored the mask
        // would write zeros over random bytes and fail the comparison.
        HeaderBytes values{};
        values[0x58] = std::uint8_t(digits);
        HeaderMask mask{};
        mask[0x58] = true;
        const auto updated = UpdateHeaderFile(file, values, mask);
        QCOMPARE(updated.ok() ? int(updated.value().kind) : -1 - int(updated.error().kind), outcome);
        QByteArray expected = before;
        // Holds for both kinds of success, since in the already-so case the byte equals digits
        // anyway. After a failure the file must be exactly as before.
        if (updated.ok())
            expected[0x58] = digits;
        QCOMPARE(QFile::exists(file), sizeBefore >= 0);
        QCOMPARE(ReadFile(file), expected);
    }

    // A name from the system's bytes is used only when it is those bytes.
    void nameFromBytesKeepsThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("usable");
        QTest::newRow("ASCII") << QByteArray("EURUSD60.hst") << true;
        QTest::newRow("Cyrillic") << QByteArray("\xD0\x95\xD0\x92\xD0\xA0\xD0\x9E.hst") << true;
        // These are valid bytes for the character that decoders also put in place of broken ones,
        // so looking for that character in the name would wrongly refuse it. The literals are
        // split so that the digits after them are not read as part of the escape.
        QTest::newRow("U+FFFD itself") << QByteArray("EURUSD\xEF\xBF\xBD" "60.hst") << true;
        QTest::newRow("0xFF") << QByteArray("EURUSD\xFF" "60.hst") << false;
        // C0 AF is a two-byte spelling of the slash, which UTF-8 forbids; below it, ED A0 80 would
        // be the surrogate U+D800, and E2 82 lacks its third byte.
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF" "b.hst") << false;
        QTest::newRow("encoded surrogate") << QByteArray("a\xED\xA0\x80" "b.hst") << false;
        QTest::newRow("cut short") << QByteArray("a\xE2\x82") << false;
    }
    void nameFromBytesKeepsThem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, usable);
        const QString name = FileNameFromBytes(bytes);
        // Encoding the name again must give the same bytes; that round trip is the test of whether
        // a name is exact.
        QCOMPARE(QFile::encodeName(name) == bytes, usable);
        const QString file = path(name);
        // This file has the name that 0xFF would turn into under plain replacement, and it is long
        // enough to be read. The broken name must fail as inexact and not quietly open this other
        // file.
        QVERIFY(WriteFile(m_dir.filePath(QStringLiteral("EURUSD\uFFFD60.hst")), QByteArray(1000, 'r')));
        const auto read = ReadHeaderFile(file);
        // Usable names may still fail because no such file exists; what counts is that only the
        // unusable ones report InexactName.
        QCOMPARE(!read.ok() && read.error().kind == FileFailure::InexactName, !usable);
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // One byte less than a header, the largest size that is still too short.
        QVERIFY(WriteFile(path("short.hst"), QByteArray(383, 'a')));
        QVERIFY(WriteFile(path("empty.hst"), QByteArray()));
        QVERIFY(QDir(m_dir.path()).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    }
};

// Needs no display, only a core application for QProcess and the file classes.
QTEST_GUILESS_MAIN(HeaderFileTest)
#include "tst_headerfile.moc"
