// The print agent's record of the jobs that reached the printer, kept in a
// private file of the application folder. Written with a flush, so that what
// a job's record says is on the disk before the job goes to the printer or
// its outcome to the back end; a crash or a power cut keeps the old record or
// the new one whole, never neither.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "lib/command_call.hpp"
#include "lib/json/value.hpp"

namespace kalvo {

inline constexpr const char* kJobLedgerFile = "print-ledger.json";
// Far above 500 entries with their failure texts; a record past it is refused
// when written, so that it can always be read back.
inline constexpr std::size_t kJobLedgerMaxBytes = 4u << 20;

// The record as last written, or no value when none has been written yet.
Result<std::optional<std::string>> read_job_ledger(const AppHandle& app);

// Replaces the record with `contents`, flushed to the disk before it answers.
Result<void> write_job_ledger(const AppHandle& app, const std::string& contents);

}  // namespace kalvo
