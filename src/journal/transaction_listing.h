// The listing block put out: on the screen from the current row, on the
// printer, or into the print file of a report run.
#pragma once

#include <cstdint>
#include <string>

namespace morvane {

struct App;

enum class ListingMode : uint8_t { screen = 1, printer = 2, print_file = 3 };

// Lists the current transaction as number `number`. On the screen it takes
// six rows from the current row and leaves the current row after them. False
// when the printer or the print file did not take the block.
bool list_transaction_block(App& app, uint32_t number, ListingMode mode);
// The printed form of the same block appended to `out`, for a report that
// hands its output on a transaction at a time.
void append_printed_block(App& app, uint32_t number, std::string& out);

}  // namespace morvane
