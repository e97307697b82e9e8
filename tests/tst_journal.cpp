// The journal of writes and its undo: what a command records before each
// file, how each file is taken back as it stands now, and journals that
// cannot be written or trusted. The journal lives in this test's own folder.

#include "header/HeaderFile.h"
#include "header/Journal.h"
#include "header/SaveRules.h"
#include "header/TakeBack.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace korvane;
using namespace testfiles;

namespace {

// What one run of the program left behind. A status of 0 or more is the exit code, -1 means that
// it did not start or did not end in time, and -2 that it crashed.
struct Ran {
    int status = -1;
    QString output;
    QString errors;
};

// Runs the built program and waits for it. With a tool, the tool is what gets started and the
// program becomes one of its arguments: {"prlimit", "--fsize=600"} runs prlimit with --fsize=600,
// the program's path and then the arguments.
Ran Run(const QStringList& arguments, const QStringList& tool = {})
{
    QProcess program;
    QStringList words = tool;
    words << QStringLiteral(KORVANE_PROGRAM) << arguments;
    // start() takes the list by reference, so it sees the words without the first one, whichever
    // of the two arguments is evaluated first.
    program.start(words.takeFirst(), words);
    // waitForFinished() also returns false when the program could not be started, so both cases
    // end up as -1.
    if (!program.waitForFinished(30000))
        return {-1, {}, QStringLiteral("did not end")};
    // Windows line ends are turned into plain line feeds, so that the expected texts can be the
    // same on all systems.
    const auto text = [](const QByteArray& bytes) {
        return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    // After a crash the exit code means nothing, so -2 stands in for it and cannot be taken for a
    // code the program chose.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2,
            text(program.readAllStandardOutput()), text(program.readAllStandardError())};
}

// The sample header with another symbol and spread. The tests tell one state of a file from
// another by the spread, so two calls with the same symbol give headers that differ in that field
// alone.
HistoryHeader Symbol(const char* symbol, std::int32_t spread)
{
    HistoryHeader h = sample::EurUsdHour();
    sample::SetText(h.Symbol, symbol);
    h.Spred = spread;
    return h;
}

// An entry's fields up to the bytes it had, as both formats write them.
QJsonObject WhatItHad(const JournalEntry& entry, const QString& path)
{
    // The numbers are written as strings because a JSON number is read as a double, which is exact
    // only up to 2^53, while ids such as 0xfedcba9876543211 need all 64 bits. The callers add the
    // "after" field, which the two formats write differently.
    return {{"path", path},
            {"volume", QString::number(entry.id.volume)},
            {"index", QString::number(entry.id.index)},
            {"born", QString::number(entry.id.born)},
            {"handle", QString::number(entry.id.handle)},
            {"size", QString::number(entry.sizeBefore)},
            {"before", QString::fromLatin1(entry.before.toBase64())}};
}

// A journal's bytes as a damage leaves them; any other word leaves them whole.
QByteArray Damaged(QByteArray bytes, const QString& damage)
{
    // The position just past the head line, where the first entry starts. Without any line feed
    // indexOf() gives -1 and the head counts as 0 bytes long.
    const qsizetype head = bytes.indexOf('\n') + 1;
    // The text "after":" is 9 characters long, so offset 12 is the fourth character of the Base64
    // value. Flipping its lowest bit keeps the length and the JSON around it intact, so it is up
    // to the line's checksum to notice.
    if (damage == "edit")
        bytes[bytes.indexOf("\"after\"") + 12] ^= 1;
    else if (damage == "cut")
        bytes.truncate(head + 39);
    else if (damage == "no head")
        bytes = bytes.mid(head);
    else if (damage == "head alone")
        bytes.truncate(head);
    else if (damage == "empty")
        bytes.clear();
    else if (damage == "text")
        bytes = "spread 20, commission 7\n";
    return bytes;
}

// The line the program prints for one file, used to build the whole expected output of an undo.
// The name has the system's own separators, as in the program's output.
QString Line(const QString& file, const QString& outcome)
{
    return QDir::toNativeSeparators(file) + QStringLiteral(": ") + outcome + QLatin1Char('\n');
}

}  // namespace

