// The POSIX calls behind FileSystem.h, each with its fallback where a faster
// or safer call is Linux-only. KORVANE_PORTABLE_POSIX forces the fallbacks,
// so that they are built and tested on Linux too.

#include "header/FileSystem.h"

#include "header/FileNames.h"
#include "header/SaveRules.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#endif

#if defined(__linux__) && !defined(KORVANE_PORTABLE_POSIX)
#define KORVANE_LINUX_CALLS 1
#else
#define KORVANE_LINUX_CALLS 0
#endif

namespace korvane::fs {
namespace {

constexpr std::size_t kSize = HistoryHeader::kSize;

Error Failed(int error)
{
    switch (error) {
    case 0: return {};
    case ENOENT: return {Error::Missing, error};
    case EEXIST: return {Error::Exists, error};
    default: return {Error::Other, error};
    }
}

Error Errno()
{
    return Failed(errno);
}

// A call again while a signal interrupts it: the one form every call of
// this file that can be interrupted goes through. `call` answers -1 (or
// less) with errno on failure.
template <typename Call>
auto Retried(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

#if defined(__linux__)
// File systems whose files the kernel makes up as they are read: writing one
// changes the system (the host name, a setting), not a file. They have no
// device of their own (major number 0), so a file on a disk is never asked:
// statfs costs a disk's file system more than the whole read. Of `name`, or
// with an empty name of the open descriptor `fd`.
bool PseudoFileSystem(int fd, const char* name, dev_t device)
{
    if (major(device) != 0)
        return false;
    struct statfs fs {};
    if (Retried([&] { return *name ? ::statfs(name, &fs) : ::fstatfs(fd, &fs); }) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC: case SYSFS_MAGIC: case DEBUGFS_MAGIC: case TRACEFS_MAGIC:
    case CGROUP_SUPER_MAGIC: case CGROUP2_SUPER_MAGIC: case SECURITYFS_MAGIC: case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC: case EFIVARFS_MAGIC: case SELINUX_MAGIC: case SMACK_MAGIC: case BINFMTFS_MAGIC:
    case 0x62656570 /* configfs */: case 0x65735543 /* fusectl */:
        return true;
    default:
        return false;
    }
}

// What tells a file from one made later under its inode number (ext2-4 and
// XFS hand a freed inode to the next new file at once, and a birth time from
// the same tick of the clock is the same): the handle the kernel gives the
// file for NFS, which holds the inode's generation, as a digest. Of `name`,
// or with an empty name of the open descriptor `fd`; 0 where there is none.
// Not asked on file systems without a device of their own: tmpfs numbers
// never come back, and FUSE would pass the call on to its server.
quint64 HandleMark(int fd, const char* name, dev_t device)
{
    if (major(device) == 0)
        return 0;
    alignas(file_handle) unsigned char buffer[sizeof(file_handle) + MAX_HANDLE_SZ];
    auto* handle = reinterpret_cast<file_handle*>(buffer);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::name_to_handle_at(fd, name, handle, &mount, *name ? AT_SYMLINK_FOLLOW : AT_EMPTY_PATH) != 0)
        return 0;
    const unsigned char* bytes = buffer + offsetof(file_handle, f_handle);
    quint64 digest = 14695981039346656037u ^ quint32(handle->handle_type);  // FNV-1a
    for (unsigned i = 0; i < std::min<unsigned>(handle->handle_bytes, MAX_HANDLE_SZ); ++i)
        digest = (digest ^ bytes[i]) * 1099511628211u;
    return digest | 1;
}
#else
bool PseudoFileSystem(int, const char*, dev_t) { return false; }
quint64 HandleMark(int, const char*, dev_t) { return 0; }
#endif

struct Stat {
    bool regular = false;
    bool folder = false;
    qint64 size = 0;
    dev_t device = 0;
    FileId id;
};

// Nanoseconds since 1970, never 0 for a time that is known. Unused where
// neither statx nor stat tells a birth time (the portable calls on Linux).
[[maybe_unused]] quint64 Born(std::int64_t seconds, std::uint32_t nanoseconds)
{
    return (quint64(seconds) * 1000000000u + nanoseconds) | (quint64(1) << 63);
}

// The type, size and identity of `name`, or with an empty name of the open
// descriptor `fd`, following links; 0 or errno. Only these: asking for the
// change or modification time, as fstat does, makes the kernel give the next
// write a fine-grained mtime, and that inode update costs every save about a
// third more in fdatasync. The birth time costs nothing of the kind; the
// change time is no mark of a file's identity anyway, since every write of
// its bars changes it.
int StatOf(int fd, const char* name, Stat& stat)
{
#if KORVANE_LINUX_CALLS
    struct statx sx {};
    const int flags = *name ? 0 : AT_EMPTY_PATH;
    constexpr unsigned kAsked = STATX_TYPE | STATX_SIZE | STATX_INO | STATX_BTIME;
    if (Retried([&] { return ::statx(fd, name, flags, kAsked, &sx); }) == 0) {
        const dev_t device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        const quint64 born = (sx.stx_mask & STATX_BTIME) ? Born(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : 0;
        stat = {S_ISREG(sx.stx_mode), S_ISDIR(sx.stx_mode), qint64(sx.stx_size), device,
                {quint64(device), quint64(sx.stx_ino), born}};
        return 0;
    }
    if (errno != ENOSYS)
        return errno;
#endif
    struct stat st {};
    if (Retried([&] { return *name ? ::stat(name, &st) : ::fstat(fd, &st); }) != 0)
        return errno;
    quint64 born = 0;
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__)
    born = Born(st.st_birthtimespec.tv_sec, std::uint32_t(st.st_birthtimespec.tv_nsec));
#endif
    stat = {S_ISREG(st.st_mode), S_ISDIR(st.st_mode), qint64(st.st_size), st.st_dev,
            {quint64(st.st_dev), quint64(st.st_ino), born}};
    return 0;
}

// Writes all of `bytes`, from offset 0 on, or with `append` where the file
// ends (a file opened with O_APPEND); `done` counts the bytes that went.
Error WriteAll(int fd, const QByteArray& bytes, qsizetype& done, bool append = false)
{
    done = 0;
    while (done < bytes.size()) {
        const char* data = bytes.constData() + done;
        const std::size_t left = std::size_t(bytes.size() - done);
        const ssize_t n =
            Retried([&] { return append ? ::write(fd, data, left) : ::pwrite(fd, data, left, off_t(done)); });
        if (n < 0)
            return Errno();
        if (n == 0)
            return Failed(EIO);
        done += n;
    }
    return {};
}

Error Truncate(int fd, qint64 size)
{
    return Retried([&] { return ::ftruncate(fd, off_t(size)); }) == 0 ? Error{} : Errno();
}

// fdatasync is enough on Linux; Apple's fsync leaves the data in the
// drive's cache, so there F_FULLFSYNC, with fsync where it is refused.
Error SyncDescriptor(int fd)
{
    const int result = Retried([&] {
#if KORVANE_LINUX_CALLS
        return ::fdatasync(fd);
#elif defined(__APPLE__)
        const int full = ::fcntl(fd, F_FULLFSYNC);
        return full != 0 && errno != EINTR ? ::fsync(fd) : full;
#else
        return ::fsync(fd);
#endif
    });
    return result == 0 ? Error{} : Errno();
}

// An open descriptor; closed on every path. `Base` is File for a file that
// was found, NewFile for one this save makes. `plainVolume`: a volume known
// to hold no file the kernel makes up, so its files' file system is not
// asked again.
template <typename Base>
class DescriptorFile : public Base {
public:
    explicit DescriptorFile(int fd, std::optional<Facts> looked = std::nullopt,
                            std::optional<quint64> plainVolume = std::nullopt)
        : m_fd(fd), m_looked(looked), m_plainVolume(plainVolume)
    {
    }
    ~DescriptorFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    Error facts(Facts& facts) override
    {
        // The first answer is the name's, looked at right before the open.
        if (m_looked) {
            facts = *std::exchange(m_looked, std::nullopt);
            return {};
        }
        Stat stat;
        if (const int error = StatOf(m_fd, "", stat))
            return Failed(error);
        if (stat.regular)
            stat.id.handle = HandleMark(m_fd, "", stat.device);
        const bool pseudo = m_plainVolume != stat.id.volume && PseudoFileSystem(m_fd, "", stat.device);
        facts = {stat.regular, pseudo, stat.size, stat.id};
        return {};
    }

