// What Repeat Prior Transactions and the copy to another year share: the
// reading of the range for the count made before anything is written, and
// the rows 18 of their messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "journal/copy_rules.h"

namespace morvane {

struct App;

inline constexpr int kRepeatMessageRow = 18;

// The transaction on the current buffers, its allocation loaded; false
// when it cannot be read. The special name and comment start empty, so no
// text of another transaction is carried over.
bool read_whole_transaction(App& app, uint32_t number);
// Every transaction of the range as its copy will need records; nothing
// when one cannot be read.
std::optional<std::vector<CopySource>> read_range(App& app, uint32_t first, uint32_t last);

// A message on row 18 and one key (an extended key's scan code read too).
void show_and_acknowledge(App& app, std::string_view message);

// Main menu "Repeat Prior Transactions" F2 F2: the range into another year.
void copy_to_another_year(App& app);

}  // namespace morvane
