/*
 * Reads and changes the fields of a list image by computed byte offset, with no struct laid over
 * it. Byte n holds the place at which item n is shown, so finding the item at a place means
 * searching those bytes, or inverting them once for a whole page. Whether an item is in use is
 * decided by its name alone, through name_length. Item, bank and statement numbers go into the
 * offsets without a range check, so callers must keep them within their ranges.
 */
#include "lists/list_file.h"

#include <algorithm>
#include <bitset>

namespace morvane {
namespace {

int name_offset(int item) {
  return item_record_offset(item);
}

bool above_blank(uint8_t byte) {
  return byte > ' ';
}

int bank_name_offset(int bank) {
  return kBankNamesOffset + (bank - 1) * kBankNameSize;
}

}  // namespace

void make_blank_list(ListImage& list) {
  for (int item = 1; item <= kListItemCount; ++item) {
    list[item] = static_cast<uint8_t>(item);
  }
  std::fill_n(list.begin() + kYearSettingsOffset, kYearSettingsSize, uint8_t{0});
  std::fill_n(list.begin() + item_record_offset(1), kItemRecordSize * kListItemCount, uint8_t{0});
}

uint8_t display_order(const ListImage& list, int item) {
  return list[item];
}

void set_display_order(ListImage& list, int item, uint8_t place) {
  list[item] = place;
}

int item_at_place(const ListImage& list, int place) {
  for (int item = 1; item <= kListItemCount; ++item) {
    if (list[item] == place) return item;
  }
  return 0;
}

// Items 1, 2 and 3 with order bytes 2, 2 and 0, and the rest in order, end as 2, 1 and 3: item 1
// keeps its claim and the other two take the free places.
bool repair_display_order(ListImage& list) {
  std::bitset<kListItemCount + 1> taken;
  std::array<int, kListItemCount> unplaced{};
  int unplaced_count = 0;
  for (int item = 1; item <= kListItemCount; ++item) {
    uint8_t place = list[item];
    if (place >= 1 && place <= kListItemCount && !taken.test(place)) {
      taken.set(place);
    } else {
      unplaced[unplaced_count++] = item;
    }
  }
  // The search goes on from the last place filled instead of starting over. There are as many free
  // places as unplaced items, so it ends before passing 250.
  int place = 1;
  for (int at = 0; at < unplaced_count; ++at) {
    while (taken.test(place)) ++place;
    taken.set(place);
    list[unplaced[at]] = static_cast<uint8_t>(place);
  }
  return unplaced_count > 0;
}

std::array<uint8_t, kListItemCount + 1> items_by_place(const ListImage& list) {
  std::array<uint8_t, kListItemCount + 1> items{};
  // From the last item down, so the lowest item with a place wins.
  for (int item = kListItemCount; item >= 1; --item) {
    uint8_t place = list[item];
    if (place >= 1 && place <= kListItemCount) items[place] = static_cast<uint8_t>(item);
  }
  return items;
}

ItemName item_name(const ListImage& list, int item) {
  return ItemName(list.data() + name_offset(item), kItemNameSize);
}

std::string item_name_text(const ListImage& list, int item) {
  auto name = item_name(list, item);
  return std::string(name.begin(), name.end());
}

std::string item_name_to_nul(const ListImage& list, int item) {
  auto name = item_name(list, item);
  // With no NUL in the 40 bytes the search stops at their end and the whole name is returned.
  return std::string(name.begin(), std::find(name.begin(), name.end(), uint8_t{0}));
}

void set_item_name(ListImage& list, int item, std::string_view name) {
  auto* target = list.data() + name_offset(item);
  std::size_t kept = std::min<std::size_t>(name.size(), kItemNameSize);
  std::copy_n(name.begin(), kept, target);
  std::fill(target + kept, target + kItemNameSize, uint8_t{0});
}

// Scans from the end, so blanks inside a name count. A last character at position 4 gives 5; at
// position 38 or 39 it gives 39 both times, so a full 40-byte name measures 39.
int name_length(ItemName name) {
  for (int at = kItemNameSize - 1; at >= 0; --at) {
    if (above_blank(name[at])) return std::min(at + 1, kItemNameSize - 1);
  }
  return 0;
}

bool item_in_use(const ListImage& list, int item) {
  return name_length(item_name(list, item)) > 0;
}

// Bytes 0-494 and those from 10995 on lie outside records 1-250 and must match exactly. A record
// that lost its name but kept byte 40 or 41 does not count as erased, and two equal images give
// false.
bool changes_only_erase(const ListImage& before, const ListImage& now) {
  const auto first = item_record_offset(1);
  const auto end = item_record_offset(kListItemCount + 1);
  if (!std::equal(before.begin(), before.begin() + first, now.begin()) ||
      !std::equal(before.begin() + end, before.end(), now.begin() + end)) {
    return false;
  }
  bool changed = false;
  for (int item = 1; item <= kListItemCount; ++item) {
    const auto at = item_record_offset(item);
    if (std::equal(before.begin() + at, before.begin() + at + kItemRecordSize, now.begin() + at)) {
      continue;
    }
    if (std::any_of(now.begin() + at, now.begin() + at + kItemRecordSize,
                    [](uint8_t byte) { return byte != 0; })) {
      return false;
    }
    changed = true;
  }
  return changed;
}

// This may write to the image, since a name of blanks is zeroed; bytes 40 and 41 stay as they are.
// The view points into the list and must not outlive it.
ItemView point_at_item(ListImage& list, int item) {
  ItemView view{item, list.data() + item_record_offset(item), 0};
  view.name_length = name_length(item_name(list, item));
  if (view.name_length == 0) {
    auto name = view.name();
    std::fill(name.begin(), name.end(), uint8_t{0});
  }
  return view;
}

uint8_t item_byte_40(const ListImage& list, int item) {
  return list[item_record_offset(item) + 40];
}
uint8_t item_byte_41(const ListImage& list, int item) {
  return list[item_record_offset(item) + 41];
}
void set_item_byte_40(ListImage& list, int item, uint8_t value) {
  list[item_record_offset(item) + 40] = value;
}
void set_item_byte_41(ListImage& list, int item, uint8_t value) {
  list[item_record_offset(item) + 41] = value;
}

std::array<uint8_t, kCheckLayoutSize> check_layout(const ListImage& properties) {
  std::array<uint8_t, kCheckLayoutSize> layout{};
  std::copy_n(properties.begin() + kCheckLayoutOffset, kCheckLayoutSize, layout.begin());
  return layout;
}

void set_check_layout(ListImage& properties, const std::array<uint8_t, kCheckLayoutSize>& layout) {
  std::copy(layout.begin(), layout.end(), properties.begin() + kCheckLayoutOffset);
}

std::string bank_name(const ListImage& payors, int bank) {
  auto from = payors.begin() + bank_name_offset(bank);
  return std::string(from, from + kBankNameSize);
}

// Pads with spaces where set_item_name pads with NULs; bank_name returns the 24 bytes without
// looking for an end.
void set_bank_name(ListImage& payors, int bank, std::string_view name) {
  auto target = payors.begin() + bank_name_offset(bank);
  std::size_t kept = std::min<std::size_t>(name.size(), kBankNameSize);
  std::copy_n(name.begin(), kept, target);
  std::fill(target + static_cast<long>(kept), target + kBankNameSize, uint8_t{' '});
}

StatementDate statement_date(const ListImage& accounts, int bank, int statement) {
  int at = statement_date_offset(bank, statement);
  return {accounts[at], accounts[at + 1]};
}

void set_statement_date(ListImage& accounts, int bank, int statement, StatementDate date) {
  int at = statement_date_offset(bank, statement);
  accounts[at] = date.month;
  accounts[at + 1] = date.day;
}

void clear_statement_dates(ListImage& accounts) {
  std::fill_n(accounts.begin() + kStatementDatesOffset, kBankCount * kStatementsPerBank * 2,
              uint8_t{0});
}

// With slots 3, 4 and 6 named in the index the result is 5. The index is not changed here, so
// until the caller stores the slot in it, another call returns the same one.
int allocate_address_slot(const AddressIndex& index) {
  std::bitset<kLastAddressSlot + 1> taken;
  for (int item = 1; item <= kListItemCount; ++item) {
    // An index byte above 252 would fall outside the bitset, so it is passed over.
    if (index[item] != 0 && index[item] <= kLastAddressSlot) taken.set(index[item]);
  }
  for (int slot = kFirstAddressSlot; slot <= kLastAddressSlot; ++slot) {
    if (!taken.test(slot)) return slot;
  }
  return 0;
}

ItemView point_at_item(ListState& lists, int item) {
  lists.current_item = item;
  return point_at_item(lists.current(), item);
}

int item_at_place(const ListState& lists, int place) {
  return item_at_place(lists.current(), place);
}

}  // namespace morvane
