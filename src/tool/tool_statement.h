// morvane-tool statement: owner statements of one property or of all, as
// PDF, text or CSV, to standard output or into files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/settings.h"

namespace morvane {

// morvane-tool statement --year Y --property N|all [--from M/D] [--to M/D]
// [--format pdf|text|csv] [--output PATH] [--title TEXT]: status 0 done, 2
// when it cannot run (a wrong argument, the year unreadable, an output that
// may not be replaced or cannot be written).
int run_statement_command(const std::vector<std::string>& args, Drives& drives,
                          const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace morvane
