#include "FaultTools.h"
#include "ScriptedPrompts.h"
#include "editor/MainWindow.h"
#include "header/FileNames.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"
#include "tests/support/NoJournal.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TreeSnapshot.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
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

// How the operation is run: as it is, under a file-size limit, without
// root's power over permission bits, or in the helper (under strace or
// prlimit, as `tool` says).
enum class Runner { InProcess, SizeLimit, NoOverride, Helper };

// What the tree must hold afterwards: nothing changed; the new header in the
// target, as after a save that succeeds; or, beside no other change, a
// target that equals the witness, a copy to which the other program's
// work was done as well.
// Killed: the helper died on the way, and the target is either as before or
// holds the new header whole; a private file of the save may be left beside.
enum class After { Unchanged, Written, AsWitness, Killed };

struct Scene {
    QString target;
    QString source;  // the header a save writes, unless it first reads target
    Runner runner = Runner::InProcess;
    rlim_t sizeLimit = 0;
    std::function<void()> betweenReadAndWrite;  // set: save what target held
    QStringList tool;               // the helper's command prefix
    QString waitFor;                // what the log shows once the delay `during` waits for has begun
    int waitCount = 1;              // how many times it must show it
    std::function<void()> during;   // run while the helper's delayed call waits
    std::function<QString()> check;  // anything else the row needs; empty when right
    After after = After::Unchanged;
    QString witness;
    QString lands;                  // where a new file must appear, when not under target's own name
    QByteArray rawName;             // a target named by bytes that are not UTF-8
    QByteArray rawBytes;            // what that file holds
    QString skip;
    // A private file of the save is left beside the target, and the texts
    // name it where they have %1.
    bool strayLeft = false;
};

// The row's folders and what the machine allows, for a row's set-up.
struct Room {
    QTemporaryDir* row = nullptr;
    QTemporaryDir* aside = nullptr;  // witnesses and files to move in, outside the row's tree
    std::vector<std::function<void()>>* undo = nullptr;
    QString mountError;  // why this process cannot mount, if it cannot
    QString straceError;
    QString hostError;   // why this process cannot have a host name of its own
    bool window = false;

    QString path(const QString& name) const { return row->filePath(name); }
    QString beside(const QString& name) const { return aside->filePath(name); }
    void later(std::function<void()> step) const { undo->push_back(std::move(step)); }
};

// A row's set-up: the target, and what is done to it or around it.
using Setup = std::function<void(Room&, Scene&)>;

struct Outcome {
    bool ok = false;
    QString error;          // the description, or the message the window shows
    QString details;        // the message's details
    QString note;           // what a save that succeeded said went wrong after the header was durable
    HeaderBytes bytes{};    // what a save wrote, or what a read found
    faults::IoCount io;     // bytes moved by the operation itself; -1 unknown
};

constexpr qint64 kFourGiB = qint64(4) << 30;
const QString kSyncCall = QStringLiteral(KORVANE_SYNC_CALL);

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

bool Move(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Opaque bytes of its own, which a save must carry over untouched.
HistoryHeader SourceHeader()
{
    return sample::With([](HistoryHeader& h) {
        h.Quality = 99.9;
        h.Opaque3 = {9, 8, 7, 6};
        h.OpaqueTail.fill(0xAB);
    });
}

QByteArray Header()
{
    return Encoded(SourceHeader());
}

// --- Targets

Setup At(const QString& name)
{
    return [=](Room& room, Scene& s) { s.target = room.path(name); };
}

Setup File(const QString& name, const QByteArray& bytes)
{
    return [=](Room& room, Scene& s) {
        s.target = room.path(name);
        WriteFile(s.target, bytes);
    };
}

Setup Folder()
{
    return [](Room& room, Scene& s) {
        s.target = room.path("folder");
        QDir(room.row->path()).mkdir("folder");
        WriteFile(room.path("folder/inside.hst"), RandomBytes(1000, 4));
    };
}

Setup Sparse()
{
    return [](Room& room, Scene& s) {
        s.target = room.path("sparse.hst");
        QFile file(s.target);
        if (!(file.open(QIODevice::WriteOnly) && file.write(Header() + RandomBytes(616, 11)) == 1000
              && file.seek(kFourGiB / 2) && file.write(RandomBytes(5000, 12)) == 5000 && file.resize(kFourGiB)))
            s.skip = QStringLiteral("no room here for a 4 GiB sparse file");
    };
}

// A file named by bytes that are not UTF-8, as a name decoded from them
// reads: 0xFF becomes U+FFFD. Qt's own listings leave such a file out; Qt
// cannot remove it either.
Setup NotUtf8Name()
{
    return [](Room& room, Scene& s) {
        s.rawName = QFile::encodeName(room.row->path()) + "/EURUSD\xFF" "60.hst";
        room.later([raw = s.rawName] { ::unlink(raw.constData()); });
        s.rawBytes = RandomBytes(1000, 19);
        const int fd = ::open(s.rawName.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, s.rawBytes.constData(), size_t(s.rawBytes.size())) != s.rawBytes.size())
            s.skip = QStringLiteral("this file system refuses a name that is not UTF-8");
        if (fd >= 0)
            ::close(fd);
        s.target = FileNameFromBytes(s.rawName);
    };
}