// Tests the journal from two sides: by calling its functions in this process and by running the
// program as a child. Both find the same journal because initTestCase() points the environment at
// m_state and children inherit it. init() empties the journal before each test and each data row,
// while the history files in m_dir stay until a test writes them anew.
class JournalTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_state;  // the journal's folder, this test's own
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A history file of its own bars; its bytes.
    QByteArray file(const QString& name, const HistoryHeader& h, qsizetype bars = 440)
    {
        // The header comes first and the bars follow it directly, which is why tests that look at
        // the header take the first 384 bytes of what this returns.
        const QByteArray bytes = Encoded(h) + RandomBytes(bars, quint32(name.size()));
        WriteFile(path(name), bytes);
        return bytes;
    }
    QStringList journalFiles() const
    {
        // Sorted by name, which puts the journals in the order of their commands; tests rely on
        // this when they take last() as the newest one.
        return QDir(JournalFolder()).entryList(QDir::Files, QDir::Name);
    }
    // The one command recorded so far, as read back.
    RecordedCommand only()
    {
        // QVERIFY cannot be used in a function that returns a value, so a wrong count gives a
        // warning here. With no command the result is an empty one, and the caller's check of its
        // entries then fails.
        const JournalContents contents = ReadJournal();
        if (contents.commands.size() != 1)
            qWarning("%d commands recorded", int(contents.commands.size()));
        return contents.commands.empty() ? RecordedCommand{} : contents.commands.front();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_state.isValid() && m_dir.isValid());
        // Both variables are set, the one used on Unix and the one used on Windows, so the same
        // setup works on either system.
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
        qputenv("LOCALAPPDATA", QFile::encodeName(m_state.path()));
        // This check protects the user's own journal: init() deletes the whole journal folder.
        // When initTestCase() fails, QTest runs none of the tests, so nothing is deleted outside
        // m_state.
        QVERIFY(JournalFolder().startsWith(m_state.path()));
    }
    void init() { QDir(JournalFolder()).removeRecursively(); }

    // --set over history files and a note: the journal holds each file
    // written, its old and new bytes; --undo puts every byte back, and a
    // second --undo goes one command further back.
    void setTakenBackByteForByte()
    {
        const QByteArray eur = file(QStringLiteral("EURUSD60.hst"), Symbol("EURUSD", 2));
        const QByteArray gbp = file(QStringLiteral("GBPUSD60.hst"), Symbol("GBPUSD", 3), 44);
        // Its spread is 20 already, so the first --set has nothing to change in it. It must be
        // missing from the journal, and its bytes must still be the same at the end.
        const QByteArray held = file(QStringLiteral("USDJPY60.hst"), Symbol("USDJPY", 20), 0);
        QVERIFY(WriteFile(path(QStringLiteral("notes.txt")), QByteArray("spread 20\n").repeated(50)));
        const QStringList files = {path("EURUSD60.hst"), path("GBPUSD60.hst"), path("USDJPY60.hst"), path("notes.txt")};

        const Ran nothing = Run({"--history"});
        QCOMPARE(nothing.status, 0);
        QCOMPARE(nothing.output, QStringLiteral("Журнал записей пуст.\n"));
        // One refused file makes the status 1 but does not stop the others: the two history files
        // with another spread are written and recorded all the same.
        QCOMPARE(Run(QStringList{"--set", "Spred=20"} + files).status, 1);  // the note is no history file
        const QByteArray eurAt20 = ReadFile(files[0]);
        // Two fields set by one command make one journal entry for the file, not two.
        QCOMPARE(Run({"--set", "Spred=30", "--set", "Comiss=7", files[0]}).status, 0);
        const JournalContents contents = ReadJournal();
        QCOMPARE(contents.commands.size(), std::size_t(2));
        QVERIFY(contents.damaged.isEmpty());
        // Commands are read back newest first, so the first --set is at index 1 and the one with
        // spread 30 at index 0.
        const RecordedCommand& first = contents.commands[1];
        QCOMPARE(first.what, JournalCommand::Set);
        QCOMPARE(first.entries.size(), std::size_t(2));  // only the files written
        QCOMPARE(first.entries[0].path, QFileInfo(files[0]).absoluteFilePath());
        QCOMPARE(first.entries[0].before, eur.left(384));
        QCOMPARE(first.entries[0].after, eurAt20.left(384));
        QCOMPARE(first.entries[1].before, gbp.left(384));
        QCOMPARE(ChangedFields(first), QStringList{"Spred"});
        QCOMPARE(ChangedFields(contents.commands[0]), QStringList({"Spred", "Comiss"}));

        // Each history line starts with a date and time such as 05.03.2024 14:07:09 and two
        // spaces. The time itself cannot be known here, so its shape is checked, and the rest of
        // the line by its end.
        const QRegularExpression time(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d  "));
        Ran history = Run({"--history"});
        QCOMPARE(history.status, 0);
        QStringList lines = history.output.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(time.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith(QStringLiteral("--set, файлов: 1, поля: Spred, Comiss")));
        QVERIFY(lines[1].endsWith(QStringLiteral("--set, файлов: 2, поля: Spred")));

        const Ran dryRun = Run({"--undo", "--dry-run"});
        QCOMPARE(dryRun.output, Line(files[0], "будет возвращён"));
        // The dry run must leave the file alone. Bytes 124 to 127 hold the spread, lowest byte
        // first, so 0x1e is the 30 of the second command. The length 4 is given because the
        // literal contains zero bytes.
        QCOMPARE(ReadFile(files[0]).left(384).mid(124, 4), QByteArray("\x1e\0\0\0", 4));

        const Ran undone = Run({"--undo"});
        QCOMPARE(undone.status, 0);
        QCOMPARE(undone.output, Line(files[0], "возвращён"));
        // One undo takes back one command: the file returns to what the first --set left, with
        // spread 20, not to its first state.
        QCOMPARE(ReadFile(files[0]), eurAt20);
        const Ran further = Run({"--undo"});
        // The command taken back before is passed over, so this undo reaches the first --set and
        // restores both files it had written.
        QCOMPARE(further.output, Line(files[0], "возвращён") + Line(files[1], "возвращён"));
        QCOMPARE(ReadFile(files[0]), eur);
        QCOMPARE(ReadFile(files[1]), gbp);
        QCOMPARE(ReadFile(files[2]), held);
        const Ran none = Run({"--undo"});
        // With both commands taken back nothing is left to undo. That is an error: status 1 and a
        // message on the error output.
        QCOMPARE(none.status, 1);
        QCOMPARE(none.errors, QStringLiteral("korvane: в журнале записей нет записи, которую можно отменить\n"));

        // The source file has spread 3 and the target 2, so there is a change to write and the
        // command gets its own journal.
        QCOMPARE(Run({"--set-from", files[1], "--fields", "Spred", files[0]}).status, 0);
        lines = Run({"--history"}).output.split('\n', Qt::SkipEmptyParts);
        // The new command and the two undone ones. Commands that were taken back stay in the
        // history with a mark, and the undo adds no line for itself.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].endsWith(QStringLiteral("--set-from, файлов: 1, поля: Spred")), qPrintable(lines[0]));
        QVERIFY(lines[1].endsWith(QStringLiteral(" (отменена)")) && lines[2].endsWith(QStringLiteral(" (отменена)")));
    }

    // --set over more names than a group holds, a repeat, a name of no file
    // and a note among them: the lines in the names' order, the journal
    // holding exactly the files written, in order, and all of them taken
    // back.
    void setInGroups()
    {
        QStringList names;
        QByteArray before;
        // Of the 40 names 37 are files to be written. Three are not: 20 does not exist, 25 repeats
        // the file of 3, and 30 is a text file.
        for (int i = 0; i < 40; ++i) {
            if (i == 20) {
                names << path(QStringLiteral("missing.hst"));
            } else if (i == 25) {
                names << path(QStringLiteral("f3.hst"));
            } else if (i == 30) {
                names << path(QStringLiteral("notes.txt"));
                QVERIFY(WriteFile(names.last(), QByteArray("spread 20\n").repeated(50)));
            } else {
                names << path(QStringLiteral("f%1.hst").arg(i));
                // The old spreads run from 0 to 39, so none of them is 99 and every one of these
                // files has something to write.
                before += file(QStringLiteral("f%1.hst").arg(i), Symbol("EURUSD", i));
            }
        }
        const Ran set = Run(QStringList{"--set", "Spred=99"} + names);
        QCOMPARE(set.status, 1);
        const QStringList lines = set.output.split('\n', Qt::SkipEmptyParts);
        // One line for each name given, also for those not written, so that line i belongs to
        // names[i] in the checks below.
        QCOMPARE(lines.size(), names.size());
        QStringList written;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString name = QDir::toNativeSeparators(names[i]) + QStringLiteral(": ");
            if (i == 25)
                QCOMPARE(lines[i], name + QStringLiteral("тот же файл, что и ") + QDir::toNativeSeparators(names[3]));
            else if (i == 20 || i == 30)
                QVERIFY2(lines[i].startsWith(name + QStringLiteral("не записан: ")), qPrintable(lines[i]));
            else
                QCOMPARE(lines[i], name + QStringLiteral("записан"));
            // Builds the list of paths the journal must hold. The repeated file is left out here
            // because it was already written as f3.hst.
            if (i != 20 && i != 25 && i != 30)
                written << QFileInfo(names[i]).absoluteFilePath();
        }
        QStringList recorded;
        // The loop runs over a member of the temporary that only() returns; binding it to the
        // loop's range keeps the whole temporary alive until the loop ends.
        for (const JournalEntry& entry : only().entries)
            recorded << entry.path;
        QCOMPARE(recorded, written);
        const Ran undone = Run({"--undo"});
        QCOMPARE(undone.status, 0);
        QCOMPARE(undone.output.count(QStringLiteral(": возвращён\n")), written.size());
        QByteArray now;
        for (const QString& name : written)
            now += ReadFile(name);
        // Both byte strings were put together in the order of the names and skip the same three,
        // so one comparison covers all 37 files.
        QCOMPARE(now, before);
    }

    // --undo prints each name on one line, as --set printed it: nothing in
    // a name reaches the terminal as a control character.
    void undoNamesOnOneLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("printed");
        QTest::newRow("plain") << "plain.hst" << "plain.hst";
