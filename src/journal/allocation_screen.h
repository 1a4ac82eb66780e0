// The allocation screen: the amount of the current transaction split over
// the properties, fifteen a page in the property list's display order.
#pragma once

namespace morvane {

struct App;

// Edits the current transaction's allocation table. Returns with the
// pending command kAllocationDone after F2 accepted a split whose total
// equals the amount (the entry screen's rows are then blank for the form),
// or at once with the command a global key set. F9 allocates by average
// daily balance.
void allocate_amount(App& app);

}  // namespace morvane
