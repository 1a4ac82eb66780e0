// The records of the journal, breakdown, special payor/payee and comment
// files, each encoded and decoded byte by byte, little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lists/list_state.h"

namespace morvane {

inline constexpr int kJournalRecordSize = 24;
inline constexpr int kBreakdownRecordSize = 8;
inline constexpr int kSpecialRecordSize = 40;
inline constexpr int kCommentRecordSize = 70;

inline constexpr uint32_t kMaxTransactions = 9999;
// A property field above this names an allocation chain: 250 + its first record.
inline constexpr int kAllocationBase = 250;
inline constexpr uint8_t kSpecialPayorPayee = 251;
// Links are 16 bits wide: no breakdown, special or comment record is
// numbered above this.
inline constexpr uint32_t kMaxLinkedRecord = 65535;
inline constexpr uint32_t kMaxBreakdownRecord = kMaxLinkedRecord;
// The special and comment files stop one short, so that their next number
// always fits a link too.
inline constexpr uint32_t kMaxTextRecord = kMaxLinkedRecord - 1;
// `property` holds 250 + the first record of a chain, so a chain may start
// no higher than this; its later records need only fit the 16-bit `next`.
inline constexpr uint32_t kMaxChainStart = kMaxLinkedRecord - kAllocationBase;

// The link a special name or comment asks the storage for a new record
// with: the file's next number, never cut to 16 bits (that would name
// another transaction's record). A next number past the last text record
// gives a link no text record has, which the storage refuses as a full file.
constexpr uint16_t new_text_link(uint32_t next) {
  return static_cast<uint16_t>(next < kMaxLinkedRecord ? next : kMaxLinkedRecord);
}

// Bank-effect codes, two bits a bank in `flags`.
inline constexpr uint8_t kReceipt = 1;
inline constexpr uint8_t kDisbursement = 2;
inline constexpr uint8_t kNotUsed = 3;
inline constexpr uint8_t kDeletedBit = 0x01;

// Little-endian fields of a record's bytes.
inline uint16_t get_u16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
inline int32_t get_i32(const uint8_t* bytes) {
  return static_cast<int32_t>(uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) |
                              (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24));
}

// Where the fields that whole-file passes read lie in a journal record.
inline constexpr int kJournalFlagsAt = 0;
inline constexpr int kJournalStatementsAt = 2;
inline constexpr int kJournalAmountAt = 4;
inline constexpr int kJournalPropertyAt = 8;
inline constexpr int kJournalMonthAt = 10;
inline constexpr int kJournalDayAt = 11;
// ... and in a breakdown record.
inline constexpr int kBreakdownNextAt = 0;
inline constexpr int kBreakdownPropertyAt = 2;
inline constexpr int kBreakdownAmountAt = 4;

// Bank b (1-3): its effect code in bits 2b..2b+1 of the flags, and the
// statement it cleared on in bits 4(b-1)..4(b-1)+3 of the clearing word.
constexpr uint8_t bank_effect_in(uint8_t flags, int bank) {
  return (flags >> (2 * bank)) & 3;
}
constexpr uint8_t statement_in(uint16_t cleared_statements, int bank) {
  return (cleared_statements >> (4 * (bank - 1))) & 0x0F;
}

struct JournalRecord {
  uint8_t flags = 0;
  uint8_t reserved_1 = 0;
  uint16_t cleared_statements = 0;
  int32_t amount = 0;
  uint16_t property = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t payor_payee = 0;
  uint8_t account = 0;
  std::array<uint8_t, 4> reserved_14{};
  uint16_t check_number = 0;
  uint16_t comment_link = 0;
  uint16_t special_link = 0;

  bool deleted() const { return (flags & kDeletedBit) != 0; }
  bool allocated() const { return property > kAllocationBase; }
  // The first breakdown record of the allocation chain, 0 when not allocated.
  uint32_t first_breakdown() const { return allocated() ? property - kAllocationBase : 0; }
  // Bank 1-3.
  uint8_t bank_effect(int bank) const { return bank_effect_in(flags, bank); }
  uint8_t cleared_statement(int bank) const { return statement_in(cleared_statements, bank); }
  bool operator==(const JournalRecord&) const = default;
};

struct BreakdownRecord {
  uint16_t next = 0;
  uint8_t property = 0;
  uint8_t reserved = 0;
  int32_t amount = 0;
  bool operator==(const BreakdownRecord&) const = default;
};

// Fixed-width text records: the text space padded, no terminator.
struct SpecialPayorPayeeRecord {
  std::array<uint8_t, kSpecialRecordSize> name{};
  bool operator==(const SpecialPayorPayeeRecord&) const = default;
};

struct CommentRecord {
  std::array<uint8_t, kCommentRecordSize> text{};
  bool operator==(const CommentRecord&) const = default;
};

using JournalBytes = std::array<uint8_t, kJournalRecordSize>;
using BreakdownBytes = std::array<uint8_t, kBreakdownRecordSize>;

JournalBytes encode(const JournalRecord& record);
JournalRecord decode_journal_record(std::span<const uint8_t, kJournalRecordSize> bytes);
BreakdownBytes encode(const BreakdownRecord& record);
// Inline: the passes over every share decode each record of every chain.
inline BreakdownRecord decode_breakdown_record(
    std::span<const uint8_t, kBreakdownRecordSize> bytes) {
  BreakdownRecord record;
  record.next = get_u16(bytes.data() + kBreakdownNextAt);
  record.property = bytes[kBreakdownPropertyAt];
  record.reserved = bytes[kBreakdownPropertyAt + 1];
  record.amount = get_i32(bytes.data() + kBreakdownAmountAt);
  return record;
}

// Text records from text: cut at the first character below 32, padded with spaces.
SpecialPayorPayeeRecord special_record_of(std::string_view name);
CommentRecord comment_record_of(std::string_view text);
// Text of a stored record: its bytes up to the first NUL.
std::string text_of(const SpecialPayorPayeeRecord& record);
std::string text_of(const CommentRecord& record);

// The in-memory form of one transaction's allocation, indexed by property 1-250.
struct AllocationEntry {
  int32_t amount = 0;
  uint32_t record = 0;  // breakdown record holding the amount, 0 = none yet
  uint32_t next = 0;    // that record's `next`
  bool operator==(const AllocationEntry&) const = default;
};

struct AllocationTable {
  std::array<AllocationEntry, kListItemCount + 1> entries{};  // entry 0 unused
  uint32_t highest = 0;  // highest record number of the chain, 0 before one is written

  AllocationEntry& operator[](int property) { return entries[property]; }
  const AllocationEntry& operator[](int property) const { return entries[property]; }
  void clear() { *this = AllocationTable{}; }
  // The sum of the 250 amounts, wide enough never to overflow.
  int64_t total() const;
  bool has_records() const;
};

// Byte offsets of record n in each file.
inline int64_t journal_offset(uint32_t n) {
  return (int64_t{n} - 1) * kJournalRecordSize;
}
inline int64_t breakdown_offset(uint32_t n) {
  return int64_t{n} * kBreakdownRecordSize;
}
inline int64_t special_offset(uint32_t n) {
  return (int64_t{n} - 1) * kSpecialRecordSize;
}
inline int64_t comment_offset(uint32_t n) {
  return (int64_t{n} - 1) * kCommentRecordSize;
}

}  // namespace morvane