#ifndef Q_OS_WIN
        // The name holds a real escape character and a real line feed; in the output each becomes
        // a backslash, x and two hex digits. Windows does not allow such characters in file names,
        // hence the condition around this row.
        QTest::newRow("escape and line break") << "x\x1b[31mred\nline.hst" << "x\\x1b[31mred\\x0aline.hst";
#endif
    }
    void undoNamesOnOneLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, printed);
        file(name, Symbol("EURUSD", 2));
        const QString shown = QDir::toNativeSeparators(path(printed));
        const Ran set = Run({"--set", "Spred=20", path(name)});
        QCOMPARE(set.output, shown + QStringLiteral(": записан\n"));
        QCOMPARE(Run({"--undo", "--dry-run"}).output, shown + QStringLiteral(": будет возвращён\n"));
        const Ran undone = Run({"--undo"});
        QCOMPARE(undone.status, 0);
        QCOMPARE(undone.output, shown + QStringLiteral(": возвращён\n"));
    }

    // Each file as it stands when its command is taken back: only the very
    // file, holding exactly what was written, gets its old bytes.
    void eachFileAsItStandsNow_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("oldBytesBack");
        QTest::newRow("as written") << "" << int(TakenBack::Restored) << true;
        // Nothing has to be written here, as the file has its old bytes already. That is why the
        // old bytes are expected although the outcome is not Restored.
        QTest::newRow("never written (killed after the entry)") << "old" << int(TakenBack::AlreadyOld) << true;
        QTest::newRow("changed by another program since") << "changed" << int(TakenBack::ChangedSince) << false;
        QTest::newRow("bars appended to a file the save grew") << "grown" << int(TakenBack::ChangedSince) << false;
        QTest::newRow("replaced by a copy of what was written") << "replaced" << int(TakenBack::NotRestored) << false;
        QTest::newRow("removed") << "removed" << int(TakenBack::NotRestored) << false;
    }
    void eachFileAsItStandsNow()
    {
        QFETCH(QString, since);
        QFETCH(int, outcome);
        QFETCH(bool, oldBytesBack);
        const QString name = path(QStringLiteral("now.hst"));
        // "grown": a 100-byte file that a Save made a header's length.
        const QByteArray before = since == "grown" ? RandomBytes(100, 5) : Encoded(Symbol("EURUSD", 2)) + RandomBytes(88, 5);
        QVERIFY(WriteFile(name, before));
        SeenFile seen;
        // The 100-byte file is too short to be read, and a failed read is fine here. When the read
        // succeeds, it must report the file as present.
        QVERIFY(!ReadHeaderFile(name, &seen) || seen.state == SeenFile::Present);
        auto journal = Journal::Begin(JournalCommand::Save);
        QVERIFY(journal);
        // Passing the journal makes the write record its entry. Begin() comes before it and
        // Finish() after it, as in the other tests that use a journal directly.
        QVERIFY(WriteHeaderFile(name, Symbol("EURUSD", 9), {}, journal.value().get()));
        QVERIFY(journal.value()->Finish());
        const QByteArray written = ReadFile(name);

        // Each branch brings the file into the state its row describes; for "as written" none
        // applies. The second write in "changed" gets no journal, so that one command alone stays
        // recorded for only().
        if (since == "old")
            QVERIFY(WriteFile(name, before));
        else if (since == "changed")
            QVERIFY(WriteHeaderFile(name, Symbol("EURUSD", 11)));
        else if (since == "grown")
            QVERIFY(WriteFile(name, written + RandomBytes(44, 6)));
        else if (since == "replaced")
            QVERIFY(QFile::rename(name, name + QStringLiteral(".old")) && WriteFile(name, written));
        else if (since == "removed")
            QVERIFY(QFile::remove(name));
        const QByteArray now = ReadFile(name);

        const RecordedCommand command = only();
        QCOMPARE(command.entries.size(), std::size_t(1));
        // The second argument asks for a dry run. It must reach the same outcome as the real undo
        // and leave the bytes alone, which the next line checks.
        QCOMPARE(int(RestoreHeaderFile(command.entries[0], true).kind), outcome);  // the dry run says the same
        QCOMPARE(ReadFile(name), now);
        const TakenBack taken = RestoreHeaderFile(command.entries[0], false);
        QCOMPARE(int(taken.kind), outcome);
        // A file that is refused must keep the bytes it has now, and not be restored in part.
        QCOMPARE(ReadFile(name), oldBytesBack ? before : now);
        QFile::remove(name + QStringLiteral(".old"));
        if (since == "replaced")
            QCOMPARE(TakenBackText(taken), QStringLiteral("не возвращён: ") + OtherFileNowText());
        if (since == "removed")
            QCOMPARE(TakenBackText(taken), QStringLiteral("не возвращён: ") + MissingFileText());
    }

    void outcomeTexts()
    {
        // The first three outcomes have fixed texts and an empty reason; NotRestored puts its
        // reason after the colon.
        QCOMPARE(TakenBackText({TakenBack::Restored, {}}), QStringLiteral("возвращён"));
        QCOMPARE(TakenBackText({TakenBack::AlreadyOld, {}}), QStringLiteral("уже содержал прежние значения"));
        QCOMPARE(TakenBackText({TakenBack::ChangedSince, {}}), QStringLiteral("изменён после записи — не возвращён"));
        QCOMPARE(TakenBackText({TakenBack::NotRestored, QStringLiteral("нет места")}),
                 QStringLiteral("не возвращён: нет места"));
    }

    // A journal file edited by hand or cut short is reported and skipped,
    // never trusted: the undo goes to the command before it. A last line
    // left unfinished (what a kill or a power loss leaves) is no entry.
    void damagedJournalIsSkipped_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("why");  // empty: not damaged
        QTest::addColumn<int>("entries");
        QTest::newRow("one byte of an entry edited") << "edit" << "строка 2 изменена или не дописана" << 0;
        // An unfinished last line is no damage. With the only entry gone nothing remains to take
        // back, so the journal is passed over without a message.
        QTest::newRow("cut inside its first entry, the only one") << "cut" << "" << 0;
        // The first line is now an entry with a correct checksum, but a journal has to open with a
        // head line, so the file is not taken for a journal at all.
        QTest::newRow("its head line removed") << "no head" << "это не журнал записей Korvane" << 0;
        QTest::newRow("emptied") << "empty" << "пустой файл" << 0;
        QTest::newRow("a text instead") << "text" << "строка 1 изменена или не дописана" << 0;
    }
    void damagedJournalIsSkipped()
    {
        QFETCH(QString, damage);
        QFETCH(QString, why);
        const QByteArray old = file(QStringLiteral("a.hst"), Symbol("EURUSD", 2));
        QCOMPARE(Run({"--set", "Spred=5", path("a.hst")}).status, 0);
        const QByteArray atFive = ReadFile(path("a.hst"));
        // Two commands on the same file: the newest journal, from 5 to 6, is the one damaged
        // below, and the older one, from 2 to 5, stays intact.
        QCOMPARE(Run({"--set", "Spred=6", path("a.hst")}).status, 0);
        const QString newest = QDir(JournalFolder()).filePath(journalFiles().last());
        QVERIFY(WriteFile(newest, Damaged(ReadFile(newest), damage)));

        const JournalContents contents = ReadJournal();
        if (why.isEmpty()) {
            // Nothing of it to take back: the command before is next.
            QVERIFY(contents.damaged.isEmpty());
        } else {
            QCOMPARE(contents.damaged, QStringList{QStringLiteral("журнал записей %1 повреждён и пропущен: %2")
                                                       .arg(QDir::toNativeSeparators(newest), why)});
        }
        // In every row the older command is the one left, whether the newest journal was reported
        // as damaged or dropped for having no whole entry.
        QCOMPARE(contents.commands.size(), std::size_t(1));
        const Ran undone = Run({"--undo"});
        // The damage is reported on the error output, and the undo still goes on with the older
        // command and prints its result.
        QCOMPARE(undone.errors, why.isEmpty() ? QString() : QStringLiteral("korvane: ") + contents.damaged[0] + '\n');
        // The first command's entry: the file holds 6, not the 5 it wrote.
        QCOMPARE(undone.output, Line(path("a.hst"), "изменён после записи — не возвращён"));
        // The file still has spread 6. Neither the first bytes nor those with 5 came back, as
        // writing either would have undone the wrong command.
        QVERIFY(ReadFile(path("a.hst")) != old && ReadFile(path("a.hst")) != atFive);
    }

    // The undo is offered only while a journal holds a whole entry to take
    // back; a damaged one is offered too, so that the undo can say so.
    void takeBackOfferedWithAnEntry_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("offered");
        QTest::newRow("an entry") << "entry" << true;
        QTest::newRow("an entry with one byte edited") << "edit" << true;
        QTest::newRow("its head line alone") << "head alone" << false;
        QTest::newRow("its head line and an unfinished entry") << "cut" << false;
        // ReadJournal() reports an empty file as damaged, yet it does not make the undo available;
        // the journal with an edited entry above does.
        QTest::newRow("emptied") << "empty" << false;
        QTest::newRow("taken back") << "undone" << false;
    }
    void takeBackOfferedWithAnEntry()
    {
        QFETCH(QString, left);
        QFETCH(bool, offered);
        file(QStringLiteral("a.hst"), Symbol("EURUSD", 2));
        // init() has just removed the journal folder, so this also covers the case where there is
        // no folder at all.
        QVERIFY(!HasCommandToTakeBack());
        QCOMPARE(Run({"--set", "Spred=5", path("a.hst")}).status, 0);
        const QString journal = QDir(JournalFolder()).filePath(journalFiles().last());
        if (left == "undone")
            QCOMPARE(Run({"--undo"}).status, 0);
        else
            QVERIFY(WriteFile(journal, Damaged(ReadFile(journal), left)));
        QCOMPARE(HasCommandToTakeBack(), offered);
    }

    // Each entry reads back as recorded, whatever its file's name holds,
    // and its line is the JSON object of its fields.
    void entriesReadBackAsRecorded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("/home/trader/EURUSD60.hst");
        // Relative names are resolved against the folder the test runs in; the expected path comes
        // from QFileInfo::absoluteFilePath() in this same process.
        QTest::newRow("relative, recorded absolute") << QStringLiteral("history/../EURUSD60.hst");
        QTest::newRow("relative and clean") << QStringLiteral("history/EURUSD60.hst");
        QTest::newRow("a dot folder, a doubled slash")
            << QStringLiteral("/home/trader/./history//EURUSD60.hst");
        QTest::newRow("dots inside names") << QStringLiteral("/home/.trader/..history/EURUSD60..hst");
        QTest::newRow("quote and backslash") << QStringLiteral("/tmp/a \"b\" \\c.hst");
        QTest::newRow("line break and tab") << QStringLiteral("/tmp/a\nb\tc.hst");
        QTest::newRow("Cyrillic") << QStringLiteral("/home/трейдер/ЕВРДОЛ60.hst");
        // A character above U+FFFF takes two UTF-16 units in a QString, and the pair must survive
        // the way to UTF-8 and back.
        QTest::newRow("beyond the first plane") << QStringLiteral("/tmp/\U0001F600.hst");
        QTest::newRow("control character") << QStringLiteral("/tmp/a") + QChar(0x1b) + QStringLiteral("[1m.hst");
        QTest::newRow("delete, a C1 control, no-break space")
            << QStringLiteral("/tmp/a") + QChar(0x7f) + QChar(0x85) + QChar(0xa0) + QStringLiteral(".hst");
        QTest::newRow("line separator, byte order mark, non-character")
            << QStringLiteral("/tmp/a") + QChar(0x2028) + QChar(0xfeff) + QChar(0xfffe) + QStringLiteral(".hst");
    }
    void entriesReadBackAsRecorded()
    {
        QFETCH(QString, name);
        const QByteArray before = Encoded(Symbol("EURUSD", 2));
        // The two headers differ in the spread alone, 2 against 7, which is a single byte at
        // offset 124.
        const QByteArray after = Encoded(Symbol("EURUSD", 7));
        // A file shorter than a header: the write grows it to one.
        const QByteArray shorter = before.left(100);
        // No such files exist; Record() is given its entries directly. The first has ids beyond
        // 2^53 and beyond a signed 64-bit number, the second a file that ended inside its header,
        // and the third an empty file that had no bytes to keep.
        const JournalEntry entries[] = {
            {name, FileId{2049, 1234567, quint64(1) << 63 | 42, 0xfedcba9876543211u}, 6424, before, after},
            {name, FileId{7, 8, 0, 0}, 100, shorter, after},
            {name, FileId{7, 9, 0, 0}, 0, {}, after},
        };
        auto journal = Journal::Begin(JournalCommand::Set);
        QVERIFY(journal);
        for (const JournalEntry& entry : entries)
            QVERIFY(!journal.value()->Record(entry));
        QVERIFY(journal.value()->Finish());
        const RecordedCommand command = only();
        QCOMPARE(command.entries.size(), std::size(entries));
        const QList<QByteArray> lines = ReadFile(QDir(JournalFolder()).filePath(journalFiles().last())).split('\n');
        // Three entries make five pieces: the head line comes before them, and the line feed that
        // ends the last entry leaves an empty piece behind it.
        QCOMPARE(lines.size(), qsizetype(std::size(entries) + 2));
        for (std::size_t i = 0; i < std::size(entries); ++i) {
            const JournalEntry& entry = entries[i];
            const JournalEntry& read = command.entries[i];
            const QString recorded = QFileInfo(entry.path).absoluteFilePath();
            QCOMPARE(read.path, recorded);
            QVERIFY(read.id.sameNumber(entry.id) && read.id.born == entry.id.born
                    && read.id.handle == entry.id.handle);
            QCOMPARE(read.sizeBefore, entry.sizeBefore);
            QCOMPARE(read.before, entry.before);
            QCOMPARE(read.after, entry.after);

            // The line is the JSON object of its fields; of the bytes
            // written, only those from the first that changes to the last.
            const QByteArray& line = lines[qsizetype(i) + 1];
            // A tab inside a name is escaped in JSON, so the last raw tab in the line is the one
            // that separates the object from its checksum.
            const qsizetype tab = line.lastIndexOf('\t');
            const QByteArray payload = line.left(tab);
            // The first entry changes the byte at 124 alone, so one byte is kept. The second file
            // ended at 100, so bytes 100 to 383 are all new, and for the empty file the whole
            // header is.
            const qsizetype at = i == 0 ? 0x7c : i == 1 ? 100 : 0;  // the spread; where the file ended
            QJsonObject expected = WhatItHad(entry, recorded);
            expected.insert("at", QString::number(at));
            expected.insert("after", QString::fromLatin1(entry.after.mid(at, i == 0 ? 1 : -1).toBase64()));
            // QJsonObject keeps its keys sorted, so this comparison of bytes also fixes the order
            // of the fields within the line.
            QCOMPARE(payload, QJsonDocument(expected).toJson(QJsonDocument::Compact));
            QCOMPARE(line.mid(tab + 1), QCryptographicHash::hash(payload, QCryptographicHash::Md4).toHex());
        }
    }

    // Journals written before the present format are still read and taken
    // back: each entry with the whole header written, each line closed by a
    // SHA-1. A line edited is found out, a last line cut short dropped.
    void earlierFormatTakenBack_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("outcomes");
        QTest::newRow("as written") << "" << QStringList{"возвращён", "возвращён"};
        QTest::newRow("its last line cut short") << "cut" << QStringList{"возвращён"};
        QTest::newRow("one byte of an entry edited") << "edit" << QStringList{};
    }
    void earlierFormatTakenBack()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, outcomes);
        const QByteArray a = file(QStringLiteral("a.hst"), Symbol("EURUSD", 2));
        const QByteArray b = file(QStringLiteral("b.hst"), Symbol("GBPUSD", 2));
        const QStringList names = {path("a.hst"), path("b.hst")};
        // The program itself makes this write, so the files hold what the entries say and the
        // entries carry the files' real ids. Only the journal's text is then replaced by the one
        // built below.
        QCOMPARE(Run(QStringList{"--set", "Spred=9"} + names).status, 0);
        // The same command, its journal as that format wrote it.
        const RecordedCommand command = only();
        // One line of that format: the compact JSON object, a tab, the SHA-1 of the object's bytes
        // in hex and a line feed.
        const auto line = [](const QJsonObject& record) {
            const QByteArray payload = QJsonDocument(record).toJson(QJsonDocument::Compact);
            return payload + '\t' + QCryptographicHash::hash(payload, QCryptographicHash::Sha1).toHex() + '\n';
        };
        QByteArray old = line({{"journal", 1}, {"command", "set"}, {"time", command.time.toString(Qt::ISODateWithMs)}});
        for (const JournalEntry& entry : command.entries) {
            QJsonObject record = WhatItHad(entry, entry.path);
            // This format keeps all 384 bytes written and has no "at" field, so the reader has to
            // accept an entry without that offset.
            record.insert("after", QString::fromLatin1(entry.after.toBase64()));
            old += line(record);
        }
        // A line ends with 40 hex digits and a line feed, so removing 30 bytes leaves 11 digits of
        // the last checksum. The entry for b.hst is then unfinished and gets dropped, while the
        // one for a.hst stays good.
        if (damage == "cut")
            old.chop(30);
        else if (damage == "edit")
            old[old.lastIndexOf("\"before\"") + 20] ^= 1;
        QVERIFY(WriteFile(command.file, old));

        const Ran undone = Run({"--undo"});
        QString expected;
        for (qsizetype i = 0; i < outcomes.size(); ++i)
            expected += Line(names[i], outcomes[i]);
        QCOMPARE(undone.output, expected);
        // For an edited journal the list of outcomes is empty and neither file may return to its
        // old bytes, although the line for a.hst is intact: the journal is skipped as a whole.
        QCOMPARE(ReadFile(names[0]) == a, outcomes.size() >= 1);
        QCOMPARE(ReadFile(names[1]) == b, outcomes.size() == 2);
        if (damage == "edit")
            QVERIFY2(undone.errors.startsWith(QStringLiteral("korvane: журнал записей %1 повреждён и пропущен: строка 3 "
                                                             "изменена или не дописана\n")
                                                  .arg(QDir::toNativeSeparators(command.file))),
                     qPrintable(undone.errors));
    }

    // The last kJournalCommands commands are kept; a command that wrote
    // nothing leaves no journal.
    void keepsTheLastCommands()
    {
        const QString name = path(QStringLiteral("many.hst"));
        file(QStringLiteral("many.hst"), Symbol("EURUSD", 0));
        // The spreads run from 1 to kJournalCommands + 5 and the file starts at 0, so each round
        // has a change to write and records one command.
        for (int i = 1; i <= kJournalCommands + 5; ++i) {
            auto journal = Journal::Begin(JournalCommand::Save);
            QVERIFY(journal);
            QVERIFY(WriteHeaderFile(name, Symbol("EURUSD", i), {}, journal.value().get()));
            QVERIFY(journal.value()->Finish());
        }
        // This write repeats the spread the file already has, so the journal gets no entry and
        // must leave no file. If it did, it would push out the command with spread 6 that is
        // expected last below.
        auto unchanged = Journal::Begin(JournalCommand::Save);
        QVERIFY(WriteHeaderFile(name, Symbol("EURUSD", kJournalCommands + 5), {}, unchanged.value().get()));
        QVERIFY(unchanged.value()->Finish());
        QCOMPARE(journalFiles().size(), kJournalCommands);
        const JournalContents contents = ReadJournal();
        QCOMPARE(contents.commands.front().entries[0].after, Encoded(Symbol("EURUSD", kJournalCommands + 5)));
        // Five more commands ran than are kept, so those with spreads 1 to 5 are gone and the
        // oldest one left wrote 6.
        QCOMPARE(contents.commands.back().entries[0].after, Encoded(Symbol("EURUSD", 6)));
    }

