#include "Rounds.h"
#include "Spawn.h"
#include "header/HeaderCodec.h"
#include "tests/support/SampleHeader.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// `korvane --set Spred=N` on 1,000 and 10,000 files as a whole process, to set beside
// BM_RawApplyLoop (the same system calls per file, in-process, on files of
// the same kind); and the time from a process's start to its first output,
// `korvane --show FILE` beside a bare Qt Core program printing one line.
namespace {

struct FileSet {
    QTemporaryDir dir;
    std::vector<std::string> paths;
    // The value the next command writes: counted per set, since the rounds
    // of the sets come interleaved, so that every round writes every file.
    mutable int round = 0;

    FileSet(bool inMemory, int count)
        : dir(inMemory ? QStringLiteral("/dev/shm/korvane-bench-XXXXXX") : QString())
    {
        const korvane::HeaderBytes head = korvane::EncodeHeader(sample::EurUsdHour());
        std::string bytes(reinterpret_cast<const char*>(head.data()), head.size());
        bytes += std::string(6000, '\x5a');  // bars, as BM_RawApplyLoop's files have
        for (int i = 0; i < count && dir.isValid(); ++i) {
            paths.push_back(QFile::encodeName(dir.filePath(QStringLiteral("EURUSD%1.hst").arg(i))).toStdString());
            const int fd = ::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0) {
                std::perror(paths.back().c_str());
                std::exit(1);
            }
            ::close(fd);
        }
    }
};

// Each set made once, on first use.
const FileSet& FilesOf(bool inMemory, int count = 1000)
{
    static std::map<std::pair<bool, int>, std::unique_ptr<FileSet>> made;
    std::unique_ptr<FileSet>& files = made[{inMemory, count}];
    if (!files)
        files = std::make_unique<FileSet>(inMemory, count);
    return *files;
}

void BM_SetCommand(benchmark::State& state, bool inMemory, int count)
{
    const FileSet& files = FilesOf(inMemory, count);
    for (auto _ : state) {
        // A new value every round, so that every file needs writing.
        std::vector<std::string> arguments{KORVANE_PROGRAM, "--set", "Spred=" + std::to_string(100 + files.round++ % 2)};
        arguments.insert(arguments.end(), files.paths.begin(), files.paths.end());
        if (spawn::Wait(spawn::Start(arguments, -1)) != 0)
            return state.SkipWithError("korvane --set failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// From just before the process starts to its first byte of output.
void BM_FirstOutput(benchmark::State& state, bool show)
{
    const std::vector<std::string> arguments =
        show ? std::vector<std::string>{KORVANE_PROGRAM, "--show", FilesOf(true).paths.front()}
             : std::vector<std::string>{KORVANE_BARE_CORE};
    for (auto _ : state) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return state.SkipWithError("pipe failed");
        const double started = NowMs();
        const pid_t pid = spawn::Start(arguments, pipe[1]);
        ::close(pipe[1]);
        char buffer[4096];
        ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        const double firstOutput = NowMs();
        while (got > 0)
            got = ::read(pipe[0], buffer, sizeof buffer);
        ::close(pipe[0]);
        if (spawn::Wait(pid) != 0)
            return state.SkipWithError("the program failed");
        state.SetIterationTime((firstOutput - started) / 1e3);
    }
}

BENCHMARK_CAPTURE(BM_SetCommand, 1000x6KiB, false, 1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetCommand, 1000x6KiB_tmpfs, true, 1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetCommand, 10000x6KiB, false, 10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetCommand, 10000x6KiB_tmpfs, true, 10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstOutput, show, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstOutput, bare_core, false)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
