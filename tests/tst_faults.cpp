#include "FaultTools.h"
#include "HeaderCodec.h"
#include "HeaderFile.h"
#include "MainWindow.h"
#include "ScriptedPrompts.h"
#include "TestFiles.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

// Every way a read or a save can meet a hostile file system, in one table,
// run once on the file operations and once through the window's Open, Save
// and Save As. Each row checks that the failure is reported with its
// description (in the window: the message the user reads) and that no byte
// of any file changes, except bytes 0-383 of a save that succeeds.

using namespace testfiles;

namespace {

enum class Setup {
    // reading
    Missing, Empty, Short383, Folder, Unreadable, Sparse4GiB,
    // writing
    LimitOnShortFile, LimitOnEmptyFile, FullTmpfs,
    SyncFailsLongFile, SyncFailsNewFile, SyncFailsShortFile,
    FolderTarget, VanishedAfterRead, ReplacedByShorter,
    Immutable, ReadOnlyMount, ReadOnlyFile, ReadOnlyFolder,
    OddName, OddNameNew, Sparse4GiBWrite,
    // names that are not valid UTF-8
    NotUtf8Name, NotUtf8NameWrite, NulInName, LoneSurrogateInName,
    // in the helper that starts as the program does
    ProgramSizeLimit, CloseFails, FolderSyncFails,
    // another program at work while the helper's flush is failing
    AppendDuringFailingSync, AppendToShortDuringFailingSync, KorvaneSaveDuringFailingSync, ForeignWriteDuringFailingSync,
    NameTakenDuringFailingSync,
};

// How the operation is run: as it is, under a file-size limit, without
// root's power over permission bits, or in the helper (under strace or
// prlimit, as `tool` says).
enum class Runner { InProcess, SizeLimit, NoOverride, Helper };

// What the tree must hold afterwards: nothing changed; the new header in the
// target, as after a save that succeeds; or, beside no other change, a
// target that equals the witness, a copy to which the other program's
// work was done as well.
enum class After { Unchanged, Written, AsWitness };

struct Scene {
    QString target;
    QString source;  // the header a save writes, unless it first reads target
    Runner runner = Runner::InProcess;
    rlim_t sizeLimit = 0;
    std::function<void()> betweenReadAndWrite;  // set: save what target held
    QStringList tool;               // the helper's command prefix
    std::function<void()> during;   // run while the helper's delayed flush waits
    After after = After::Unchanged;
    QString witness;
    QByteArray rawName;             // a target named by bytes that are not UTF-8
    QByteArray rawBytes;            // what that file holds
    QString skip;
};

struct Outcome {
    bool ok = false;
    QString error;          // the description, or the message the window shows
    QString details;        // the message's details
    HeaderBytes bytes{};    // what a save wrote, or what a read found
    faults::IoCount io;     // bytes moved by the operation itself; -1 unknown
};

constexpr qint64 kFourGiB = qint64(4) << 30;
const QString kSyncCall = QStringLiteral(KORVANE_SYNC_CALL);

// strace that makes one call fail with EIO; `path` limits it to calls on that file.
QStringList FailingCall(const QString& log, const QString& call, int when, bool delayed, const QString& path = {})
{
    QStringList tool = {"strace", "-f", "-o", log};
    if (!path.isEmpty())
        tool << "-P" << path;
    QString inject = QStringLiteral("inject=%1:error=EIO:when=%2").arg(call).arg(when);
    if (delayed)
        inject += QStringLiteral(":delay_enter=1000000");  // a second for the other program's work
    return tool << "-e" << "trace=" + call << "-e" << inject;
}

bool AppendTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Writes over the start of a file as a program that takes no locks would.
bool WriteAtStartUnlocked(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size();
}

HistoryHeader SourceHeader()
{
    HistoryHeader h;
    h.Version = 401;
    std::copy_n("EURUSD", 6, h.Symbol.begin());
    h.Period = 60;
    h.Quality = 99.9;
    h.MinLot = 10;
    h.Opaque3 = {9, 8, 7, 6};
    h.OpaqueTail.fill(0xAB);
    return h;
}

bool MakeSparse(const QString& path, const QByteArray& header)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header + RandomBytes(616, 11)) == 1000
           && file.seek(kFourGiB / 2) && file.write(RandomBytes(5000, 12)) == 5000
           && file.resize(kFourGiB);
}

}  // namespace

