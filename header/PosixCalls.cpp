#include "PosixCalls.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

#if defined(__linux__) && !defined(KORVANE_PORTABLE_POSIX)
#define KORVANE_LINUX_CALLS 1
#else
#define KORVANE_LINUX_CALLS 0
#endif

namespace korvane::posix {

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Descriptor::close()
{
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// O_NONBLOCK so that opening a FIFO returns at once instead of waiting for a
// writer; on regular files it changes nothing.
int OpenPath(const QByteArray& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

namespace {

FileFacts FromStat(const struct stat& st)
{
    return {S_ISREG(st.st_mode), st.st_size, st.st_dev, st.st_ino};
}

}  // namespace

// Linux: asks for the type, size and inode only. Asking for the times, as
// fstat does, makes the kernel give the next write a fine-grained mtime, and
// that inode update costs every save about a third more in fdatasync.
int FactsOf(int fd, FileFacts& facts)
{
#if KORVANE_LINUX_CALLS
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE | STATX_INO, &sx) == 0) {
        facts = {S_ISREG(sx.stx_mode), off_t(sx.stx_size), makedev(sx.stx_dev_major, sx.stx_dev_minor),
                 ino_t(sx.stx_ino)};
        return 0;
    }
    if (errno != ENOSYS)
        return errno;
#endif
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    facts = FromStat(st);
    return 0;
}

int FactsOfName(const QByteArray& name, FileFacts& facts)
{
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return errno;
    facts = FromStat(st);
    return 0;
}

ssize_t ReadAtStart(int fd, std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return ssize_t(done);
}

int WriteAtStart(int fd, const std::uint8_t* data, std::size_t size, std::size_t& done)
{
    done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += std::size_t(n);
    }
    return 0;
}

// fdatasync is enough on Linux; Apple's fsync leaves the data in the drive's
// cache, so there F_FULLFSYNC, with fsync where the file system refuses it.
int SyncData(int fd)
{
    int result;
    do {
#if KORVANE_LINUX_CALLS
        result = ::fdatasync(fd);
#elif defined(__APPLE__)
        result = ::fcntl(fd, F_FULLFSYNC);
        if (result != 0 && errno != EINTR)
            result = ::fsync(fd);
#else
        result = ::fsync(fd);
#endif
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Some file systems cannot sync a folder at all; that is not a failure.
int SyncFolder(const QByteArray& folder)
{
    Descriptor dir(OpenPath(folder, O_RDONLY | O_DIRECTORY));
    if (!dir.valid())
        return errno;
    const int error = SyncData(dir.get());
    return (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP) ? 0 : error;
}

namespace {

enum class Try { Held, Busy, NoLocks };

Try TryLock(int fd, bool exclusive)
{
#if KORVANE_LINUX_CALLS && defined(F_OFD_SETLK)
    // Open-file-description locks: owned by this descriptor, not the
    // process, and released with it.
    struct flock range {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 384;
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0)
        return Try::Held;
    if (errno == EAGAIN || errno == EACCES || errno == EINTR)
        return Try::Busy;
    if (errno != EINVAL)  // EINVAL: a kernel without OFD locks; flock below
        return Try::NoLocks;
#endif
    // flock: also per open file description, but on the whole file.
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
        return Try::Held;
    return (errno == EWOULDBLOCK || errno == EINTR) ? Try::Busy : Try::NoLocks;
}

}  // namespace

bool LockHeader(int fd, bool exclusive)
{
    using namespace std::chrono;
    constexpr auto kPatience = seconds(3);  // a save takes milliseconds; a slow disk's flush, a second or two
    const auto giveUp = steady_clock::now() + kPatience;
    auto pause = milliseconds(2);
    for (;;) {
        const Try result = TryLock(fd, exclusive);
        if (result != Try::Busy)
            return true;
        if (steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, milliseconds(50));
    }
}

int OpenUnnamedIn(const QByteArray& folder)
{
#if KORVANE_LINUX_CALLS && defined(O_TMPFILE)
    return OpenPath(folder, O_TMPFILE | O_RDWR, 0666);
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Kernels or file systems without O_TMPFILE answer with one of these.
bool NoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL;
}

int LinkUnnamed(int fd, const QByteArray& name)
{
#if KORVANE_LINUX_CALLS
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0)
        return errno;
    // No /proc: AT_EMPTY_PATH, which needs CAP_DAC_READ_SEARCH.
    if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    return (errno == EPERM || errno == ENOENT) ? EOPNOTSUPP : errno;
#else
    (void)fd;
    (void)name;
    return EOPNOTSUPP;
#endif
}

}  // namespace korvane::posix