// A folder of its own file system: a tmpfs of `options` at `folder`.
Setup InTmpfs(const QString& folder, const char* options, Setup inside)
{
    return [=](Room& room, Scene& s) {
        QDir(room.row->path()).mkdir(folder);
        const QString error = room.mountError.isEmpty() ? faults::MountTmpfs(room.path(folder), options)
                                                        : room.mountError;
        if (!error.isEmpty()) {
            s.skip = QStringLiteral("cannot mount a small tmpfs (%1)").arg(error);
            return;
        }
        room.later([at = room.path(folder)] { faults::Unmount(at); });
        inside(room, s);
    };
}

// A folder on NTFS through ntfs-3g, as a Windows partition is mounted on
// Linux: a file system without O_TMPFILE or RENAME_NOREPLACE.
Setup InNtfs(const QString& folder, Setup inside)
{
    return [=](Room& room, Scene& s) {
        if (!room.mountError.isEmpty()) {
            s.skip = QStringLiteral("cannot mount (%1)").arg(room.mountError);
            return;
        }
        QDir(room.row->path()).mkdir(folder);
        if (const QString error = faults::MountNtfs(room.beside("ntfs.img"), room.path(folder)); !error.isEmpty()) {
            s.skip = error;
            return;
        }
        room.later([at = room.path(folder)] { faults::Unmount(at); });
        inside(room, s);
    };
}

// --- What is done to the target

Setup Then(Setup first, std::function<void(Room&, Scene&)> next)
{
    return [=](Room& room, Scene& s) {
        first(room, s);
        if (s.skip.isEmpty())
            next(room, s);
    };
}

// Without root's power over permission bits, after chmod to `mode`.
Setup Mode(Setup target, mode_t mode)
{
    return Then(target, [=](Room&, Scene& s) {
        ::chmod(QFile::encodeName(s.target).constData(), mode);
        s.runner = Runner::NoOverride;
    });
}

Setup SizeLimited(Setup target, rlim_t limit)
{
    return Then(target, [=](Room&, Scene& s) {
        s.runner = Runner::SizeLimit;
        s.sizeLimit = limit;
    });
}

// The save opens the target first, then `work` happens before the save.
Setup ThenBeforeSave(Setup target, std::function<void(Room&, const QString&)> work)
{
    return Then(target, [=](Room& room, Scene& s) {
        s.betweenReadAndWrite = [&room, work, target = s.target] { work(room, target); };
    });
}

// In the helper under strace with its `injections` ("fdatasync:error=EIO:when=1"),
// traced on the row's folder or the target only when `only` says so;
// `during` waits for `waitFor` in the log.
enum class Only { Everything, Folder, Target };
Setup Traced(Setup target, QStringList injections, Only only = Only::Everything, QString waitFor = {})
{
    return Then(target, [=](Room& room, Scene& s) {
        s.runner = Runner::Helper;
        s.tool = QStringList{"strace", "-f", "-o", room.beside("log")};
        if (only != Only::Everything)
            s.tool << "-P" << (only == Only::Folder ? room.row->path() : s.target);
        QStringList calls;
        for (const QString& injection : injections) {
            calls << injection.section(':', 0, 0);
            s.tool << "-e" << "inject=" + injection;
        }
        s.tool << "-e" << "trace=" + calls.join(',');
        s.waitFor = waitFor;
        if (!room.straceError.isEmpty())
            s.skip = room.straceError;
    });
}

// `call` fails with EIO at its `when`th time, after a second's delay for
// the other program's work when `delayed`.
Setup Failing(Setup target, const QString& call, int when = 1, bool delayed = false, Only only = Only::Everything)
{
    QString injection = QStringLiteral("%1:error=EIO:when=%2").arg(call).arg(when);
    if (delayed)
        injection += QStringLiteral(":delay_enter=1000000");
    return Traced(target, {injection}, only, call + '(');
}

// The helper is killed as it enters `call` for the `when`th time.
Setup Killed(Setup target, const QString& call, int when = 1)
{
    return Then(Traced(target, {QStringLiteral("%1:signal=SIGKILL:when=%2").arg(call).arg(when)}),
                [](Room&, Scene& s) { s.after = After::Killed; });
}

Setup SyncFails(Setup target)
{
    return Failing(target, kSyncCall);
}

using Work = std::function<bool(Room&, const QString& target, const QString& witness)>;

// Another program's `work` on the target, and on the witness alike, while
// the traced helper waits in its delayed call.
Setup Meanwhile(Setup traced, Work work)
{
    return Then(traced, [=](Room& room, Scene& s) {
        s.after = After::AsWitness;
        s.witness = room.beside("witness");
        if (QFile::exists(s.target))
            QFile::copy(s.target, s.witness);
        s.during = [&room, work, target = s.target, witness = s.witness] {
            if (!work(room, target, witness))
                qWarning("the other program's work failed");
        };
    });
}

