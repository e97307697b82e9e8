// The save's undo rules, and the one read-and-save algorithm driven through a
// fake file layer that fails each call in turn, so that every undo path
// runs on every platform without a real fault.

#include "header/FileSystem.h"
#include "header/HeaderCodec.h"
#include "header/SaveRules.h"
#include "tests/support/TestFiles.h"

#include <QTest>

#include <functional>
#include <optional>

using namespace korvane;
using namespace korvane::fs;
using namespace testfiles;

namespace {

constexpr qsizetype kSize = 384;

// One file under the name (or none) and one private new file (or none), with
// a count of the calls made so far; the call numbered `failAt` fails, and
// `before` may change the files just before a numbered call, as another
// program would.
struct Disk {
    std::optional<QByteArray> named;
    std::optional<QByteArray> made;  // a new file not yet named
    int calls = 0;
    int failAt = -1;
    int failAgainAt = -1;  // a second fault, inside the undo
    Error failure{Error::Other, 5};
    std::function<void(Disk&, int call)> before;
    QStringList log;
    int paused = 0;
    bool busyLock = false;
    bool readOnly = false;  // opening for writing is refused

    bool fails(const char* call)
    {
        if (before)
            before(*this, calls);
        log << QString::fromLatin1(call);
        const int now = calls++;
        return now == failAt || now == failAgainAt;
    }
};

class FakeFile : public NewFile {
public:
    FakeFile(Disk& disk, bool isNew) : m_disk(disk), m_new(isNew) {}

    QByteArray& bytes() { return m_new ? *m_disk.made : *m_disk.named; }

    Error facts(Facts& facts) override
    {
        if (m_disk.fails("facts"))
            return m_disk.failure;
        facts = {true, false, bytes().size(), {1, m_new ? 2u : 1u}};
        return {};
    }
    Error read(QByteArray& head) override
    {
        if (m_disk.fails("read"))
            return m_disk.failure;
        head = bytes().left(kSize);
        return {};
    }
    // A failing write has put its first 100 bytes, as a full disk does.
    Error write(const QByteArray& data, qsizetype& done) override
    {
        const bool failing = m_disk.fails("write");
        done = failing ? std::min<qsizetype>(100, data.size()) : data.size();
        QByteArray& file = bytes();
        if (file.size() < done)
            file.resize(done, '\0');
        file.replace(0, done, data.left(done));
        return failing ? m_disk.failure : Error{};
    }
    Error sync() override { return m_disk.fails("sync") ? m_disk.failure : Error{}; }
    Error truncate(qint64 size) override
    {
        if (m_disk.fails("truncate"))
            return m_disk.failure;
        bytes().resize(size);
        return {};
    }
    Error tryLock(bool) override
    {
        if (m_disk.fails("lock"))
            return m_disk.failure;
        return m_disk.busyLock ? Error{Error::Busy, 11} : Error{};
    }
    Error close() override { return m_disk.fails("close") ? m_disk.failure : Error{}; }
    Error name() override
    {
        if (m_disk.fails("name"))
            return m_disk.failure;
        if (m_disk.named)
            return {Error::Exists, 17};
        m_disk.named = *m_disk.made;
        m_disk.made.reset();
        m_new = false;
        return {};
    }
    Error discard() override
    {
        if (m_disk.fails("discard"))
            return m_disk.failure;
        m_disk.made.reset();
        return {};
    }
    // As a file system that names a new file by a link: the private name
    // goes only after it.
    Error removePrivateName() override { return m_disk.fails("unlink") ? m_disk.failure : Error{}; }
    QString privateName() const override { return QStringLiteral(".korvane-fake.tmp"); }

private:
    Disk& m_disk;
    bool m_new;
};

class FakePlace : public Place {
public:
    explicit FakePlace(Disk& disk) : m_disk(disk) {}
    Error open(bool write, std::unique_ptr<File>& file) override
    {
        if (m_disk.fails(write ? "open for writing" : "open"))
            return m_disk.failure;
        if (!m_disk.named)
            return {Error::Missing, 2};
        if (write && m_disk.readOnly)
            return {Error::ReadOnly, 30};
        file = std::make_unique<FakeFile>(m_disk, false);
        return {};
    }
    Error create(std::unique_ptr<NewFile>& file) override
    {
        if (m_disk.fails("create"))
            return m_disk.failure;
        m_disk.made = QByteArray();
        file = std::make_unique<FakeFile>(m_disk, true);
        return {};
    }
    Error syncFolder() override { return m_disk.fails("syncFolder") ? m_disk.failure : Error{}; }
    void pause(int milliseconds) override { m_disk.paused += milliseconds; }

private:
    Disk& m_disk;
};

QByteArray NewHeader()
{
    return QByteArray(kSize, 'N');
}

HeaderBytes ToHeader(const QByteArray& bytes)
{
    HeaderBytes header{};
    std::copy(bytes.begin(), bytes.end(), header.begin());
    return header;
}

}  // namespace