Q_DECLARE_METATYPE(Setup)

class FaultsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_row;
    std::vector<std::function<void()>> m_undo;
    std::unique_ptr<QTemporaryDir> m_aside;  // witnesses and files to move in, outside the row's tree
    QString m_mountError;  // why this process cannot mount, if it cannot
    QString m_straceError;
    QString m_secondSave;  // the error of a save that ran during the helper's, or "ok"

    QString path(const QString& name) const { return m_row->filePath(name); }

    void undo(std::function<void()> step) { m_undo.push_back(std::move(step)); }

    // The helper's flush is delayed and then fails; `work` is what another
    // program does meanwhile, to the target and to the witness alike.
    void racing(Scene& s, std::function<bool(const QString&)> work)
    {
        s.runner = Runner::Helper;
        s.tool = FailingCall(m_aside->filePath("log"), kSyncCall, 1, true);
        s.after = After::AsWitness;
        s.witness = m_aside->filePath("witness");
        if (QFile::exists(s.target))
            QFile::copy(s.target, s.witness);
        s.during = [witness = s.witness, work = std::move(work)] {
            if (!work(witness))
                qWarning("the other program's work failed");
        };
    }

    Scene prepare(Setup setup, bool window)
    {
        Scene s;
        s.source = path("source.hst");
        WriteFile(s.source, Encoded(SourceHeader()) + RandomBytes(616, 1));
        WriteFile(path("neighbour.hst"), RandomBytes(2000, 2));  // must never change
        auto file = [&](const QString& name, const QByteArray& bytes) {
            s.target = path(name);
            WriteFile(s.target, bytes);
        };
        switch (setup) {
        case Setup::Missing:
            s.target = path("missing.hst");
            break;
        case Setup::Empty:
            file("empty.hst", {});
            break;
        case Setup::Short383:
            file("short.hst", RandomBytes(383, 3));
            break;
        case Setup::Folder:
        case Setup::FolderTarget:
            s.target = path("folder");
            QDir(m_row->path()).mkdir("folder");
            WriteFile(path("folder/inside.hst"), RandomBytes(1000, 4));
            break;
        case Setup::Unreadable:
            file("unreadable.hst", RandomBytes(1000, 5));
            ::chmod(QFile::encodeName(s.target).constData(), 0);
            s.runner = Runner::NoOverride;
            break;
        case Setup::Sparse4GiB:
        case Setup::Sparse4GiBWrite:
            s.target = path("sparse.hst");
            if (!MakeSparse(s.target, Encoded(SourceHeader())))
                s.skip = QStringLiteral("no room here for a 4 GiB sparse file");
            break;
        case Setup::LimitOnShortFile:
            file("short.hst", RandomBytes(383, 6));
            s.runner = Runner::SizeLimit;
            s.sizeLimit = 383;
            break;
        case Setup::LimitOnEmptyFile:
            file("empty.hst", {});
            s.runner = Runner::SizeLimit;
            s.sizeLimit = 100;
            break;
        case Setup::FullTmpfs: {
            if (!m_mountError.isEmpty()) {
                s.skip = QStringLiteral("cannot mount a small tmpfs (%1)").arg(m_mountError);
                break;
            }
            QDir(m_row->path()).mkdir("full");
            if (const QString error = faults::MountTmpfs(path("full"), "size=4k"); !error.isEmpty()) {
                s.skip = QStringLiteral("cannot mount a small tmpfs (%1)").arg(error);
                break;
            }
            undo([folder = path("full")] { faults::Unmount(folder); });
            // One page: the filler takes it all.
            if (!WriteFile(path("full/filler"), RandomBytes(4096, 7)))
                s.skip = QStringLiteral("cannot fill the small tmpfs");
            s.target = path("full/new.hst");
            break;
        }
        case Setup::SyncFailsLongFile:
            file("long.hst", RandomBytes(10000, 8));
            s.runner = Runner::Helper;
            s.tool = FailingCall(m_aside->filePath("log"), kSyncCall, 1, false);
            break;
        case Setup::SyncFailsNewFile:
            s.target = path("new.hst");
            s.runner = Runner::Helper;
            s.tool = FailingCall(m_aside->filePath("log"), kSyncCall, 1, false);
            break;
        case Setup::SyncFailsShortFile:
            file("short.hst", RandomBytes(100, 9));
            s.runner = Runner::Helper;
            s.tool = FailingCall(m_aside->filePath("log"), kSyncCall, 1, false);
            break;
        case Setup::VanishedAfterRead:
            file("vanishing.hst", Encoded(SourceHeader()) + RandomBytes(3000, 10));
            s.betweenReadAndWrite = [target = s.target] { QFile::remove(target); };
            break;
        case Setup::ReplacedByShorter:
            file("replaced.hst", Encoded(SourceHeader()) + RandomBytes(3000, 13));
            s.betweenReadAndWrite = [target = s.target, shorter = path("shorter.tmp")] {
                WriteFile(shorter, RandomBytes(100, 14));
                std::rename(QFile::encodeName(shorter).constData(), QFile::encodeName(target).constData());
            };
            break;
        case Setup::Immutable:
            file("immutable.hst", RandomBytes(1000, 15));
            if (const QString error = faults::SetImmutable(s.target, true); !error.isEmpty())
                s.skip = QStringLiteral("cannot set the immutable attribute (chattr +i): %1").arg(error);
            else
                undo([target = s.target] { faults::SetImmutable(target, false); });
            break;
        case Setup::ReadOnlyMount: {
            QDir(m_row->path()).mkpath("ro-source");
            QDir(m_row->path()).mkpath("ro");
            WriteFile(path("ro-source/file.hst"), RandomBytes(1000, 16));
            s.target = path("ro/file.hst");
            const QString error = m_mountError.isEmpty()
                                      ? faults::BindReadOnly(path("ro-source"), path("ro")) : m_mountError;
            if (!error.isEmpty())
                s.skip = QStringLiteral("cannot make a read-only bind mount (%1)").arg(error);
            else
                undo([folder = path("ro")] { faults::Unmount(folder); });
            break;
        }
        case Setup::ReadOnlyFile:
            file("readonly.hst", RandomBytes(1000, 17));
            ::chmod(QFile::encodeName(s.target).constData(), 0444);
            s.runner = Runner::NoOverride;
            break;
        case Setup::ReadOnlyFolder:
            QDir(m_row->path()).mkdir("locked");
            ::chmod(QFile::encodeName(path("locked")).constData(), 0555);
            undo([folder = path("locked")] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
            s.target = path("locked/new.hst");
            s.runner = Runner::NoOverride;
            break;
        case Setup::OddName:
            file(QStringLiteral("Файл \"истории\" 'EUR USD' 60.hst"), RandomBytes(1000, 18));
            break;
        case Setup::OddNameNew:
            s.target = path(QStringLiteral("Новый \"файл\" 'EUR USD' M1.hst"));
            break;
        case Setup::NotUtf8Name:
        case Setup::NotUtf8NameWrite: {
            // As a name decoded from those bytes reads: 0xFF becomes U+FFFD.
            // Qt's own listings leave such a file out; Qt cannot remove it either.
            s.rawName = QFile::encodeName(m_row->path()) + "/EURUSD\xFF" "60.hst";
            undo([raw = s.rawName] { ::unlink(raw.constData()); });
            s.rawBytes = RandomBytes(1000, 19);
            const int fd = ::open(s.rawName.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, s.rawBytes.constData(), size_t(s.rawBytes.size())) != s.rawBytes.size())
                s.skip = QStringLiteral("this file system refuses a name that is not UTF-8");
            if (fd >= 0)
                ::close(fd);
            s.target = QFile::decodeName(s.rawName);
            break;
        }
        case Setup::NulInName:
            // The system would see only "EURUSD" and create that.
            s.target = path(QStringLiteral("EURUSD")) + QChar(0) + QStringLiteral("60.hst");
            break;
        case Setup::LoneSurrogateInName:
            s.target = path(QStringLiteral("EURUSD")) + QChar(0xD800) + QStringLiteral("60.hst");
            break;
        case Setup::ProgramSizeLimit:
            file("limited.hst", RandomBytes(1000, 20));
            s.runner = Runner::Helper;
            s.tool = QStringList{"prlimit", "--fsize=200"};
            if (QStandardPaths::findExecutable("prlimit").isEmpty())
                s.skip = QStringLiteral("prlimit is not installed");
            break;
        case Setup::CloseFails:
            file("closing.hst", RandomBytes(1000, 21));
            s.runner = Runner::Helper;
            // Through the window the preview's read closes the target first.
            s.tool = FailingCall(m_aside->filePath("log"), "close", window ? 2 : 1, false, s.target);
            s.after = After::Written;
            break;
        case Setup::FolderSyncFails:
            s.target = path("created.hst");
            s.runner = Runner::Helper;
            s.tool = FailingCall(m_aside->filePath("log"), kSyncCall, 1, false, m_row->path());
            s.after = After::Written;
            break;
        case Setup::AppendDuringFailingSync:
            file("growing.hst", RandomBytes(64 << 10, 22));
            racing(s, [target = s.target](const QString& witness) {
                const QByteArray bars = RandomBytes(5000, 23);
                return AppendTo(target, bars) && AppendTo(witness, bars);
            });
            break;
        case Setup::AppendToShortDuringFailingSync: {
            const QByteArray old = RandomBytes(100, 28);
            file("short-growing.hst", old);
            racing(s, [target = s.target, old](const QString& witness) {
                // The save has grown the file to 384 bytes; bars follow them.
                const QByteArray bars = RandomBytes(5000, 29);
                return WriteFile(witness, old + ReadFile(target).mid(100, 284) + bars) && AppendTo(target, bars);
            });
            break;
        }
        case Setup::KorvaneSaveDuringFailingSync:
            file("shared.hst", RandomBytes(1000, 24));
            racing(s, [this, target = s.target](const QString& witness) {
                HistoryHeader other = SourceHeader();
                other.Digits = 3;
                // Waits for the failing save's lock, then saves after it.
                const Status saved = WriteHeaderFile(target, other);
                m_secondSave = saved.ok() ? QStringLiteral("ok") : saved.error();
                return WriteAtStartUnlocked(witness, Encoded(other));
            });
            break;
        case Setup::ForeignWriteDuringFailingSync:
            file("foreign.hst", RandomBytes(1000, 25));
            racing(s, [target = s.target](const QString& witness) {
                const QByteArray theirs = RandomBytes(384, 26);
                return WriteAtStartUnlocked(target, theirs) && WriteAtStartUnlocked(witness, theirs);
            });
            break;
        case Setup::NameTakenDuringFailingSync:
            s.target = path("taken.hst");
            racing(s, [target = s.target, moved = m_aside->filePath("moved.tmp")](const QString& witness) {
                // mv moved.tmp taken.hst, as another program finishing its own file.
                return WriteFile(moved, RandomBytes(3000, 27)) && WriteFile(witness, ReadFile(moved))
                       && std::rename(QFile::encodeName(moved).constData(), QFile::encodeName(target).constData()) == 0;
            });
            break;
        }
        if (s.runner == Runner::Helper && s.tool.value(0) == "strace" && !m_straceError.isEmpty())
            s.skip = m_straceError;
        return s;
    }

    // Runs `operation` the way the scene asks, counting the bytes it moves.
    template <typename F>
    QString runGuarded(const Scene& s, Outcome& outcome, F operation)
    {
        std::unique_ptr<faults::SizeLimit> limit;
        std::unique_ptr<faults::WithoutPermissionOverride> plain;
        if (s.runner == Runner::SizeLimit) {
            limit = std::make_unique<faults::SizeLimit>(s.sizeLimit);
            if (!limit->ok())
                return faults::Why("setrlimit(RLIMIT_FSIZE)");
        } else if (s.runner == Runner::NoOverride) {
            plain = std::make_unique<faults::WithoutPermissionOverride>();
            if (!plain->ok() && ::geteuid() == 0)
                return QStringLiteral("root cannot give up its power over permission bits here (%1)")
                    .arg(faults::Why("capset"));
        }
        const faults::IoCount before = faults::ThreadIo();
        operation();
        const faults::IoCount after = faults::ThreadIo();
        if (before.read >= 0 && after.read >= 0) {
            outcome.io.read = after.read - before.read - before.ownRead;
            outcome.io.written = after.written - before.written;
        }
        return {};
    }

    // The save, in the helper, which starts as the program does and runs
    // under this test's locale, so its error texts are the ones SystemText gives.
    Outcome saveInHelper(const Scene& s, bool window)
    {
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LeakSanitizer cannot work under a tracer.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        helper.setProcessEnvironment(env);
        QStringList arguments = s.tool.mid(1);
        arguments << QStringLiteral(KORVANE_FAULT_WRITE);
        if (window)
            arguments << "--window";
        helper.start(s.tool.value(0), arguments << s.target << s.source);
        Outcome outcome;
        if (s.during) {
            // strace logs the call's name as the delay begins.
            QElapsedTimer waited;
            waited.start();
            while (!ReadFile(m_aside->filePath("log")).contains((kSyncCall + '(').toLatin1())
                   && helper.state() != QProcess::NotRunning && waited.elapsed() < 30000)
                QThread::msleep(5);
            s.during();
        }
        if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit) {
            outcome.error = QStringLiteral("helper did not finish");
            return outcome;
        }
        outcome.ok = helper.exitCode() == 0;
        const QString told = QString::fromUtf8(helper.readAllStandardOutput());
        outcome.error = told.section('\n', 0, 0);
        outcome.details = told.section('\n', 1);
        outcome.bytes = EncodeHeader(SourceHeader());
        return outcome;
    }

    // The read or the save on the file operations themselves.
    static void fileStep(const Scene& s, bool write, const HistoryHeader& header, Outcome& outcome)
    {
        if (write) {
            const Status written = WriteHeaderFile(s.target, header);
            outcome.ok = written.ok();
            outcome.error = written.error();
            outcome.bytes = EncodeHeader(header);
        } else {
            const auto read = ReadHeaderFile(s.target);
            outcome.ok = read.ok();
            outcome.error = read.ok() ? QString() : read.error().description;
            if (read.ok())
                outcome.bytes = EncodeHeader(read.value());
        }
    }

    // The same through the window: Open for a read; for a save, Save when
    // the target was opened first, Save As otherwise. The user's answer is Yes.
    static void windowStep(const Scene& s, bool write, MainWindow& window, ScriptedPrompts& prompts,
                           Outcome& outcome)
    {
        if (!write || !s.betweenReadAndWrite)
            prompts.files.push_back(s.target);
        if (write)
            prompts.answers.push_back(true);
        const HistoryHeader opened = window.Header();
        if (!write)
            window.Open();
        else if (s.betweenReadAndWrite)
            window.SaveHeader();
        else
            window.SaveAs();
        outcome.ok = prompts.messages.isEmpty();
        outcome.error = prompts.messages.join('\n');
        outcome.details = prompts.messageDetails.join('\n');
        // An unedited save writes back exactly the header it opened.
        outcome.bytes = EncodeHeader(write ? opened : window.Header());
    }

    // `expected` is part of the description; the window must also show
    // `message` (when not empty) as the whole text of its message box.
    void checkOutcome(const Outcome& outcome, const QString& expected, const QString& message,
                      const Scene& scene, const snapshot::TreeState& before, bool write, int reads)
    {
        const snapshot::TreeState after = snapshot::Take(m_row->path());
        const QString name = scene.target.mid(m_row->path().size() + 1);
        if (!expected.isEmpty()) {
            QVERIFY2(!outcome.ok, "the fault went unnoticed");
            if (!message.isEmpty())
                QCOMPARE(outcome.error, message);
            const QString told = outcome.error + '\n' + outcome.details;
            QVERIFY2(told.contains(expected),
                     qPrintable(QStringLiteral("told \"%1\", expected \"%2\"").arg(told, expected)));
        } else {
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
        }
        if (!scene.rawName.isEmpty()) {
            QFile raw;
            const int fd = ::open(scene.rawName.constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0 && raw.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(raw.readAll(), scene.rawBytes);
        }
        if (scene.after == After::AsWitness) {
            const QString changed = snapshot::FirstDifference(before, after, name);
            QVERIFY2(changed.isEmpty(), qPrintable(changed));
            QVERIFY2(ReadFile(scene.target) == ReadFile(scene.witness), "the target is not what the other program left");
        } else if (scene.after == After::Unchanged && !expected.isEmpty()) {
            const QString changed = snapshot::FirstDifference(before, after);
            QVERIFY2(changed.isEmpty(), qPrintable(changed));
        } else {
            const QString changed = snapshot::FirstDifference(before, after, name);
            QVERIFY2(changed.isEmpty(), qPrintable(changed));
            QVERIFY(after.count(name));
            const snapshot::FileState& now = after.at(name);
            QCOMPARE(now.head, ToByteArray(outcome.bytes));
            if (before.count(name)) {
                const snapshot::FileState& was = before.at(name);
                QCOMPARE(now.size, std::max(was.size, snapshot::kHeaderSize));
                QCOMPARE(now.rest, was.rest);
            } else {
                QCOMPARE(now.size, snapshot::kHeaderSize);
            }
        }
        // Whatever the file's size, only its header is ever read or written;
        // a failed save reads it once more, to see whether it may put it back.
        if (write && !outcome.ok)
            ++reads;
        if (outcome.io.read >= 0) {
            QVERIFY2(outcome.io.read <= reads * snapshot::kHeaderSize,
                     qPrintable(QStringLiteral("read %1 bytes").arg(outcome.io.read)));
            // A failed save may put the old bytes back: twice the header at most.
            QVERIFY2(outcome.io.written <= (write ? 2 * snapshot::kHeaderSize : 0),
                     qPrintable(QStringLiteral("wrote %1 bytes").arg(outcome.io.written)));
        }
    }

private slots:
    void initTestCase()
    {
        // The C library reads its message catalogue as it words its first
        // error; that read is not the file layer's.
        (void)std::strerror(ENOENT);
        m_mountError = faults::PrivateMounts();
        if (QStandardPaths::findExecutable("strace").isEmpty())
            m_straceError = QStringLiteral("strace is not installed, so fdatasync cannot be made to fail");
        else if (QProcess::execute("strace", {"-o", "/dev/null", "true"}) != 0)
            m_straceError = QStringLiteral("strace cannot trace here (ptrace is not allowed)");
    }

    void init()
    {
        m_row = std::make_unique<QTemporaryDir>();
        m_aside = std::make_unique<QTemporaryDir>();
        QVERIFY(m_row->isValid() && m_aside->isValid());
        m_secondSave.clear();
    }

    void cleanup()
    {
        for (auto step = m_undo.rbegin(); step != m_undo.rend(); ++step)
            (*step)();
        m_undo.clear();
        m_row.reset();
        m_aside.reset();
    }

    void faults_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("expected");  // part of the description; empty: succeeds

        QTest::newRow("read: missing") << Setup::Missing << false << SystemText(ENOENT);
        QTest::newRow("read: empty") << Setup::Empty << false << "файл короче 384 байт";
        QTest::newRow("read: 383 bytes") << Setup::Short383 << false << "файл короче 384 байт";
        QTest::newRow("read: a folder") << Setup::Folder << false << "это не обычный файл";
        QTest::newRow("read: no read permission") << Setup::Unreadable << false << SystemText(EACCES);
        QTest::newRow("read: 4 GiB sparse file") << Setup::Sparse4GiB << false << QString();

        QTest::newRow("write: size limit 383, 383-byte file") << Setup::LimitOnShortFile << true << SystemText(EFBIG);
        QTest::newRow("write: size limit 100, empty file") << Setup::LimitOnEmptyFile << true << SystemText(EFBIG);
        QTest::newRow("write: full tmpfs, new file") << Setup::FullTmpfs << true << SystemText(ENOSPC);
        QTest::newRow("write: fdatasync fails, 10000-byte file") << Setup::SyncFailsLongFile << true << SystemText(EIO);
        QTest::newRow("write: fdatasync fails, new file") << Setup::SyncFailsNewFile << true << SystemText(EIO);
        QTest::newRow("write: fdatasync fails, 100-byte file") << Setup::SyncFailsShortFile << true << SystemText(EIO);
        QTest::newRow("write: target is a folder") << Setup::FolderTarget << true << SystemText(EISDIR);
        QTest::newRow("write: target vanished after reading") << Setup::VanishedAfterRead << true << QString();
        QTest::newRow("write: target replaced by a shorter file") << Setup::ReplacedByShorter << true << QString();
        QTest::newRow("write: immutable file") << Setup::Immutable << true << SystemText(EPERM);
        QTest::newRow("write: read-only mount") << Setup::ReadOnlyMount << true << SystemText(EROFS);
        QTest::newRow("write: read-only file") << Setup::ReadOnlyFile << true << SystemText(EACCES);
        QTest::newRow("write: new file in a read-only folder") << Setup::ReadOnlyFolder << true << SystemText(EACCES);
        QTest::newRow("write: Cyrillic, spaces and quotes in the name") << Setup::OddName << true << QString();
        QTest::newRow("write: the same kind of name, new file") << Setup::OddNameNew << true << QString();
        QTest::newRow("write: 4 GiB sparse file") << Setup::Sparse4GiBWrite << true << QString();

        const QString inexactName = QStringLiteral("имя файла нельзя передать системе в точности: в нём есть байты"
                                                   " не в кодировке UTF-8 или знаки, которых не бывает в именах"
                                                   " файлов. Переименуйте файл и повторите попытку");
        QTest::newRow("read: name not valid UTF-8") << Setup::NotUtf8Name << false << inexactName;
        QTest::newRow("write: name not valid UTF-8") << Setup::NotUtf8NameWrite << true << inexactName;
        QTest::newRow("write: NUL in the name") << Setup::NulInName << true << inexactName;
        QTest::newRow("write: lone surrogate in the name") << Setup::LoneSurrogateInName << true << inexactName;

        QTest::newRow("write: size limit 200 in the program, 1000-byte file")
            << Setup::ProgramSizeLimit << true << SystemText(EFBIG);
        QTest::newRow("write: close fails after the flush")
            << Setup::CloseFails << true
            << "новый заголовок записан в файл и сохранён на диске, но при закрытии файла система сообщила об"
               " ошибке: " + SystemText(EIO);
        QTest::newRow("write: folder sync fails for a new file")
            << Setup::FolderSyncFails << true
            << "файл создан, новый заголовок записан в него и сохранён на диске, но запись о файле в папке не"
               " удалось сохранить на диске: " + SystemText(EIO) + ". После сбоя питания файла может не оказаться";

        QTest::newRow("write: bars appended during a failing save")
            << Setup::AppendDuringFailingSync << true << SystemText(EIO);
        QTest::newRow("write: bars appended to a short file during a failing save")
            << Setup::AppendToShortDuringFailingSync << true
            << SystemText(EIO) + "; прежние байты заголовка возвращены, но файл не укорочен до прежних 100 байт:"
                                 " пока шло сохранение, в него дописали данные, и байты с 100 по 383 остались"
                                 " от нового заголовка";
        QTest::newRow("write: another Korvane saves during a failing save")
            << Setup::KorvaneSaveDuringFailingSync << true << SystemText(EIO);
        QTest::newRow("write: a program without locks writes the header during a failing save")
            << Setup::ForeignWriteDuringFailingSync << true
            << SystemText(EIO) + "; прежний заголовок не возвращён: пока шло сохранение, байты 0–383 изменила"
                                 " другая программа, и в файле оставлено то, что она записала";
        QTest::newRow("write: new name taken by another file during a failing save")
            << Setup::NameTakenDuringFailingSync << true << SystemText(EIO);
    }

    void faults() { run(false); }

    void throughTheWindow_data() { faults_data(); }
    void throughTheWindow() { run(true); }

