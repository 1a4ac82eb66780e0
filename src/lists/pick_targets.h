// Where a picked entry number goes, by the field that asked for it.
#pragma once

#include <cstdint>

namespace morvane {

struct App;

// Stores `item` into the current transaction (codes 1-3) or the report
// selection (4, 5, 9, 11, 12, 18). Codes 6 and 20 are the payor/payee
// list's own and are handled by the picker itself.
void hand_over_pick(App& app, uint8_t pick_code, int item);

}  // namespace morvane