class SavePlanTest : public QObject {
    Q_OBJECT

private slots:
    // What a failed save may undo, from what it found and wrote and what the
    // file holds now.
    void planUndo_data()
    {
        QTest::addColumn<qint64>("sizeBefore");
        QTest::addColumn<QByteArray>("headBefore");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<qint64>("sizeNow");
        QTest::addColumn<QByteArray>("headNow");
        QTest::addColumn<bool>("putBack");
        QTest::addColumn<bool>("shorten");
        QTest::addColumn<QString>("note");

        const QByteArray old(kSize, 'o');
        const QByteArray mine(kSize, 'n');
        const QByteArray theirs(kSize, 't');
        const QByteArray short100(100, 's');
        QTest::newRow("long file, all written") << 1000ll << old << mine << 1000ll << mine << true << false << QString();
        QTest::newRow("long file, 100 bytes written")
            << 1000ll << old << mine.left(100) << 1000ll << mine.left(100) + old.mid(100) << true << false << QString();
        QTest::newRow("long file, nothing written") << 1000ll << old << QByteArray() << 1000ll << old << true << false
                                                    << QString();
        QTest::newRow("long file, bars appended") << 1000ll << old << mine << 6000ll << mine << true << false << QString();
        QTest::newRow("another program wrote the header")
            << 1000ll << old << mine << 1000ll << theirs << false << false << ForeignHeaderNote();
        QTest::newRow("another program wrote one byte")
            << 1000ll << old << mine << 1000ll << QByteArray(mine).replace(383, 1, "x") << false << false
            << ForeignHeaderNote();
        QTest::newRow("short file grown") << 100ll << short100 << mine << 384ll << mine << true << true << QString();
        QTest::newRow("short file grown, bars appended")
            << 100ll << short100 << mine << 5384ll << mine << true << false << NotShortenedNote(100);
        QTest::newRow("short file, 50 bytes written")
            << 100ll << short100 << mine.left(50) << 100ll << mine.left(50) + short100.mid(50) << true << false
            << QString();
        QTest::newRow("short file, 200 bytes written")
            << 100ll << short100 << mine.left(200) << 200ll << mine.left(200) << true << true << QString();
        QTest::newRow("empty file grown") << 0ll << QByteArray() << mine << 384ll << mine << true << true << QString();
        QTest::newRow("short file, header rewritten by another")
            << 100ll << short100 << mine << 384ll << theirs << false << false << ForeignHeaderNote();
    }
    void planUndo()
    {
        QFETCH(qint64, sizeBefore);
        QFETCH(QByteArray, headBefore);
        QFETCH(QByteArray, written);
        QFETCH(qint64, sizeNow);
        QFETCH(QByteArray, headNow);
        QFETCH(bool, putBack);
        QFETCH(bool, shorten);
        QFETCH(QString, note);
        const UndoPlan plan = PlanUndo({sizeBefore, headBefore, written, {}}, {sizeNow, headNow});
        QCOMPARE(plan.putBack, putBack);
        QCOMPARE(plan.shorten, shorten);
        QCOMPARE(plan.note, note);
    }

