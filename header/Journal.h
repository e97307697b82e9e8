#pragma once

// The journal of writes: for each command that writes into existing files
// (a save, an apply, --set), per file the bytes it had and the bytes written,
// so that the command can be taken back. One journal file per command, in
// the user's own folder (JournalFolder()); the last kJournalCommands kept.

#include "header/FileIdentity.h"
#include "header/FileResults.h"
#include "header/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

namespace fs {
class JournalFile;
}

// How many commands the journal keeps: older ones are removed as a new one
// ends.
inline constexpr int kJournalCommands = 100;

// One file's write, as recorded before the file is touched.
struct JournalEntry {
    QString path;          // absolute; handed to a WriteLog, as the command named it
    FileId id;             // the file the name meant then
    qint64 sizeBefore = 0;
    QByteArray before;     // bytes 0..383 as they were (fewer for a shorter file)
    QByteArray after;      // the bytes written
};

// Several files' entries to record together, made ready by the log first
// (WriteLog::Prepare): as its lines, where the log writes lines.
struct ReadyEntries {
    std::vector<JournalEntry> entries;
    QByteArray lines;
    std::vector<qsizetype> ends;  // where each entry's line ends in `lines`
};

// Where one command's writes record what they are about to do: Record says
// nothing, or why it could not; Finish puts the record on the disk.
class WriteLog {
public:
    virtual ~WriteLog() = default;
    virtual std::optional<QString> Record(const JournalEntry& entry) = 0;
    // Several files' entries made ready to record: what needs nothing of
    // the log's state, so that callers taking turns at one log can do it
    // before their turn. Any thread.
    virtual ReadyEntries Prepare(std::vector<JournalEntry> entries) const { return {std::move(entries), {}, {}}; }
    // Those entries, before any of their files is written: handed to the
    // system in one write where the log can.
    virtual std::optional<QString> RecordAll(const ReadyEntries& ready)
    {
        for (const JournalEntry& entry : ready.entries)
            if (std::optional<QString> failed = Record(entry))
                return failed;
        return std::nullopt;
    }
    // Of the entries RecordAll handed over last, all but the first `kept`
    // are taken out again: their files were not written after all (a
    // cancel). Where they cannot be, they stay, and an undo finds those
    // files as they were.
    virtual void Withdraw(std::size_t kept) { (void)kept; }
    virtual FileStatus Finish() = 0;
};

// What wrote: the commands a user can take back.
enum class JournalCommand { Save, Apply, Set, SetFrom };

// Opens the log of one command, or says why the command must not begin.
using OpenJournal = std::function<Result<std::unique_ptr<WriteLog>, FileFailure>(JournalCommand)>;

// The command as a user names it («Сохранить», «Применить к файлам», --set, --set-from).
QString CommandText(JournalCommand what);

// $XDG_STATE_HOME/korvane (~/.local/state/korvane) on Linux,
// %LOCALAPPDATA%\Korvane on Windows.
QString JournalFolder();

// The journal of one command while it runs. Each entry is written through to
// the system before its file is written, so a killed command can still be
// taken back; the journal reaches the disk (with its folder entry) at least
// once a second and at the end. A journal that failed once records nothing
// more.
class Journal : public WriteLog {
public:
    // The new journal, on the disk with its folder entry, or why not: then
    // the command must not touch any file.
    static Result<std::unique_ptr<WriteLog>, FileFailure> Begin(JournalCommand what);
    ~Journal() override;

    std::optional<QString> Record(const JournalEntry& entry) override;
    ReadyEntries Prepare(std::vector<JournalEntry> entries) const override;
    // One write for all of them; a failure records none.
    std::optional<QString> RecordAll(const ReadyEntries& ready) override;
    void Withdraw(std::size_t kept) override;

    // On the disk; a journal of no entry is removed, and only the last
    // kJournalCommands commands are kept.
    FileStatus Finish() override;

private:
    Journal(QString path, std::unique_ptr<fs::JournalFile> file);
    std::optional<QString> Failed(const QString& systemText);
    std::optional<QString> Append(const QByteArray& lines, int entries);
    QString Absolute(const QString& path) const;
    // The file, and once its folder, on the storage device; or why not.
    std::optional<QString> Sync();

    QString m_path;
    QDir m_current;  // the folder the command began in, which relative names are in
    QString m_currentPath;
    std::unique_ptr<fs::JournalFile> m_file;
    qint64 m_size = 0;
    int m_entries = 0;
    qint64 m_lastStart = 0;          // where the entries RecordAll handed over last begin
    std::vector<qint64> m_lastEnds;  // and where each of them ends
    bool m_synced = true;
    bool m_folderSynced = false;
    bool m_finished = false;
    std::optional<QString> m_failure;
    QElapsedTimer m_sinceSync;
};

// A command as its journal recorded it.
struct RecordedCommand {
    QString file;  // its journal file
    QDateTime time;
    JournalCommand what = JournalCommand::Save;
    bool takenBack = false;
    std::vector<JournalEntry> entries;
};

// The journal as read: the commands newest first, and what was skipped
// because it could not be trusted, each as a line for the user.
struct JournalContents {
    std::vector<RecordedCommand> commands;
    QStringList damaged;
};

JournalContents ReadJournal();

// The newest command not yet taken back, read alone (the commands after it
// are taken back by their names, so never read); `contents.damaged` tells
// the journal files skipped on the way.
JournalContents ReadLastToTakeBack();

// Whether a command not yet taken back is recorded; from the names only.
bool HasCommandToTakeBack();

// Marks the command as taken back, so that the next undo goes one further.
FileStatus MarkTakenBack(const RecordedCommand& command);

// The header's fields whose bytes the command changed in any file, by their
// record names, in file order.
QStringList ChangedFields(const RecordedCommand& command);

// Why a journal could not be written: the text a command stops with.
QString JournalFailedText(const QString& reason);

}  // namespace korvane