// The helper's flush is delayed and then fails; the work happens meanwhile.
Setup Racing(Setup target, Work work)
{
    return Meanwhile(Failing(target, kSyncCall, 1, true), work);
}

// The name 0xFF decodes to, U+FFFD, is another file's.
Setup ReplacementCharacterBeside(Setup target)
{
    return Then(target, [](Room& room, Scene&) {
        WriteFile(room.path(QStringLiteral("EURUSD\uFFFD60.hst")), Header() + RandomBytes(1000, 32));
    });
}

Setup Skipped(Setup target, bool skip, const QString& why)
{
    return Then(target, [=](Room&, Scene& s) {
        if (skip)
            s.skip = why;
    });
}

}  // namespace

Q_DECLARE_METATYPE(Setup)

class FaultsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_row;
    std::unique_ptr<QTemporaryDir> m_aside;
    std::vector<std::function<void()>> m_undo;
    QString m_mountError;
    QString m_straceError;
    QString m_hostError;

    Scene prepare(const Setup& setup, bool window, Room& room)
    {
        room = {m_row.get(), m_aside.get(), &m_undo, m_mountError, m_straceError, m_hostError, window};
        Scene s;
        s.source = room.path("source.hst");
        WriteFile(s.source, Header() + RandomBytes(616, 1));
        WriteFile(room.path("neighbour.hst"), RandomBytes(2000, 2));  // must never change
        setup(room, s);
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
        if (s.during) {
            // strace logs the call's name as the delay begins.
            QElapsedTimer waited;
            waited.start();
            bool finished = false;
            while (ReadFile(m_aside->filePath("log")).count(s.waitFor.toLatin1()) < s.waitCount && waited.elapsed() < 30000
                   && !(finished = helper.waitForFinished(5))) {
            }
            s.during();
            if (finished) {
                // A build that never makes the call: the work came after the save.
                return finishedHelper(helper);
            }
        }
        if (!helper.waitForFinished(60000)) {
            Outcome outcome;
            outcome.error = QStringLiteral("helper did not finish");
            return outcome;
        }
        return finishedHelper(helper);
    }

    static Outcome finishedHelper(QProcess& helper)
    {
        Outcome outcome;
        // strace ends as its tracee did: killed by the same signal.
        if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() > 3) {
            outcome.error = QStringLiteral("killed");
            return outcome;
        }
        outcome.ok = helper.exitCode() == 0;
        const QString told = QString::fromUtf8(helper.readAllStandardOutput());
        if (outcome.ok) {
            outcome.note = told;
        } else {
            outcome.error = told.section('\n', 0, 0);
            outcome.details = told.section('\n', 1);
        }
        outcome.bytes = EncodeHeader(SourceHeader());
        return outcome;
    }

    // The read or the save on the file operations themselves.
    static void fileStep(const Scene& s, bool write, const HistoryHeader& header, const SeenFile& seen,
                         Outcome& outcome)
    {
        if (write) {
            const FileStatus written = WriteHeaderFile(s.target, header, seen);
            outcome.ok = written.ok();
            outcome.error = written.ok() ? QString() : written.error().description;
            if (written.ok())
                outcome.note = written.value().note;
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
        // A save that succeeded with a note says so in a warning, a failure
        // in a message of its own.
        const bool noted = write && prompts.messages.size() == 1 && prompts.messageIcons.back() == Prompts::Icon::Warning;
        outcome.ok = prompts.messages.isEmpty() || noted;
        (noted ? outcome.note : outcome.error) = prompts.messages.join('\n');
        outcome.details = prompts.messageDetails.join('\n');
        // An unedited save writes back exactly the header it opened.
        outcome.bytes = EncodeHeader(write ? opened : window.Header());
    }

    // `expected` is part of the description; the window must also show
    // `message` (when not empty) as the whole text of its message box.
    // `note`: what a save that succeeds must say went wrong after it; in the
    // window, the whole text of its warning.
    void checkOutcome(const Outcome& outcome, QString expected, QString message, QString note, bool throughWindow,
                      const Scene& scene, const snapshot::TreeState& before, bool write, int reads)
    {
        snapshot::TreeState after = snapshot::Take(m_row->path());
        const QString name = scene.lands.isEmpty() ? scene.target.mid(m_row->path().size() + 1) : scene.lands;
        if (scene.after == After::Killed) {
            QCOMPARE(outcome.error, QStringLiteral("killed"));
            snapshot::TreeState left = after;
            // A private file of the save may be left: never more than a header.
            for (auto file = left.begin(); file != left.end();) {
                const bool stray = !before.count(file->first) && file->first.contains(".korvane-");
                QVERIFY2(!stray || file->second.size <= snapshot::kHeaderSize, qPrintable(file->first));
                file = stray ? left.erase(file) : std::next(file);
            }
            const QString changed = snapshot::FirstDifference(before, left, name);
            QVERIFY2(changed.isEmpty(), qPrintable(changed));
            QVERIFY2(left.count(name) == before.count(name)
                         || (left.at(name).size == snapshot::kHeaderSize && left.at(name).head == Header()),
                     "the name holds a part of the new file");
            return;
        }
        if (scene.strayLeft) {
            // The one private file left, as the texts name it.
            QStringList strays;
            for (auto file = after.begin(); file != after.end();) {
                const bool stray = !before.count(file->first) && file->first.contains(".korvane-");
                if (stray)
                    strays << file->first;
                file = stray ? after.erase(file) : std::next(file);
            }
            QCOMPARE(strays.size(), 1);
            const QString shown = m_row->path() + '/' + strays.first();
            for (QString* text : {&expected, &message, &note})
                if (text->contains(QLatin1String("%1")))
                    *text = text->arg(shown);
        }
        if (!expected.isEmpty()) {
            QVERIFY2(!outcome.ok, "the fault went unnoticed");
            if (!message.isEmpty())
                QCOMPARE(outcome.error, message);
            const QString told = outcome.error + '\n' + outcome.details;
            QVERIFY2(told.contains(expected),
                     qPrintable(QStringLiteral("told \"%1\", expected \"%2\"").arg(told, expected)));
        } else {
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
            const QString said = note.isEmpty() ? QString()
                                 : throughWindow ? QStringLiteral("Заголовок ") + SavedWithNoteText(note) + '.'
                                                 : note;
            QCOMPARE(outcome.note, said);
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
        // a failed save reads it twice more, to see whether it may put it
        // back and right before it does.
        if (write && !outcome.ok)
            reads += 2;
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
        m_hostError = faults::PrivateHostName();
        // A lease's holder is told by SIGIO when another program opens its file.
        std::signal(SIGIO, SIG_IGN);
        // UBSan's first check of each dynamic type writes to a pipe of its
        // own, which the rows would count as the operation's writes.
        QTemporaryDir warm;
        WriteFile(warm.filePath("empty.hst"), {});
        ReadHeaderFile(warm.filePath("missing.hst"));
        ReadHeaderFile(warm.filePath("empty.hst"));
        WriteHeaderFile(warm.filePath("empty.hst"), SourceHeader());
        WriteHeaderFile(warm.filePath("new.hst"), SourceHeader());
        ScriptedPrompts prompts;
        prompts.files.push_back(warm.filePath("missing.hst"));
        MainWindow(&prompts).Open();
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
        QTest::addColumn<bool>("write");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("expected");  // part of the description; empty: succeeds
        QTest::addColumn<QString>("note");      // what a save that succeeds says failed after it
        auto read = [](const char* name, Setup setup, const QString& expected) {
            QTest::newRow(name) << false << setup << expected << QString();
        };
        auto write = [](const QByteArray& name, Setup setup, const QString& expected) {
            QTest::newRow(name.constData()) << true << setup << expected << QString();
        };
        auto savedWith = [](const QByteArray& name, Setup setup, const QString& note) {
            QTest::newRow(name.constData()) << true << setup << QString() << note;
        };
        const QString tooShort = TooShortText();
        const QString notFile = NotRegularFileText();
        const bool noPrlimit = QStandardPaths::findExecutable("prlimit").isEmpty();

        read("read: missing", At("missing.hst"), SystemText(ENOENT));
        read("read: empty", File("empty.hst", {}), tooShort);
        read("read: 383 bytes", File("short.hst", RandomBytes(383, 3)), tooShort);
        read("read: a folder", Folder(), notFile);
        read("read: no read permission", Mode(File("unreadable.hst", RandomBytes(1000, 5)), 0), SystemText(EACCES));
        read("read: 4 GiB sparse file", Sparse(), {});

        write("write: size limit 383, 383-byte file", SizeLimited(File("short.hst", RandomBytes(383, 6)), 383),
              SystemText(EFBIG));
        write("write: size limit 100, empty file", SizeLimited(File("empty.hst", {}), 100), SystemText(EFBIG));
        write("write: full tmpfs, new file",
              InTmpfs("full", "size=4k", Then(At("full/new.hst"), [](Room& room, Scene& s) {
                  // One page: the filler takes it all.
                  if (!WriteFile(room.path("full/filler"), RandomBytes(4096, 7)))
                      s.skip = QStringLiteral("cannot fill the small tmpfs");
              })),
              SystemText(ENOSPC));
        write("write: fdatasync fails, 10000-byte file", SyncFails(File("long.hst", RandomBytes(10000, 8))),
              SystemText(EIO));
        write("write: fdatasync fails, new file", SyncFails(At("new.hst")), SystemText(EIO));
        write("write: fdatasync fails, 100-byte file", SyncFails(File("short.hst", RandomBytes(100, 9))),
              SystemText(EIO));
        write("write: target is a folder", Folder(), NotRegularFileText());
        write("write: target vanished after reading",
              ThenBeforeSave(File("vanishing.hst", Header() + RandomBytes(3000, 10)),
                             [](Room&, const QString& target) { QFile::remove(target); }),
              RemovedAfterConfirmationText());
        write("write: target replaced by a shorter file",
              ThenBeforeSave(File("replaced.hst", Header() + RandomBytes(3000, 13)),
                             [](Room& room, const QString& target) {
                                 WriteFile(room.path("shorter.tmp"), RandomBytes(100, 14));
                                 Move(room.path("shorter.tmp"), target);
                             }),
              ReplacedAfterConfirmationText());
        // ext4 gives a file made at once after a removal the removed one's
        // inode: the birth time and the inode generation tell them apart.
        write("write: target removed and made again after reading",
              ThenBeforeSave(File("recreated.hst", Header() + RandomBytes(3000, 38)),
                             [](Room& room, const QString& target) {
                                 if (!RemadeUnderItsNumber(target, RandomBytes(500, 39), room.aside->path()))
                                     qWarning("the file made again did not get the removed one's inode");
                             }),
              RemovedAfterConfirmationText());
        write("write: immutable file", Then(File("immutable.hst", RandomBytes(1000, 15)), [](Room& room, Scene& s) {
                  if (const QString error = faults::SetImmutable(s.target, true); !error.isEmpty())
                      s.skip = QStringLiteral("cannot set the immutable attribute (chattr +i): %1").arg(error);
                  else
                      room.later([target = s.target] { faults::SetImmutable(target, false); });
              }),
              SystemText(EPERM));
        write("write: read-only mount", [](Room& room, Scene& s) {
                  QDir(room.row->path()).mkpath("ro-source");
                  QDir(room.row->path()).mkpath("ro");
                  WriteFile(room.path("ro-source/file.hst"), RandomBytes(1000, 16));
                  s.target = room.path("ro/file.hst");
                  const QString error = room.mountError.isEmpty()
                                            ? faults::BindReadOnly(room.path("ro-source"), room.path("ro"))
                                            : room.mountError;
                  if (!error.isEmpty())
                      s.skip = QStringLiteral("cannot make a read-only bind mount (%1)").arg(error);
                  else
                      room.later([folder = room.path("ro")] { faults::Unmount(folder); });
              },
              SystemText(EROFS));
        write("write: read-only file", Mode(File("readonly.hst", RandomBytes(1000, 17)), 0444), SystemText(EACCES));
        write("write: new file in a read-only folder",
              Then(At("locked/new.hst"), [](Room& room, Scene& s) {
                  QDir(room.row->path()).mkdir("locked");
                  ::chmod(QFile::encodeName(room.path("locked")).constData(), 0555);
                  room.later([folder = room.path("locked")] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
                  s.runner = Runner::NoOverride;
              }),
              SystemText(EACCES));
        write("write: Cyrillic, spaces and quotes in the name",
              File(QStringLiteral("Файл \"истории\" 'EUR USD' 60.hst"), RandomBytes(1000, 18)), {});
        write("write: the same kind of name, new file", At(QStringLiteral("Новый \"файл\" 'EUR USD' M1.hst")), {});
        write("write: 4 GiB sparse file", Sparse(), {});

        const QString inexactName = InexactNameText();
        read("read: name not valid UTF-8", NotUtf8Name(), inexactName);
        write("write: name not valid UTF-8", NotUtf8Name(), inexactName);
        read("read: name not valid UTF-8, the name it decodes to beside",
             ReplacementCharacterBeside(NotUtf8Name()), inexactName);
        write("write: name not valid UTF-8, the name it decodes to beside",
              ReplacementCharacterBeside(NotUtf8Name()), inexactName);
        write("write: U+FFFD in the name itself", File(QStringLiteral("EURUSD\uFFFD60.hst"), RandomBytes(1000, 33)), {});
        // The system would see only "EURUSD" and create that.
        write("write: NUL in the name", At(QStringLiteral("EURUSD") + QChar(0) + QStringLiteral("60.hst")), inexactName);
        write("write: lone surrogate in the name", At(QStringLiteral("EURUSD") + QChar(0xD800) + QStringLiteral("60.hst")),
              inexactName);

        write("write: size limit 200 in the program, 1000-byte file",
              Skipped(Then(File("limited.hst", RandomBytes(1000, 20)),
                           [](Room&, Scene& s) {
                               s.runner = Runner::Helper;
                               s.tool = QStringList{"prlimit", "--fsize=200"};
                           }),
                      noPrlimit, QStringLiteral("prlimit is not installed")),
              SystemText(EFBIG));
        // The header is durable before the close: a save, with a note of it.
        savedWith("write: close fails after the flush",
                  Then(File("closing.hst", RandomBytes(1000, 21)), [](Room& room, Scene& s) {
                      // Through the window the preview's reads close the target first.
                      Failing(At("closing.hst"), "close", room.window ? 2 : 1, false, Only::Target)(room, s);
                      s.after = After::Written;
                  }),
                  CloseFailedNote(SystemText(EIO)));
        write("write: folder sync fails for a new file",
              Then(Failing(At("created.hst"), kSyncCall, 1, false, Only::Folder),
                   [](Room&, Scene& s) { s.after = After::Written; }),
              CreatedButFolderUnsyncedText(SystemText(EIO)));

        write("write: bars appended during a failing save",
              Racing(File("growing.hst", RandomBytes(64 << 10, 22)),
                     [](Room&, const QString& target, const QString& witness) {
                         const QByteArray bars = RandomBytes(5000, 23);
                         return AppendTo(target, bars) && AppendTo(witness, bars);
                     }),
              SystemText(EIO));
        // The save has grown a 100-byte file to 384 bytes; bars follow them.
        const QByteArray short100 = RandomBytes(100, 28);
        const Work barsAfterGrownHeader = [short100](Room&, const QString& target, const QString& witness) {
            const QByteArray bars = RandomBytes(5000, 29);
            return WriteFile(witness, short100 + ReadFile(target).mid(100, 284) + bars) && AppendTo(target, bars);
        };
        write("write: bars appended to a short file during a failing save",
              Racing(File("short-growing.hst", short100), barsAfterGrownHeader),
              SaveFailureText(SystemText(EIO), NotShortenedNote(100)));
        write("write: bars appended to a short file while the failed save puts its bytes back",
              Meanwhile(Then(Traced(File("short-appended.hst", short100),
                                    {kSyncCall + ":error=EIO:when=1", "pwrite64:delay_enter=1000000:when=2"},
                                    Only::Target, "pwrite64("),
                             [](Room&, Scene& s) { s.waitCount = 2; }),
                        barsAfterGrownHeader),
              SaveFailureText(SystemText(EIO), NotShortenedNote(100)));
        write("write: another Korvane saves during a failing save",
              Then(Racing(File("shared.hst", RandomBytes(1000, 24)),
                          [](Room& room, const QString& target, const QString& witness) {
                              HistoryHeader other = SourceHeader();
                              other.Digits = 3;
                              // Waits for the failing save's lock, then saves after it.
                              const FileStatus saved = WriteHeaderFile(target, other);
                              WriteFile(room.beside("second"), saved.ok() ? "ok" : saved.error().description.toUtf8());
                              return WriteAtStartUnlocked(witness, Encoded(other));
                          }),
                   [](Room& room, Scene& s) {
                       s.check = [second = room.beside("second")] {
                           const QByteArray told = ReadFile(second);
                           return told == "ok" ? QString() : "the second save: " + QString::fromUtf8(told);
                       };
                   }),
              SystemText(EIO));
        write("write: a program without locks writes the header during a failing save",
              Racing(File("foreign.hst", RandomBytes(1000, 25)),
                     [](Room&, const QString& target, const QString& witness) {
                         const QByteArray theirs = RandomBytes(384, 26);
                         return WriteAtStartUnlocked(target, theirs) && WriteAtStartUnlocked(witness, theirs);
                     }),
              SaveFailureText(SystemText(EIO), ForeignHeaderNote()));
        write("write: new name taken by another file during a failing save",
              Racing(At("taken.hst"), [](Room& room, const QString& target, const QString& witness) {
                  // mv moved.tmp taken.hst, as another program finishing its own file.
                  const QString moved = room.beside("moved.tmp");
                  return WriteFile(moved, RandomBytes(3000, 27)) && WriteFile(witness, ReadFile(moved))
                         && Move(moved, target);
              }),
              SystemText(EIO));

        write("write: the flush fails, and again in the undo",
              Traced(File("twice.hst", RandomBytes(1000, 34)), {kSyncCall + ":error=EIO:when=1..2"}),
              SaveFailureText(SystemText(EIO), UndoFailedNote(SystemText(EIO))));
        write("write: a lock error that is not a held lock",
              Then(File("lock-error.hst", RandomBytes(1000, 35)), [](Room& room, Scene& s) {
                  // Through the window the preview's reads lock the target first.
                  const QString when = room.window ? "2" : "1";
                  Traced(At("lock-error.hst"), {"fcntl,flock:error=EIO:when=" + when}, Only::Target)(room, s);
              }),
              SystemText(EIO));
        write("write: facts of the file interrupted",
              Traced(File("interrupted.hst", RandomBytes(1000, 36)), {"statx,fstat,newfstatat:error=EINTR:when=1"},
                     Only::Target),
              {});
        write("write: naming a new file interrupted",
              Traced(At("interrupted.hst"), {"linkat,renameat2:error=EINTR:when=1"}, Only::Target), {});
        const auto pseudo = [](const char* file) {
            return [file](Room& room, Scene& s) {
                s.target = QString::fromLatin1(file);
                if (!room.hostError.isEmpty())
                    s.skip = room.hostError;
                s.check = [name = QSysInfo::machineHostName()] {
                    return QSysInfo::machineHostName() == name ? QString() : QStringLiteral("the host name changed");
                };
            };
        };
        read("read: a file the kernel makes up", pseudo("/proc/sys/kernel/hostname"), PseudoFileText());
        write("write: a file the kernel makes up", pseudo("/proc/sys/kernel/hostname"), PseudoFileText());
        // As in a container: refused as a kernel file before it is opened for writing.
        write("write: a file the kernel makes up, /proc read-only",
              Then(pseudo("/proc/sys/kernel/hostname"),
                   [](Room& room, Scene& s) {
                       const QString error = room.mountError.isEmpty()
                                                 ? faults::BindReadOnly("/proc/sys", "/proc/sys")
                                                 : room.mountError;
                       if (!error.isEmpty())
                           s.skip = QStringLiteral("cannot make /proc/sys read-only (%1)").arg(error);
                       else
                           room.later([] { faults::Unmount("/proc/sys"); });
                   }),
              PseudoFileText());
        write("write: a symbolic link to nothing",
              Then(At("dangling.hst"), [](Room& room, Scene& s) {
                  QFile::link(room.path("nowhere.hst"), s.target);
              }),
              DanglingLinkText());
        write("write: new file by LINK/../NAME, the link to another file system",
              InTmpfs("mounted", "size=1m", [](Room& room, Scene& s) {
                  QDir(room.path("mounted")).mkdir("sub");
                  QFile::link(room.path("mounted/sub"), room.path("link"));
                  s.target = room.path("link/../new.hst");
                  s.lands = QStringLiteral("mounted/new.hst");
              }),
              {});
        write("write: a read lease held for a moment", Then(File("leased.hst", RandomBytes(1000, 37)), [](Room& room, Scene& s) {
                  const int fd = ::open(QFile::encodeName(s.target).constData(), O_RDONLY | O_CLOEXEC);
                  if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
                      s.skip = faults::Why("F_SETLEASE");
                      if (fd >= 0)
                          ::close(fd);
                      return;
                  }
                  // Given back a moment after the save has begun.
                  auto holder = std::make_shared<std::thread>([fd] {
                      std::this_thread::sleep_for(std::chrono::milliseconds(300));
                      ::fcntl(fd, F_SETLEASE, F_UNLCK);
                      ::close(fd);
                  });
                  room.later([holder] { holder->join(); });
              }),
              {});

        // Another program moves its file to the name while the failed
        // save removes its own.
        const Work moveIn = [](Room&, const QString& target, const QString& witness) {
            // Made beside the target: a rename stays on its file system.
            const QString moved = QFileInfo(target).path() + "/moved.tmp";
            return WriteFile(moved, RandomBytes(3000, 30)) && WriteFile(witness, ReadFile(moved)) && Move(moved, target);
        };
        write("write: a file moved to the new name while the failed save removes its own",
              Meanwhile(Traced(At("moved-in.hst"), {kSyncCall + ":error=EIO:when=1",
                                                    "unlink,unlinkat:delay_enter=1000000"}, Only::Everything, "unlink"),
                        moveIn),
              SystemText(EIO));

        // NTFS through ntfs-3g.
        write("write: new file on ntfs-3g", InNtfs("ntfs", At("ntfs/new.hst")), {});
        write("write: 1000-byte file on ntfs-3g", InNtfs("ntfs", File("ntfs/old.hst", RandomBytes(1000, 31))), {});
        write("write: fdatasync fails, new file on ntfs-3g", InNtfs("ntfs", SyncFails(At("ntfs/new.hst"))),
              SystemText(EIO));
        write("write: a file moved to the new name on ntfs-3g while the failed save removes its own",
              InNtfs("ntfs", Meanwhile(Traced(At("ntfs/moved-in.hst"), {kSyncCall + ":error=EIO:when=1",
                                                                       "unlink,unlinkat:delay_enter=1000000"},
                                              Only::Everything, "unlink"),
                                       moveIn)),
              SystemText(EIO));
        // There, and on ext4 in the portable build (no unnamed files), a new
        // file is linked to its name from a private one, which is then removed.
        const bool linksNewFiles = kSyncCall == QLatin1String("fsync");  // the portable build's flush
        for (const bool ntfs : {true, false}) {
            const QByteArray where = ntfs ? " on ntfs-3g" : " (portable build)";
            const auto place = [ntfs, linksNewFiles](Setup traced) -> Setup {
                if (ntfs)
                    return InNtfs("ntfs", traced);
                return Skipped(traced, !linksNewFiles,
                               QStringLiteral("this build names a new file on ext4 without a private name (O_TMPFILE)"));
            };
            const QString target = ntfs ? QStringLiteral("ntfs/new.hst") : QStringLiteral("new.hst");
            write("write: removing the private name interrupted, new file" + where,
                  place(Traced(At(target), {"unlink,unlinkat:error=EINTR:when=1"})), {});
            savedWith("write: the private name cannot be removed, new file" + where,
                      place(Then(Traced(At(target), {"unlink,unlinkat:error=EIO:when=1"}),
                                 [](Room&, Scene& s) {
                                     s.strayLeft = true;
                                     s.after = After::Written;
                                 })),
                      StrayNameNote(QStringLiteral("%1"), SystemText(EIO)));
            write("write: fdatasync fails and the new file cannot be removed" + where,
                  place(Then(Traced(At(target), {kSyncCall + ":error=EIO:when=1", "unlink,unlinkat:error=EIO:when=1"}),
                             [](Room&, Scene& s) { s.strayLeft = true; })),
                  SaveFailureText(SystemText(EIO), RemoveFailedNote(QStringLiteral("%1"), SystemText(EIO))));
        }
        for (const char* call : {"pwrite64", KORVANE_SYNC_CALL, "linkat"}) {
            const QByteArray name = QByteArray("write: killed entering ") + call + ", new file";
            write(name, Killed(At("killed.hst"), call), {});
            write(name + " on ntfs-3g", InNtfs("ntfs", Killed(At("ntfs/killed.hst"), call)), {});
        }
    }

    void faults() { run(false); }

    void throughTheWindow_data() { faults_data(); }
    void throughTheWindow() { run(true); }

    // A file dropped on the window by a name that is not UTF-8, with the
    // name it would decode to beside it: refused, and neither file read.
    void droppedNameNotUtf8()
    {
        Room room;
        Scene scene = prepare(ReplacementCharacterBeside(NotUtf8Name()), true, room);
        if (!scene.skip.isEmpty())
            QSKIP(qPrintable(scene.skip));
        ScriptedPrompts prompts;
        MainWindow window(&prompts);
        QMimeData mime;
        mime.setUrls({QUrl(QStringLiteral("file://") + QString::fromLatin1(scene.rawName.toPercentEncoding("/")))});
        const QPoint centre = window.rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &dropped);
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("Не удалось загрузить файл! ")});
        QCOMPARE(prompts.messageDetails, QStringList{InexactNameText()});
        QVERIFY(!window.Header().Symbol[0]);
    }

