#include "editor/ApplyRun.h"
#include "fields/FieldDiff.h"
#include "fields/HeaderChange.h"
#include "fields/ShownFields.h"
#include "header/ApplyFiles.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/Journal.h"
#include "header/TakeBack.h"
#include "tests/support/SampleHeader.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace korvane;

// «Применить к файлам...» on 1,000 files (and the command and the raw loop
// on 10,000 too), every one of which needs the change, beside a raw loop of
// the system calls the job needs per file: open, lock the header, pread it,
// pwrite it, fdatasync, close.
namespace {

constexpr std::size_t kSize = HistoryHeader::kSize;

// Files with bars, sparse 1 GiB files, and files with bars in memory
// (tmpfs), where the flush costs next to nothing and every other call shows.
enum class Kind { WithBars, Sparse1GiB, InMemory };

struct FileSet {
    QTemporaryDir dir;
    QStringList names;
    std::vector<std::string> raw;
    // The value the next round writes: counted per set, since the rounds of
    // the benchmarks on the sets come interleaved.
    mutable int round = 0;

    FileSet(Kind kind, int count)
        : dir(kind == Kind::InMemory ? QStringLiteral("/dev/shm/korvane-bench-XXXXXX") : QString())
    {
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot make a folder for the files\n");
            std::exit(1);
        }
        const HeaderBytes head = EncodeHeader(sample::EurUsdHour());
        const std::string bars(6000, '\x5a');  // 136 bars of 44 bytes and then some
        for (int i = 0; i < count; ++i) {
            const QString name = dir.filePath(QStringLiteral("EURUSD%1.hst").arg(i));
            const std::string path = QFile::encodeName(name).toStdString();
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            bool ok = fd >= 0 && ::pwrite(fd, head.data(), kSize, 0) == ssize_t(kSize);
            if (kind != Kind::Sparse1GiB)
                ok = ok && ::pwrite(fd, bars.data(), bars.size(), off_t(kSize)) == ssize_t(bars.size());
            else
                ok = ok && ::ftruncate(fd, off_t(1) << 30) == 0;
            ok = ok && ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!ok) {
                std::perror(path.c_str());
                std::exit(1);
            }
            names << name;
            raw.push_back(path);
        }
    }
};

// Each set made once, on first use: 10,000 files of 6 KiB take a while.
const FileSet& FilesOf(Kind kind, int count)
{
    static std::map<std::pair<Kind, int>, std::unique_ptr<FileSet>> made;
    std::unique_ptr<FileSet>& files = made[{kind, count}];
    if (!files)
        files = std::make_unique<FileSet>(kind, count);
    return *files;
}

// The spread as the user edits it: a new value every round, in every
// benchmark, so that every file of the set needs writing every time.
struct Change {
    const FileSet& files;
    HeaderBytes values = EncodeHeader(sample::EurUsdHour());
    std::vector<int> fields = {IndexOfControl("txtMSpred")};
    HeaderMask mask = FieldMask(fields);

    explicit Change(const FileSet& set) : files(set) {}

    void next()
    {
        HistoryHeader h = sample::EurUsdHour();
        h.Spred = 100 + files.round++ % 2;
        values = EncodeHeader(h);
    }
};

class NoProgress : public Progress {
public:
    void Done(int) override {}
    bool Cancelled() const override { return false; }
};

