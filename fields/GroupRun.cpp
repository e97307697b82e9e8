#include "fields/GroupRun.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace korvane {

namespace {

// The groups' turns, in their order: at the journal, and where a stop is
// possible at writing too; and which groups are done.
class Turns {
public:
    explicit Turns(std::size_t groups) : m_done(groups, false) {}

    void await(std::size_t group)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_turn == group; });
    }
    // Only the group whose turn it is passes it on.
    void pass(std::size_t group)
    {
        await(group);
        {
            const std::lock_guard lock(m_mutex);
            m_turn = group + 1;
        }
        m_changed.notify_all();
    }
    void finished(std::size_t group)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done[group] = true;
        }
        m_changed.notify_all();
    }
    void awaitDone(std::size_t group)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done[group]; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_turn = 0;
    std::vector<bool> m_done;
};

// One group's way to the journal: its entries wait for the groups before
// it. `toTheEnd`: the group keeps its turn until all its files are done,
// so that the next group writes nothing before (and a withdrawal takes out
// this group's entries only).
class GroupLog : public WriteLog {
public:
    GroupLog(WriteLog& log, Turns& turns, std::size_t group, bool toTheEnd)
        : m_log(log), m_turns(turns), m_group(group), m_toTheEnd(toTheEnd)
    {
    }
    ~GroupLog() override { release(); }

    std::optional<QString> Record(const JournalEntry& entry) override
    {
        take();
        return m_log.Record(entry);
    }
    // Made ready before the turn: the groups wait for each other only for
    // the write itself.
    ReadyEntries Prepare(std::vector<JournalEntry> entries) const override { return m_log.Prepare(std::move(entries)); }
    std::optional<QString> RecordAll(const ReadyEntries& ready) override
    {
        take();
        std::optional<QString> failed = m_log.RecordAll(ready);
        if (!m_toTheEnd)
            release();
        return failed;
    }
    void Withdraw(std::size_t kept) override { m_log.Withdraw(kept); }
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
    WriteLog& m_log;
    Turns& m_turns;
    std::size_t m_group;
    bool m_toTheEnd;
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
    Turns turns(groups);
    std::atomic<bool> stopped = false;
    std::atomic<std::size_t> next = 0;

    const auto runGroup = [&](std::size_t group) {
        const std::size_t first = group * kGroup;
        const std::size_t end = std::min(first + kGroup, files.size());
        std::optional<GroupLog> groupLog;
        if (log)
            groupLog.emplace(*log, turns, group, bool(goOn));
        std::function<bool(std::size_t)> groupGoOn;
        if (goOn) {
            groupGoOn = [&](std::size_t i) {
                if (i == 0) {
                    // Its writes wait for the group before to be done.
                    if (groupLog)
                        groupLog->take();
                    else if (group > 0)
                        turns.awaitDone(group - 1);
                }
                if (stopped || !goOn(first + i)) {
                    stopped = true;
                    return false;
                }
                return true;
            };
        }
        const std::vector<FileOutcome> done =
            ApplyToHistoryFiles({files.begin() + qsizetype(first), files.begin() + qsizetype(end)}, change, writing,
                                groupLog ? &*groupLog : nullptr, groupGoOn);
        std::copy(done.begin(), done.end(), outcomes.begin() + qsizetype(first));
        groupLog.reset();  // passes the turn on
        turns.finished(group);
    };
    const auto work = [&] {
        for (std::size_t group; (group = next++) < groups;) {
            if (stopped) {
                // Nothing more is written: the rest stay Cancelled.
                if (log)
                    turns.pass(group);
                turns.finished(group);
                continue;
            }
            runGroup(group);
        }
    };

    // Two groups at a time on two cores, three from four cores on (the
    // cores this process may run on): opening and reading the next groups
    // is most of a file's work, and a fourth group only waits with its
    // files locked (10,000 tmpfs files on four cores: three workers 1.17-1.46
    // of the raw loop for the apply, two 1.42-1.52, four 1.41-1.83; on two
    // cores three were slower than two).
    const int cores = QThread::idealThreadCount();
    const int count = groups < 2 || cores < 2 ? 0 : cores < 4 ? 2 : 3;
    std::vector<std::thread> workers;
    for (int w = 0; w < count; ++w)
        workers.emplace_back(work);
    for (std::size_t group = 0; group < groups; ++group) {
        if (!workers.empty())
            turns.awaitDone(group);
        else if (!stopped)
            runGroup(group);
        if (delivered) {
            const std::size_t first = group * kGroup;
            const std::size_t size = std::min(kGroup, files.size() - first);
            delivered(first, std::span<const FileOutcome>(outcomes).subspan(first, size));
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    return outcomes;
}

}  // namespace korvane
