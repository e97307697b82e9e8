#pragma once

// Ways to make the system refuse a file operation, for the fault tests. Each
// either works here or says why not, so a test can skip with that reason.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace faults {

inline QString Why(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Lowers this process's soft file-size limit while it lives; a write past
// the limit then fails with EFBIG instead of raising SIGXFSZ.
class SizeLimit {
public:
    explicit SizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        m_ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~SizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_ok = false;
};

// Takes from the calling thread root's power to pass over permission bits,
// so that a mode of 0444 or 0000 stops it as it stops any user. Gives the
// power back when it ends. For a user without that power it changes nothing.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        constexpr __u32 bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        reduced[0].effective &= ~bits;
        m_ok = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (m_ok)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    bool ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

// The immutable attribute (chattr +i): not even root may write the file.
// Returns an empty text, or why it could not be set.
inline QString SetImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Why("open");
    int flags = 0;
    QString error;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        error = Why("FS_IOC_GETFLAGS");
    else {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            error = Why("FS_IOC_SETFLAGS");
    }
    ::close(fd);
    return error;
}

// Whether a file made immutable while it is open for writing refuses the
// next write through that descriptor, as ext4, XFS and Btrfs do (tmpfs
// does not): a write that fails after its file was opened and read. An
// empty text, or why not here.
inline QString ImmutableStopsOpenFiles(const QString& folder)
{
    const QString probe = folder + QStringLiteral("/.immutable-probe");
    const int fd = ::open(QFile::encodeName(probe).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Why("open");
    QString why = SetImmutable(probe, true);
    if (why.isEmpty()) {
        if (::pwrite(fd, "x", 1, 0) == 1)
            why = QStringLiteral("the file system lets the write through");
        SetImmutable(probe, false);
    }
    ::close(fd);
    ::unlink(QFile::encodeName(probe).constData());
    return why;
}

// Gives this process a mount namespace of its own, so that the mounts a test
// makes are seen by nobody else and vanish with the process, however it ends.
inline QString PrivateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return Why("unshare(CLONE_NEWNS)");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Why("mount --make-rprivate /");
    return {};
}

// Gives this process a host name of its own, so that a save that reached
// /proc/sys/kernel/hostname would change nobody else's.
inline QString PrivateHostName()
{
    if (::unshare(CLONE_NEWUTS) != 0)
        return Why("unshare(CLONE_NEWUTS)");
    return {};
}

inline QString MountTmpfs(const QString& folder, const char* options)
{
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) != 0)
        return Why("mount -t tmpfs");
    return {};
}

// Shows `source` again at `target`, read-only.
inline QString BindReadOnly(const QString& source, const QString& target)
{
    const QByteArray to = QFile::encodeName(target);
    if (::mount(QFile::encodeName(source).constData(), to.constData(), nullptr, MS_BIND, nullptr) != 0)
        return Why("mount --bind");
    if (::mount(nullptr, to.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(to.constData(), MNT_DETACH);
        return Why("mount -o remount,bind,ro");
    }
    return {};
}

// An NTFS file system through ntfs-3g at `folder`, as a Windows partition is
// mounted on Linux, made in `image` (8 MiB). Returns an empty text, or why
// it cannot be had here.
inline QString MountNtfs(const QString& image, const QString& folder)
{
    const QString mkntfs = QStandardPaths::findExecutable(QStringLiteral("mkntfs"), {"/usr/sbin", "/sbin"});
    if (QStandardPaths::findExecutable(QStringLiteral("ntfs-3g")).isEmpty() || mkntfs.isEmpty())
        return QStringLiteral("ntfs-3g is not installed");
    if (!QFile::exists(QStringLiteral("/dev/fuse")))
        return QStringLiteral("no FUSE here (/dev/fuse is missing)");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20))
        return QStringLiteral("cannot make the image: ") + file.errorString();
    file.close();
    QProcess format;
    format.start(mkntfs, {QStringLiteral("-F"), QStringLiteral("-q"), QStringLiteral("-f"), image});
    if (!format.waitForFinished(30000) || format.exitCode() != 0)
        return QStringLiteral("mkntfs failed: ") + QString::fromLocal8Bit(format.readAllStandardError());
    if (QProcess::execute(QStringLiteral("ntfs-3g"), {image, folder}) != 0)
        return QStringLiteral("ntfs-3g cannot mount here");
    return {};
}

inline void Unmount(const QString& folder)
{
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

// Bytes the calling thread has passed through read and write calls so far,
// as the kernel counts them; -1 where it does not tell.
struct IoCount {
    qint64 read = -1;
    qint64 written = -1;
    qint64 ownRead = 0;  // what reading the counters itself added
};

inline IoCount ThreadIo()
{
    IoCount count;
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime probes memory by writing it into a pipe of its
    // own, so the thread's counters are not the program's I/O: not counted.
    return count;
#endif
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return count;
    char text[512] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    count.ownRead = n > 0 ? n : 0;
    for (const QByteArray& line : QByteArray(text, n > 0 ? n : 0).split('\n')) {
        if (line.startsWith("rchar: "))
            count.read = line.mid(7).toLongLong();
        else if (line.startsWith("wchar: "))
            count.written = line.mid(7).toLongLong();
    }
    return count;
}

}  // namespace faults
