/*
 * Turns the bytes of the journal into a working set and puts it in order. Loading and selecting
 * share the same steps: find how many records may be read, decode them from number 1 up, and store
 * each one that is kept. Selecting also filters the records and swaps an allocated amount for the
 * chosen property's share. Sorting computes one key per entry and then rearranges `sequence`
 * alone, so an entry's index stays valid through any number of sorts.
 */
#include "reports/working_set.h"

#include <algorithm>
#include <numeric>

#include "lists/list_file.h"

namespace morvane {
namespace {

// Records 1 ... N - 1 that the bytes hold.
uint32_t records_to_take(std::span<const uint8_t> journal, uint32_t next_journal) {
  // The division drops an incomplete record at the end of the file. The smaller value is taken
  // before the cast, so a very large file cannot be cut down to a wrong count.
  const auto in_file = static_cast<uint32_t>(
      std::min<std::size_t>(journal.size() / kJournalRecordSize, kMaxTransactions));
  const uint32_t limit = working_set_limit(next_journal);
  // The limit is one past the last record, and 0 is handled apart because 0 - 1 would wrap to a
  // huge count. With next_journal 5 and three whole records in the file the result is 3; with
  // next_journal 1 it is 0.
  return std::min(in_file, limit == 0 ? 0 : limit - 1);
}

// Record numbers start at 1, so record 1 is at byte 0. Nothing is checked here: `n` must lie
// between 1 and the count from records_to_take.
JournalRecord record_at(std::span<const uint8_t> journal, uint32_t n) {
  return decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
      journal.data() + (n - 1) * kJournalRecordSize, kJournalRecordSize));
}

void store(TransactionWorkingSet& set, const JournalRecord& record, uint32_t n) {
  // Must come before the entry is added, while the size of `entries` is still the index the new
  // entry will get.
  set.sequence.push_back(static_cast<uint16_t>(set.entries.size()));
  set.entries.push_back({record, static_cast<uint16_t>(n)});
}

// Receipts are found by the absence of a disbursement effect, and disbursements the other way
// round, so a record with neither effect passes both.
bool passes_kind(const JournalRecord& record, SelectedKind kind) {
  const bool transfer = is_transfer(record);
  switch (kind) {
    case SelectedKind::receipts:
      return !transfer && !has_effect(record, kDisbursement);
    case SelectedKind::disbursements:
      return !transfer && !has_effect(record, kReceipt);
    case SelectedKind::transfers:
      return transfer;
    default:
      return !transfer;
  }
}

bool passes_lists(const JournalRecord& record, const TransactionFilter& filter) {
  // Only 251 is a special payor/payee; 252-255 name nothing.
  if (filter.payor_payee == kSpecialPayorPayee && record.payor_payee != kSpecialPayorPayee)
    return false;
  if (filter.payor_payee >= 1 && filter.payor_payee <= kListItemCount &&
      record.payor_payee != filter.payor_payee)
    return false;
  if (filter.account != 0 && record.account != filter.account) return false;
  // An allocated transaction is let through whatever its own property field says;
  // select_transactions decides on it later from its share.
  if (filter.property != 0 && !record.allocated() && record.property != filter.property)
    return false;
  return true;
}

bool passes(const JournalRecord& record, const TransactionFilter& filter) {
  if (record.deleted() || !passes_kind(record, filter.kind)) return false;
  // A month outside first-last, and so any month outside 1-12, is left out.
  if (record.month < filter.first_month || record.month > filter.last_month) return false;
  return passes_lists(record, filter);
}

// Lower case for A-Z only, as names are compared.
char folded(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// The text is cut before it is folded, so bytes left behind the NUL never affect the order.
std::string folded_to_nul(std::string text) {
  text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
  std::transform(text.begin(), text.end(), text.begin(), folded);
  return text;
}

template <typename Key>
void stable_sort_by(TransactionWorkingSet& set, const std::vector<Key>& keys) {
  // The keys are indexed by entry, not by position, so `keys` needs one element per entry. With
  // keys 30, 10, 20 the sequence 0, 1, 2 becomes 1, 2, 0.
  std::stable_sort(set.sequence.begin(), set.sequence.end(),
                   [&](uint16_t a, uint16_t b) { return keys[a] < keys[b]; });
}

template <typename Key, typename KeyOf>
std::vector<Key> keys_of(const TransactionWorkingSet& set, KeyOf&& key_of) {
  std::vector<Key> keys;
  keys.reserve(set.entries.size());
  for (const WorkingEntry& entry : set.entries) keys.push_back(key_of(entry.record));
  return keys;
}

}  // namespace

uint32_t working_set_limit(uint32_t next_journal) {
  return std::min(next_journal, kWorkingSetLimit);
}

