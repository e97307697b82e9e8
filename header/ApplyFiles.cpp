#include "header/ApplyFiles.h"

#include "header/FileSystem.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <set>
#include <tuple>

namespace korvane {

FileOutcome ApplyToFile(const QString& path, const HeaderBytes& values, const HeaderMask& mask,
                        const HeaderGuard& guard)
{
    return ApplyToFile(path, [&](HeaderBytes& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (mask[i])
                bytes[i] = values[i];
    }, guard);
}

std::optional<FileFailure> NotToBeWritten(const QString& path)
{
    if (const std::optional<FileIdentity> identity = fs::IdentityOf(path); identity && !identity->regular)
        return FileFailure{FileFailure::NotRegularFile, NotRegularFileText()};
    return std::nullopt;
}

FileOutcome ApplyToFile(const QString& path, const std::function<void(HeaderBytes&)>& change,
                        const HeaderGuard& guard)
{
    if (const std::optional<FileFailure> refused = NotToBeWritten(path))
        return {FileOutcome::NotWritten, *refused};
    HeaderBytes result{};
    const auto updated = UpdateHeaderFile(path, [&](HeaderBytes& bytes) {
        change(bytes);
        result = bytes;
    }, guard);
    if (!updated.ok())
        return {FileOutcome::NotWritten, updated.error()};
    return {updated.value() == Update::Written ? FileOutcome::Written : FileOutcome::AlreadyHeld, {}, result};
}

QString OutcomeText(const FileOutcome& outcome)
{
    switch (outcome.kind) {
    case FileOutcome::Written: return QStringLiteral("записан");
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

bool SameFile(const QString& a, const QString& b)
{
    return KeyOf(a) == KeyOf(b);
}

QStringList DistinctFiles(const QStringList& names)
{
    QStringList distinct;
    std::set<FileKey> seen;
    for (const QString& name : names) {
        if (seen.insert(KeyOf(name)).second)
            distinct.append(name);
    }
    return distinct;
}

}  // namespace korvane
