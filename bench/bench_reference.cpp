#include "BenchFiles.h"
#include "Rounds.h"
#include "Spawn.h"
#include "header/HeaderCodec.h"
#include "tests/support/SampleHeader.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using namespace korvane;

// A reference's values into 10,000 files as whole processes: `korvane
// --set-from` with a preset and with a history file's conditions, and
// `korvane -r --set` walking the folders, beside the raw loop of the calls
// the job needs per file (open, lock the header, pread, pwrite, fdatasync,
// close) and, for -r, the same loop after reading the folders.
namespace {

constexpr int kFolders = 10;
constexpr int kPerFolder = 1000;
constexpr std::size_t kSize = HistoryHeader::kSize;

void WriteOrExit(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

std::string Bytes(const HistoryHeader& header)
{
    const HeaderBytes head = EncodeHeader(header);
    return std::string(reinterpret_cast<const char*>(head.data()), head.size());
}

// Ten folders of 1,000 files with bars, and beside them two references and
// two presets that differ in their values, so that each round writes every
// file.
struct Tree {
    QTemporaryDir dir;
    std::string top;
    std::vector<std::string> folders;
    std::vector<std::string> paths;
    std::string references[2];
    std::string presets[2];
    // Which of the two a command takes next: counted per tree, since the
    // rounds of the benchmarks on either tree come interleaved, so that no
    // command ever finds the values it writes already there.
    mutable int round = 0;

    explicit Tree(bool inMemory) : dir(inMemory ? QStringLiteral("/dev/shm/korvane-bench-XXXXXX") : QString())
    {
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot make a folder for the files\n");
            std::exit(1);
        }
        const std::string root = QFile::encodeName(dir.path()).toStdString();
        top = root + "/tester";
        ::mkdir(top.c_str(), 0755);
        const std::string file = Bytes(sample::EurUsdHour()) + std::string(6000, '\x5a');
        for (int f = 0; f < kFolders; ++f) {
            folders.push_back(top + "/" + std::to_string(f));
            ::mkdir(folders.back().c_str(), 0755);
            for (int i = 0; i < kPerFolder; ++i) {
                paths.push_back(folders.back() + "/EURUSD" + std::to_string(i) + ".hst");
                WriteOrExit(paths.back(), file);
            }
        }
        for (int r = 0; r < 2; ++r) {
            HistoryHeader reference = sample::EurUsdHour();
            reference.Spred = 20 + r;
            reference.Comiss = 7 + r;
            reference.Leverage = 500 + r;
            references[r] = root + "/reference" + std::to_string(r) + ".hst";
            WriteOrExit(references[r], Bytes(reference));
            presets[r] = root + "/preset" + std::to_string(r) + ".json";
            WriteOrExit(presets[r], "{\"Spread\": " + std::to_string(20 + r) + ", \"Commission\": "
                                        + std::to_string(7 + r) + ", \"CommissionType\": \"Pips\"}\n");
        }
    }
};

const Tree& TreeOf(bool inMemory)
{
    return benchfiles::InMemoryOrOnDisk<Tree>(inMemory);
}

enum class Source { Preset, HistoryFile, Recursive };

void BM_ReferenceCommand(benchmark::State& state, Source source, bool inMemory)
{
    const Tree& tree = TreeOf(inMemory);
    for (auto _ : state) {
        const int r = tree.round++ % 2;
        std::vector<std::string> arguments{KORVANE_PROGRAM};
        switch (source) {
        case Source::Preset: arguments.insert(arguments.end(), {"--set-from", tree.presets[r]}); break;
        case Source::HistoryFile:
            arguments.insert(arguments.end(), {"--set-from", tree.references[r], "--fields", "conditions"});
            break;
        case Source::Recursive:
            arguments.insert(arguments.end(), {"-r", "--set", "Spred=" + std::to_string(20 + r), tree.top});
            break;
        }
        if (source != Source::Recursive)
            arguments.insert(arguments.end(), tree.paths.begin(), tree.paths.end());
        if (spawn::Wait(spawn::Start(arguments, -1)) != 0)
            return state.SkipWithError("korvane failed");
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kPerFolder);
}

// The calls each file needs and nothing else, writing `value` as the
// spread; with `walk`, after reading each folder's entries as -r must.
bool RawLoop(const Tree& tree, bool walk, std::int32_t value)
{
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_len = off_t(kSize);
    constexpr std::size_t kSpred = 124;
    std::vector<std::string> found;
    if (walk) {
        for (const std::string& folder : tree.folders) {
            DIR* dir = ::opendir(folder.c_str());
            if (!dir)
                return false;
            while (const dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    found.push_back(folder + "/" + entry->d_name);
            ::closedir(dir);
        }
    }
    for (const std::string& path : walk ? found : tree.paths) {
        HeaderBytes bytes{};
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &range) != 0 || ::pread(fd, bytes.data(), kSize, 0) != ssize_t(kSize))
            return false;
        std::memcpy(bytes.data() + kSpred, &value, sizeof value);
        if (::pwrite(fd, bytes.data(), kSize, 0) != ssize_t(kSize) || ::fdatasync(fd) != 0)
            return false;
        ::close(fd);
    }
    return true;
}

