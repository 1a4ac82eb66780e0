// morvane-tool carry-forward: a new year's empty journal opened with the
// closing balances of another, written as one set under the year's lock.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/settings.h"

namespace morvane {

// morvane-tool carry-forward --from Y1 --to Y2 --account N [--date M/D]
// [--drive D] [--dry-run]: status 0 done (or nothing to carry), 2 when it
// cannot run or is refused, with the reason on `err` and the new year's
// files as they were.
int run_carry_forward_command(const std::vector<std::string>& args, Drives& drives,
                              const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace morvane
