#pragma once

// The POSIX calls the header file layer is built from, each with its
// fallback where a faster or safer call is Linux-only. KORVANE_PORTABLE_POSIX
// forces the fallbacks, so that they are built and tested on Linux too.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include <sys/types.h>

namespace korvane::posix {

// Closes on every path; the owner may still close early to see the result.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int close();  // 0 or errno

private:
    int m_fd;
};

QString SystemText(int error);

// Never waits for a FIFO's writer; retries on EINTR. The descriptor is not
// inherited. Returns -1 with errno set on failure.
int OpenPath(const QByteArray& path, int flags, mode_t mode = 0);

struct FileFacts {
    bool regular = false;
    off_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};
int FactsOf(int fd, FileFacts& facts);                 // 0 or errno
int FactsOfName(const QByteArray& name, FileFacts& facts);  // the name itself, not a link's target

// At offset 0, never past `size`. ReadAtStart returns the count read or -1;
// WriteAtStart returns 0 or errno and counts in `done` what reached the file.
ssize_t ReadAtStart(int fd, std::uint8_t* data, std::size_t size);
int WriteAtStart(int fd, const std::uint8_t* data, std::size_t size, std::size_t& done);

int SyncData(int fd);                       // the file's data on the storage device; 0 or errno
int SyncFolder(const QByteArray& folder);   // its entries too; 0 where a folder cannot be synced

// An advisory lock on bytes 0-383 between Korvane processes, shared for a
// read and exclusive for a save, held until the descriptor is closed. Waits
// briefly for another holder; false only when it still holds the lock then.
// A file system that keeps no locks is used without one.
bool LockHeader(int fd, bool exclusive);

// A file with no name yet in `folder`, to be named by LinkUnnamed once it is
// complete. -1 with errno set; EOPNOTSUPP where the system has no such files.
int OpenUnnamedIn(const QByteArray& folder);
bool NoUnnamedFiles(int error);
// 0, EEXIST when the name is taken meanwhile, EOPNOTSUPP when the system
// gives no way to name the file, or another errno.
int LinkUnnamed(int fd, const QByteArray& name);

}  // namespace korvane::posix
