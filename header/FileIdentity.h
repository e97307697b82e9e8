#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace korvane {

// What the system knows a file by, whatever name leads to it, and whether
// it is a regular file. Learnt from its metadata only: nothing is opened
// for reading or writing.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool regular = false;

    bool operator==(const FileIdentity& other) const { return volume == other.volume && file == other.file; }
};

// Nothing when the name leads to no file the system can tell about.
std::optional<FileIdentity> IdentityOf(const QString& path);

}  // namespace korvane
