#pragma once

#include "header/Journal.h"

#include <memory>

namespace korvane::testing {

// A journal that keeps nothing, for the window in the fault table: its rows
// make faults for the whole process (a file-size limit, every flush failing),
// which the user's journal would meet before the file they are about; the
// journal's own faults have rows of their own.
class NoJournal : public WriteLog {
public:
    std::optional<QString> Record(const JournalEntry&) override { return std::nullopt; }
    FileStatus Finish() override { return FileStatus::Success({}); }
};

inline Result<std::unique_ptr<WriteLog>, FileFailure> OpenNoJournal(JournalCommand)
{
    return Result<std::unique_ptr<WriteLog>, FileFailure>::Success(std::make_unique<NoJournal>());
}

}  // namespace korvane::testing
