#include "FileIdentity.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif

namespace korvane {

// Linux: the type and inode only. Asking for the times, as stat does, would
// make the kernel give the file's next write a fine-grained mtime, and that
// inode update shows in the write's flush.
std::optional<FileIdentity> IdentityOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
#if defined(__linux__) && !defined(KORVANE_PORTABLE_POSIX)
    struct statx sx {};
    if (::statx(AT_FDCWD, name.constData(), 0, STATX_TYPE | STATX_INO, &sx) == 0)
        return FileIdentity{{quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)), quint64(sx.stx_ino)},
                            S_ISREG(sx.stx_mode)};
    if (errno != ENOSYS)
        return std::nullopt;
#endif
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{{quint64(st.st_dev), quint64(st.st_ino)}, S_ISREG(st.st_mode)};
}

}  // namespace korvane