    Error read(QByteArray& head) override
    {
        char data[kSize];
        std::size_t done = 0;
        while (done < kSize) {
            const ssize_t n = Retried([&] { return ::pread(m_fd, data + done, kSize - done, off_t(done)); });
            if (n < 0)
                return Errno();
            if (n == 0)
                break;
            done += std::size_t(n);
        }
        head = QByteArray(data, qsizetype(done));
        return {};
    }

    Error write(const QByteArray& bytes, qsizetype& done) override { return WriteAll(m_fd, bytes, done); }

    Error sync() override { return SyncDescriptor(m_fd); }

    Error truncate(qint64 size) override { return Truncate(m_fd, size); }

    Error tryLock(bool exclusive) override
    {
        return Retried([&] { return lockOnce(exclusive); }) == 0 ? Error{} : LockError(errno);
    }

    Error close() override
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        // Linux frees the descriptor even when interrupted, and the data went
        // with the flush before: nothing is left to retry.
        return (result == 0 || errno == EINTR) ? Error{} : Errno();
    }

protected:
    int fd() const { return m_fd; }

private:
    // An open-file-description lock on bytes 0-383 where there is one
    // (owned by this descriptor, released with it), flock on the whole file
    // otherwise. A lock another holder has is Busy; a file system that keeps
    // none (NFS without its lock service, some FUSE ones) is NoLocks; any
    // other refusal is a failure. 0, or -1 with errno.
    int lockOnce(bool exclusive)
    {
#if KORVANE_LINUX_CALLS && defined(F_OFD_SETLK)
        struct flock range {};
        range.l_type = exclusive ? F_WRLCK : F_RDLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = kSize;
        if (::fcntl(m_fd, F_OFD_SETLK, &range) == 0)
            return 0;
        if (errno != EINVAL)  // EINVAL: a kernel without OFD locks; flock below
            return -1;
#endif
        return ::flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    }

