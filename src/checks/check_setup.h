// "SETUP CHECKPRINTING FORMAT": which format prints, and the user format's
// number of lines and rows.
#pragma once

namespace morvane {

struct App;
struct CheckFormat;

// Runs the setup on `working`, the copy the Print Checks screen loaded from
// the property list. Only a choice of format or the end of the rows stores
// it into the list and saves the list file; everything else changes the
// copy alone. Returns when the user leaves, or with the pending command of
// a global function key.
void setup_check_format(App& app, CheckFormat& working);

}  // namespace morvane