#ifndef Q_OS_WIN
    // A journal that cannot be written stops the command before any file is
    // touched, or, failing half-way, before the file it could not record.
    void journalThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("its folder not writable") << "folder";
        QTest::newRow("a file where its folder belongs") << "file";
        QTest::newRow("a file-size limit the entry exceeds") << "limit";
    }
    void journalThatCannotBeWritten()
    {
        QFETCH(QString, fault);
        const QByteArray a = file(QStringLiteral("a.hst"), Symbol("EURUSD", 2));
        const QByteArray b = file(QStringLiteral("b.hst"), Symbol("GBPUSD", 2));
        QStringList tool;
        if (fault == "folder") {
            // Root is not held back by permission bits, so for it the write would succeed and the
            // row would prove nothing.
            if (::geteuid() == 0)
                QSKIP("root writes into a folder without write permission");
            // init() has removed the journal folder, so it is made here first in order to have its
            // write permission taken away.
            QVERIFY(QDir().mkpath(JournalFolder()));
            QVERIFY(QFile::setPermissions(JournalFolder(), QFile::ReadOwner | QFile::ExeOwner));
        } else if (fault == "file") {
            QVERIFY(WriteFile(JournalFolder(), "not a folder"));
        } else {
            if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
                QSKIP("prlimit is not installed");
            // Both history files have 384 + 440 = 824 bytes, but their headers lie below the
            // limit, so the journal is what fails. Going over the limit also raises SIGXFSZ, which
            // by default ends the process; the status 1 expected below shows that the program
            // outlives it.
            tool = QStringList{"prlimit", "--fsize=600"};  // the head line fits, an entry does not
        }
        const Ran set = Run({"--set", "Spred=9", path("a.hst"), path("b.hst")}, tool);
        // The permissions are restored before the first check, because a failed check leaves the
        // function at once and the folder could then not be cleaned up.
        QFile::setPermissions(JournalFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // init() removes a folder and its contents but not a plain file of that name, so this file
        // would stay and spoil the rows that follow.
        if (fault == "file")
            QFile::remove(JournalFolder());
        QCOMPARE(set.status, 1);
        QCOMPARE(ReadFile(path("a.hst")), a);
        QCOMPARE(ReadFile(path("b.hst")), b);
        const QString refused = QStringLiteral("не удалось записать журнал записей (%1): ")
                                    .arg(QDir::toNativeSeparators(JournalFolder()));
        // Without a usable folder the command stops as a whole: one message on the error output
        // and no lines for the files. With the size limit the journal could be started, so each
        // file gets its own line with the reason.
        if (fault != "limit") {
            QCOMPARE(set.output, QString());
            QVERIFY2(set.errors.startsWith(QStringLiteral("korvane: ") + refused), qPrintable(set.errors));
        } else {
            const QStringList lines = set.output.split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 2);
            for (const QString& line : lines)
                QVERIFY2(line.contains(QStringLiteral(": не записан: ") + refused), qPrintable(line));
        }
        // In the "limit" row a head line may have been written, but a journal without a whole
        // entry does not count as a command.
        QVERIFY(ReadJournal().commands.empty());
    }
