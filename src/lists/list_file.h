// The layouts of the three list files (property, payor/payee, account) and
// of the address file's index. A list file is an exact image of its
// 11000-byte block; every field is reached here by its byte position, so
// nothing depends on how a compiler lays out a struct.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lists/list_state.h"

namespace morvane {

inline constexpr int kItemNameSize = 40;
inline constexpr int kItemRecordSize = 42;
// Record n lies at kItemRecordsOffset + 42 * n; record 0 is never used.
inline constexpr int kItemRecordsOffset = 453;

// Bytes 251-334 carry settings of the year that differ per list.
inline constexpr int kYearSettingsOffset = 251;
inline constexpr int kYearSettingsSize = 84;
// Property list: the user-designed check layout.
inline constexpr int kCheckLayoutOffset = 251;
inline constexpr int kCheckLayoutSize = 72;
// Payor/payee list: the names of the three banks.
inline constexpr int kBankNamesOffset = 251;
inline constexpr int kBankNameSize = 24;
// Account list: month and day of each bank's statements.
inline constexpr int kStatementDatesOffset = 251;
inline constexpr int kStatementsPerBank = 14;

// Byte offset of item record `item` (0-250) in a list image.
constexpr int item_record_offset(int item) {
  return kItemRecordsOffset + kItemRecordSize * item;
}

// A new list: order byte p = p, the year settings and records 1-250 zero.
// Other bytes of the image are left as they are.
void make_blank_list(ListImage& list);

// Display order. The place (1-250) at which item `item` (1-250) is shown.
uint8_t display_order(const ListImage& list, int item);
void set_display_order(ListImage& list, int item, uint8_t place);
// The item shown at `place` (1-250): the lowest item whose order byte is
// `place`, or 0 when no item has it (a damaged order).
int item_at_place(const ListImage& list, int place);
// Makes the display order a permutation of 1-250 again (a damaged file may
// hold anything): each item keeps the first place it claims, and the items
// left without one fill the empty places, both in number order. True when
// anything changed.
bool repair_display_order(ListImage& list);
// item_at_place for every place at once (index 0 unused), for whole pages.
std::array<uint8_t, kListItemCount + 1> items_by_place(const ListImage& list);

// Names: 40 bytes as they stood in the screen cells, no terminator.
using ItemName = std::span<const uint8_t, kItemNameSize>;
ItemName item_name(const ListImage& list, int item);
// The 40 name bytes as a string (NULs included).
std::string item_name_text(const ListImage& list, int item);
// The name as shown and printed: up to its first NUL.
std::string item_name_to_nul(const ListImage& list, int item);
// Stores `name`, cut at or padded with NULs to 40 bytes.
void set_item_name(ListImage& list, int item, std::string_view name);
// One more than the position of the last character above 32, at most 39;
// 0 when no character is above 32.
int name_length(ItemName name);
// An item is in use when its name holds a character above 32.
bool item_in_use(const ListImage& list, int item);
// True when `now` differs from `before` and every byte that differs lies in
// an item record (1-250) that `now` holds as all zeros: the changes only
// erase entries.
bool changes_only_erase(const ListImage& before, const ListImage& now);

// The record of an item after point_at_item.
struct ItemView {
  int item = 0;
  uint8_t* record = nullptr;  // the 42 bytes of the record
  int name_length = 0;

  std::span<uint8_t, kItemNameSize> name() const {
    return std::span<uint8_t, kItemNameSize>(record, kItemNameSize);
  }
};

// Makes record `item` the one to work on and measures its name. A name
// with no character above 32 but some other non-zero byte (spaces left by
// blanking a field) is cleared to 40 NULs, so the record is cleanly empty.
ItemView point_at_item(ListImage& list, int item);

// Bytes 40 and 41 of a record: the account kind ('R', 'D' or 0) of an
// account, the tentative account and property of a payor/payee.
uint8_t item_byte_40(const ListImage& list, int item);
uint8_t item_byte_41(const ListImage& list, int item);
void set_item_byte_40(ListImage& list, int item, uint8_t value);
void set_item_byte_41(ListImage& list, int item, uint8_t value);
inline uint8_t account_kind(const ListImage& accounts, int item) {
  return item_byte_40(accounts, item);
}
inline uint8_t tentative_account(const ListImage& payors, int item) {
  return item_byte_40(payors, item);
}
inline uint8_t tentative_property(const ListImage& payors, int item) {
  return item_byte_41(payors, item);
}

// Property list bytes 251-322.
std::array<uint8_t, kCheckLayoutSize> check_layout(const ListImage& properties);
void set_check_layout(ListImage& properties, const std::array<uint8_t, kCheckLayoutSize>& layout);

// Payor/payee list: bank `bank` (1-3), 24 characters, space padded.
std::string bank_name(const ListImage& payors, int bank);
// Stores `name` cut at or padded with spaces to 24 characters.
void set_bank_name(ListImage& payors, int bank, std::string_view name);

// Account list: statement `statement` (1-14) of bank `bank` (1-3); month 0
// means no statement in that row.
struct StatementDate {
  uint8_t month = 0;
  uint8_t day = 0;
  bool operator==(const StatementDate&) const = default;
};
constexpr int statement_date_offset(int bank, int statement) {
  return kStatementDatesOffset + (bank - 1) * 2 * kStatementsPerBank + (statement - 1) * 2;
}
StatementDate statement_date(const ListImage& accounts, int bank, int statement);
void set_statement_date(ListImage& accounts, int bank, int statement, StatementDate date);
void clear_statement_dates(ListImage& accounts);

// The address file: 120-byte slots. Slots 0-2 hold the index (byte n = the
// slot of payor/payee n, 0 for none); slots 3-252 hold three 40-character
// address lines each.
inline constexpr int kAddressSlotSize = 120;
inline constexpr int kAddressLineSize = 40;
inline constexpr int kAddressIndexBytes = 251;
inline constexpr int kBlankAddressFileSize = 360;
inline constexpr int kFirstAddressSlot = 3;
inline constexpr int kLastAddressSlot = kFirstAddressSlot + kListItemCount - 1;
using AddressIndex = std::array<uint8_t, kAddressIndexBytes>;

constexpr std::int64_t address_slot_offset(int slot) {
  return static_cast<std::int64_t>(slot) * kAddressSlotSize;
}
// The lowest slot from 3 up that no index byte 1-250 names; 0 when every
// slot is taken (it cannot happen while there are 250 payor/payees at most).
int allocate_address_slot(const AddressIndex& index);

// The list of a kind and the list currently worked on.
inline ListImage& current_list(ListState& lists) {
  return lists.current();
}
inline const ListImage& current_list(const ListState& lists) {
  return lists.current();
}
// point_at_item on the current list; also remembers the item as current.
ItemView point_at_item(ListState& lists, int item);
int item_at_place(const ListState& lists, int place);

}  // namespace morvane
