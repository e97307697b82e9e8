#include "header/ApplyFiles.h"

#include "header/FileSystem.h"
#include "header/SaveRules.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <optional>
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

FileKey KeyOf(const QString& name)
{
    if (const std::optional<FileIdentity> identity = fs::IdentityOf(name))
        return {identity->id, {}};
    return {std::nullopt, QDir::cleanPath(QFileInfo(name).absoluteFilePath())};
}

}  // namespace

std::vector<qsizetype> FirstNamesOf(const QStringList& names)
{
    std::vector<qsizetype> first;
    std::map<FileKey, qsizetype> seen;
    for (qsizetype i = 0; i < names.size(); ++i)
        first.push_back(seen.try_emplace(KeyOf(names[i]), i).first->second);
    return first;
}

bool SameFile(const QString& a, const QString& b)
{
    return KeyOf(a) == KeyOf(b);
}

std::vector<ChosenFile> DistinctChosenFiles(const QStringList& names)
{
    std::vector<ChosenFile> distinct;
    std::map<FileKey, qsizetype> seen;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const FileKey key = KeyOf(names[i]);
        if (seen.try_emplace(key, i).second)
            distinct.push_back({names[i], key.id ? SeenFile{SeenFile::Present, *key.id} : SeenFile{}});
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
