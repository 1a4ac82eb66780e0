/*
 * Pins down where each part of a list image lies and how the functions that read and change it
 * behave. Byte p of 1 to 250 holds the display place of item p, bytes 251 to 334 are a header area
 * whose use differs by list, and 42-byte item records follow from 453. Most tests start from a
 * blank image, change it through the setters, then check both the getters and the raw bytes, so
 * that a matching error in a setter and its getter still shows. The last two tests cover the
 * separate index that hands out address slots.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "lists/list_file.h"

namespace morvane {
namespace {

// The fill has to come before make_blank_list: afterwards a 0 shows a byte that was written and
// 0xEE one that was skipped. A zero-filled image could not tell the two apart.
std::unique_ptr<ListImage> blank_list() {
  auto list = std::make_unique<ListImage>();
  list->fill(0xEE);  // bytes a blank list leaves alone keep their contents
  make_blank_list(*list);
  return list;
}

TEST(ListFile, BlankListIsIdentityOrderZeroSettingsZeroRecords) {
  auto list = blank_list();
  EXPECT_EQ((*list)[0], 0xEE);
  for (int p = 1; p <= 250; ++p) EXPECT_EQ((*list)[p], p);
  for (int at = 251; at <= 334; ++at) EXPECT_EQ((*list)[at], 0) << at;
  for (int at = 335; at <= 452; ++at) EXPECT_EQ((*list)[at], 0xEE) << at;
  // Items count from 1, so the 42 bytes of record 0 at 453 to 494 belong to no item and keep the
  // fill.
  for (int at = 453; at <= 494; ++at) EXPECT_EQ((*list)[at], 0xEE) << "record 0 untouched";
  // The 250 records take 250 * 42 = 10500 bytes, 495 up to 10995. ASSERT stops at the first wrong
  // byte instead of reporting thousands.
  for (int at = 495; at < 10995; ++at) ASSERT_EQ((*list)[at], 0) << at;
  for (int at = 10995; at < 11000; ++at) EXPECT_EQ((*list)[at], 0xEE) << at;
}

// A record starts at 453 + 42 * item, so item 250 starts at 453 + 10500 = 10953 and ends just
// before 10995.
TEST(ListFile, RecordOffsets) {
  EXPECT_EQ(item_record_offset(0), 453);
  EXPECT_EQ(item_record_offset(1), 495);
  EXPECT_EQ(item_record_offset(250), 10953);
  EXPECT_EQ(item_record_offset(250) + kItemRecordSize, 10995);
}

TEST(ListFile, OrderBytesThreeOneTwoShowItemTwoFirst) {
  auto list = blank_list();
  // The order bytes are indexed by item and hold a place, so finding the item at a place is the
  // inverse lookup. Items 1, 2, 3 at places 3, 1, 2 make the rows read 2, 3, 1.
  set_display_order(*list, 1, 3);
  set_display_order(*list, 2, 1);
  set_display_order(*list, 3, 2);
  EXPECT_EQ(item_at_place(*list, 1), 2);
  EXPECT_EQ(item_at_place(*list, 2), 3);
  EXPECT_EQ(item_at_place(*list, 3), 1);
  EXPECT_EQ(item_at_place(*list, 4), 4);
  EXPECT_EQ(display_order(*list, 1), 3);
  // The table built in one go has to agree with the single lookup at every place.
  auto items = items_by_place(*list);
  for (int place = 1; place <= 250; ++place) EXPECT_EQ(items[place], item_at_place(*list, place));
}

TEST(ListFile, ItemAtPlaceTakesTheLowestItemOfADuplicatedPlace) {
  auto list = blank_list();
  set_display_order(*list, 7, 5);  // places 5 and 7 damaged: 5 twice, 7 nowhere
  EXPECT_EQ(item_at_place(*list, 5), 5);
  EXPECT_EQ(item_at_place(*list, 7), 0);
  // Ties must fall the same way here: filling the table in item order and overwriting would leave
  // 7 at place 5. The 0 can mean "no item" because items start at 1.
  auto items = items_by_place(*list);
  EXPECT_EQ(items[5], 5);
  EXPECT_EQ(items[7], 0);
}

// Repair lets the lowest item with a valid claim keep its place, then gives the remaining items
// the empty places in ascending order. In the last case item 1 keeps 9 and item 8 keeps 1, which
// leaves items 2 and 9 for the empty places 2 and 8.
TEST(ListFile, RepairingADamagedDisplayOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> damage;    // item, order byte
    std::vector<std::pair<int, int>> repaired;  // item, place
  } cases[] = {
      {"intact", {{1, 3}, {2, 1}, {3, 2}}, {{1, 3}, {2, 1}, {3, 2}}},
      {"a place claimed twice: the first item keeps it", {{7, 5}}, {{5, 5}, {7, 7}}},
      {"a later item claims an earlier one's place", {{2, 1}}, {{1, 1}, {2, 2}}},
      {"0 and 251 and up are no place", {{3, 0}, {4, 251}, {5, 255}}, {{3, 3}, {4, 4}, {5, 5}}},
      {"items without a place fill the empty places in number order",
       {{1, 2}, {2, 2}, {3, 2}},
       {{1, 2}, {2, 1}, {3, 3}}},
      {"a place claimed by a later item",
       {{1, 9}, {2, 9}, {9, 9}, {8, 1}},
       {{1, 9}, {2, 2}, {8, 1}, {9, 8}}},
  };
  for (const auto& c : cases) {
    auto list = blank_list();
    for (auto [item, byte] : c.damage) set_display_order(*list, item, static_cast<uint8_t>(byte));
    bool changed = repair_display_order(*list);
    // The text "intact" doubles as the flag for the one case where repair must report no change,
    // so rewording that case breaks this check.
    EXPECT_EQ(changed, std::string(c.what) != "intact") << c.what;
    for (auto [item, place] : c.repaired) EXPECT_EQ(display_order(*list, item), place) << c.what;
    // The repaired pairs name just the items of interest. Sorting all 250 places and comparing
    // them with 1 to 250 catches a lost or doubled place elsewhere.
    std::vector<int> places;
    for (int item = 1; item <= 250; ++item) places.push_back(display_order(*list, item));
    std::sort(places.begin(), places.end());
    std::vector<int> all(250);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(places, all) << "a permutation: " << c.what;
  }
  // With no valid claim at all, the items fill the places in number order, which gives the
  // identity again.
  auto zeros = blank_list();
  std::fill_n(zeros->begin() + 1, 250, uint8_t{0});
  EXPECT_TRUE(repair_display_order(*zeros));
  for (int item = 1; item <= 250; ++item) ASSERT_EQ(display_order(*zeros, item), item);
}

// The length is the position of the last character that is neither space nor NUL, capped at 39.
// NULs inside a name therefore count, as in "AB", two NULs, "CD" with length 6, and an X in column
// 40 after 39 spaces gives 39.
TEST(ListFile, NameLength) {
  struct Case {
    std::string name;
    int length;
  } cases[] = {
      {"", 0},
      {std::string(40, ' '), 0},
      {"A", 1},
      {"SMITH, JOHN", 11},
      {std::string("AB\0\0CD", 6), 6},
      {std::string(38, 'X'), 38},
      {std::string(39, 'X'), 39},
      {std::string(40, 'X'), 39},  // capped
      {std::string(39, ' ') + "X", 39},
      {"\xE9t\xE9", 3},  // PC characters above 127 count as characters
  };
  for (const auto& c : cases) {
    auto list = blank_list();
    set_item_name(*list, 9, c.name);
    EXPECT_EQ(name_length(item_name(*list, 9)), c.length) << c.name;
    EXPECT_EQ(item_in_use(*list, 9), c.length > 0) << c.name;
  }
}

TEST(ListFile, PointAtItemClearsANameOfSpacesOnly) {
  auto list = blank_list();
  set_item_name(*list, 4, std::string(40, ' '));
  set_item_byte_40(*list, 4, 'R');
  ItemView view = point_at_item(*list, 4);
  EXPECT_EQ(view.item, 4);
  EXPECT_EQ(view.name_length, 0);
  // The record pointer leads into the list itself, here to byte 453 + 168 = 621.
  EXPECT_EQ(view.record, list->data() + 453 + 42 * 4);
  for (int at = 0; at < 40; ++at) EXPECT_EQ((*list)[453 + 42 * 4 + at], 0) << at;
  EXPECT_EQ(item_byte_40(*list, 4), 'R') << "only the name is cleared";
  EXPECT_FALSE(item_in_use(*list, 4));
}

TEST(ListFile, PointAtItemKeepsARealName) {
  auto list = blank_list();
  set_item_name(*list, 250, std::string(" MAIN ST  ", 10));
  ItemView view = point_at_item(*list, 250);
  // The leading space counts and the two trailing ones do not: 1 + 4 + 1 + 2 = 8. The stored bytes
  // keep the trailing spaces all the same.
  EXPECT_EQ(view.name_length, 8);
  EXPECT_EQ(item_name_text(*list, 250), std::string(" MAIN ST  ") + std::string(30, '\0'));
  EXPECT_EQ(item_name_to_nul(*list, 250), " MAIN ST  ");
  set_item_name(*list, 249, std::string(40, 'Z'));
  EXPECT_EQ(item_name_to_nul(*list, 249), std::string(40, 'Z')) << "a full name has no NUL";
  view.name()[0] = 'X';  // the view writes into the list
  EXPECT_EQ((*list)[item_record_offset(250)], 'X');
}

// This overload takes the list from current_kind, so that has to be set first, and it records the
// item in current_item.
TEST(ListFile, PointAtItemOnTheCurrentList) {
  auto lists = std::make_unique<ListState>();
  lists->current_kind = kAccountList;
  set_item_name(lists->of(kAccountList), 2, "RENT");
  ItemView view = point_at_item(*lists, 2);
  EXPECT_EQ(view.name_length, 4);
  EXPECT_EQ(view.record, lists->of(kAccountList).data() + item_record_offset(2));
  EXPECT_EQ(lists->current_item, 2);
}

TEST(ListFile, RecordBytesFortyAndFortyOne) {
  auto list = blank_list();
  set_item_name(*list, 10, std::string(45, 'N'));  // cut at 40 bytes
  set_item_byte_40(*list, 10, 17);
  set_item_byte_41(*list, 10, 250);
  EXPECT_EQ((*list)[item_record_offset(10) + 39], 'N');
  EXPECT_EQ((*list)[item_record_offset(10) + 40], 17);
  EXPECT_EQ((*list)[item_record_offset(10) + 41], 250);
  EXPECT_EQ(tentative_account(*list, 10), 17);
  EXPECT_EQ(tentative_property(*list, 10), 250);
  // An uncut 45-character name would run three bytes into record 11. Bytes 40 and 41 could not
  // show that, as they are set after the name.
  EXPECT_EQ((*list)[item_record_offset(11)], 0);
}

// The same header bytes serve three layouts: bank names of 24 characters at 251, 275 and 299,
// statement dates as month and day pairs, and a 72-byte check layout.
TEST(ListFile, HeaderAreasAtTheirBytes) {
  auto list = blank_list();
  set_bank_name(*list, 1, "FIRST NATIONAL");
  set_bank_name(*list, 3, std::string(30, 'Z'));
  EXPECT_EQ(bank_name(*list, 1), "FIRST NATIONAL          ");
  EXPECT_EQ(std::string(list->begin() + 251, list->begin() + 265), "FIRST NATIONAL");
  EXPECT_EQ((*list)[274], ' ');
  EXPECT_EQ((*list)[275], 0) << "bank 2 untouched";
  EXPECT_EQ((*list)[299], 'Z');
  EXPECT_EQ((*list)[322], 'Z');
  EXPECT_EQ((*list)[323], 0) << "bank 3 is cut at 24 characters";

  auto accounts = blank_list();
  set_statement_date(*accounts, 1, 1, {1, 31});
  set_statement_date(*accounts, 2, 1, {2, 28});
  // Each of the three groups has 14 pairs, 28 bytes, so pair 14 of group 3 lies at 251 + 56 + 26 =
  // 333, the end of the area.
  set_statement_date(*accounts, 3, 14, {12, 31});
  EXPECT_EQ((*accounts)[251], 1);
  EXPECT_EQ((*accounts)[252], 31);
  EXPECT_EQ((*accounts)[279], 2);
  EXPECT_EQ((*accounts)[280], 28);
  EXPECT_EQ((*accounts)[333], 12);
  EXPECT_EQ((*accounts)[334], 31);
  EXPECT_EQ(statement_date(*accounts, 3, 14), (StatementDate{12, 31}));
  clear_statement_dates(*accounts);
  for (int at = 251; at <= 334; ++at) EXPECT_EQ((*accounts)[at], 0) << at;

  auto properties = blank_list();
  std::array<uint8_t, kCheckLayoutSize> layout;
  // Distinct values 1 to 72 make a shifted or shortened copy visible.
  std::iota(layout.begin(), layout.end(), uint8_t{1});
  set_check_layout(*properties, layout);
  EXPECT_EQ((*properties)[251], 1);
  EXPECT_EQ((*properties)[322], 72);
  EXPECT_EQ((*properties)[323], 0);
  EXPECT_EQ(check_layout(*properties), layout);
}

// Index entries 1 to 250 hold the slot of an address, or 0 for none, and slots are handed out from
// 3 up. With 3 and 5 taken the answer is 4; once 4 is taken too it is 6. Allocation just returns a
// number, so the caller has to store it in the index.
TEST(ListFile, AddressSlotAllocationTakesTheLowestFreeSlot) {
  AddressIndex index{};
  EXPECT_EQ(allocate_address_slot(index), 3);
  index[1] = 3;
  index[2] = 5;
  EXPECT_EQ(allocate_address_slot(index), 4);
  index[7] = 4;
  EXPECT_EQ(allocate_address_slot(index), 6);
  index[2] = 0;  // an erased address frees its slot for reuse
  EXPECT_EQ(allocate_address_slot(index), 5);
  index[0] = 5;  // byte 0 is not an index entry
  EXPECT_EQ(allocate_address_slot(index), 5);
}

TEST(ListFile, AddressSlotsRunOutOnlyWhenAllTwoHundredFiftyAreTaken) {
  AddressIndex index{};
  // Entries 1 to 249 take slots 3 to 251, which leaves 252 as the last one. When that is taken as
  // well, the result 0 means none is free.
  for (int n = 1; n <= 249; ++n) index[n] = static_cast<uint8_t>(n + 2);
  EXPECT_EQ(allocate_address_slot(index), 252);
  index[250] = 252;
  EXPECT_EQ(allocate_address_slot(index), 0);
  EXPECT_EQ(address_slot_offset(252) + kAddressSlotSize, 253 * 120);
  index[250] = 255;  // a damaged byte names no slot
  EXPECT_EQ(allocate_address_slot(index), 252);
}

}  // namespace
}  // namespace morvane
