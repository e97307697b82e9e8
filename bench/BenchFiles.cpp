/*
 * Makes both benchmark files on the first PathOf call and hands out their paths. They start with
 * the same encoded sample header and differ only in length. A file that cannot be made ends the
 * process with status 1, so no benchmark runs on a partial one.
 */
#include "BenchFiles.h"

#include "header/HeaderCodec.h"
#include "tests/support/SampleHeader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace korvane;

namespace benchfiles {
namespace {

constexpr off_t kSparseSize = off_t(4) << 30;

void MakeFile(const std::string& path, off_t size)
{
    const HeaderBytes bytes = EncodeHeader(sample::EurUsdHour());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The chain stops at the first failure. Extending with ftruncate writes no data, which keeps
    // the large file sparse.
    const bool ok = fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size())
                    && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

struct Files {
    QTemporaryDir dir;
    std::string header384 = QFile::encodeName(dir.filePath("header.hst")).toStdString();
    std::string sparse4GiB = QFile::encodeName(dir.filePath("sparse-4GiB.hst")).toStdString();

    Files()
    {
        MakeFile(header384, off_t(HistoryHeader::kSize));
        MakeFile(sparse4GiB, kSparseSize);
    }
};

}  // namespace

const std::string& PathOf(Kind kind)
{
    // Lives until normal exit, when QTemporaryDir removes the folder; the returned references hold
    // until then.
    static const Files files;
    return kind == Kind::Header384 ? files.header384 : files.sparse4GiB;
}

}  // namespace benchfiles
