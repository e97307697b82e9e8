#include "header/ApplyFiles.h"

#include "header/FileSystem.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <optional>
#include <tuple>

namespace korvane {

FileOutcome ApplyToFile(const QString& path, const HeaderBytes& values, const HeaderMask& mask,
                        const HeaderGuard& guard, Writing writing, const SeenFile& expected)
{
    return ApplyToFile(path, [&](HeaderBytes& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (mask[i])
                bytes[i] = values[i];
    }, guard, writing, expected);
}

// The file layer refuses what is not to be written before it opens it.
FileOutcome ApplyToFile(const QString& path, const std::function<void(HeaderBytes&)>& change,
                        const HeaderGuard& guard, Writing writing, const SeenFile& expected)
{
    HeaderBytes result{};
    const auto updated = UpdateHeaderFile(path, [&](HeaderBytes& bytes) {
        change(bytes);
        result = bytes;
    }, guard, writing, expected);
    if (!updated.ok())
        return {FileOutcome::NotWritten, updated.error()};
    const bool written = updated.value().kind == Update::Written;
    return {written ? FileOutcome::Written : FileOutcome::AlreadyHeld, {}, result, updated.value().note};
}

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
