/*
 * Counts the journal transactions that name a list entry and finds out whether a payor/payee
 * proposes it. Each record is decoded and tested against the field that belongs to the list's
 * kind; for an allocated transaction the property test follows its chain of shares instead.
 * Nothing is changed.
 */
#include "lists/item_uses.h"

#include <algorithm>

#include "journal/records.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

// The flag stays set once a share matches, so a property with two shares in one transaction still
// counts that transaction once.
bool allocation_names(const BreakdownImage& breakdown, uint32_t first, int property) {
  bool named = false;
  walk_allocation_chain(
      first, [&](uint32_t r) { return breakdown.at(r); },
      [&](uint32_t, const BreakdownRecord& share) { named = named || share.property == property; });
  return named;
}

bool names_item(const JournalRecord& record, ListKind kind, int item,
                const BreakdownImage& breakdown) {
  switch (kind) {
    case kPayorPayeeList:
      return record.payor_payee == item;
    case kAccountList:
      return record.account == item;
    case kPropertyList:
      if (record.allocated()) return allocation_names(breakdown, record.first_breakdown(), item);
      return record.property == item;
  }
  return false;
}

}  // namespace

ItemUses count_item_uses(ListKind kind, int item, std::span<const uint8_t> journal,
                         uint32_t next_journal, const BreakdownImage& breakdown,
                         const ListImage& payors) {
  ItemUses uses;
  if (item < 1 || item > kListItemCount) return uses;
  const std::size_t in_file = journal.size() / kJournalRecordSize;
  // Journal numbers start at 1, so a next number of 101 means 100 records taken. Zero is handled
  // apart because the unsigned subtraction would wrap round.
  const std::size_t taken = next_journal == 0 ? 0 : next_journal - 1;
  const auto count =
      static_cast<uint32_t>(std::min({in_file, taken, static_cast<std::size_t>(kMaxTransactions)}));
  for (uint32_t n = 0; n < count; ++n) {
    const JournalRecord record = decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
        journal.data() + std::size_t{n} * kJournalRecordSize, kJournalRecordSize));
    if (names_item(record, kind, item, breakdown)) ++uses.transactions;
  }
  if (kind != kPayorPayeeList) {
    // One proposing payor/payee is enough, so the loop stops at the first.
    for (int payor = 1; payor <= kListItemCount && !uses.tentative; ++payor) {
      const uint8_t proposed = kind == kAccountList ? tentative_account(payors, payor)
                                                    : tentative_property(payors, payor);
      uses.tentative = proposed == item;
    }
  }
  return uses;
}

}  // namespace morvane