    // Every call of a save fails in turn, and then, for a failed write,
    // flush or naming, every call of its undo in turn too: the save reports
    // it, and the file holds either the new header, as after a save that
    // succeeds, or exactly what it held before, unless the message says what
    // is left. A call that fails once the header is durable (the close,
    // removing a new file's private name) makes a save with a note of it.
    void everyCallFails_data()
    {
        QTest::addColumn<int>("sizeBefore");  // -1: no file yet
        QTest::newRow("1000-byte file") << 1000;
        QTest::newRow("384-byte file") << 384;
        QTest::newRow("100-byte file") << 100;
        QTest::newRow("empty file") << 0;
        QTest::newRow("new file") << -1;
    }
    void everyCallFails()
    {
        QFETCH(int, sizeBefore);
        const QByteArray before = sizeBefore < 0 ? QByteArray() : RandomBytes(sizeBefore, 3);
        const QByteArray saved = NewHeader() + before.mid(kSize);
        const QString failure = ErrorText({Error::Other, 5});
        const QString privateName = QStringLiteral(".korvane-fake.tmp");
        bool succeeded = false;
        for (int failAt = 0; !succeeded && failAt < 40; ++failAt) {
            for (int failAgainAt = -1; failAgainAt < 60; ++failAgainAt) {
                if (failAgainAt >= 0 && failAgainAt <= failAt)
                    failAgainAt = failAt + 1;
                Disk disk;
                if (sizeBefore >= 0)
                    disk.named = before;
                disk.failAt = failAt;
                disk.failAgainAt = failAgainAt;
                FakePlace place(disk);
                const FileStatus written = WriteHeader(place, ToHeader(NewHeader()), {});
                const QString calls = disk.log.join(' ');
                const QString failedCall = disk.log.value(failAt);
                if (written.ok()) {
                    QCOMPARE(disk.named, std::optional<QByteArray>(saved));
                    QVERIFY2(!disk.made, qPrintable("the private file is left after " + calls));
                    const QString& note = written.value().note;
                    if (disk.calls <= failAt) {
                        QVERIFY2(note.isEmpty(), qPrintable(note));
                        succeeded = true;
                        break;
                    }
                    QVERIFY2(failedCall == "close" || failedCall == "unlink", qPrintable(calls));
                    QCOMPARE(note, failedCall == "close" ? CloseFailedNote(failure) : StrayNameNote(privateName, failure));
                    break;
                }
                const bool secondFault = failAgainAt >= 0 && disk.calls > failAgainAt;
                if (failAgainAt >= 0 && !secondFault)
                    break;  // the undo has no more calls to fail
                const QString& told = written.error().description;
                QVERIFY2(told.contains(failure), qPrintable(told + " after " + calls));
                const bool discardFailed = secondFault && disk.log.value(failAgainAt) == "discard";
                QVERIFY2(!disk.made || discardFailed, qPrintable("the private file is left after " + calls));
                if (written.error().kind == FileFailure::WrittenThenFailed) {
                    // Named, but the folder's sync failed.
                    QCOMPARE(disk.named, std::optional<QByteArray>(saved));
                    QVERIFY2(disk.log.contains("syncFolder"), qPrintable(calls));
                } else if (secondFault && sizeBefore >= 0) {
                    QVERIFY2(told.contains(UndoFailedNote(failure)), qPrintable(told + " after " + calls));
                } else if (sizeBefore < 0) {
                    QVERIFY2(!disk.named, qPrintable("a new file is left under the name after " + calls));
                    if (discardFailed)
                        QCOMPARE(told, SaveFailureText(failure, RemoveFailedNote(privateName, failure)));
                } else {
                    QVERIFY2(disk.named == std::optional<QByteArray>(before),
                             qPrintable("the file changed after " + calls));
                }
                // Only a failed write, flush or naming has an undo to fail.
                const bool undone = failedCall == "write" || failedCall == "sync" || (sizeBefore < 0 && failedCall == "name");
                if (failAgainAt < 0 && !undone)
                    break;
            }
        }
        QVERIFY2(succeeded, "no call was left to fail");
    }

