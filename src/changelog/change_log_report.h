// A year's change log as morvane-tool reports it: the history, one entry a
// block (or JSON), and the verification that `check` makes: the chain
// whole, and every record the log wrote still holding its last image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "changelog/change_log.h"
#include "platform/settings.h"
#include "years/year_data.h"

namespace morvane {

struct LogQuery {
  std::optional<uint32_t> transaction;  // only entries that wrote this journal record
  std::optional<int64_t> since;         // only entries at or after these UTC seconds
  bool json = false;
};

// The entries in the order appended (which is time order), the baseline
// first: a block of "Entry 3  2026-12-21 06:40:12 UTC  alice  corrected
// (applied)" and its field changes "  Transaction 12 amount: 100.00 ->
// 125.50", or a JSON array of objects.
std::string change_log_history(const YearData& data, const ParsedChangeLog& log,
                               const LogQuery& query, const Settings& settings);

// The bytes of the year's files as a RecordReader (as far as they were read).
RecordReader year_data_reader(const YearData& data);

// A problem of the log (file: nothing) or of a data file that does not hold
// what the log left there.
struct ChangeLogFinding {
  std::optional<DataFile> file;
  std::string text;
  bool operator==(const ChangeLogFinding&) const = default;
};
// What the check of a log found, and what it could verify: the chain (every
// record's hash and the entries' numbers), the replay (the files taken back
// through every entry to the baseline's digests), and the anchor (the log's
// last hash as kept outside the data folder; none is known yet).
struct ChangeLogCheck {
  std::vector<ChangeLogFinding> findings;
  std::size_t records = 0;
  bool chain_whole = true;
  bool replayed = false;  // from a baseline
  bool records_named = false;
  std::size_t replay_findings = 0;
  int64_t baseline_time = 0;
};
// Every finding of the chain, the sequence and the replay. An unfinished
// last entry is accepted while its records hold either its before- or its
// after-images: the program finishes it at the year's next opening.
ChangeLogCheck verify_change_log(const YearData& data, const ParsedChangeLog& log);
std::vector<ChangeLogFinding> check_change_log(const YearData& data, const ParsedChangeLog& log);
// "Change log: chain verified (41 records); replay verified against the
// baseline of 2026-12-21 06:40:12 UTC; anchor not checked (no anchor known
// on this machine)".
std::string change_log_verification_line(const ChangeLogCheck& check);
// The year's files for the replay.
ReplayFiles year_replay_files(const YearData& data);
// "<log or data file name>: <text>".
std::string change_log_finding_line(const YearData& data, const std::string& log_name,
                                    const ChangeLogFinding& finding);

}  // namespace morvane
