// "Print Checks": a range of transactions chosen by number, one check
// printed for each payment in it, the others named with the reason.
#pragma once

namespace morvane {

struct App;

// Returns with a pending command set (the menu, or a global function key).
void print_checks(App& app);

}  // namespace morvane