    // Another program takes no lock and works on the file right after the
    // failed save's undo has looked at it: the undo leaves its work alone.
    void undoMeetsAnotherProgram_data()
    {
        QTest::addColumn<int>("sizeBefore");
        QTest::addColumn<QByteArray>("work");  // written at offset 0, or appended when it starts with '+'
        QTest::addColumn<QString>("note");
        QTest::newRow("the header written") << 1000 << QByteArray(kSize, 't') << ForeignHeaderNote();
        QTest::newRow("bars appended to a grown file") << 100 << QByteArray("+bars") << NotShortenedNote(100);
    }
    void undoMeetsAnotherProgram()
    {
        QFETCH(int, sizeBefore);
        QFETCH(QByteArray, work);
        QFETCH(QString, note);
        const QByteArray before = RandomBytes(sizeBefore, 4);
        Disk disk;
        disk.named = before;
        disk.failAt = 5;  // open, lock, facts, read, write, and the flush fails
        bool done = false;
        // The undo's look is the second read; the work follows it at once.
        disk.before = [&](Disk& d, int) {
            if (done || d.log.count("read") != 2 || d.log.last() != "read")
                return;
            done = true;
            if (work.startsWith('+'))
                d.named->append(work.mid(1));
            else
                d.named->replace(0, work.size(), work);
        };
        FakePlace place(disk);
        const FileStatus written = WriteHeader(place, ToHeader(NewHeader()), {});
        QVERIFY(done);
        QVERIFY(!written.ok());
        QCOMPARE(written.error().description, SaveFailureText(ErrorText(disk.failure), note));
        if (work.startsWith('+')) {
            QCOMPARE(disk.named->left(sizeBefore), before);
            QVERIFY(disk.named->endsWith(work.mid(1)));
        } else {
            QCOMPARE(disk.named->left(kSize), work);
        }
    }

    // A lock another holder keeps is waited for with one back-off, three
    // seconds of pauses in all, then refused with its text.
    void heldLockIsWaitedForThenRefused()
    {
        Disk disk;
        disk.named = RandomBytes(1000, 5);
        disk.busyLock = true;
        FakePlace place(disk);
        const FileStatus written = WriteHeader(place, ToHeader(NewHeader()), {});
        QCOMPARE(written.error().kind, FileFailure::Busy);
        QVERIFY2(disk.paused >= 3000 && disk.paused < 3100, qPrintable(QString::number(disk.paused)));
        QCOMPARE(disk.log.count("write"), 0);
    }