bool is_transfer(const JournalRecord& record) {
  return record.bank_effect(1) + record.bank_effect(2) + record.bank_effect(3) == 6;
}

bool has_effect(const JournalRecord& record, uint8_t code) {
  for (int bank = 1; bank <= kBankCount; ++bank) {
    if (record.bank_effect(bank) == code) return true;
  }
  return false;
}

TransactionWorkingSet load_all_transactions(std::span<const uint8_t> journal,
                                            uint32_t next_journal) {
  TransactionWorkingSet set;
  const uint32_t count = records_to_take(journal, next_journal);
  set.entries.reserve(count);
  set.sequence.reserve(count);
  for (uint32_t n = 1; n <= count; ++n) store(set, record_at(journal, n), n);
  return set;
}

// A later record of the property replaces an earlier one and is not added to it: amounts of 100
// and then 250 give 250, not 350.
int32_t allocated_share(const BreakdownImage& breakdown, uint32_t first, int property) {
  int32_t share = 0;
  walk_allocation_chain(
      first, [&](uint32_t r) { return breakdown.at(r); },
      [&](uint32_t, const BreakdownRecord& record) {
        if (record.property == property) share = record.amount;
      });
  return share;
}

TransactionWorkingSet select_transactions(std::span<const uint8_t> journal, uint32_t next_journal,
                                          const BreakdownImage& breakdown,
                                          const TransactionFilter& filter) {
  TransactionWorkingSet set;
  const uint32_t count = records_to_take(journal, next_journal);
  for (uint32_t n = 1; n <= count; ++n) {
    // A copy, so that the amount can be replaced without touching the journal bytes.
    JournalRecord record = record_at(journal, n);
    if (!passes(record, filter)) continue;
    if (filter.property != 0 && record.allocated()) {
      const int32_t share = allocated_share(breakdown, record.first_breakdown(), filter.property);
      // A share of 0 covers both a property that is not in the chain and one allocated nothing.
      if (share == 0) continue;
      record.amount = share;
    }
    store(set, record, n);
  }
  return set;
}

std::string SpecialNames::name(uint32_t link) const {
  const std::size_t offset = (std::size_t{link} - 1) * kSpecialRecordSize;
  // Link 0 makes the offset above wrap, so it is tested before the offset is used. A record the
  // file holds only in part counts as past the end.
  if (link == 0 || offset + kSpecialRecordSize > bytes_.size())
    return std::string(kSpecialRecordSize, ' ');
  return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(offset + kSpecialRecordSize));
}

bool is_sort_key(uint8_t key) {
  return key >= static_cast<uint8_t>(SortOrder::by_amount) &&
         key <= static_cast<uint8_t>(SortOrder::original);
}

std::string name_sort_key(const JournalRecord& record, const ListImage& payors,
                          const SpecialNames& specials) {
  if (record.payor_payee == kSpecialPayorPayee)
    return folded_to_nul(specials.name(record.special_link));
  // An empty key sorts ahead of every entry that has a name.
  if (record.payor_payee < 1 || record.payor_payee > kListItemCount) return "";
  return folded_to_nul(item_name_text(payors, record.payor_payee));
}

void sort_working_set(TransactionWorkingSet& set, SortOrder order, const ListImage& payors,
                      const SpecialNames& specials) {
  switch (order) {
    case SortOrder::by_amount:
      // 64 bits, so that the most negative amount still has its size.
      stable_sort_by(set, keys_of<int64_t>(set, [](const JournalRecord& record) {
                       // Sorting goes by size without the sign, so -500 and 500 are equal and keep
                       // their order.
                       const int64_t amount = record.amount;
                       return amount < 0 ? -amount : amount;
                     }));
      break;
    case SortOrder::by_date:
      stable_sort_by(set, keys_of<int>(set, [](const JournalRecord& record) {
                       // 32 is more than the days in any month, so the months never overlap: 31
                       // January gives 63 and 1 February gives 65. The year plays no part. Sorting
                       // by name first and then by date leaves the names in order within each day.
                       return record.month * 32 + record.day;
                     }));
      break;
    case SortOrder::by_check_number:
      stable_sort_by(set, keys_of<uint16_t>(set, [](const JournalRecord& record) {
                       return record.check_number;
                     }));
      break;
    case SortOrder::by_name:
      stable_sort_by(set, keys_of<std::string>(set, [&](const JournalRecord& record) {
                       return name_sort_key(record, payors, specials);
                     }));
      break;
    case SortOrder::original:
      // Refills the sequence with 0, 1, 2 and so on, which is the stored order because entries are
      // never moved.
      std::iota(set.sequence.begin(), set.sequence.end(), uint16_t{0});
      break;
  }
}

}  // namespace morvane
