// The listing block put out: on the screen from the current row, on the
// printer, or into the print file of a report run.
#pragma once

#include <cstdint>

namespace morvane {

struct App;

enum class ListingMode : uint8_t { screen = 1, printer = 2, print_file = 3 };

// Lists the current transaction as number `number`. On the screen it takes
// six rows from the current row and leaves the current row after them. False
// when the printer or the print file did not take the block.
bool list_transaction_block(App& app, uint32_t number, ListingMode mode);

}  // namespace morvane