    static Error LockError(int error)
    {
        if (error == EAGAIN || error == EWOULDBLOCK || error == EACCES)
            return {Error::Busy, error};
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL)
            return {Error::NoLocks, error};
        return {Error::Other, error};
    }

    int m_fd;
    std::optional<Facts> m_looked;
    std::optional<quint64> m_plainVolume;
};

using PosixFile = DescriptorFile<File>;

// Not yet named: an O_TMPFILE file, linked under the name once complete.
class UnnamedFile : public DescriptorFile<NewFile> {
public:
    UnnamedFile(int fd, int folder, QByteArray base)
        : DescriptorFile(fd), m_folder(folder), m_base(std::move(base))
    {
    }

    Error name() override
    {
        char self[40];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd());
        if (Retried([&] { return ::linkat(AT_FDCWD, self, m_folder, m_base.constData(), AT_SYMLINK_FOLLOW); }) == 0)
            return {};
        if (errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0)
            return Errno();
        // No /proc: AT_EMPTY_PATH, which needs CAP_DAC_READ_SEARCH.
        if (Retried([&] { return ::linkat(fd(), "", m_folder, m_base.constData(), AT_EMPTY_PATH); }) == 0)
            return {};
        return Errno();
    }

    // Unnamed, it goes when it closes.
    Error discard() override { return {}; }
    Error removePrivateName() override { return {}; }
    QString privateName() const override { return {}; }

private:
    int m_folder;
    QByteArray m_base;
};

// Under a private name of its own in the target's folder until complete,
// then given the target's name without replacing another file's.
class TemporaryFile : public DescriptorFile<NewFile> {
public:
    // `shown`: the private name as the user finds it, the folder as given.
    TemporaryFile(int fd, int folder, QByteArray temporary, QByteArray base, QString shown)
        : DescriptorFile(fd), m_folder(folder), m_temporary(std::move(temporary)), m_base(std::move(base)),
          m_shown(std::move(shown))
    {
    }

