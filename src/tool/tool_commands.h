// morvane-tool's commands run from their arguments: run_tool hands log,
// statement and carry-forward to their own files and runs export, balances
// and check itself; the usage text, and the exit status every command gives.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/settings.h"

namespace morvane {

// 0 done; 1 the files hold something wrong (check found inconsistencies,
// export left damaged records out, a balance passed the limit); 2 the
// command could not run (a wrong argument, a file that cannot be read, the
// year open in the program, output that cannot be written).
inline constexpr int kToolDone = 0;
inline constexpr int kToolFoundFaults = 1;
inline constexpr int kToolFailed = 2;

extern const char kToolUsage[];

// Runs the command `args` (without the program name) names.
int run_tool(const std::vector<std::string>& args, Drives& drives, const Settings& settings,
             std::ostream& out, std::ostream& err);

}  // namespace morvane
