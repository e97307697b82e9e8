/*
 * Times reading and writing a file's first 384 bytes through ReadHeaderFile and WriteHeaderFile,
 * beside raw loops that include or leave out the lock, the read before the write, the fdatasync,
 * and the open and close. Each benchmark runs on two kinds of file, whose paths come from PathOf.
 * Those that write first read the header that is there and write that one back, since the others
 * use the same files.
 */
#include "BenchFiles.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace korvane;

// Our file operations beside the plain POSIX calls that any program needs
// for the same job: the raw figures are the limit we are measured against.
namespace {

using benchfiles::Kind;
using benchfiles::PathOf;
constexpr std::size_t kSize = HistoryHeader::kSize;

// Marks the run as failed but doesn't leave the benchmark, so callers write `return Fail(...)`,
// which is legal because both return void.
void Fail(benchmark::State& state, const char* what)
{
    state.SkipWithError(what);
}

void BM_ReadHeaderFile(benchmark::State& state, Kind kind)
{
    const QString path = QFile::decodeName(PathOf(kind).c_str());
    for (auto _ : state) {
        auto read = ReadHeaderFile(path);
        if (!read.ok())
            return Fail(state, "ReadHeaderFile failed");
        benchmark::DoNotOptimize(read.value());
    }
}

void BM_WriteHeaderFile(benchmark::State& state, Kind kind)
{
    const QString path = QFile::decodeName(PathOf(kind).c_str());
    const auto read = ReadHeaderFile(path);
    if (!read.ok())
        return Fail(state, "ReadHeaderFile failed");
    for (auto _ : state) {
        if (!WriteHeaderFile(path, read.value()).ok())
            return Fail(state, "WriteHeaderFile failed");
    }
}

// open, pread 384 bytes at offset 0, close.
void BM_RawOpenPreadClose(benchmark::State& state, Kind kind)
{
    // The pointer is used in every round, so the string that PathOf hands out has to outlive this
    // statement.
    const char* path = PathOf(kind).c_str();
    HeaderBytes bytes{};
    for (auto _ : state) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        // A short read counts as a failure too: 200 bytes from a truncated file are not 384. After
        // a failed open the `||` skips the pread.
        if (fd < 0 || ::pread(fd, bytes.data(), kSize, 0) != ssize_t(kSize))
            return Fail(state, "open/pread failed");
        ::close(fd);
        benchmark::DoNotOptimize(bytes);
    }
}

// The same with the shared lock on bytes 0-383 that a read takes so that it
// never sees half of another Korvane's save.
void BM_RawOpenLockPreadClose(benchmark::State& state, Kind kind)
{
    const char* path = PathOf(kind).c_str();
    HeaderBytes bytes{};
    // The zeroed members matter: l_whence 0 is SEEK_SET and l_start 0 the first byte, so a length
    // of 384 covers bytes 0-383; F_OFD_SETLK also requires l_pid to be 0.
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_len = off_t(kSize);
    for (auto _ : state) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        // F_OFD_SETLK fails at once on a conflicting lock instead of waiting. The lock belongs to
        // this open file, so the close below gives it up and the next round takes it anew.
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &range) != 0 || ::pread(fd, bytes.data(), kSize, 0) != ssize_t(kSize))
            return Fail(state, "open/lock/pread failed");
        ::close(fd);
        benchmark::DoNotOptimize(bytes);
    }
}

// open, pwrite 384 bytes at offset 0, optionally fdatasync, close.
void RawOpenPwriteClose(benchmark::State& state, Kind kind, bool sync)
{
    const char* path = PathOf(kind).c_str();
    const auto read = ReadHeaderFile(QFile::decodeName(path));
    if (!read.ok())
        return Fail(state, "ReadHeaderFile failed");
    // Encoded once before the loop, so that the rounds time the system calls alone.
    const HeaderBytes bytes = EncodeHeader(read.value());
    for (auto _ : state) {
        const int fd = ::open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0 || ::pwrite(fd, bytes.data(), kSize, 0) != ssize_t(kSize)
            || (sync && ::fdatasync(fd) != 0))
            return Fail(state, "open/pwrite/fdatasync failed");
        ::close(fd);
    }
}