void BM_ReferenceRawLoop(benchmark::State& state, bool walk, bool inMemory)
{
    const Tree& tree = TreeOf(inMemory);
    std::int32_t value = 0;
    for (auto _ : state)
        if (!RawLoop(tree, walk, --value))  // below zero: never the commands' values
            return state.SkipWithError("the raw loop failed");
    state.SetItemsProcessed(state.iterations() * kFolders * kPerFolder);
}

// On a machine whose disk others share, two benchmarks timed apart see
// different spells of it: this one runs the raw loop and the command in
// turn in each iteration and reports the command's time over the loop's.
void BM_ReferencePaired(benchmark::State& state, Source source)
{
    const Tree& tree = TreeOf(false);
    double command = 0;
    double raw = 0;
    for (auto _ : state) {
        const int r = tree.round++ % 2;
        std::vector<std::string> arguments{KORVANE_PROGRAM};
        if (source == Source::Recursive) {
            arguments.insert(arguments.end(), {"-r", "--set", "Spred=" + std::to_string(20 + r), tree.top});
        } else {
            if (source == Source::Preset)
                arguments.insert(arguments.end(), {"--set-from", tree.presets[r]});
            else
                arguments.insert(arguments.end(), {"--set-from", tree.references[r], "--fields", "conditions"});
            arguments.insert(arguments.end(), tree.paths.begin(), tree.paths.end());
        }
        const double started = NowMs();
        if (!RawLoop(tree, source == Source::Recursive, -std::int32_t(tree.round)))  // never the command's value
            return state.SkipWithError("the raw loop failed");
        const double between = NowMs();
        if (spawn::Wait(spawn::Start(arguments, -1)) != 0)
            return state.SkipWithError("korvane failed");
        const double ended = NowMs();
        raw += between - started;
        command += ended - between;
        state.SetIterationTime((ended - between) / 1e3);
    }
    state.counters["vs_raw"] = command / raw;
}

#define KORVANE_REFERENCE_BENCHMARKS(suffix, inMemory)                                                    \
    BENCHMARK_CAPTURE(BM_ReferenceCommand, set_from_preset_10000##suffix, Source::Preset, inMemory)       \
        ->UseRealTime()->Unit(benchmark::kMillisecond);                                                   \
    BENCHMARK_CAPTURE(BM_ReferenceCommand, set_from_file_10000##suffix, Source::HistoryFile, inMemory)    \
        ->UseRealTime()->Unit(benchmark::kMillisecond);                                                   \
    BENCHMARK_CAPTURE(BM_ReferenceCommand, recursive_set_10000##suffix, Source::Recursive, inMemory)      \
        ->UseRealTime()->Unit(benchmark::kMillisecond);                                                   \
    BENCHMARK_CAPTURE(BM_ReferenceRawLoop, names_10000##suffix, false, inMemory)                          \
        ->UseRealTime()->Unit(benchmark::kMillisecond);                                                   \
    BENCHMARK_CAPTURE(BM_ReferenceRawLoop, walk_10000##suffix, true, inMemory)                            \
        ->UseRealTime()->Unit(benchmark::kMillisecond)

KORVANE_REFERENCE_BENCHMARKS(, false);
KORVANE_REFERENCE_BENCHMARKS(_tmpfs, true);
BENCHMARK_CAPTURE(BM_ReferencePaired, set_from_preset_10000, Source::Preset)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReferencePaired, set_from_file_10000, Source::HistoryFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReferencePaired, recursive_set_10000, Source::Recursive)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
