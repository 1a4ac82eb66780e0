/*
 * Decides which transactions of a range are copied, whether the copies fit the destination's files
 * and what each copy carries. copy_source_of reduces a transaction to the counts that
 * check_copies_fit adds up for the whole range, and prepare_copy then rewrites one transaction in
 * place just before it is written. The numbers in NextRecords must be the destination's own, and
 * current for each copy, since new links are made from them. Nothing here reads or writes a file.
 */
#include "journal/copy_rules.h"

#include <algorithm>

#include "journal/dates.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

template <typename Text>
bool has_text(const Text& text) {
  // The unsigned cast makes characters from 128 up count as text; spaces and control bytes, zero
  // included, do not.
  return std::any_of(text.begin(), text.end(),
                     [](char ch) { return static_cast<uint8_t>(ch) > ' '; });
}

bool is_list_entry(int number) {
  return number >= 1 && number <= kListItemCount;
}

// Numbers outside the list, such as 0, are not reported as empty, since they name no entry at all.
bool empty_entry(const ListImage& list, int number) {
  return is_list_entry(number) && !item_in_use(list, number);
}

}  // namespace

CopySource copy_source_of(const CurrentTransaction& transaction) {
  CopySource source;
  source.record = transaction.record;
  if (transaction.record.allocated()) {
    const auto& entries = transaction.allocation.entries;
    source.shares = static_cast<uint32_t>(
        std::count_if(entries.begin() + 1, entries.end(),
                      [](const AllocationEntry& e) { return e.amount != 0; }));
  }
  source.special_text = has_text(transaction.special_name);
  source.comment_text = has_text(transaction.comment);
  return source;
}

bool is_copied(const JournalRecord& record, CopyMode mode) {
  return mode == CopyMode::total_duplication || !record.deleted();
}

CopyShortage check_copies_fit(std::span<const CopySource> sources, CopyMode mode,
                              const NextRecords& next) {
  // A running copy of the numbers, moved on as if each transaction had been written, so later ones
  // are tested against what earlier ones take up.
  NextRecords at = next;
  for (const CopySource& source : sources) {
    const JournalRecord& record = source.record;
    if (!is_copied(record, mode)) continue;
    if (at.journal > kMaxTransactions) return CopyShortage::transactions;
    ++at.journal;
    if (record.allocated()) {
      // A chain without a share still takes one record.
      const uint32_t records = std::max(source.shares, 1u);
      // The chain's first and last records have separate limits. Three shares starting at record
      // 100 take 100 to 102, hence the - 1, and the next chain starts at 103.
      if (at.breakdown > kMaxChainStart || at.breakdown + records - 1 > kMaxBreakdownRecord)
        return CopyShortage::breakdown;
      at.breakdown += records;
    }
    const bool special = record.payor_payee == kSpecialPayorPayee && record.special_link != 0;
    if (special && source.special_text) {
      if (at.special > kMaxTextRecord) return CopyShortage::special;
      ++at.special;
    }
    if (record.comment_link != 0 && source.comment_text) {
      if (at.comment > kMaxTextRecord) return CopyShortage::comment;
      ++at.comment;
    }
  }
  return CopyShortage::none;
}

bool is_date_of_year(int month, int day, bool leap_year) {
  return day >= 1 && day <= days_in_month(month, leap_year);
}

void prepare_copy(CurrentTransaction& transaction, CopyMode mode, uint8_t month, uint8_t day,
                  const NextRecords& next) {
  JournalRecord& record = transaction.record;
  if (mode == CopyMode::normal) {
    record.month = month;
    record.day = day;
    record.check_number = 0;
    record.cleared_statements = 0;
  }
  if (record.comment_link != 0) record.comment_link = new_text_link(next.comment);
  if (record.payor_payee != kSpecialPayorPayee) {
    record.special_link = 0;
  } else if (record.special_link == 0) {
    // Without a special record there is no name to carry, so whatever the buffer holds is cleared.
    transaction.special_name.clear();
  } else {
    record.special_link = new_text_link(next.special);
  }
  if (record.allocated()) {
    // A new chain of the amounts that are not 0; the storage gives it its
    // first record (and so `property`) from its own numbering.
    for (AllocationEntry& entry : transaction.allocation.entries) {
      // Old record numbers and links belong to the source's chain and would tie the copy to it.
      entry.record = 0;
      entry.next = 0;
    }
    transaction.allocation.highest = 0;
  }
}

bool names_empty_entry(const CurrentTransaction& transaction,
                       const std::array<ListImage, 3>& lists) {
  const JournalRecord& record = transaction.record;
  if (empty_entry(lists[kPayorPayeeList], record.payor_payee)) return true;
  if (empty_entry(lists[kAccountList], record.account)) return true;
  // An allocated transaction is judged by its shares, not by its property field; shares of 0 are
  // passed over.
  if (!record.allocated()) return empty_entry(lists[kPropertyList], record.property);
  for (int p = 1; p <= kListItemCount; ++p) {
    if (transaction.allocation[p].amount != 0 && !item_in_use(lists[kPropertyList], p)) return true;
  }
  return false;
}

}  // namespace morvane