void BM_ApplyToFile(benchmark::State& state, Kind kind, int count)
{
    const FileSet& files = FilesOf(kind, count);
    Change change(files);
    for (auto _ : state) {
        change.next();
        for (const QString& name : files.names)
            if (ApplyToHistoryFile(name, {change.values, change.mask, {}}).kind != FileOutcome::Written)
                return state.SkipWithError("ApplyToHistoryFile did not write");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The same with the journal, as every apply and --set records now: one
// journal per round of 1,000 files.
void BM_ApplyToFileJournaled(benchmark::State& state, Kind kind, int count)
{
    const FileSet& files = FilesOf(kind, count);
    Change change(files);
    for (auto _ : state) {
        change.next();
        auto journal = Journal::Begin(JournalCommand::Apply);
        if (!journal)
            return state.SkipWithError("no journal");
        for (const QString& name : files.names)
            if (ApplyToHistoryFile(name, {change.values, change.mask, {}}, Writing::Write, {}, journal.value().get()).kind != FileOutcome::Written)
                return state.SkipWithError("ApplyToHistoryFile did not write");
        if (!journal.value()->Finish())
            return state.SkipWithError("the journal did not reach the disk");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Taking such a round back: read the journal, put every file's old bytes back.
void BM_TakeBack(benchmark::State& state, Kind kind, int count)
{
    const FileSet& files = FilesOf(kind, count);
    Change change(files);
    for (auto _ : state) {
        state.PauseTiming();
        change.next();
        {
            auto journal = Journal::Begin(JournalCommand::Apply);
            for (const QString& name : files.names)
                ApplyToHistoryFile(name, {change.values, change.mask, {}}, Writing::Write, {}, journal.value().get());
            journal.value()->Finish();
        }
        state.ResumeTiming();
        const std::optional<RecordedCommand> last = LastToTakeBack(ReadLastToTakeBack());
        if (!last || last->entries.size() != std::size_t(count))
            return state.SkipWithError("the journal lacks the round");
        for (const JournalEntry& entry : last->entries)
            if (RestoreHeaderFile(entry, false).kind != TakenBack::Restored)
                return state.SkipWithError("a file was not taken back");
        MarkTakenBack(*last);
        // The files hold the value of the round before again: the next
        // round must not write that one.
        ++files.round;
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// What the command does once confirmed: the chosen names without repeats,
// then every file on a thread of its own while this one runs its event loop,
// recorded in the journal.
// gui_gap_ms: the longest this thread went without running a 10 ms timer,
// which is how long a progress dialog could go without repainting.
void BM_ApplyCommandRun(benchmark::State& state, Kind kind, int count)
{
    const FileSet& files = FilesOf(kind, count);
    Change change(files);
    NoProgress progress;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    tick.start(10);
    for (auto _ : state) {
        change.next();
        sinceTick.start();
        const std::vector<ChosenFile> distinct = DistinctChosenFiles(files.names);
        auto journal = Journal::Begin(JournalCommand::Apply);
        if (!journal)
            return state.SkipWithError("no journal");
        for (const FileOutcome& outcome :
             ApplyOffThread(nullptr, distinct, change.values, change.mask, journal.value().get(), progress))
            if (outcome.kind != FileOutcome::Written)
                return state.SkipWithError("a file was not written");
        journal.value()->Finish();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["gui_gap_ms"] = double(longestGap);
}

void BM_RawApplyLoop(benchmark::State& state, Kind kind, int count)
{
    const FileSet& files = FilesOf(kind, count);
    Change change(files);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_len = off_t(kSize);
    for (auto _ : state) {
        change.next();
        for (const std::string& path : files.raw) {
            HeaderBytes bytes{};
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &range) != 0
                || ::pread(fd, bytes.data(), kSize, 0) != ssize_t(kSize))
                return state.SkipWithError("open/lock/pread failed");
            for (std::size_t i = 0; i < kSize; ++i)
                if (change.mask[i])
                    bytes[i] = change.values[i];
            if (::pwrite(fd, bytes.data(), kSize, 0) != ssize_t(kSize) || ::fdatasync(fd) != 0)
                return state.SkipWithError("pwrite/fdatasync failed");
            ::close(fd);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

#define KORVANE_APPLY_BENCHMARK(fn, files, name, kind) \
    BENCHMARK_CAPTURE(fn, name, kind, files)->UseRealTime()->Unit(benchmark::kMillisecond)
#define KORVANE_APPLY_BENCHMARKS(fn)                                         \
    KORVANE_APPLY_BENCHMARK(fn, 1000, 1000x6KiB, Kind::WithBars);            \
    KORVANE_APPLY_BENCHMARK(fn, 1000, 1000x1GiB, Kind::Sparse1GiB);          \
    KORVANE_APPLY_BENCHMARK(fn, 1000, 1000x6KiB_tmpfs, Kind::InMemory)

KORVANE_APPLY_BENCHMARKS(BM_ApplyToFile);
KORVANE_APPLY_BENCHMARKS(BM_ApplyToFileJournaled);
KORVANE_APPLY_BENCHMARKS(BM_TakeBack);
KORVANE_APPLY_BENCHMARKS(BM_ApplyCommandRun);
KORVANE_APPLY_BENCHMARKS(BM_RawApplyLoop);
// The window's command and its reference on ten times as many files.
KORVANE_APPLY_BENCHMARK(BM_ApplyCommandRun, 10000, 10000x6KiB, Kind::WithBars);
KORVANE_APPLY_BENCHMARK(BM_ApplyCommandRun, 10000, 10000x6KiB_tmpfs, Kind::InMemory);
KORVANE_APPLY_BENCHMARK(BM_RawApplyLoop, 10000, 10000x6KiB, Kind::WithBars);
KORVANE_APPLY_BENCHMARK(BM_RawApplyLoop, 10000, 10000x6KiB_tmpfs, Kind::InMemory);

}  // namespace