    Error name() override
    {
#if KORVANE_LINUX_CALLS && defined(RENAME_NOREPLACE)
        if (Retried([&] {
                return ::renameat2(m_folder, m_temporary.constData(), m_folder, m_base.constData(), RENAME_NOREPLACE);
            }) == 0) {
            m_temporary.clear();
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return Errno();
#endif
        // The private name stays until removePrivateName.
        if (Retried([&] { return ::linkat(m_folder, m_temporary.constData(), m_folder, m_base.constData(), 0); }) == 0)
            return {};
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP)
            return Errno();
        // Neither (FAT): a rename replaces, so only while the name is free;
        // the few microseconds between the two calls are the window left.
        struct stat st {};
        if (::fstatat(m_folder, m_base.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return Failed(EEXIST);
        if (errno != ENOENT)
            return Errno();
        if (::renameat(m_folder, m_temporary.constData(), m_folder, m_base.constData()) != 0)
            return Errno();
        m_temporary.clear();
        return {};
    }

    Error discard() override { return removePrivateName(); }

    // Interrupted, it is tried again: a name left would look like a stray
    // second copy of the file.
    Error removePrivateName() override
    {
        if (m_temporary.isEmpty() || Retried([&] { return ::unlinkat(m_folder, m_temporary.constData(), 0); }) == 0) {
            m_temporary.clear();
            return {};
        }
        return Errno();
    }

    QString privateName() const override { return m_shown; }

private:
    int m_folder;
    QByteArray m_temporary;  // empty once gone, or moved to the target's name
    QByteArray m_base;
    QString m_shown;
};

// O_NONBLOCK so that opening a FIFO returns at once instead of waiting for a
// writer; on regular files it changes nothing, except that a lease another
// program holds (Samba's oplocks) answers EWOULDBLOCK instead of waiting.
// O_NOCTTY: a terminal put in a confirmed file's place never becomes ours.
int OpenAt(int folder, const char* name, int flags, mode_t mode = 0)
{
    return Retried([&] { return ::openat(folder, name, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode); });
}

class PosixPlace : public Place {
public:
    explicit PosixPlace(QByteArray name) : m_name(std::move(name)) {}
    ~PosixPlace() override
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }

    Error open(bool write, std::unique_ptr<File>& file) override { return openFile(write, false, {}, file); }
    Error openToUpdate(const SeenFile& expected, std::unique_ptr<File>& file) override
    {
        return openFile(true, true, expected, file);
    }

    Error openFile(bool write, bool update, const SeenFile& expected, std::unique_ptr<File>& file)
    {
        std::optional<Facts> looked;
        // A file confirmed plain is not looked at again before it is opened:
        // the open file's facts, asked under the lock, tell whether it is
        // still the file confirmed, and anything else is refused then,
        // before a byte of it is read or written.
        if (write && !(update && expected.plainFile())) {
            if (const Error refused = NotToBeWritten(update ? &looked : nullptr, expected.plainVolume))
                return refused;
        }
        const int fd = OpenAt(AT_FDCWD, m_name.constData(), write ? O_RDWR : O_RDONLY);
        if (fd >= 0) {
            file = std::make_unique<PosixFile>(fd, looked, expected.plainVolume);
            return {};
        }
        const int error = errno;
        if (error == EWOULDBLOCK || error == EAGAIN)
            return {Error::Busy, error};
        if (error == EISDIR)
            return {Error::NotFile, error};
        if (error == ENOENT && write) {
            struct stat st {};
            if (::lstat(m_name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return {Error::Dangling, error};
        }
        return Failed(error);
    }

    Error create(std::unique_ptr<NewFile>& file) override
    {
        if (const Error error = openFolder())
            return error;
#if KORVANE_LINUX_CALLS && defined(O_TMPFILE)
        if (!m_noUnnamed) {
            const int fd = OpenAt(m_folder, ".", O_TMPFILE | O_RDWR, 0666);
            if (fd >= 0) {
                file = std::make_unique<UnnamedFile>(fd, m_folder, m_base);
                return {};
            }
            // Kernels or file systems without O_TMPFILE answer with one of these.
            if (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR && errno != EINVAL)
                return Errno();
            m_noUnnamed = true;
        }
#endif
        // A random 64-bit name is taken by chance next to never: eight in a
        // row mean a folder that answers EEXIST to any name, and more tries
        // would not change that.
        for (int tries = 0; tries < 8; ++tries) {
            QByteArray temporary = ".korvane-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36)
                                   + ".tmp";
            const int fd = OpenAt(m_folder, temporary.constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) {
                const QString shown = QFile::decodeName(m_name.left(m_name.lastIndexOf('/') + 1) + temporary);
                file = std::make_unique<TemporaryFile>(fd, m_folder, std::move(temporary), m_base, shown);
                return {};
            }
            if (errno != EEXIST)
                return Errno();
        }
        return Failed(EEXIST);
    }

    Error syncFolder() override
    {
        if (const Error error = openFolder())
            return error;
        const int dir = OpenAt(m_folder, ".", O_RDONLY | O_DIRECTORY);
        if (dir < 0)
            return Errno();
        Error error = SyncDescriptor(dir);
        ::close(dir);
        // Some file systems cannot sync a folder at all; that is not a failure.
        if (error.code == EINVAL || error.code == ENOTSUP || error.code == EOPNOTSUPP)
            error = {};
        return error;
    }

    void pause(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

private:
    // A folder, FIFO, device or kernel file is refused before it is opened
    // for writing: opening one may act at once (a tape rewinds, a FIFO's
    // reader wakes), and a read-only /proc would answer with its own error
    // instead. What the name cannot tell, the open reports.
    //
    // For an update the look is also what the opened file is taken to be
    // (`looked`), one call instead of a second one on the descriptor, when
    // it found a regular file of a whole header: the name is opened
    // microseconds later, and what could be put in its place between the
    // two is nothing the apply or --set would write (a FIFO or terminal
    // fails the read, a device or another file's bytes fail their check of
    // the header). A shorter file is asked again once locked, since a save
    // may be growing it.
    Error NotToBeWritten(std::optional<Facts>* looked, std::optional<quint64> plainVolume) const
    {
        Stat stat;
        if (StatOf(AT_FDCWD, m_name.constData(), stat) != 0)
            return {};
        if (!stat.regular)
            return {Error::NotFile, 0};
        if (plainVolume != stat.id.volume && PseudoFileSystem(AT_FDCWD, m_name.constData(), stat.device))
            return {Error::Pseudo, 0};
        if (looked && stat.size >= qint64(kSize)) {
            stat.id.handle = HandleMark(AT_FDCWD, m_name.constData(), stat.device);
            *looked = Facts{true, false, stat.size, stat.id};
        }
        return {};
    }

    // The folder is the name's own, as given: the kernel resolves it, links
    // and ".." included, when it is opened, and the new file is made and
    // named relative to it.
    Error openFolder()
    {
        if (m_folder >= 0)
            return {};
        const qsizetype slash = m_name.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : m_name.left(slash);
        m_base = slash < 0 ? m_name : m_name.mid(slash + 1);
#if KORVANE_LINUX_CALLS && defined(O_PATH)
        m_folder = OpenAt(AT_FDCWD, folder.constData(), O_PATH | O_DIRECTORY);
#else
        m_folder = OpenAt(AT_FDCWD, folder.constData(), O_RDONLY | O_DIRECTORY);
#endif
        return m_folder >= 0 ? Error{} : Errno();
    }

    bool m_noUnnamed = false;
    QByteArray m_name;
    QByteArray m_base;  // the last part of the name, once the folder is open
    int m_folder = -1;
};

}  // namespace

QString ErrorText(const Error& error)
{
    return QString::fromLocal8Bit(std::strerror(int(error.code)));
}

namespace {

// The name as the system is handed it, or nothing when it cannot be handed
// over as given: the one check opening a name and asking who it is make.
std::optional<QByteArray> SystemName(const QString& path)
{
    // ASCII is itself in every encoding of names, and a batch hands over
    // thousands of them.
    if (std::all_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x80 && c.unicode() != 0; }))
        return path.toLatin1();
    QByteArray name = QFile::encodeName(path);
    if (!NameEncodes(path, name))
        return std::nullopt;
    return name;
}

}  // namespace

Result<std::unique_ptr<Place>, FileFailure> PlaceOf(const QString& path)
{
    using R = Result<std::unique_ptr<Place>, FileFailure>;
    std::optional<QByteArray> name = SystemName(path);
    if (!name)
        return R::Failure({FileFailure::InexactName, InexactNameText()});
    return R::Success(std::make_unique<PosixPlace>(std::move(*name)));
}

namespace {

class PosixJournalFile : public JournalFile {
public:
    explicit PosixJournalFile(int fd) : m_fd(fd) {}
    ~PosixJournalFile() override { ::close(m_fd); }

