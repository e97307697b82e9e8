#include "fields/GroupRun.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace korvane {

namespace {

// The groups' turns, in their order: at the journal, and where a stop is
// possible at writing too. Only the group whose turn it is passes it on, so
// the turn only grows.
class Turns {
public:
    void await(std::size_t group)
    {
        // The turn mostly comes within a group's writes: looked for a
        // while before sleeping, since a sleeping thread took 60-90 us to
        // wake on virtual cores, about as long as a group's writes in
        // memory.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (m_turn.load(std::memory_order_acquire) < group) {
            if (std::chrono::steady_clock::now() > until) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_turn.load(std::memory_order_acquire) >= group; });
                return;
            }
            std::this_thread::yield();
        }
    }
    void pass(std::size_t group)
    {
        await(group);
        {
            const std::lock_guard lock(m_mutex);
            m_turn.store(group + 1, std::memory_order_release);
        }
        m_changed.notify_all();
    }

private:
    std::atomic<std::size_t> m_turn = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// One group's way to the journal: its entries wait for the groups before
// it. `toItsWrites`: the group keeps its turn until the bytes of all its
// files are put, so that the next group puts nothing before (and a
// withdrawal takes out this group's entries only).
class GroupLog : public WriteLog {
public:
    GroupLog(WriteLog* log, Turns& turns, std::size_t group, bool toItsWrites)
        : m_log(log), m_turns(turns), m_group(group), m_toItsWrites(toItsWrites)
    {
    }
    ~GroupLog() override { release(); }

    std::optional<QString> Record(const JournalEntry& entry) override
    {
        take();
        return m_log->Record(entry);
    }
    // Made ready before the turn: the groups wait for each other only for
    // the write itself.
    ReadyEntries Prepare(std::vector<JournalEntry> entries) const override { return m_log->Prepare(std::move(entries)); }
    std::optional<QString> RecordAll(const ReadyEntries& ready) override
    {
        take();
        std::optional<QString> failed = m_log->RecordAll(ready);
        if (!m_toItsWrites)
            release();
        return failed;
    }
    void Withdraw(std::size_t kept) override { m_log->Withdraw(kept); }
    FileStatus Finish() override { return FileStatus::Success({}); }  // the command's, not a group's

    void take()
    {
        if (!m_holding && !m_passed) {
            m_turns.await(m_group);
            m_holding = true;
        }
    }
    void release()
    {
        if (!m_passed)
            m_turns.pass(m_group);
        m_passed = true;
    }

private:
    WriteLog* m_log;
    Turns& m_turns;
    std::size_t m_group;
    bool m_toItsWrites;
    bool m_holding = false;
    bool m_passed = false;
};

}  // namespace

std::vector<FileOutcome> ApplyInGroups(const std::vector<ChosenFile>& files, const HeaderChange& change,
                                       Writing writing, WriteLog* log, const std::function<bool(std::size_t)>& goOn,
                                       const std::function<void(std::size_t, std::span<const FileOutcome>)>& delivered)
{
    constexpr std::size_t kGroup = kFilesPerGroup;
    const std::size_t groups = (files.size() + kGroup - 1) / kGroup;
    std::vector<FileOutcome> outcomes(files.size(), FileOutcome{FileOutcome::Cancelled, {}});
    Turns turns;
    const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[groups]());
    std::atomic<bool> stopped = false;
    std::atomic<std::size_t> next = 0;
    // Where a stop is possible, a group's turn lasts until its bytes are
    // put, and the flushes of one group overlap the next group's turn;
    // otherwise it lasts only to its entries' write, and without a journal
    // there is no turn.
    const bool inOrder = bool(goOn);

    const auto runGroup = [&](std::size_t group) {
        const std::size_t first = group * kGroup;
        const std::size_t end = std::min(first + kGroup, files.size());
        GroupLog groupLog(log, turns, group, inOrder);
        std::function<bool(std::size_t)> groupGoOn;
        std::function<void()> allPut;
        if (inOrder) {
            allPut = [&] { groupLog.release(); };
            groupGoOn = [&](std::size_t i) {
                if (i == 0)
                    groupLog.take();  // its writes wait for the group before to be done
                if (stopped || !goOn(first + i)) {
                    stopped = true;
                    return false;
                }
                return true;
            };
        } else if (!log) {
            groupLog.release();
        }
        const std::vector<FileOutcome> ended =
            ApplyToHistoryFiles({files.begin() + qsizetype(first), files.begin() + qsizetype(end)}, change, writing,
                                log ? &groupLog : nullptr, groupGoOn, allPut);
        std::copy(ended.begin(), ended.end(), outcomes.begin() + qsizetype(first));
        groupLog.release();
    };
    // Each group's outcomes told in order, those done so far.
    std::size_t told = 0;
    const auto tell = [&] {
        for (; told < groups && done[told].load(std::memory_order_acquire); ++told) {
            if (delivered) {
                const std::size_t first = told * kGroup;
                const std::size_t size = std::min(kGroup, files.size() - first);
                delivered(first, std::span<const FileOutcome>(outcomes).subspan(first, size));
            }
        }
    };
    const auto work = [&](bool calling) {
        for (std::size_t group; (group = next++) < groups;) {
            if (stopped)
                turns.pass(group);  // nothing more is written: the rest stay Cancelled
            else
                runGroup(group);
            done[group].store(true, std::memory_order_release);
            if (calling)
                tell();
        }
    };

    // Two groups at a time on two cores, three from three on (the cores
    // this process may run on), the calling thread one of them: opening and
    // reading the next groups is most of a file's work, and a fourth group
    // only waits with its files locked.
    const int cores = QThread::idealThreadCount();
    const int helpers = groups < 2 || cores < 2 ? 0 : cores < 3 ? 1 : 2;
    std::vector<std::thread> workers;
    for (int w = 0; w < helpers; ++w)
        workers.emplace_back(work, false);
    work(true);
    for (std::thread& worker : workers)
        worker.join();
    tell();
    return outcomes;
}

}  // namespace korvane
