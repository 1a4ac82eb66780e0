// Print Transactions: every transaction from a chosen one to the last, as
// listing blocks with their allocations, on the printer or into a print file.
#pragma once

#include <cstdint>

#include "reports/transaction_print.h"

namespace morvane {

struct App;

// The menu command; returns with the pending command set.
void print_transactions(App& app);

// The run from transaction `first` to the last; returns with the pending
// command set. A File Only run's print file is committed and closed at its end.
void run_transaction_print(App& app, uint32_t first, PaperMode mode, bool allocations);

}  // namespace morvane
