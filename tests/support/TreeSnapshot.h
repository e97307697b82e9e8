#pragma once

// What every file under a folder holds, to show that an operation changed no
// byte it should not have. Holes of sparse files are skipped, not read, so a
// 4 GiB sparse file costs no more to compare than its written parts.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <algorithm>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snapshot {

constexpr qint64 kHeaderSize = 384;

struct FileState {
    char kind = '?';    // 'f' regular file, 'd' folder, 'o' anything else
    qint64 size = 0;
    QByteArray head;    // bytes 0-383
    QByteArray rest;    // hash of the bytes from 384 on, holes as holes

    bool operator==(const FileState&) const = default;
};

using TreeState = std::map<QString, FileState>;  // path relative to the root

namespace detail {

inline bool AddRange(QCryptographicHash& hash, int fd, off_t from, off_t to)
{
    char buffer[1 << 16];
    while (from < to) {
        const ssize_t n = ::pread(fd, buffer, size_t(std::min<off_t>(to - from, sizeof buffer)), from);
        if (n <= 0)
            return false;
        hash.addData(QByteArrayView(buffer, n));
        from += n;
    }
    return true;
}

// Data runs are hashed with their offsets, so moving or filling a hole shows.
inline QByteArray HashFrom(int fd, off_t from, off_t size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    off_t pos = from;
    while (pos < size) {
        const off_t data = ::lseek(fd, pos, SEEK_DATA);
        if (data < 0)
            break;  // only a hole is left
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            hole = size;
        hash.addData(QByteArray::number(qint64(data)) + ':');
        if (!AddRange(hash, fd, data, hole))
            return "unreadable";
        pos = hole;
    }
    return hash.result().toHex();
}

inline FileState StateOf(const QString& path)
{
    FileState state;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return state;
    state.size = st.st_size;
    if (S_ISDIR(st.st_mode)) {
        state.kind = 'd';
        state.size = 0;
        return state;
    }
    if (!S_ISREG(st.st_mode)) {
        state.kind = 'o';
        return state;
    }
    state.kind = 'f';
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.head = "unreadable";
        return state;
    }
    state.head.resize(qsizetype(std::min<qint64>(kHeaderSize, state.size)));
    if (::pread(fd, state.head.data(), size_t(state.head.size()), 0) != ssize_t(state.head.size()))
        state.head = "unreadable";
    state.rest = HashFrom(fd, off_t(kHeaderSize), off_t(state.size));
    ::close(fd);
    return state;
}

}  // namespace detail

inline TreeState Take(const QString& root)
{
    TreeState tree;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[path.mid(root.size() + 1)] = detail::StateOf(path);
    }
    return tree;
}

inline QString Describe(const QString& name, const FileState& s)
{
    return QStringLiteral("%1 (%2, %3 bytes)").arg(name, QString(QChar::fromLatin1(s.kind))).arg(s.size);
}

// The first difference between two snapshots, ignoring `except`; empty when
// they agree.
inline QString FirstDifference(const TreeState& before, const TreeState& after,
                               const QString& except = {})
{
    for (const auto& [name, state] : before) {
        if (name == except)
            continue;
        const auto found = after.find(name);
        if (found == after.end())
            return QStringLiteral("gone: ") + Describe(name, state);
        const FileState& now = found->second;
        if (!(now == state)) {
            const char* what = now.kind != state.kind ? "kind" : now.size != state.size ? "size"
                               : now.head != state.head ? "bytes 0-383" : "bytes from 384 on";
            return QStringLiteral("changed %1: ").arg(QLatin1String(what)) + Describe(name, state)
                   + " -> " + Describe(name, now);
        }
    }
    for (const auto& [name, state] : after) {
        if (name != except && !before.count(name))
            return QStringLiteral("new: ") + Describe(name, state);
    }
    return {};
}

}  // namespace snapshot
