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

std::string slot_text(const std::vector<uint8_t>& file, int slot) {
  if (file.size() < static_cast<std::size_t>((slot + 1) * 120)) return "(short file)";
  return std::string(file.begin() + slot * 120, file.begin() + (slot + 1) * 120);
}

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
  ASSERT_EQ(file.size(), 480u);
  EXPECT_EQ(file[1], 3);
  EXPECT_EQ(std::count(file.begin(), file.begin() + 360, 0), 359);
  EXPECT_EQ(slot_text(file, 3), padded("12 MAIN ST") + padded("SPRINGFIELD") + padded("IL 62701"));
  EXPECT_EQ(w.h.app.years.files.address_index[1], 3);
  // Stored: on to the next payor/payee.
  EXPECT_EQ(w.shown_number(), 2);
  EXPECT_EQ(w.h.text(8, 20, 5), "JONES");
  EXPECT_FALSE(w.h.app.screen.display.cursor_visible);
}

TEST(AddressMode, SlotsAreTakenLowestFirstAndReusedAfterAnErase) {
  Addresses w;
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
  EXPECT_FALSE(w.run("l{F9}{Enter}{Down}{Down}{Enter}"));
  EXPECT_EQ(slot_text(w.addresses(), 3), std::string(120, ' '));
}

TEST(AddressMode, MovingWithoutEnterKeepsTheLineAsStored) {
  Addresses w;
  w.address_file[1] = 3;
  std::string stored = padded("OLD ONE") + padded("OLD TWO") + padded("OLD THREE");
  w.address_file.insert(w.address_file.end(), stored.begin(), stored.end());
  EXPECT_FALSE(w.run("l{F9}{Enter}NEW {Down}XX{Up}{Down}{Down}{Enter}"));
  EXPECT_EQ(slot_text(w.addresses(), 3),
            padded("OLD ONE") + padded("OLD TWO") + padded("OLD THREE"));

  Addresses corrected;
  corrected.address_file[1] = 3;
  corrected.address_file.insert(corrected.address_file.end(), stored.begin(), stored.end());
  EXPECT_FALSE(corrected.run("l{F9}{Enter}{Down}NEW {Enter}{Enter}"));
  EXPECT_EQ(slot_text(corrected.addresses(), 3),
            padded("OLD ONE") + padded("NEW OLD TWO") + padded("OLD THREE"));
  EXPECT_EQ(corrected.addresses()[1], 3);  // corrected in its own slot
}

TEST(AddressMode, ShowsTheStoredAddress) {
  Addresses w;
  w.address_file[2] = 3;
  std::string stored = padded("1 ELM") + padded("TOWN") + padded("");
  w.address_file.insert(w.address_file.end(), stored.begin(), stored.end());
  EXPECT_FALSE(w.run("l{F9}{PgDn}"));
  EXPECT_EQ(w.h.text(10, 20, 5), "1 ELM");
  EXPECT_EQ(w.h.text(12, 20, 4), "TOWN");
  EXPECT_EQ(w.h.attribute(10, 20), 0x70);
  // An index byte of 0 means no address, whatever a slot holds.
  Addresses none;
  none.address_file.insert(none.address_file.end(), stored.begin(), stored.end());
  EXPECT_FALSE(none.run("l{F9}"));
  EXPECT_EQ(none.h.text(10, 20, 5), "     ");
}

TEST(AddressMode, NumbersWithoutAPayorPayee) {
  Addresses w;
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
  EXPECT_FALSE(
      last.run("l{F9}" + repeated("{PgDn}", 249) + "{Enter}Z{Enter}{Enter}{Enter}{Enter}{Esc}"));
  EXPECT_EQ(last.shown_number(), 250);
  EXPECT_EQ(last.addresses()[250], 3);
}

TEST(AddressMode, EscInTheEditorStoresNothingAndBrowsingGoesOn) {
  Addresses w;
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
    EXPECT_FALSE(w.run(std::string("l{F9}{Enter}") + c.keys + "{Enter}{Enter}"));
    EXPECT_EQ(slot_text(w.addresses(), 3).substr(0, 40), padded(c.line)) << c.keys;
  }
}

TEST(AddressMode, AFailedWriteIsReportedAndChangesNothing) {
  Addresses w;
  w.h.drives.fail_writes_to("MVN1993E");
  EXPECT_FALSE(w.run("l{F9}{Enter}A{Enter}{Enter}{Enter}"));
  EXPECT_EQ(w.h.text(17, 28, 22), "Error Writing C:\\MVN19");
  EXPECT_EQ(w.h.app.years.files.address_index[1], 0);

  Addresses acknowledged;
  acknowledged.h.drives.fail_writes_to("MVN1993E");
  EXPECT_FALSE(acknowledged.run("l{F9}{Enter}A{Enter}{Enter}{Enter}x"));
  EXPECT_EQ(acknowledged.shown_number(), 1);  // not moved on: nothing was stored
  EXPECT_EQ(acknowledged.h.text(17, 28, 5), "     ");
}

TEST(AddressFile, StoreAndEraseWriteTheIndexAndTheSlot) {
  testing::TempDir dir;
  Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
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
  EXPECT_TRUE(erase_address(file, index, 7));
  EXPECT_EQ(index[7], 0);
  auto bytes = testing::read_bytes(dir.path() / "ADDR");
  EXPECT_EQ(bytes[7], 0);
  EXPECT_EQ(bytes[9], 4);
  EXPECT_EQ(bytes[360], 'Q');  // the erased address keeps its text
  // A slot past the end of the file reads as blanks.
  EXPECT_EQ(read_address(file, 40), blank_address());
}

}  // namespace
}  // namespace morvane
