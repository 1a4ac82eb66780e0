// The year scroll that picks another year's data set: to send transactions
// to (Repeat Prior Transactions, F2) or to copy a list from (a list's
// recovery menu).
#pragma once

#include <cstdint>
#include <optional>

#include "years/year_list.h"

namespace morvane {

struct App;

struct OtherYear {
  int year = 0;
  uint8_t drive = 0;  // its drive code in the year list
};

// The year line on row 12, ↑ and ↓ through the years, Enter on a year that
// has a data drive. Esc leaves the pending command kRepeatAgain, F10, F5 and
// F4 their own; nothing is returned then. F8, only when sending
// transactions, sets `total_duplication` and says what that sends.
std::optional<OtherYear> choose_other_year(App& app, OtherYearUse use,
                                           bool* total_duplication = nullptr);

}  // namespace morvane
