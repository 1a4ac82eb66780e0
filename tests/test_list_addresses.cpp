// Envelope addresses of payor/payees (F9 on the payor/payee list).
#include <gtest/gtest.h>

#include "lists/addresses.h"
#include "lists/list_screen.h"
#include "test_list_helpers.h"

namespace morvane {
namespace {

using testing::Harness;
using testing::ListWorld;
using testing::padded;
using testing::repeated;
using testing::screen_title;

// Slots are 120 bytes long and numbered from the start of the file, so slot 3 begins at byte 360,
// right behind the three slots' worth of index. A file that doesn't hold the whole slot gives a
// marker text instead of a read past its end, so the comparison fails with a readable message.
std::string slot_text(const std::vector<uint8_t>& file, int slot) {
  if (file.size() < static_cast<std::size_t>((slot + 1) * 120)) return "(short file)";
  return std::string(file.begin() + slot * 120, file.begin() + (slot + 1) * 120);
}

// Only numbers 1 to 3 get a name here. Storing an address moves on to the next number, so tests
// that store several in a row run through these three, and number 4 is the first without a
// payor/payee.
struct Addresses : ListWorld {
  Addresses() {
    name(kPayorPayeeList, 1, "SMITH");
    name(kPayorPayeeList, 2, "JONES");
    name(kPayorPayeeList, 3, "BROWN");
  }
  int shown_number() const { return read_number_at(h.app.screen, 8, 15); }
};

TEST(AddressMode, BrowsingScreen) {
  Addresses w;
  EXPECT_FALSE(w.run("l{F9}"));
  Harness& h = w.h;
  EXPECT_EQ(h.text(2, 21, 39), "Mode For Entry of Payor/Payee Addresses");
  EXPECT_EQ(h.text(8, 15, 10), "1    SMITH");
  // Row 10 column 20 and row 14 column 59 are opposite corners of the address fields, 40 columns
  // wide and in reverse video. Row 11 lies between two lines and keeps the plain attribute.
  EXPECT_EQ(h.attribute(10, 20), 0x70);
  EXPECT_EQ(h.attribute(14, 59), 0x70);
  EXPECT_EQ(h.attribute(11, 20), 0x07);
  EXPECT_EQ(h.text(22, 0, 27), "PgUp = To Prior Payor/Payee");
  EXPECT_EQ(h.text(22, 54, 26), "PgDn = To Next Payor/Payee");
  EXPECT_EQ(h.row(23),
            "\"Enter\" or \"Return\" = To Enter or Correct an Address       ESC = Exit Entry Mode");
}

TEST(AddressMode, TheFirstAddressGoesToSlotThree) {
  Addresses w;
  EXPECT_FALSE(w.run("l{F9}{Enter}12 main st{Enter}SPRINGFIELD{Enter}IL 62701{Enter}"));
  auto file = w.addresses();
  // 480 bytes are the 360 of the index and one slot of 120. The index must be zero but for byte 1,
  // hence the 359 zeros counted below.
  ASSERT_EQ(file.size(), 480u);
  EXPECT_EQ(file[1], 3);
  EXPECT_EQ(std::count(file.begin(), file.begin() + 360, 0), 359);
  EXPECT_EQ(slot_text(file, 3), padded("12 MAIN ST") + padded("SPRINGFIELD") + padded("IL 62701"));
  // The index is held in memory as well as in the file, and both must name the same slot after a
  // store.
  EXPECT_EQ(w.h.app.years.files.address_index[1], 3);
  // Stored: on to the next payor/payee.
  EXPECT_EQ(w.shown_number(), 2);
  EXPECT_EQ(w.h.text(8, 20, 5), "JONES");
  EXPECT_FALSE(w.h.app.screen.display.cursor_visible);
}

TEST(AddressMode, SlotsAreTakenLowestFirstAndReusedAfterAnErase) {
  Addresses w;
  // Each third Enter stores and moves on, so after B the screen stands at 3 and two PgUp lead back
  // to 1. F6 erases and stays at 1, so two PgDn reach 3. C then takes slot 3, the lowest one free,
  // and the file stays at five slots, 600 bytes.
  EXPECT_FALSE(
      w.run("l{F9}{Enter}A{Enter}{Enter}{Enter}"  // 1 -> slot 3
            "{Enter}B{Enter}{Enter}{Enter}"       // 2 -> slot 4
            "{PgUp}{PgUp}{Enter}{F6}"             // 1 erased
            "{PgDn}{PgDn}{Enter}C{Enter}{Enter}{Enter}"));
  auto file = w.addresses();
  EXPECT_EQ(file[1], 0);
  EXPECT_EQ(file[2], 4);
  EXPECT_EQ(file[3], 3);
  EXPECT_EQ(slot_text(file, 3), padded("C") + padded("") + padded(""));
  EXPECT_EQ(slot_text(file, 4), padded("B") + padded("") + padded(""));
  EXPECT_EQ(file.size(), 600u);
}

TEST(AddressMode, DownTwiceAndEnterStoresBlankLines) {
  Addresses w;
  // Down moves to the next line without confirming anything. Enter on the third line stores the
  // address even if all three lines are empty, and an empty line is stored as 40 spaces, not as
  // zero bytes.
  EXPECT_FALSE(w.run("l{F9}{Enter}{Down}{Down}{Enter}"));
  EXPECT_EQ(slot_text(w.addresses(), 3), std::string(120, ' '));
}

TEST(AddressMode, MovingWithoutEnterKeepsTheLineAsStored) {
  Addresses w;
  w.address_file[1] = 3;
  std::string stored = padded("OLD ONE") + padded("OLD TWO") + padded("OLD THREE");
  // The address file starts as the bare 360-byte index, so the text appended here becomes slot 3,
  // the one index byte 1 was just set to.
  w.address_file.insert(w.address_file.end(), stored.begin(), stored.end());
  EXPECT_FALSE(w.run("l{F9}{Enter}NEW {Down}XX{Up}{Down}{Down}{Enter}"));
  EXPECT_EQ(slot_text(w.addresses(), 3),
            padded("OLD ONE") + padded("OLD TWO") + padded("OLD THREE"));

  Addresses corrected;
  corrected.address_file[1] = 3;
  corrected.address_file.insert(corrected.address_file.end(), stored.begin(), stored.end());
  // Down passes the first line by, typing goes in front of the text already on the second, and the
  // two Enters confirm lines two and three. Slot 3 is still in use while the correction is
  // written, so the new text lands in slot 4 and the index follows it.
  EXPECT_FALSE(corrected.run("l{F9}{Enter}{Down}NEW {Enter}{Enter}"));
  EXPECT_EQ(slot_text(corrected.addresses(), 4),
            padded("OLD ONE") + padded("NEW OLD TWO") + padded("OLD THREE"));
  EXPECT_EQ(corrected.addresses()[1], 4);
}

// A correction is written to a free slot and only then named by the index,
// so the stored address is never half overwritten.
TEST(AddressMode, ACorrectionNeverRewritesItsSlot) {
  Addresses w;
  w.address_file[1] = 3;
  const std::string stored = padded("OLD ONE") + padded("OLD TWO") + padded("OLD THREE");
  w.address_file.insert(w.address_file.end(), stored.begin(), stored.end());
  // The first correction goes to slot 4 and frees slot 3, then the screen moves on to number 2.
  // PgUp returns to 1, two Enters pass lines one and two, and AGAIN goes in front of the third.
  // Slot 3 is now the lowest one free, so the index ends where it began and the file stays at 600
  // bytes.
  EXPECT_FALSE(
      w.run("l{F9}{Enter}NEW{Enter}{Enter}{Enter}"
            "{PgUp}{Enter}{Enter}{Enter}AGAIN{Enter}"));
  auto file = w.addresses();
  EXPECT_EQ(slot_text(file, 4), padded("NEWOLD ONE") + padded("OLD TWO") + padded("OLD THREE"));
  EXPECT_EQ(slot_text(file, 3), padded("NEWOLD ONE") + padded("OLD TWO") + padded("AGAINOLD THREE"))
      << "the slot the first correction left is the second one's";
  EXPECT_EQ(file[1], 3);
  EXPECT_EQ(file.size(), 600u);
}

// Index bytes that name no usable slot: into the index itself, past the end
// of the file, or a slot another payor/payee has too.
struct DamagedIndex : Addresses {
  DamagedIndex() {
    name(kPayorPayeeList, 130, "SHARER");
    address_file[1] = 2;  // bytes 240-359: the end of the index
    address_file[2] = 9;  // past the end of the file
    address_file[3] = 3;  // shared with payor/payee 130
    address_file[130] = 3;
    // Numbers run to 250, so bytes 251 to 359 belong to no payor/payee. The 109 X bytes make a
    // stray write into that area visible.
    std::fill(address_file.begin() + 251, address_file.end(), 'X');
    address_file.insert(address_file.end(), shared.begin(), shared.end());
  }
  // The initializer of this member runs before the constructor body, which can therefore append
  // the text as slot 3 although the member is declared below it.
  const std::string shared = padded("SHARED ONE") + padded("SHARED TWO") + padded("");
};

TEST(AddressMode, DamagedIndexBytesNeverLeadToTheIndexOrAnotherAddress) {
  DamagedIndex shown;
  EXPECT_FALSE(shown.run("l{F9}"));
  EXPECT_EQ(shown.h.text(10, 20, 40), std::string(40, ' ')) << "the index is no address";
  EXPECT_EQ(shown.h.text(14, 20, 40), std::string(40, ' '));

  DamagedIndex w;
  // Slot 3 can't be reused while number 130 names it, so the three stores take 4, 5 and 6. Number
  // 3 does show the shared text, which is why its own copy reads THIRD in front of SHARED ONE;
  // only the copy changes.
  EXPECT_FALSE(
      w.run("l{F9}{Enter}FIRST{Enter}{Enter}{Enter}"  // 1 -> slot 4
            "{Enter}SECOND{Enter}{Enter}{Enter}"      // 2 -> slot 5
            "{Enter}THIRD{Enter}{Enter}{Enter}"));    // 3 -> slot 6
  auto file = w.addresses();
  EXPECT_EQ(std::vector<int>(file.begin() + 1, file.begin() + 4), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(file[130], 3);
  EXPECT_EQ(std::count(file.begin() + 251, file.begin() + 360, 'X'), 109)
      << "the index area is never written as an address";
  EXPECT_EQ(slot_text(file, 3), w.shared) << "the shared slot stays the other's";
  EXPECT_EQ(slot_text(file, 4).substr(0, 5), "FIRST");
  EXPECT_EQ(slot_text(file, 5).substr(0, 6), "SECOND");
  EXPECT_EQ(slot_text(file, 6).substr(0, 15), "THIRDSHARED ONE");
  EXPECT_EQ(file.size(), 7u * 120);
}

TEST(AddressMode, NumbersWithoutAPayorPayee) {
  Addresses w;
  // Three PgDn lead from 1 to 4, which has no name. Enter opens no editor there, so the x goes
  // nowhere and the file remains an empty index.
  EXPECT_FALSE(w.run("l{F9}{PgDn}{PgDn}{PgDn}{Enter}x"));
  EXPECT_EQ(w.shown_number(), 4);
  EXPECT_EQ(w.h.text(8, 20, 37), "No Payor/Payee at This Number in List");
  EXPECT_FALSE(w.h.app.screen.display.cursor_visible);
  EXPECT_EQ(w.addresses(), std::vector<uint8_t>(360, 0));
}

TEST(AddressMode, NumbersStopAtOneAnd250) {
  struct Case {
    std::string keys;
    int number;
  } cases[] = {
      {"{PgUp}", 1},
      {"{PgDn}{PgUp}{PgUp}", 1},
      {repeated("{PgDn}", 249), 250},
      {repeated("{PgDn}", 252), 250},
  };
  for (const auto& c : cases) {
    Addresses w;
    EXPECT_FALSE(w.run("l{F9}" + c.keys));
    EXPECT_EQ(w.shown_number(), c.number) << c.keys;
  }
  Addresses last;
  last.name(kPayorPayeeList, 250, "LAST");
  // After the store at 250 there is no next number to move to, so the screen stays. The fourth
  // Enter opens the editor again and Esc leaves it, still at 250. As the first address in the file
  // it gets slot 3, whatever its number.
  EXPECT_FALSE(
      last.run("l{F9}" + repeated("{PgDn}", 249) + "{Enter}Z{Enter}{Enter}{Enter}{Enter}{Esc}"));
  EXPECT_EQ(last.shown_number(), 250);
  EXPECT_EQ(last.addresses()[250], 3);
}

TEST(AddressMode, EscInTheEditorStoresNothingAndBrowsingGoesOn) {
  Addresses w;
  // Confirming the first line stores nothing by itself; that takes Enter on the third. Esc drops
  // the whole address and moves on as a store would, from 1 to 2, and PgDn then leads to 3.
  EXPECT_FALSE(w.run("l{F9}{Enter}XYZ{Enter}{Esc}{PgDn}"));
  EXPECT_EQ(w.shown_number(), 3);
  EXPECT_EQ(w.h.text(2, 21, 39), "Mode For Entry of Payor/Payee Addresses");
  EXPECT_EQ(w.addresses(), std::vector<uint8_t>(360, 0));
}

TEST(AddressMode, LeavingGoesToTheMainMenu) {
  for (const char* keys : {"{Esc}", "{F10}", "{Enter}{F10}", "{F4}"}) {
    Addresses w;
    EXPECT_FALSE(w.run(std::string("l{F9}") + keys));
    EXPECT_EQ(screen_title(w.h), "MAIN MENU") << keys;
  }
}

TEST(AddressMode, EditingKeys) {
  // The editor starts in insert mode and Ins switches to overtyping. After ABC and two Left the
  // cursor is on B: Bksp removes A, Del removes B, X is put before B, and with Ins it replaces B.
  // Right can go beyond the text, leaving blanks in front of the A. Braces, the bar and the tilde
  // are ignored, while the backtick is taken.
  struct Case {
    const char* keys;
    const char* line;
  } cases[] = {
      {"ABC{Left}{Left}{Bksp}{Enter}", "BC"}, {"ABC{Left}{Left}{Del}{Enter}", "AC"},
      {"ABC{Left}{Left}X{Enter}", "AXBC"},    {"ABC{Left}{Left}{Ins}X{Enter}", "AXC"},
      {"{Right}{Right}A{Enter}", "  A"},      {"a{LBrace}|}~`{Enter}", "A`"},
  };
  for (const auto& c : cases) {
    Addresses w;
    // The keys of a case end with the Enter that confirms the first line; the two added here
    // confirm the others, and the last of them stores.
    EXPECT_FALSE(w.run(std::string("l{F9}{Enter}") + c.keys + "{Enter}{Enter}"));
    EXPECT_EQ(slot_text(w.addresses(), 3).substr(0, 40), padded(c.line)) << c.keys;
  }
}

TEST(AddressMode, AFailedWriteIsReportedAndChangesNothing) {
  Addresses w;
  w.h.drives.fail_writes_to("MVN1993E");
  EXPECT_FALSE(w.run("l{F9}{Enter}A{Enter}{Enter}{Enter}"));
  EXPECT_EQ(w.h.text(17, 28, 22), "Error Writing C:\\MVN19");
  // The index in memory must not name a slot whose write failed, or the screen would show an
  // address that the file doesn't hold.
  EXPECT_EQ(w.h.app.years.files.address_index[1], 0);

  Addresses acknowledged;
  acknowledged.h.drives.fail_writes_to("MVN1993E");
  // The x acknowledges the message, which is then cleared from the screen.
  EXPECT_FALSE(acknowledged.run("l{F9}{Enter}A{Enter}{Enter}{Enter}x"));
  EXPECT_EQ(acknowledged.shown_number(), 1);  // not moved on: nothing was stored
  EXPECT_EQ(acknowledged.h.text(17, 28, 5), "     ");
}

TEST(AddressFile, StoreAndEraseWriteTheIndexAndTheSlot) {
  testing::TempDir dir;
  Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
  // A file of 360 zero bytes is an index without addresses, so the first store has to extend the
  // file.
  testing::write_bytes(dir.path() / "ADDR", std::vector<uint8_t>(360, 0));
  File file = drives.open("ADDR", OpenMode::read_write);
  ASSERT_TRUE(file.is_open());
  AddressIndex index{};
  AddressRecord record = blank_address();
  record[0] = 'Q';
  EXPECT_TRUE(store_address(file, index, 7, record));
  EXPECT_TRUE(store_address(file, index, 9, record));
  EXPECT_EQ(index[7], 3);
  EXPECT_EQ(index[9], 4);
  EXPECT_EQ(read_address(file, 4), record);
  // Erasing clears the index byte in memory and in the file. The slot is left alone and becomes
  // free because no index byte names it.
  EXPECT_TRUE(erase_address(file, index, 7));
  EXPECT_EQ(index[7], 0);
  auto bytes = testing::read_bytes(dir.path() / "ADDR");
  EXPECT_EQ(bytes[7], 0);
  EXPECT_EQ(bytes[9], 4);
  EXPECT_EQ(bytes[360], 'Q');  // the erased address keeps its text
  // A slot past the end of the file reads as blanks.
  EXPECT_EQ(read_address(file, 40), blank_address());
}

TEST(AddressFile, SlotsThatNameNoAddress) {
  AddressIndex index{};
  index[1] = 1;
  index[2] = 2;
  index[3] = 3;
  index[4] = 4;
  index[5] = 255;
  // 600 bytes hold slots 0 to 4, of which 3 and 4 can be addresses. Index values 1 and 2 point
  // into the index, 255 lies past the end and 0 means none; all of these give 0.
  const int64_t four_slots = 5 * 120;
  EXPECT_EQ(address_slot(index, 1, four_slots), 0);
  EXPECT_EQ(address_slot(index, 2, four_slots), 0);
  EXPECT_EQ(address_slot(index, 3, four_slots), 3);
  EXPECT_EQ(address_slot(index, 4, four_slots), 4);
  EXPECT_EQ(address_slot(index, 4, 4 * 120), 0) << "the file ends where the slot begins";
  EXPECT_EQ(address_slot(index, 4, 4 * 120 + 1), 4) << "a torn slot reads as far as it goes";
  EXPECT_EQ(address_slot(index, 5, four_slots), 0);
  EXPECT_EQ(address_slot(index, 6, four_slots), 0);
}

// A write that stops half way (a full disk) during a correction: the index
// names a whole address whichever write it was, and the old one is intact.
TEST(AddressFile, ATornWriteNeverLeavesAHalfNewAddress) {
  // A store makes two writes, the slot first and the index second. Failing the first leaves a
  // half-written slot 4 that nothing names; failing the second leaves slot 4 whole, with the index
  // partly written.
  for (int failing : {1, 2}) {
    testing::TempDir dir;
    Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
    std::vector<uint8_t> bytes(480, 'O');
    std::fill_n(bytes.begin(), 360, 0);
    bytes[7] = 3;
    AddressRecord old_address;
    old_address.fill('O');
    testing::write_bytes(dir.path() / "ADDR", bytes);
    File file = drives.open("ADDR", OpenMode::read_write);
    ASSERT_TRUE(file.is_open());
    AddressIndex index{};
    index[7] = 3;
    AddressRecord new_address;
    new_address.fill('N');
    drives.fail_write("ADDR", failing);
    EXPECT_FALSE(store_address(file, index, 7, new_address)) << failing;
    // The index in memory changes only once both writes succeed. After a failed second write it
    // still says 3 while the file may already say 4, and either slot holds a whole address.
    EXPECT_EQ(index[7], 3) << failing;
    EXPECT_EQ(read_address(file, 3), old_address) << failing;
    const auto on_disk = testing::read_bytes(dir.path() / "ADDR");
    const int named = on_disk[7];
    EXPECT_EQ(named, failing == 1 ? 3 : 4) << "the first half of the index came out";
    EXPECT_EQ(read_address(file, named), named == 3 ? old_address : new_address) << failing;
  }
}

// With every payor/payee holding an address no slot from 3 to 252 is free:
// a correction goes one past them and the slot it leaves is the next one's.
TEST(AddressFile, ACorrectionWhenEverySlotIsTaken) {
  testing::TempDir dir;
  Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
  std::vector<uint8_t> bytes(253 * 120, 'A');
  std::fill_n(bytes.begin(), 360, 0);
  AddressIndex index{};
  // Number n gets slot n + 2, so the 250 numbers fill slots 3 to 252 exactly. Number 7 therefore
  // starts in slot 9 and number 8 in slot 10.
  for (int n = 1; n <= 250; ++n) index[n] = static_cast<uint8_t>(n + 2);
  std::copy(index.begin(), index.end(), bytes.begin());
  testing::write_bytes(dir.path() / "ADDR", bytes);
  File file = drives.open("ADDR", OpenMode::read_write);
  ASSERT_TRUE(file.is_open());
  AddressRecord record = blank_address();
  record[0] = 'Q';
  // The spare slot 253 still fits the one-byte index. Once number 7 has moved there slot 9 is
  // free, and the correction of number 8 goes to it, so the file grows by one slot only, to 254.
  ASSERT_TRUE(store_address(file, index, 7, record));
  EXPECT_EQ(index[7], 253);
  EXPECT_EQ(read_address(file, 253), record);
  EXPECT_EQ(read_address(file, 9)[0], 'A') << "the old slot keeps its text";
  record[0] = 'R';
  ASSERT_TRUE(store_address(file, index, 8, record));
  EXPECT_EQ(index[8], 9);
  EXPECT_EQ(read_address(file, 9), record);
  const auto on_disk = testing::read_bytes(dir.path() / "ADDR");
  EXPECT_EQ(on_disk[7], 253);
  EXPECT_EQ(on_disk[8], 9);
  EXPECT_EQ(on_disk.size(), 254u * 120);
}

}  // namespace
}  // namespace morvane
