#include "header/ApplyFiles.h"

#include "header/FileSystem.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <optional>

namespace korvane {

FileOutcome ApplyToFile(const QString& path, const HeaderBytes& values, const HeaderMask& mask,
                        const HeaderGuard& guard, WriteLog* log, Writing writing)
{
    return ApplyToFile(path, [&](HeaderBytes& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (mask[i])
                bytes[i] = values[i];
    }, guard, log, writing);
}

std::optional<FileFailure> NotToBeWritten(const QString& path)
{
    if (const std::optional<FileIdentity> identity = fs::IdentityOf(path); identity && !identity->regular)
        return FileFailure{FileFailure::NotRegularFile, NotRegularFileText()};
    return std::nullopt;
}

FileOutcome ApplyToFile(const QString& path, const std::function<void(HeaderBytes&)>& change,
                        const HeaderGuard& guard, WriteLog* log, Writing writing)
{
    if (const std::optional<FileFailure> refused = NotToBeWritten(path))
        return {FileOutcome::NotWritten, *refused};
    HeaderBytes result{};
    const auto updated = UpdateHeaderFile(path, [&](HeaderBytes& bytes) {
        change(bytes);
        result = bytes;
    }, guard, log, writing);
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

std::vector<qsizetype> FirstNamesOf(const QStringList& names)
{
    std::vector<qsizetype> first;
    std::map<FileId, qsizetype> files;
    std::map<QString, qsizetype> paths;  // for names that lead to no file
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (const std::optional<FileIdentity> identity = fs::IdentityOf(names[i]))
            first.push_back(files.try_emplace(identity->id, i).first->second);
        else
            first.push_back(paths.try_emplace(CleanedPath(names[i]), i).first->second);
    }
    return first;
}

bool SameFile(const QString& a, const QString& b)
{
    return FirstNamesOf({a, b})[1] == 0;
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
