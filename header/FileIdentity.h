#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <cstdint>
#include <optional>

namespace korvane {

// Which file a name meant: device and inode, or the Windows volume and file
// index.
struct FileId {
    quint64 volume = 0;
    quint64 index = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
    friend auto operator<=>(const FileId&, const FileId&) = default;
};

// What the system knows a file by, whatever name leads to it, and whether
// it is a regular file.
struct FileIdentity {
    FileId id;
    bool regular = false;

    bool operator==(const FileIdentity& other) const { return id == other.id; }
};

}  // namespace korvane
