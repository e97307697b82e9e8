#include "FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace korvane {

std::optional<FileIdentity> IdentityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), S_ISREG(st.st_mode)};
}

}  // namespace korvane
