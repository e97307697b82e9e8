#include "HeaderFile.h"

#include "HeaderCodec.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr auto kSize = HistoryHeader::kSize;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString NotRegularFile()
{
    return QStringLiteral("это не обычный файл (папка, канал или устройство)");
}

QString TooShort()
{
    return QStringLiteral("файл короче %1 байт").arg(kSize);
}

// Closes on every path; the owner may still close early to see the result.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { if (m_fd >= 0) ::close(m_fd); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int close()  // 0 or errno
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// O_NONBLOCK so that opening a FIFO returns at once instead of waiting for a
// writer; on regular files it changes nothing.
int OpenPath(const QByteArray& path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Size of the regular file behind fd, or -1 with errno set (EINVAL for
// anything that is not a regular file). Asks for the type and size only:
// asking for the times, as fstat does, makes the kernel give the next write
// a fine-grained mtime, and that inode update costs every save about a
// third more in fdatasync.
off_t RegularFileSize(int fd, bool& isRegular)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE, &st) == 0) {
        isRegular = S_ISREG(st.stx_mode);
        return off_t(st.stx_size);
    }
    if (errno != ENOSYS)
        return -1;
    struct stat old {};
    if (::fstat(fd, &old) != 0)
        return -1;
    isRegular = S_ISREG(old.st_mode);
    return old.st_size;
}

// Reads up to `size` bytes at offset 0; returns the count read or -1.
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

// Writes all `size` bytes at offset 0; returns 0 or errno.
int WriteAtStart(int fd, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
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

int SyncData(int fd)
{
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// A new directory entry is durable only once its folder is synced too.
// Some file systems cannot sync a folder at all; that is not a failure.
int SyncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    Descriptor dir(OpenPath(folder, O_RDONLY | O_DIRECTORY));
    if (!dir.valid())
        return errno;
    const int error = SyncData(dir.get());
    return (error == EINVAL || error == ENOTSUP) ? 0 : error;
}

}  // namespace

Result<HistoryHeader, ReadFailure> ReadHeaderFile(const QString& path)
{
    using R = Result<HistoryHeader, ReadFailure>;
    auto failed = [](ReadFailure::Kind kind, const QString& description) {
        return R::Failure({kind, description});
    };
    auto systemError = [&](int error) {
        return failed(error == ENOENT ? ReadFailure::Missing : ReadFailure::SystemError, SystemError(error));
    };
    Descriptor file(OpenPath(QFile::encodeName(path), O_RDONLY));
    if (!file.valid())
        return systemError(errno);

    bool isRegular = false;
    if (RegularFileSize(file.get(), isRegular) < 0)
        return systemError(errno);
    if (!isRegular)
        return failed(ReadFailure::NotRegularFile, NotRegularFile());

    HeaderBytes bytes{};
    const ssize_t got = ReadAtStart(file.get(), bytes.data(), kSize);
    if (got < 0)
        return systemError(errno);
    if (std::size_t(got) < kSize)
        return failed(ReadFailure::TooShort, TooShort());
    if (const int error = file.close())
        return systemError(error);
    return R::Success(DecodeHeader(bytes));
}

Status WriteHeaderFile(const QString& path, const HistoryHeader& header)
{
    const QByteArray name = QFile::encodeName(path);
    bool created = false;
    int fd = OpenPath(name, O_RDWR);
    if (fd < 0 && errno == ENOENT) {
        fd = OpenPath(name, O_RDWR | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
    }
    Descriptor file(fd);
    if (!file.valid())
        return Status::Failure(SystemError(errno));

    bool isRegular = false;
    const off_t oldSize = RegularFileSize(file.get(), isRegular);
    if (oldSize < 0)
        return Status::Failure(SystemError(errno));
    if (!isRegular)
        return Status::Failure(NotRegularFile());

    // What stands in bytes 0-383 now, to put back if the write cannot finish.
    HeaderBytes before{};
    const ssize_t beforeCount = ReadAtStart(file.get(), before.data(), kSize);
    if (beforeCount < 0)
        return Status::Failure(SystemError(errno));

    const HeaderBytes bytes = EncodeHeader(header);
    int error = WriteAtStart(file.get(), bytes.data(), kSize);
    if (error == 0)
        error = SyncData(file.get());
    if (error != 0) {
        if (created) {
            file.close();
            ::unlink(name.constData());
            return Status::Failure(SystemError(error));
        }
        WriteAtStart(file.get(), before.data(), std::size_t(beforeCount));
        if (::ftruncate(file.get(), oldSize) == 0)
            SyncData(file.get());
        return Status::Failure(SystemError(error));
    }
    if (const int closeError = file.close())
        return Status::Failure(SystemError(closeError));
    if (created) {
        if (const int syncError = SyncFolderOf(path))
            return Status::Failure(SystemError(syncError));
    }
    return Status::Success({});
}

}  // namespace korvane
