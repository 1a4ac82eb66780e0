/*
 * Sums the year's property balances in one pass over the journal, handing one reused buffer of
 * records at a time to add_property_records. Breakdown records come in through the callback when a
 * chain first needs their block, so a single BreakdownBlocks has to serve the whole pass for
 * blocks already read to be reused.
 */
#include "balances/property_pass.h"

#include <algorithm>
#include <memory>

#include "balances/bank_balances.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "years/year_state.h"

namespace morvane {

PropertyBalances compute_property_balances(DataFileSet& files) {
  PropertyBalances balances;
  BreakdownBlocks breakdown([&files](uint32_t first, std::span<uint8_t> into) {
    return read_records_into(files.breakdown, breakdown_offset(first), kBreakdownRecordSize, into);
  });
  constexpr std::size_t kBlockBytes = kPassBlockRecords * kJournalRecordSize;
  const auto block = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
  for (uint32_t n = 1; n <= kMaxTransactions;) {
    // Shortens the last block so that no record past the limit is read: with n at 9,999 just one
    // is wanted.
    const std::size_t wanted = std::min<std::size_t>(kPassBlockRecords, kMaxTransactions - n + 1);
    const std::size_t got = read_records_into(files.journal, journal_offset(n), kJournalRecordSize,
                                              {block.get(), wanted * kJournalRecordSize});
    add_property_records(balances, {block.get(), got * kJournalRecordSize}, breakdown);
    // A short read means the journal has ended.
    if (got < wanted) break;
    n += static_cast<uint32_t>(got);
  }
  return balances;
}

}  // namespace morvane
