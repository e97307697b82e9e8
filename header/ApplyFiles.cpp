#include "header/ApplyFiles.h"

#include "header/FileSystem.h"
#include "header/SaveRules.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <tuple>

namespace korvane {

QString OutcomeText(const FileOutcome& outcome)
{
    switch (outcome.kind) {
    case FileOutcome::Written:
        return outcome.note.isEmpty() ? QStringLiteral("записан") : SavedWithNoteText(outcome.note);
    case FileOutcome::AlreadyHeld: return QStringLiteral("уже содержал эти значения");
    case FileOutcome::NotWritten: return QStringLiteral("не записан: ") + outcome.failure.description;
    case FileOutcome::Cancelled: return QStringLiteral("не обработан: отменено");
    }
    return {};
}

bool Applied(FileOutcome::Kind kind)
{
    return kind == FileOutcome::Written || kind == FileOutcome::AlreadyHeld;
}

namespace {

// What tells the files two names lead to apart: the file's identity, or for
// a name of no file, the path it spells, made absolute and cleaned.
struct FileKey {
    std::optional<FileId> id;
    QString path;
    friend bool operator==(const FileKey&, const FileKey&) = default;
    friend bool operator<(const FileKey& a, const FileKey& b) { return std::tie(a.id, a.path) < std::tie(b.id, b.path); }
};

FileKey KeyOf(const QString& name, const std::optional<FileIdentity>& identity)
{
    if (identity)
        return {identity->id, {}};
    return {std::nullopt, QDir::cleanPath(QFileInfo(name).absoluteFilePath())};
}

FileKey KeyOf(const QString& name)
{
    return KeyOf(name, fs::IdentityOf(name));
}

// Runs `each` on 0..count-1, on a few threads when there are thousands: a
// look at a name is the kernel's work, about 2 µs each, which 10,000 names
// make felt. Each index is done once, by one thread. Up to twice as many
// threads as cores: a look waits in the kernel now and then, and 10,000
// names on four cores took 17-18 ms to the confirmation with eight
// threads, 19-21 with four, 31 with two. The names are taken a run of 64
// at a time, not a fixed share each: a thread that waits (a core busy with
// another program or with the machine's interrupts) leaves its share to the
// others (10,000 names on three cores, six threads: 12.5-15.3 ms by
// shares, 9.8-10.3 by runs).
template <typename Each>
void Spread(qsizetype count, const Each& each)
{
    constexpr qsizetype kPerThread = 256;
    constexpr qsizetype kRun = 64;
    const qsizetype cores = std::max(1, QThread::idealThreadCount());  // those this process may run on
    const qsizetype threads = std::min<qsizetype>({8, 2 * cores, count / kPerThread});
    if (threads < 2) {
        for (qsizetype i = 0; i < count; ++i)
            each(i);
        return;
    }
    std::atomic<qsizetype> next = 0;
    const auto part = [&] {
        for (qsizetype from; (from = next.fetch_add(kRun)) < count;)
            for (qsizetype i = from; i < std::min(count, from + kRun); ++i)
                each(i);
    };
    std::vector<std::thread> helpers;
    for (qsizetype t = 1; t < threads; ++t)
        helpers.emplace_back(part);
    part();
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace

std::vector<std::optional<FileIdentity>> IdentitiesOf(const QStringList& names)
{
    std::vector<std::optional<FileIdentity>> found(std::size_t(names.size()));
    Spread(names.size(), [&](qsizetype i) { found[std::size_t(i)] = fs::IdentityOf(names[i]); });
    std::map<quint64, bool> plain;  // by volume
    for (qsizetype i = 0; i < names.size(); ++i) {
        std::optional<FileIdentity>& identity = found[std::size_t(i)];
        if (!identity || !identity->regular)
            continue;
        const auto [at, first] = plain.try_emplace(identity->id.volume, false);
        if (first)
            at->second = !fs::KernelMadeVolume(names[i], identity->id.volume);
        identity->plain = at->second;
    }
    return found;
}

namespace {

// A file's identity, every mark alike as the order of identities tells them
// apart: the key of a hash of thousands of files (a tree cost an allocation
// and a dozen comparisons for each).
struct SameMarks {
    FileId id;
    friend bool operator==(const SameMarks& a, const SameMarks& b) { return (a.id <=> b.id) == 0; }
    friend std::size_t qHash(const SameMarks& key, std::size_t seed = 0)
    {
        return qHashMulti(seed, key.id.volume, key.id.index, key.id.born, key.id.handle);
    }
};

}  // namespace

std::vector<qsizetype> FirstNamesOf(const QStringList& names,
                                    const std::vector<std::optional<FileIdentity>>& identities)
{
    std::vector<qsizetype> first(std::size_t(names.size()));
    QHash<SameMarks, qsizetype> byFile;
    byFile.reserve(names.size());
    std::map<FileKey, qsizetype> byPath;  // names of no file
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::optional<FileIdentity>& identity = identities[std::size_t(i)];
        if (!identity) {
            first[std::size_t(i)] = byPath.try_emplace(KeyOf(names[i], identity), i).first->second;
            continue;
        }
        auto at = byFile.constFind(SameMarks{identity->id});
        if (at == byFile.cend())
            at = byFile.insert(SameMarks{identity->id}, i);
        first[std::size_t(i)] = at.value();
    }
    return first;
}

std::vector<qsizetype> FirstNamesOf(const QStringList& names)
{
    return FirstNamesOf(names, IdentitiesOf(names));
}

SeenFile PlainVolumeOf(const std::optional<FileIdentity>& identity)
{
    if (identity && identity->plain)
        return {SeenFile::Unknown, {}, identity->id.volume};
    return {};
}

bool SameFile(const QString& a, const QString& b)
{
    return KeyOf(a) == KeyOf(b);
}

std::vector<ChosenFile> DistinctChosenFiles(const QStringList& names)
{
    const std::vector<std::optional<FileIdentity>> identities = IdentitiesOf(names);
    const std::vector<qsizetype> first = FirstNamesOf(names, identities);
    std::vector<ChosenFile> distinct;
    distinct.reserve(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (first[std::size_t(i)] != i)
            continue;
        const std::optional<FileIdentity>& identity = identities[std::size_t(i)];
        SeenFile expected;
        if (identity) {
            expected = {SeenFile::Present, identity->id};
            if (identity->plain)
                expected.plainVolume = identity->id.volume;
        }
        distinct.push_back({names[i], expected});
    }
    return distinct;
}

QStringList DistinctFiles(const QStringList& names)
{
    const std::vector<qsizetype> first = FirstNamesOf(names);
    QStringList distinct;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (first[std::size_t(i)] == i)
            distinct.append(names[i]);
    return distinct;
}

}  // namespace korvane
