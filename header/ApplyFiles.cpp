#include "header/ApplyFiles.h"

#include "header/FileSystem.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>
#include <set>
#include <utility>

namespace korvane {

FileOutcome ApplyToFile(const QString& path, const HeaderBytes& values, const HeaderMask& mask,
                        const HeaderGuard& guard, WriteLog* log)
{
    return ApplyToFile(path, [&](HeaderBytes& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (mask[i])
                bytes[i] = values[i];
    }, guard, log);
}

std::optional<FileFailure> NotToBeWritten(const QString& path)
{
    if (const std::optional<FileIdentity> identity = fs::IdentityOf(path); identity && !identity->regular)
        return FileFailure{FileFailure::NotRegularFile, NotRegularFileText()};
    return std::nullopt;
}

FileOutcome ApplyToFile(const QString& path, const std::function<void(HeaderBytes&)>& change,
                        const HeaderGuard& guard, WriteLog* log)
{
    if (const std::optional<FileFailure> refused = NotToBeWritten(path))
        return {FileOutcome::NotWritten, *refused};
    HeaderBytes result{};
    const auto updated = UpdateHeaderFile(path, [&](HeaderBytes& bytes) {
        change(bytes);
        result = bytes;
    }, guard, log);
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

namespace {

QString CleanedPath(const QString& name)
{
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
}

}  // namespace

bool SameFile(const QString& a, const QString& b)
{
    const std::optional<FileIdentity> first = fs::IdentityOf(a);
    const std::optional<FileIdentity> second = fs::IdentityOf(b);
    if (first || second)
        return first == second;
    return CleanedPath(a) == CleanedPath(b);
}

QStringList DistinctFiles(const QStringList& names)
{
    QStringList distinct;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    QSet<QString> seenNames;  // for names that lead to no file
    for (const QString& name : names) {
        bool first = false;
        if (const std::optional<FileIdentity> identity = fs::IdentityOf(name)) {
            first = seen.insert({identity->id.volume, identity->id.index}).second;
        } else {
            const qsizetype before = seenNames.size();
            seenNames.insert(CleanedPath(name));
            first = seenNames.size() > before;
        }
        if (first)
            distinct.append(name);
    }
    return distinct;
}

}  // namespace korvane
