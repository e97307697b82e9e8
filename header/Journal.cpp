// The journal's files: one per command, a line per record, each line closed
// by a checksum of its own, so that a file edited by hand or cut short is
// told from one to trust. Names begin with the command's time, so that
// their order is the commands' order.

#include "header/Journal.h"

#include "header/FileSystem.h"
#include "header/HeaderLayout.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>

namespace korvane {

namespace {

constexpr int kSyncEveryMs = 1000;
const QString kOpen = QStringLiteral(".journal");
const QString kTakenBack = QStringLiteral(".undone");

const char* KindName(JournalCommand what)
{
    switch (what) {
    case JournalCommand::Save: return "save";
    case JournalCommand::Apply: return "apply";
    case JournalCommand::Set: return "set";
    case JournalCommand::SetFrom: return "set-from";
    }
    return "";
}

std::optional<JournalCommand> KindNamed(const QString& name)
{
    for (const JournalCommand what : {JournalCommand::Save, JournalCommand::Apply, JournalCommand::Set, JournalCommand::SetFrom})
        if (name == QLatin1String(KindName(what)))
            return what;
    return std::nullopt;
}

// The journal's format: 1 wrote each entry's bytes after whole and closed
// each line with a SHA-1; 2 writes only the run of bytes that changes and
// closes each line with an MD4, at a quarter of the cost per file. Both are
// read; 2 is written.
constexpr int kFormat = 2;

// A line's check: against a line cut short, damaged or edited by hand, not
// against someone who means harm (who could write a checksum as well).
QByteArray Checksum(QByteArrayView payload, int format)
{
    return QCryptographicHash::hash(payload, format == 1 ? QCryptographicHash::Sha1 : QCryptographicHash::Md4).toHex();
}

// A record as one line: its JSON, a tab, the JSON's checksum.
QByteArray Line(const QJsonObject& record)
{
    const QByteArray payload = QJsonDocument(record).toJson(QJsonDocument::Compact);
    return payload + '\t' + Checksum(payload, kFormat) + '\n';
}

// The checksum's length tells the format a line was written in.
int FormatOfChecksum(qsizetype length)
{
    return length == 40 ? 1 : length == 32 ? 2 : 0;
}

std::optional<QJsonObject> Parsed(const QByteArray& line, int format)
{
    const qsizetype tab = line.lastIndexOf('\t');
    if (tab < 0)
        return std::nullopt;
    const QByteArray payload = line.left(tab);
    if (FormatOfChecksum(line.size() - tab - 1) != format || Checksum(payload, format) != line.mid(tab + 1))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// A path as a JSON string, as Qt's writer gives it: a name of printable
// characters alone (as nearly every one is) needs no escape, so Qt's writer
// is asked only for the others.
QByteArray JsonString(const QString& text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7f && u != '"' && u != '\\') || (u >= 0xa0 && !c.isSurrogate());
    });
    if (plain)
        return '"' + text.toUtf8() + '"';
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

// Where the bytes written differ from those the file had: the first and one
// past the last, over the whole of what is written (a file shorter than a
// header differs wherever it had no byte). Compared a block at a time first:
// most of a header stays as it was.
std::pair<qsizetype, qsizetype> ChangedRun(const QByteArray& before, const QByteArray& after)
{
    constexpr qsizetype kBlock = 16;
    const qsizetype common = std::min(before.size(), after.size());
    const char* was = before.constData();
    const char* is = after.constData();
    qsizetype first = 0;
    while (first + kBlock <= common && std::memcmp(was + first, is + first, kBlock) == 0)
        first += kBlock;
    while (first < common && was[first] == is[first])
        ++first;
    qsizetype end = after.size();
    if (end > common)
        return {first, end};
    while (end - kBlock >= first && std::memcmp(was + end - kBlock, is + end - kBlock, kBlock) == 0)
        end -= kBlock;
    while (end > first && was[end - 1] == is[end - 1])
        --end;
    return {first, end};
}

// A line put together in one buffer of its final size: its pieces are many
// and small, and appending each to a QByteArray cost more than the rest.
class LineWriter {
public:
    explicit LineWriter(qsizetype capacity) : m_line(capacity, Qt::Uninitialized), m_at(m_line.data()) {}
    LineWriter& operator<<(QByteArrayView bytes)
    {
        std::memcpy(m_at, bytes.data(), std::size_t(bytes.size()));
        m_at += bytes.size();
        return *this;
    }
    LineWriter& operator<<(char c)
    {
        *m_at++ = c;
        return *this;
    }
    // A number as a JSON string.
    LineWriter& number(quint64 value)
    {
        *m_at++ = '"';
        m_at = std::to_chars(m_at, m_at + kDigits, value).ptr;
        *m_at++ = '"';
        return *this;
    }
    QByteArrayView written() const { return QByteArrayView(m_line.constData(), m_at - m_line.constData()); }
    QByteArray take()
    {
        m_line.truncate(m_at - m_line.constData());
        return std::move(m_line);
    }
    static constexpr qsizetype kDigits = 20;  // of a 64-bit number

private:
    QByteArray m_line;
    char* m_at;
};

// An entry's line, one for every file a batch writes: the JSON a
// QJsonObject of its fields gives, keys in the order it keeps them, put
// together here, since making and writing out the object cost more than
// the rest of a file's write on tmpfs. The bytes written are the run that
// changes ("after", from "at"); the rest of them are the file's own.
QByteArray EntryLine(const JournalEntry& entry, const QString& absolutePath)
{
    const auto [first, end] = ChangedRun(entry.before, entry.after);
    const QByteArray after = entry.after.sliced(first, end - first).toBase64();
    const QByteArray before = entry.before.toBase64();
    const QByteArray path = JsonString(absolutePath);
    constexpr qsizetype kKeys = 100;  // the keys, quotes, commas and braces
    constexpr qsizetype kTail = 34;   // tab, MD4 in hex, line break
    LineWriter line(after.size() + before.size() + path.size() + 6 * (LineWriter::kDigits + 2) + kKeys + kTail);
    line << "{\"after\":\"" << after << "\",\"at\":";
    line.number(quint64(first)) << ",\"before\":\"" << before << "\",\"born\":";
    line.number(entry.id.born) << ",\"handle\":";
    line.number(entry.id.handle) << ",\"index\":";
    line.number(entry.id.index) << ",\"path\":" << path << ",\"size\":";
    line.number(quint64(entry.sizeBefore)) << ",\"volume\":";
    line.number(entry.id.volume) << '}';
    const QByteArray checksum = Checksum(line.written(), kFormat);
    line << '\t' << checksum << '\n';
    return line.take();
}

std::optional<JournalEntry> EntryOf(const QJsonObject& record, int format)
{
    bool volume = false, index = false, born = false, handle = false, size = false, at = format == 1;
    JournalEntry entry;
    entry.path = record.value(QStringLiteral("path")).toString();
    entry.id.volume = record.value(QStringLiteral("volume")).toString().toULongLong(&volume);
    entry.id.index = record.value(QStringLiteral("index")).toString().toULongLong(&index);
    entry.id.born = record.value(QStringLiteral("born")).toString().toULongLong(&born);
    entry.id.handle = record.value(QStringLiteral("handle")).toString().toULongLong(&handle);
    entry.sizeBefore = record.value(QStringLiteral("size")).toString().toLongLong(&size);
    const qsizetype from = format == 1 ? 0 : record.value(QStringLiteral("at")).toString().toLongLong(&at);
    const auto bytes = [&](const char* key) {
        return QByteArray::fromBase64Encoding(record.value(QLatin1String(key)).toString().toLatin1(),
                                              QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto before = bytes("before");
    const auto written = bytes("after");
    if (entry.path.isEmpty() || !volume || !index || !born || !handle || !size || !at || !before || !written)
        return std::nullopt;
    // A header is written whole; what it had is at most a header.
    constexpr qsizetype kSize = HistoryHeader::kSize;
    entry.before = *before;
    const QByteArray& after = *written;
    if (entry.before.size() > kSize || after.isEmpty() || from < 0 || from > entry.before.size()
        || from + after.size() > kSize)
        return std::nullopt;
    if (format == 1) {
        entry.after = after;
    } else {
        // The run written over the bytes the file had; a file shorter than
        // a header has none after its end.
        entry.after = entry.before;
        entry.after.replace(from, std::min(after.size(), entry.before.size() - from), after);
        if (entry.after.size() != kSize)
            return std::nullopt;
    }
    return entry;
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

FileFailure JournalFailure(const QString& reason)
{
    return {FileFailure::SystemError, JournalFailedText(reason)};
}

QString DamagedText(const QString& file, const QString& why)
{
    return QStringLiteral("журнал записей %1 повреждён и пропущен: %2").arg(Native(file), why);
}

// One journal file, or why it cannot be trusted. A last line that the
// command never finished writing (a kill, a power loss) is no entry: its
// file was not written before the entry was complete.
Result<RecordedCommand> ReadCommand(const QString& file)
{
    using R = Result<RecordedCommand>;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return R::Failure(in.errorString());
    QList<QByteArray> lines = in.readAll().split('\n');
    lines.removeLast();  // what follows the last line break: empty, or unfinished
    if (lines.isEmpty())
        return R::Failure(QStringLiteral("пустой файл"));
    RecordedCommand command;
    command.file = file;
    command.takenBack = file.endsWith(kTakenBack);
    // The head line's checksum tells the format; every line of the file is
    // in it.
    const int format = FormatOfChecksum(lines[0].size() - lines[0].lastIndexOf('\t') - 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QJsonObject> record = Parsed(lines[i], format);
        if (!record)
            return R::Failure(QStringLiteral("строка %1 изменена или не дописана").arg(i + 1));
        if (i == 0) {
            const std::optional<JournalCommand> what = KindNamed(record->value(QStringLiteral("command")).toString());
            command.time = QDateTime::fromString(record->value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            if (record->value(QStringLiteral("journal")).toInt() != format || !what || !command.time.isValid())
                return R::Failure(QStringLiteral("это не журнал записей Korvane"));
            command.what = *what;
            continue;
        }
        const std::optional<JournalEntry> entry = EntryOf(*record, format);
        if (!entry)
            return R::Failure(QStringLiteral("строка %1 изменена или не дописана").arg(i + 1));
        command.entries.push_back(*entry);
    }
    return R::Success(std::move(command));
}

// The journal files, newest first.
QStringList JournalFiles()
{
    // Listed unsorted and told by their endings here: name filters made and
    // ran a regular expression each time, every command's end.
    const QDir folder(JournalFolder());
    QStringList names = folder.entryList(QDir::Files, QDir::Unsorted);
    names.removeIf([](const QString& name) {
        return !name.endsWith(kOpen, Qt::CaseInsensitive) && !name.endsWith(kTakenBack, Qt::CaseInsensitive);
    });
    std::sort(names.begin(), names.end(), std::greater<>());
    for (QString& name : names)
        name = folder.filePath(name);
    return names;
}

// Only the newest kJournalCommands stay.
void Prune()
{
    const QStringList files = JournalFiles();
    for (qsizetype i = kJournalCommands; i < files.size(); ++i)
        QFile::remove(files[i]);
}

FileStatus FailedWith(const QString& text)
{
    return FileStatus::Failure({FileFailure::SystemError, text});
}

FileStatus SyncFolderOf(const QString& file)
{
    auto place = fs::PlaceOf(file);
    if (!place)
        return FileStatus::Failure(place.error());
    if (const fs::Error error = place.value()->syncFolder())
        return FailedWith(fs::ErrorText(error));
    return FileStatus::Success({});
}

// A command killed before its first entry leaves a journal of its head line
// alone, or with an unfinished line after it: nothing of it to take back.
bool HoldsAnEntry(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return true;  // the undo says why it cannot be read
    in.readLine();
    return in.readLine().endsWith('\n');
}

}  // namespace

QString CommandText(JournalCommand what)
{
    switch (what) {
    case JournalCommand::Save: return QStringLiteral("Сохранить");
    case JournalCommand::Apply: return QStringLiteral("Применить к файлам");
    case JournalCommand::Set: return QStringLiteral("--set");
    case JournalCommand::SetFrom: return QStringLiteral("--set-from");
    }
    return {};
}

QString JournalFolder()
{
#ifdef Q_OS_WIN
    const QString base = qEnvironmentVariable("LOCALAPPDATA");
    return QDir::cleanPath((base.isEmpty() ? QDir::homePath() + QStringLiteral("/AppData/Local") : base)
                           + QStringLiteral("/Korvane"));
#else
    // Only an absolute XDG_STATE_HOME counts, as the base directory rules say.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/korvane"));
#endif
}

QString JournalFailedText(const QString& reason)
{
    return QStringLiteral("не удалось записать журнал записей (%1): %2").arg(Native(JournalFolder()), reason);
}

Result<std::unique_ptr<WriteLog>, FileFailure> Journal::Begin(JournalCommand what)
{
    using R = Result<std::unique_ptr<WriteLog>, FileFailure>;
    const QString folder = JournalFolder();
    if (!QDir().mkpath(folder))
        return R::Failure(JournalFailure(QStringLiteral("папку не удалось создать")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The time to the millisecond, the process and its count of commands: no
    // two commands share a name, and a process's names sort in its order.
    static std::atomic<int> commands{0};
    const QString path = QDir(folder).filePath(
        now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz-")) + QString::number(QCoreApplication::applicationPid())
        + QStringLiteral("-%1").arg(commands++, 4, 10, QLatin1Char('0')) + kOpen);
    std::unique_ptr<fs::JournalFile> file;
    if (const fs::Error error = fs::CreateJournalFile(path, file))
        return R::Failure(JournalFailure(fs::ErrorText(error)));
    std::unique_ptr<Journal> journal(new Journal(path, std::move(file)));
    const QByteArray head = Line({{QStringLiteral("journal"), kFormat},
                                  {QStringLiteral("command"), QLatin1String(KindName(what))},
                                  {QStringLiteral("time"), now.toString(Qt::ISODateWithMs)}});
    // Written, not yet flushed: the flushes come once a second and at the
    // end, so that a command pays for them once, not before its first file.
    if (const fs::Error error = journal->m_file->append(head)) {
        const QString text = fs::ErrorText(error);
        journal->m_file.reset();
        QFile::remove(path);
        return R::Failure(JournalFailure(text));
    }
    journal->m_size = head.size();
    journal->m_sinceSync.start();
    return R::Success(std::move(journal));
}

Journal::Journal(QString path, std::unique_ptr<fs::JournalFile> file)
    : m_path(std::move(path)), m_current(QDir::currentPath()), m_currentPath(m_current.absolutePath()),
      m_file(std::move(file))
{
}

Journal::~Journal()
{
    if (!m_finished)
        Finish();
}

std::optional<QString> Journal::Failed(const QString& systemText)
{
    // A line half written is cut off again where it can be; the file then
    // still reads as the entries before it.
    m_file->truncate(m_size);
    m_failure = JournalFailedText(systemText);
    return m_failure;
}

QString Journal::Absolute(const QString& path) const
{
#ifndef Q_OS_WIN
    // A clean name, as a file dialog's and nearly every script's are, is its
    // own absolute name or the folder's and it put together: QFileInfo cost
    // as much as a fifth of the rest of a file's entry.
    if (!path.isEmpty() && QDir::cleanPath(path) == path) {
        if (path.startsWith(QLatin1Char('/')))
            return path;
        if (m_currentPath.startsWith(QLatin1Char('/')))
            return m_currentPath.endsWith(QLatin1Char('/')) ? m_currentPath + path
                                                              : m_currentPath + QLatin1Char('/') + path;
    }
#endif
    return QFileInfo(m_current, path).absoluteFilePath();
}

std::optional<QString> Journal::Record(const JournalEntry& entry)
{
    if (m_failure)
        return m_failure;
    m_lastEnds.clear();
    return Append(EntryLine(entry, Absolute(entry.path)), 1);
}

ReadyEntries Journal::Prepare(std::vector<JournalEntry> entries) const
{
    ReadyEntries ready{std::move(entries), {}, {}};
    for (const JournalEntry& entry : ready.entries) {
        ready.lines += EntryLine(entry, Absolute(entry.path));
        ready.ends.push_back(ready.lines.size());
    }
    return ready;
}

std::optional<QString> Journal::RecordAll(const ReadyEntries& ready)
{
    if (m_failure)
        return m_failure;
    if (ready.ends.size() != ready.entries.size())
        return RecordAll(Prepare(ready.entries));
    const qint64 start = m_size;
    std::optional<QString> failed = Append(ready.lines, int(ready.entries.size()));
    m_lastStart = start;
    m_lastEnds.clear();
    if (!failed)
        for (const qsizetype end : ready.ends)
            m_lastEnds.push_back(start + end);
    return failed;
}

void Journal::Withdraw(std::size_t kept)
{
    if (m_failure || kept >= m_lastEnds.size())
        return;
    const qint64 size = kept == 0 ? m_lastStart : m_lastEnds[kept - 1];
    if (m_file->truncate(size))
        return;
    m_entries -= int(m_lastEnds.size() - kept);
    m_size = size;
    m_lastEnds.resize(kept);
}

std::optional<QString> Journal::Append(const QByteArray& lines, int entries)
{
    if (lines.isEmpty())
        return std::nullopt;
    if (const fs::Error error = m_file->append(lines))
        return Failed(fs::ErrorText(error));
    m_size += lines.size();
    m_entries += entries;
    m_synced = false;
    if (m_sinceSync.elapsed() >= kSyncEveryMs) {
        if (std::optional<QString> failed = Sync())
            return Failed(*failed);
        m_sinceSync.restart();
    }
    return std::nullopt;
}

std::optional<QString> Journal::Sync()
{
    if (const fs::Error error = m_file->sync())
        return fs::ErrorText(error);
    // A new file's name is durable only with its folder: once per journal.
    if (!m_folderSynced) {
        if (const FileStatus synced = SyncFolderOf(m_path); !synced)
            return synced.error().description;
        m_folderSynced = true;
    }
    m_synced = true;
    return std::nullopt;
}

FileStatus Journal::Finish()
{
    m_finished = true;
    if (m_entries == 0) {
        m_file.reset();
        QFile::remove(m_path);
        return FileStatus::Success({});
    }
    FileStatus status = FileStatus::Success({});
    if (!m_synced) {
        if (const std::optional<QString> failed = Sync())
            status = FailedWith(JournalFailedText(*failed));
    }
    m_file.reset();
    Prune();
    return status;
}

JournalContents ReadJournal()
{
    JournalContents contents;
    for (const QString& file : JournalFiles()) {
        Result<RecordedCommand> command = ReadCommand(file);
        if (!command)
            contents.damaged << DamagedText(file, command.error());
        else if (!command.value().entries.empty())
            contents.commands.push_back(std::move(command.value()));
    }
    return contents;
}

JournalContents ReadLastToTakeBack()
{
    JournalContents contents;
    for (const QString& file : JournalFiles()) {
        if (!file.endsWith(kOpen))
            continue;
        Result<RecordedCommand> command = ReadCommand(file);
        if (!command) {
            contents.damaged << DamagedText(file, command.error());
        } else if (!command.value().entries.empty()) {
            contents.commands.push_back(std::move(command.value()));
            break;
        }
    }
    return contents;
}

bool HasCommandToTakeBack()
{
    const QStringList files = JournalFiles();
    return std::any_of(files.begin(), files.end(),
                       [](const QString& file) { return file.endsWith(kOpen) && HoldsAnEntry(file); });
}

FileStatus MarkTakenBack(const RecordedCommand& command)
{
    if (command.takenBack)
        return FileStatus::Success({});
    QString marked = command.file;
    marked.chop(kOpen.size());
    marked += kTakenBack;
    if (!QFile::rename(command.file, marked))
        return FailedWith(JournalFailedText(QStringLiteral("%1 не удалось переименовать").arg(Native(command.file))));
    return SyncFolderOf(marked);
}

QStringList ChangedFields(const RecordedCommand& command)
{
    QStringList names;
    for (const layout::Field& field : layout::kFields) {
        const bool changed = std::any_of(command.entries.begin(), command.entries.end(), [&](const JournalEntry& e) {
            return e.before.mid(field.offset, field.width) != e.after.mid(field.offset, field.width);
        });
        if (changed)
            names << QString::fromLatin1(field.name.data(), qsizetype(field.name.size()));
    }
    return names;
}

}  // namespace korvane
