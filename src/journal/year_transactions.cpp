#include "journal/year_transactions.h"

#include <algorithm>
#include <array>
#include <bit>

namespace morvane {
namespace {

// Record `link` (numbered from 1) of a file of `size`-byte text records, up
// to its first NUL and without its trailing blanks, read in place.
std::string_view text_record(const std::vector<uint8_t>& file, uint32_t link, std::size_t size) {
  if (link == 0) return {};
  const std::size_t offset = (std::size_t{link} - 1) * size;
  if (offset + size > file.size()) return {};
  std::string_view text(reinterpret_cast<const char*>(file.data()) + offset, size);
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// Each share of the allocation chain from `first`, read in place as
// walk_allocation_chain reads the chain (forward links only, up to the end
// of the file): without an optional record per share, whose copies cost
// more than the rest of the walk.
template <typename Visit>
void for_each_chain_share(const BreakdownImage& breakdown, uint32_t first, Visit visit) {
  for (uint32_t r = first, last = 0; r > last;) {
    const uint8_t* const bytes = breakdown.record_bytes(r);
    if (bytes == nullptr) return;
    const BreakdownRecord share = decode_breakdown_record(
        std::span<const uint8_t, kBreakdownRecordSize>(bytes, kBreakdownRecordSize));
    if (!visit(share)) return;
    last = r;
    r = share.next;
  }
}

bool counts(const BreakdownRecord& share) {
  return share.property >= 1 && share.property <= kListItemCount;
}

// The shares of a chain whose properties rise, as the program writes a
// chain: as they come. False, part-way, for a chain that does not rise.
bool rising_chain_shares(const JournalRecord& record, const BreakdownImage& breakdown,
                         std::vector<Share>& shares) {
  int last = 0;
  bool rising = true;
  for_each_chain_share(breakdown, record.first_breakdown(), [&](const BreakdownRecord& share) {
    if (!counts(share)) return true;
    rising = share.property > last;
    last = share.property;
    if (rising) shares.push_back({share.property, share.amount});
    return rising;
  });
  return rising;
}

}  // namespace

std::vector<Share> shares_of(const JournalRecord& record, const BreakdownImage& breakdown) {
  std::vector<Share> shares;
  shares_into(record, breakdown, shares);
  return shares;
}

void shares_into(const JournalRecord& record, const BreakdownImage& breakdown,
                 std::vector<Share>& shares) {
  shares.clear();
  if (bank_sides(record).kind == TransactionKind::transfer) return;
  non_transfer_shares_into(record, breakdown, shares);
}

void non_transfer_shares_into(const JournalRecord& record, const BreakdownImage& breakdown,
                              std::vector<Share>& shares) {
  shares.clear();
  if (!record.allocated()) {
    const int property = record.property <= kListItemCount ? record.property : 0;
    shares.push_back({property, record.amount});
    return;
  }
  if (rising_chain_shares(record, breakdown, shares)) return;
  shares.clear();
  // Each property's last amount, and a bit for each property that has one,
  // so that only the properties of the chain are visited.
  std::array<int32_t, kListItemCount + 1> amounts;
  std::array<uint64_t, (kListItemCount + 64) / 64> present{};
  for_each_chain_share(breakdown, record.first_breakdown(), [&](const BreakdownRecord& share) {
    if (counts(share)) {
      amounts[share.property] = share.amount;
      present[share.property / 64] |= uint64_t{1} << (share.property % 64);
    }
    return true;
  });
  for (std::size_t word = 0; word < present.size(); ++word) {
    for (uint64_t bits = present[word]; bits != 0; bits &= bits - 1) {
      const int property = static_cast<int>(word * 64) + std::countr_zero(bits);
      shares.push_back({property, amounts[static_cast<std::size_t>(property)]});
    }
  }
}

int64_t unallocated_amount(const JournalRecord& record, const std::vector<Share>& shares) {
  if (bank_sides(record).kind == TransactionKind::transfer) return 0;
  int64_t rest = record.amount;
  for (const Share& share : shares) rest -= share.amount;
  return rest;
}

std::string special_name_of(const YearData& data, const JournalRecord& record) {
  return std::string(special_text_of(data, record));
}

std::string_view special_text_of(const YearData& data, const JournalRecord& record) {
  if (record.payor_payee != kSpecialPayorPayee) return {};
  return text_record(data.of(DataFile::special), record.special_link, kSpecialRecordSize);
}

std::string comment_of(const YearData& data, const JournalRecord& record) {
  return std::string(comment_text_of(data, record));
}

std::string_view comment_text_of(const YearData& data, const JournalRecord& record) {
  return text_record(data.of(DataFile::comment), record.comment_link, kCommentRecordSize);
}

uint32_t journal_records(const YearData& data) {
  return static_cast<uint32_t>(data.of(DataFile::journal).size() / kJournalRecordSize);
}

std::optional<JournalRecord> journal_record_at(const YearData& data, uint32_t n) {
  if (n < 1 || n > journal_records(data)) return std::nullopt;
  return journal_record_of(data, n);
}

JournalRecord journal_record_of(const YearData& data, uint32_t n) {
  return decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
      data.of(DataFile::journal).data() + journal_offset(n), kJournalRecordSize));
}

}  // namespace morvane