    // An update writes only when its change alters the bytes, never creates,
    // and keeps every byte it was not told to change. A file it may not
    // write that already holds the change needs no writing; a prediction
    // goes as far as the write and writes nothing.
    void updateChangesOnlyWhatItIsTold_data()
    {
        QTest::addColumn<int>("sizeBefore");  // -1: no file
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("writing");     // Writing
        QTest::addColumn<int>("outcome");     // Update, or -1 for a failure
        const int write = int(Writing::Write);
        const int predict = int(Writing::Predict);
        QTest::newRow("changed") << 1000 << true << false << write << int(Update::Written);
        QTest::newRow("already so") << 1000 << false << false << write << int(Update::AlreadyHeld);
        QTest::newRow("short file") << 100 << true << false << write << -1;
        QTest::newRow("missing") << -1 << true << false << write << -1;
        QTest::newRow("read-only, already so") << 1000 << false << true << write << int(Update::AlreadyHeld);
        QTest::newRow("read-only, changed") << 1000 << true << true << write << -1;
        QTest::newRow("predicted, changed") << 1000 << true << false << predict << int(Update::Written);
        QTest::newRow("predicted, already so") << 1000 << false << false << predict << int(Update::AlreadyHeld);
        QTest::newRow("predicted, read-only") << 1000 << true << true << predict << -1;
    }
    void updateChangesOnlyWhatItIsTold()
    {
        QFETCH(int, sizeBefore);
        QFETCH(bool, changes);
        QFETCH(bool, readOnly);
        QFETCH(int, writing);
        QFETCH(int, outcome);
        const QByteArray before = sizeBefore < 0 ? QByteArray() : RandomBytes(sizeBefore, 6);
        Disk disk;
        if (sizeBefore >= 0)
            disk.named = before;
        disk.readOnly = readOnly;
        FakePlace place(disk);
        // Byte 7 changed, or given as it is.
        HeaderBytes values{};
        if (sizeBefore > 7)
            values[7] = std::uint8_t(before[7] + (changes ? 1 : 0));
        HeaderMask mask{};
        mask[7] = true;
        const auto updated = UpdateHeader(place, values, mask, Writing(writing));
        const bool written = outcome == int(Update::Written) && Writing(writing) == Writing::Write;
        QByteArray expected = before;
        if (written)
            expected[7] = char(expected[7] + 1);
        QCOMPARE(updated.ok() ? int(updated.value().kind) : -1, outcome);
        if (readOnly && !updated.ok())
            QCOMPARE(updated.error().description, ErrorText({Error::ReadOnly, 30}));
        QCOMPARE(disk.named.value_or(QByteArray()), expected);
        QCOMPARE(disk.made.has_value(), false);
        QCOMPARE(disk.log.count("write"), written ? 1 : 0);
        // The prediction opens and locks as the write does.
        QCOMPARE(disk.log.count("open for writing"), 1);
    }

    // An update in two halves, as a group of files is written: put() hands
    // the bytes over and flushes nothing, so that other files can be put
    // meanwhile; settle() flushes and closes. A failure in either half
    // undoes this file's own write with a save's rules; a failing close
    // after the flush is a note.
    void updateInTwoHalves_data()
    {
        QTest::addColumn<QString>("failing");  // the call of the write that fails; empty: none
        QTest::newRow("nothing fails") << QString();
        QTest::newRow("the write") << QStringLiteral("write");
        QTest::newRow("the flush") << QStringLiteral("sync");
        QTest::newRow("the close") << QStringLiteral("close");
    }
    void updateInTwoHalves()
    {
        QFETCH(QString, failing);
        const QByteArray before = RandomBytes(1000, 10);
        HeaderBytes values{};
        values[7] = std::uint8_t(before[7] + 1);
        HeaderMask mask{};
        mask[7] = true;
        QByteArray changed = before;
        changed[7] = char(values[7]);
        Disk disk;
        disk.named = before;
        FakePlace place(disk);
        auto update = BeginUpdate(place);
        QVERIFY(update.ok());
        const int begun = disk.calls;
        // The write's calls come next, in this order: its call fails.
        disk.failAt = failing.isEmpty() ? -1 : begun + int(QStringList{"write", "sync", "close"}.indexOf(failing));
        const auto decided = update.value()->put(values, mask, Writing::Write);
        if (failing == QLatin1String("write")) {
            QVERIFY(decided && !decided->ok());
            QCOMPARE(decided->error().description, ErrorText(disk.failure));
            QCOMPARE(disk.named, std::optional<QByteArray>(before));
            return;
        }
        QVERIFY(!decided);
        QCOMPARE(disk.log.mid(begun), QStringList{"write"});
        QCOMPARE(disk.named, std::optional<QByteArray>(changed));
        const auto settled = update.value()->settle();
        QCOMPARE(disk.log.value(begun + 1), QStringLiteral("sync"));
        if (failing == QLatin1String("sync")) {
            QVERIFY(!settled.ok());
            QCOMPARE(settled.error().description, ErrorText(disk.failure));
            QCOMPARE(disk.named, std::optional<QByteArray>(before));
            return;
        }
        QVERIFY(settled.ok());
        QCOMPARE(int(settled.value().kind), int(Update::Written));
        QCOMPARE(settled.value().note, failing.isEmpty() ? QString() : CloseFailedNote(ErrorText(disk.failure)));
        QCOMPARE(disk.named, std::optional<QByteArray>(changed));
    }