private:
    void run(bool throughWindow)
    {
        QFETCH(Setup, setup);
        QFETCH(bool, write);
        QFETCH(QString, expected);
        const Scene scene = prepare(setup, throughWindow);
        if (!scene.skip.isEmpty())
            QSKIP(qPrintable(scene.skip));

        ScriptedPrompts prompts;
        std::unique_ptr<MainWindow> window;
        if (throughWindow)
            window = std::make_unique<MainWindow>(&prompts);

        // A save follows an open: of the target itself when something is to
        // happen to it in between, of the source file otherwise.
        HistoryHeader header;
        if (write) {
            const QString first = scene.betweenReadAndWrite ? scene.target : scene.source;
            if (window) {
                prompts.files.push_back(first);
                window->Open();
                QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
                header = window->Header();
            } else {
                const auto read = ReadHeaderFile(first);
                QVERIFY2(read.ok(), qPrintable(read.error().description));
                header = read.value();
            }
            if (scene.betweenReadAndWrite)
                scene.betweenReadAndWrite();
        }
        const snapshot::TreeState before = snapshot::Take(m_row->path());

        Outcome outcome;
        if (scene.runner == Runner::Helper) {
            outcome = saveInHelper(scene, throughWindow);
        } else {
            const QString refused = runGuarded(scene, outcome, [&] {
                if (window)
                    windowStep(scene, write, *window, prompts, outcome);
                else
                    fileStep(scene, write, header, outcome);
            });
            if (!refused.isEmpty())
                QSKIP(qPrintable(refused));
        }
        if (window && scene.runner != Runner::Helper && write) {
            QCOMPARE(prompts.questions.size(), 1);
            QVERIFY(prompts.questions.first().contains(scene.target));
        }

        // The load-failure message names a cause only for a header that does
        // not fill, so for a file that cannot be read it ends after "файл! "
        // and the description goes into its details.
        QString message;
        if (throughWindow && !expected.isEmpty())
            message = write ? QStringLiteral("При сохранении произошла ошибка: ") + expected
                            : QStringLiteral("Не удалось загрузить файл! ");
        // The window's save reads the target's header once more, to list in
        // the confirmation what will change.
        const int reads = throughWindow && write ? 2 : 1;
        checkOutcome(outcome, expected, message, scene, before, write, reads);
        if (setup == Setup::KorvaneSaveDuringFailingSync)
            QCOMPARE(m_secondSave, QStringLiteral("ok"));
    }
};

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
