/*
 * Converts journal and breakdown records to bytes at fixed offsets, so the stored form depends on
 * neither struct padding nor the machine's byte order. The encoders and decoders must agree on
 * each offset; the breakdown decoder is inline in the header. Names and comments become
 * fixed-width text, and the allocation table is summed and searched here too.
 */
#include "journal/records.h"

#include <algorithm>

namespace morvane {
namespace {

uint16_t get_u16(std::span<const uint8_t> bytes, int at) {
  // The qualifier reaches the pointer version in the header, which this function's own name would
  // otherwise hide. No bounds are checked: both bytes must lie inside the span.
  return morvane::get_u16(bytes.data() + at);
}

int32_t get_i32(std::span<const uint8_t> bytes, int at) {
  return morvane::get_i32(bytes.data() + at);
}

void put_u16(std::span<uint8_t> bytes, int at, uint16_t value) {
  // Low byte first: 0x1234 is stored as 34 12.
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put_i32(std::span<uint8_t> bytes, int at, int32_t signed_value) {
  // Shifted as unsigned, which keeps the bit pattern of negative amounts: -1 becomes four FF
  // bytes.
  auto value = static_cast<uint32_t>(signed_value);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

template <std::size_t N>
std::array<uint8_t, N> padded_text(std::string_view text) {
  std::array<uint8_t, N> bytes;
  // Filled first, so that whatever the copy does not reach is already padding; text longer than N
  // is cut.
  bytes.fill(' ');
  for (std::size_t i = 0; i < N && i < text.size(); ++i) {
    auto ch = static_cast<uint8_t>(text[i]);
    if (ch < 32) break;
    bytes[i] = ch;
  }
  return bytes;
}

template <std::size_t N>
std::string text_up_to_nul(const std::array<uint8_t, N>& bytes) {
  // Without a NUL the whole array is returned, so text padded above comes back with its trailing
  // spaces.
  auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

}  // namespace

JournalBytes encode(const JournalRecord& record) {
  JournalBytes bytes{};
  bytes[kJournalFlagsAt] = record.flags;
  // Reserved bytes are carried through, so decoding a record and encoding it again gives the same
  // 24 bytes.
  bytes[1] = record.reserved_1;
  put_u16(bytes, kJournalStatementsAt, record.cleared_statements);
  put_i32(bytes, kJournalAmountAt, record.amount);
  put_u16(bytes, kJournalPropertyAt, record.property);
  bytes[kJournalMonthAt] = record.month;
  bytes[kJournalDayAt] = record.day;
  bytes[12] = record.payor_payee;
  bytes[13] = record.account;
  std::copy(record.reserved_14.begin(), record.reserved_14.end(), bytes.begin() + 14);
  put_u16(bytes, 18, record.check_number);
  put_u16(bytes, 20, record.comment_link);
  put_u16(bytes, 22, record.special_link);
  return bytes;
}

JournalRecord decode_journal_record(std::span<const uint8_t, kJournalRecordSize> bytes) {
  JournalRecord record;
  record.flags = bytes[kJournalFlagsAt];
  record.reserved_1 = bytes[1];
  record.cleared_statements = get_u16(bytes, kJournalStatementsAt);
  record.amount = get_i32(bytes, kJournalAmountAt);
  // Kept as stored, whether a property or a chain: 253 means the chain starts at breakdown record
  // 3.
  record.property = get_u16(bytes, kJournalPropertyAt);
  record.month = bytes[kJournalMonthAt];
  record.day = bytes[kJournalDayAt];
  record.payor_payee = bytes[12];
  record.account = bytes[13];
  std::copy(bytes.begin() + 14, bytes.begin() + 18, record.reserved_14.begin());
  record.check_number = get_u16(bytes, 18);
  record.comment_link = get_u16(bytes, 20);
  record.special_link = get_u16(bytes, 22);
  return record;
}

BreakdownBytes encode(const BreakdownRecord& record) {
  BreakdownBytes bytes{};
  put_u16(bytes, kBreakdownNextAt, record.next);
  bytes[kBreakdownPropertyAt] = record.property;
  bytes[3] = record.reserved;
  put_i32(bytes, kBreakdownAmountAt, record.amount);
  return bytes;
}

SpecialPayorPayeeRecord special_record_of(std::string_view name) {
  return {padded_text<kSpecialRecordSize>(name)};
}

CommentRecord comment_record_of(std::string_view text) {
  return {padded_text<kCommentRecordSize>(text)};
}

std::string text_of(const SpecialPayorPayeeRecord& record) {
  return text_up_to_nul(record.name);
}
std::string text_of(const CommentRecord& record) {
  return text_up_to_nul(record.text);
}

int64_t AllocationTable::total() const {
  int64_t sum = 0;
  // Starts at 1 because the index is the property number; an amount in entry 0 would not be
  // counted.
  for (int p = 1; p <= kListItemCount; ++p) sum += entries[p].amount;
  return sum;
}

bool AllocationTable::has_records() const {
  // Looks at record numbers, not amounts: an entry may hold an amount before any breakdown record
  // holds it.
  return std::any_of(entries.begin() + 1, entries.end(),
                     [](const AllocationEntry& entry) { return entry.record > 0; });
}

}  // namespace morvane
