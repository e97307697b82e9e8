#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <cstdint>
#include <optional>

namespace korvane {

// Which file a name meant: device and inode, or the Windows volume and file
// index; and what tells it from a file made later under the same number, for
// ext4 hands a freed inode to the next new file at once. Each mark is 0
// where the look could not learn it. Not the change time: every write of a
// file's bars changes it.
struct FileId {
    quint64 volume = 0;
    quint64 index = 0;
    // The birth time: statx's where the file system keeps one, on Windows the
    // creation time. From one tick of the clock it is the same.
    quint64 born = 0;
    // A digest of the file handle, which holds the inode's generation (Linux,
    // file systems on a device of their own).
    quint64 handle = 0;

    // The same volume and index: the same file, or one made since under its number.
    bool sameNumber(const FileId& other) const { return volume == other.volume && index == other.index; }
    // The same number, and the same of each mark both looks learnt.
    friend bool operator==(const FileId& a, const FileId& b)
    {
        const auto agree = [](quint64 x, quint64 y) { return x == 0 || y == 0 || x == y; };
        return a.sameNumber(b) && agree(a.born, b.born) && agree(a.handle, b.handle);
    }
    // Ordered, so that a set of them tells names of one file apart.
    friend auto operator<=>(const FileId&, const FileId&) = default;
};

// What the system knows a file by, whatever name leads to it, and what
// kind of file it is.
struct FileIdentity {
    FileId id;
    bool regular = false;
    bool folder = false;
    // A regular file on a volume whose files are its own, none made up by
    // the kernel as it is read (procfs, sysfs, ...); only IdentitiesOf asks.
    bool plain = false;

    bool operator==(const FileIdentity& other) const { return id == other.id; }
};

}  // namespace korvane
