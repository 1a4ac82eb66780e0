// F9 on the allocation screen: the period entry, the allocation of the
// transaction's amount by the properties' average daily balances, and the
// allocation report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "balances/interest.h"
#include "journal/records.h"

namespace morvane {

struct App;
struct DataFileSet;

// The year's entries in file order into `work`, transaction `skipped` left
// out, read from the journal and breakdown files into buffers of its own
// (the current transaction is never touched).
void read_balance_entries(DataFileSet& files, uint32_t skipped, InterestWork& work);

// The transaction being allocated, as the allocation screen set it aside.
struct HeldTransaction {
  JournalRecord record;  // its bank codes packed into the flags
  AllocationTable allocation;
  std::string comment;
  bool comment_marked = false;
  uint32_t number = 0;  // the transaction number it is recorded under
};

// Runs with the current transaction as `held` has it. When the shares were
// computed they stand as the allocation's amounts and the comment names the
// period; after Esc on the first field, a refusal or a failure the held
// allocation and comment are back. Either way the allocation's record
// numbers, links and highest record and the bank codes are the held ones.
// A global key leaves with its pending command.
void allocate_by_average_balance(App& app, const HeldTransaction& held);

}  // namespace morvane
