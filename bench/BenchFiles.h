#pragma once

#include <string>

// The files the file benchmarks work on, made once per run in a temporary
// folder: a 384-byte header file and a 4 GiB sparse file that starts with
// the same header.
namespace benchfiles {

enum class Kind { Header384, Sparse4GiB };

const std::string& PathOf(Kind kind);

// A set of files on tmpfs and one on the disk, each made on first use by
// `Files(bool inMemory)`.
template <typename Files>
const Files& InMemoryOrOnDisk(bool inMemory)
{
    if (inMemory) {
        static const Files tmpfs(true);
        return tmpfs;
    }
    static const Files onDisk(false);
    return onDisk;
}

}  // namespace benchfiles