    Error append(const QByteArray& bytes) override
    {
        qsizetype done = 0;
        return WriteAll(m_fd, bytes, done, true);
    }
    Error sync() override { return SyncDescriptor(m_fd); }
    Error truncate(qint64 size) override { return Truncate(m_fd, size); }

private:
    int m_fd;
};

}  // namespace

Error CreateJournalFile(const QString& path, std::unique_ptr<JournalFile>& file)
{
    const int fd = Retried([&] {
        return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    });
    if (fd < 0)
        return Errno();
    file = std::make_unique<PosixJournalFile>(fd);
    return {};
}

std::optional<FileIdentity> IdentityOf(const QString& path)
{
    const std::optional<QByteArray> name = SystemName(path);
    Stat stat;
    if (!name || StatOf(AT_FDCWD, name->constData(), stat) != 0)
        return std::nullopt;
    if (stat.regular)
        stat.id.handle = HandleMark(AT_FDCWD, name->constData(), stat.device);
    return FileIdentity{stat.id, stat.regular, stat.folder};
}

bool KernelMadeVolume(const QString& path, quint64 volume)
{
    const std::optional<QByteArray> name = SystemName(path);
    return name && PseudoFileSystem(AT_FDCWD, name->constData(), dev_t(volume));
}

}  // namespace korvane::fs
