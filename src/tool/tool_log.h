// morvane-tool log: a year's change log read under the journal's shared
// lock with the year's files, its history printed, its chain verified.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "changelog/change_log_report.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tool/tool_files.h"
#include "years/year_data.h"

namespace morvane {

// morvane-tool log --year Y [--drive D] [--transaction N] [--since DATE] [--json]:
// status 0 done, 1 when the chain or the files show a finding (each on
// `err`), 2 when it cannot run.
int run_log_command(const std::vector<std::string>& args, Drives& drives, const Settings& settings,
                    std::ostream& out, std::ostream& err);

// For `check`: prints every finding of the log and the files against it,
// "<file>: <text>", and returns their number (a missing log has none) with
// the line that says what could be verified and what could not.
struct ChangeLogReport {
  std::size_t findings = 0;
  std::string verification;
};
ChangeLogReport report_change_log_findings(const YearData& data, const ChangeLogFile& log,
                                           std::ostream& out);

}  // namespace morvane