    // The save acts only on the file its confirmation described.
    void saveActsOnTheFileSeen_data()
    {
        QTest::addColumn<int>("seen");      // SeenFile::State
        QTest::addColumn<bool>("present");  // a file stands under the name now
        QTest::addColumn<quint64>("index"); // the seen file's index; the fake's file is 1
        QTest::addColumn<QString>("error"); // empty: saved
        QTest::newRow("the same file") << int(SeenFile::Present) << true << quint64(1) << QString();
        QTest::newRow("replaced") << int(SeenFile::Present) << true << quint64(9) << ReplacedAfterConfirmationText();
        QTest::newRow("removed") << int(SeenFile::Present) << false << quint64(1) << RemovedAfterConfirmationText();
        QTest::newRow("absent, still absent") << int(SeenFile::Absent) << false << quint64(0) << QString();
        QTest::newRow("absent, now present") << int(SeenFile::Absent) << true << quint64(0)
                                             << AppearedAfterConfirmationText();
    }
    void saveActsOnTheFileSeen()
    {
        QFETCH(int, seen);
        QFETCH(bool, present);
        QFETCH(quint64, index);
        QFETCH(QString, error);
        const QByteArray before = RandomBytes(1000, 8);
        Disk disk;
        if (present)
            disk.named = before;
        FakePlace place(disk);
        const FileStatus written = WriteHeader(place, ToHeader(NewHeader()), {SeenFile::State(seen), {1, index}});
        QCOMPARE(written.ok() ? QString() : written.error().description, error);
        QCOMPARE(written.ok() ? -1 : int(written.error().kind), error.isEmpty() ? -1 : int(FileFailure::NotAsConfirmed));
        if (!error.isEmpty())
            QCOMPARE(disk.named, present ? std::optional<QByteArray>(before) : std::nullopt);
        QCOMPARE(disk.made.has_value(), false);
    }

    // Another program gives the name to a file of its own just before the
    // new file is named: the new file is never put in its place. The file
    // functions then save into it as into any existing file; a save whose
    // confirmation saw no file refuses.
    void nameTakenBeforeNaming_data()
    {
        QTest::addColumn<int>("seen");  // SeenFile::State
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing seen") << int(SeenFile::Unknown) << QString();
        QTest::newRow("seen absent") << int(SeenFile::Absent) << AppearedAfterConfirmationText();
    }
    void nameTakenBeforeNaming()
    {
        QFETCH(int, seen);
        QFETCH(QString, error);
        const QByteArray theirs = RandomBytes(1000, 9);
        Disk disk;
        disk.before = [&](Disk& d, int) {
            if (!d.named && d.log.size() > 0 && d.log.last() == "sync")
                d.named = theirs;
        };
        FakePlace place(disk);
        const FileStatus written = WriteHeader(place, ToHeader(NewHeader()), {SeenFile::State(seen), {}});
        QCOMPARE(written.ok() ? QString() : written.error().description, error);
        QCOMPARE(written.ok() ? -1 : int(written.error().kind), error.isEmpty() ? -1 : int(FileFailure::NotAsConfirmed));
        QCOMPARE(disk.made.has_value(), false);
        QCOMPARE(*disk.named, error.isEmpty() ? NewHeader() + theirs.mid(kSize) : theirs);
    }
};

QTEST_GUILESS_MAIN(SavePlanTest)
#include "tst_saveplan.moc"
