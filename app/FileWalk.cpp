/*
 * Turns the names given into one flat list of files, walking folders when asked. WalkNames looks
 * up the names' identities first, lets WalkFolder append what each folder holds, then looks up
 * those files in a second batch. SkippedFiles is sized from the Walk, learns of files through
 * Found and sums them up in Report; the folder index in WalkedFile ties the two together.
 */
#include "app/FileWalk.h"

#include "app/TextForm.h"
#include "header/ApplyFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace korvane {

namespace {

// `index` goes down unchanged, so a file in a subfolder counts for the folder that was given.
void WalkFolder(const QString& folder, int index, QSet<QString>& walked, std::vector<WalkedFile>& files)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (walked.contains(canonical))
        return;
    // Marked before the descent, under the path with links resolved, so two spellings of one
    // folder count as one.
    walked.insert(canonical);
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() && !entry.isFile())
            continue;  // a link to a folder (or to nothing) is not followed
#ifdef Q_OS_WIN
        if (entry.isJunction())
            continue;
#endif
        // Folders are taken in their place among the files: a.hst, folder b, c.hst gives a.hst,
        // b's files, c.hst. What is neither folder nor regular file is dropped.
        if (entry.isDir())
            WalkFolder(entry.filePath(), index, walked, files);
        else if (entry.isFile())
            files.push_back({entry.filePath(), index, std::nullopt});
    }
}

}  // namespace

Result<Walk> WalkNames(const QStringList& names, bool recursive)
{
    Walk walk;
    QSet<QString> walked;
    const std::vector<std::optional<FileIdentity>> given = IdentitiesOf(names);
    QStringList found;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const std::optional<FileIdentity>& identity = given[std::size_t(i)];
        if (!identity || !identity->folder) {
            walk.files.push_back({name, -1, identity});
            continue;
        }
        if (!recursive)
            return Result<Walk>::Failure(
                QStringLiteral("«%1» — папка; чтобы пройти папки с подпапками, укажите -r (--recursive)")
                    .arg(NameOnOneLine(name)));
        // Order matters: "d d/sub" skips d/sub here, while "d/sub d" lists both and the walk of d
        // leaves sub out.
        if (walked.contains(QFileInfo(name).canonicalFilePath()))
            continue;  // given twice, or inside a folder given before
        walk.folders << name;
        WalkFolder(name, int(walk.folders.size()) - 1, walked, walk.files);
    }
    // The files found in folders, looked at together.
    std::vector<std::size_t> inFolders;
    // `inFolders` and `found` grow together, so looked[i] belongs to files[inFolders[i]]; names
    // given keep the identity they already have.
    for (std::size_t i = 0; i < walk.files.size(); ++i) {
        if (walk.files[i].folder >= 0) {
            inFolders.push_back(i);
            found << walk.files[i].path;
        }
    }
    const std::vector<std::optional<FileIdentity>> looked = IdentitiesOf(found);
    for (std::size_t i = 0; i < inFolders.size(); ++i)
        walk.files[inFolders[i]].identity = looked[i];
    return Result<Walk>::Success(std::move(walk));
}

void SkippedFiles::Found(const WalkedFile& file, bool history)
{
    if (file.folder < 0)
        return;
    if (history)
        folderHasHistory[std::size_t(file.folder)] = true;
    else
        ++notHistory;
}

// False when no folder was given.
bool SkippedFiles::AnyFolderWithoutHistory() const
{
    return std::find(folderHasHistory.begin(), folderHasHistory.end(), false) != folderHasHistory.end();
}

QString SkippedFiles::Report(const Walk& walk) const
{
    QString report;
    for (qsizetype i = 0; i < walk.folders.size(); ++i)
        if (!folderHasHistory[std::size_t(i)])
            report += QStringLiteral("korvane: в папке «%1» нет ни одного файла истории\n")
                          .arg(NameOnOneLine(walk.folders[i]));
    if (notHistory > 0)
        report += QStringLiteral("korvane: пропущено файлов, в которых нет заголовка истории: %1\n").arg(notHistory);
    return report;
}

}  // namespace korvane
