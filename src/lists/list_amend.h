// Amending list entries and changing their order, on the list screen.
#pragma once

namespace morvane {

struct App;

// F8: names typed and corrected row by row (an account's R or D kind, a
// payor/payee's tentative account and property), entries erased. The list
// is saved when the mode is left; returns with pending kListRestart.
void amend_list(App& app);

// F2: entries moved up and down the display order one place at a time.
// Saves the list and returns with pending kListRestart.
void reorder_list(App& app);

}  // namespace morvane