private:
    void run(bool throughWindow)
    {
        QFETCH(bool, write);
        QFETCH(Setup, setup);
        QFETCH(QString, expected);
        QFETCH(QString, note);
        Room room;
        const Scene scene = prepare(setup, throughWindow, room);
        if (!scene.skip.isEmpty())
            QSKIP(qPrintable(scene.skip));

        ScriptedPrompts prompts;
        std::unique_ptr<MainWindow> window;
        if (throughWindow) {
            window = std::make_unique<MainWindow>(&prompts);
            window->SetJournal(testing::OpenNoJournal);
        }

        // A save follows an open: of the target itself when something is to
        // happen to it in between, of the source file otherwise.
        HistoryHeader header;
        SeenFile seen;
        if (write) {
            const QString first = scene.betweenReadAndWrite ? scene.target : scene.source;
            if (window) {
                prompts.files.push_back(first);
                window->Open();
                QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
                header = window->Header();
            } else {
                const auto read = ReadHeaderFile(first, scene.betweenReadAndWrite ? &seen : nullptr);
                QVERIFY2(read.ok(), qPrintable(read.error().description));
                header = read.value();
            }
        }
        snapshot::TreeState before;
        faults::IoCount hookIo{0, 0};  // what the work during the confirmation moved
        if (window && scene.betweenReadAndWrite) {
            prompts.duringConfirmation = [&] {
                const faults::IoCount start = faults::ThreadIo();
                scene.betweenReadAndWrite();
                before = snapshot::Take(m_row->path());
                const faults::IoCount end = faults::ThreadIo();
                hookIo = {end.read - start.read + end.ownRead, end.written - start.written};
            };
        } else {
            if (scene.betweenReadAndWrite)
                scene.betweenReadAndWrite();
            before = snapshot::Take(m_row->path());
        }

        Outcome outcome;
        if (scene.runner == Runner::Helper) {
            outcome = saveInHelper(scene, throughWindow);
        } else {
            const QString refused = runGuarded(scene, outcome, [&] {
                if (window)
                    windowStep(scene, write, *window, prompts, outcome);
                else
                    fileStep(scene, write, header, seen, outcome);
            });
            if (!refused.isEmpty())
                QSKIP(qPrintable(refused));
            if (outcome.io.read >= 0) {
                outcome.io.read -= hookIo.read;
                outcome.io.written -= hookIo.written;
            }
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
        // The window's save reads the target's header once more: to learn
        // which file stands under the name and to list in the confirmation
        // what will change.
        const int reads = throughWindow && write ? 2 : 1;
        checkOutcome(outcome, expected, message, note, throughWindow, scene, before, write, reads);
        if (scene.check) {
            const QString wrong = scene.check();
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
    }
};

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