#endif

#ifdef Q_OS_LINUX
    // A --set killed between its files' entries and their writes, or after
    // the first: the undo says, file by file, what the kill left. Both files
    // are of one group, their entries written together before either file;
    // a group's write torn short keeps the entries before the tear.
    void killedCommandTakenBack_data()
    {
        QTest::addColumn<int>("killedAtWrite");  // the header write the kill comes at
        QTest::addColumn<int>("torn");           // bytes then cut off the journal's end
        QTest::addColumn<QStringList>("outcomes");
        const QString old = QStringLiteral("уже содержал прежние значения");
        // The entries of both files are in the journal by then, but neither file has been written,
        // so the undo finds the old bytes in both.
        QTest::newRow("between the group's entries and its first write") << 1 << 0 << QStringList{old, old};
        QTest::newRow("the group's write torn inside its last entry") << 1 << 100 << QStringList{old};
        QTest::newRow("after the first write, before the second") << 2 << 0 << QStringList{"возвращён", old};
    }
    void killedCommandTakenBack()
    {
        QFETCH(int, killedAtWrite);
        QFETCH(int, torn);
        QFETCH(QStringList, outcomes);
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace is not installed");
        const QByteArray a = file(QStringLiteral("a.hst"), Symbol("EURUSD", 2));
        const QByteArray b = file(QStringLiteral("b.hst"), Symbol("GBPUSD", 2));
        // strace counts the pwrite64 calls and sends SIGKILL at the one chosen. The rows hold as
        // long as each header is written by one such call and the journal's entries are written by
        // some other means.
        const QStringList strace = {"strace", "-f", "-o", "/dev/null", "-e", "trace=pwrite64",
                                    "-e", QStringLiteral("inject=pwrite64:signal=SIGKILL:when=%1").arg(killedAtWrite)};
        const Ran set = Run({"--set", "Spred=9", path("a.hst"), path("b.hst")}, strace);
        // Some systems and containers do not allow tracing. That shows as a run that did not end
        // or as a ptrace message, and the row is then skipped, not failed.
        if (set.status == -1 || set.errors.contains(QStringLiteral("ptrace")))
            QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + set.errors));
        QCOMPARE(ReadFile(path("b.hst")), b);
        // The kill comes before the chosen write takes effect: at the first one a.hst is still
        // old, at the second it has its new header. The header of b.hst is not written in any row.
        QCOMPARE(ReadFile(path("a.hst")) == a, killedAtWrite == 1);
        if (torn) {
            const QString journal = QDir(JournalFolder()).filePath(journalFiles().last());
            QByteArray bytes = ReadFile(journal);
            // Three line feeds, the head and both entries: the whole group was recorded before the
            // first file was touched.
            QCOMPARE(bytes.count('\n'), 3);
            // An entry is far longer than 100 bytes, as it holds the old header in Base64, which
            // alone is 512 characters. The cut therefore stays inside the last entry, and the undo
            // then lists a.hst alone.
            bytes.chop(torn);
            QVERIFY(WriteFile(journal, bytes));
        }

        const Ran undone = Run({"--undo"});
        QCOMPARE(undone.status, 0);
        QString expected;
        const QStringList names = {path("a.hst"), path("b.hst")};
        for (qsizetype i = 0; i < outcomes.size(); ++i)
            expected += Line(names[i], outcomes[i]);
        QCOMPARE(undone.output, expected);
        // Whatever the moment of the kill, both files end with their old bytes, and the undo
        // counts as a success even where it had nothing to write.
        QCOMPARE(ReadFile(path("a.hst")), a);
        QCOMPARE(ReadFile(path("b.hst")), b);
    }
#endif
};

// The tests need no window system, so a QCoreApplication is enough and they can run on a machine
// without a display.
QTEST_GUILESS_MAIN(JournalTest)
#include "tst_journal.moc"