// What a save into an existing file needs at the least: the exclusive lock,
// and the bytes it overwrites read first, to put back if the write fails.
void BM_RawOpenLockPreadPwriteSyncClose(benchmark::State& state, Kind kind)
{
    const char* path = PathOf(kind).c_str();
    const auto read = ReadHeaderFile(QFile::decodeName(path));
    if (!read.ok())
        return Fail(state, "ReadHeaderFile failed");
    const HeaderBytes bytes = EncodeHeader(read.value());
    HeaderBytes before{};
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_len = off_t(kSize);
    for (auto _ : state) {
        // Both halves of O_RDWR are needed: F_WRLCK demands a descriptor open for writing, the
        // pread one open for reading.
        const int fd = ::open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &range) != 0
            || ::pread(fd, before.data(), kSize, 0) != ssize_t(kSize)
            || ::pwrite(fd, bytes.data(), kSize, 0) != ssize_t(kSize) || ::fdatasync(fd) != 0)
            return Fail(state, "open/lock/pread/pwrite/fdatasync failed");
        ::close(fd);
        benchmark::DoNotOptimize(before);
    }
}

void BM_RawOpenPwriteSyncClose(benchmark::State& state, Kind kind)
{
    RawOpenPwriteClose(state, kind, true);
}

void BM_RawOpenPwriteClose(benchmark::State& state, Kind kind)
{
    RawOpenPwriteClose(state, kind, false);
}

// The bare system calls on a file that is already open.
void BM_RawPread(benchmark::State& state, Kind kind)
{
    const int fd = ::open(PathOf(kind).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(state, "open failed");
    HeaderBytes bytes{};
    for (auto _ : state) {
        if (::pread(fd, bytes.data(), kSize, 0) != ssize_t(kSize))
            return Fail(state, "pread failed");
        benchmark::DoNotOptimize(bytes);
    }
    ::close(fd);
}

void BM_RawPwriteSync(benchmark::State& state, Kind kind)
{
    const int fd = ::open(PathOf(kind).c_str(), O_RDWR | O_CLOEXEC);
    HeaderBytes bytes{};
    // Fetches the bytes that the loop writes back, so the header on disk stays as it was.
    if (fd < 0 || ::pread(fd, bytes.data(), kSize, 0) != ssize_t(kSize))
        return Fail(state, "pread failed");
    for (auto _ : state) {
        if (::pwrite(fd, bytes.data(), kSize, 0) != ssize_t(kSize) || ::fdatasync(fd) != 0)
            return Fail(state, "pwrite/fdatasync failed");
    }
    ::close(fd);
}

// UseRealTime goes by the wall clock, since waiting for the disk in fdatasync isn't CPU time.
// BM_RawPread, for one, becomes BM_RawPread/384B and BM_RawPread/4GiB. The last line has no
// semicolon, as each use supplies it.
#define KORVANE_FILE_BENCHMARK(fn)                                        \
    BENCHMARK_CAPTURE(fn, 384B, Kind::Header384)->UseRealTime();          \
    BENCHMARK_CAPTURE(fn, 4GiB, Kind::Sparse4GiB)->UseRealTime()

KORVANE_FILE_BENCHMARK(BM_ReadHeaderFile);
KORVANE_FILE_BENCHMARK(BM_RawOpenPreadClose);
KORVANE_FILE_BENCHMARK(BM_RawOpenLockPreadClose);
KORVANE_FILE_BENCHMARK(BM_RawPread);
KORVANE_FILE_BENCHMARK(BM_WriteHeaderFile);
KORVANE_FILE_BENCHMARK(BM_RawOpenPwriteSyncClose);
KORVANE_FILE_BENCHMARK(BM_RawOpenLockPreadPwriteSyncClose);
KORVANE_FILE_BENCHMARK(BM_RawPwriteSync);
KORVANE_FILE_BENCHMARK(BM_RawOpenPwriteClose);

}  // namespace
