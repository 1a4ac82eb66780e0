// "Copy Other ..." of a list's recovery menu: a list copied from another
// year's data set, the year scroll that chooses it, and the copies that
// must not be made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "lists/list_file.h"
#include "support/harness.h"
#include "support/year_data.h"
#include "years/year_list.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

// The same keys must work again after a return to the recovery menu, so the bar has to be back at
// its starting item by then.
constexpr char kCopyOther[] = "{Down}{Down}{Down}{Enter}";
constexpr char kMakeBlank[] = "{Down}{Down}{Enter}";

// 1991 active on drive D with the `missing` lists gone; 1990 on drive C
// (or in C:\MVN) with its own lists, bank names, statement dates and
// check layout.
struct TwoYears {
  // Each character of `missing` is the letter of one file, so "PE" removes two. Both years are
  // written in full first, and the removal comes last so that nothing written here brings a file
  // back.
  explicit TwoYears(std::string missing, bool source_in_subdirectory = false) : h("x") {
    testing::write_blank_year(h.dir.path(), 1990, 'C');
    testing::write_blank_year(h.dir.path(), 1991, 'D');
    auto year_list = testing::read_bytes(h.file("MVND"));
    if (source_in_subdirectory) {
      // The year list entry and the place of the files have to change together: this byte tells
      // the program to look in the subdirectory, and the loop moves the files there.
      year_list[31] = 46;  // Alt+C
      for (char letter : {'I', 'A', 'P', 'J', 'S', 'C', 'E', 'B'}) {
        fs::create_directories(h.dir.path() / "C" / "MVN");
        fs::rename(source(letter, false), source(letter, true));
      }
    }
    testing::write_bytes(h.file("MVND"), year_list);
    // The one-argument `source()` reads this member, so it is set before the first such call. The
    // loop above names both places through the two-argument form instead.
    this->subdirectory = source_in_subdirectory;
    testing::write_list_entry(source('I'), 4, "ELM COURT");
    testing::write_list_entry(source('A'), 2, "RENT", 'R');
    testing::write_list_entry(source('P'), 7, "JONES", 2, 4);
    set_bytes(source('I'), 251, {9, 8, 7});        // the check layout
    set_bytes(source('A'), 251, {12, 31, 1, 15});  // statement dates
    // Offset 334 is the last byte of the statement dates and 251 the first, so a copy that clears
    // too short a range at either end is noticed.
    set_bytes(source('A'), 334, {6});
    set_bytes(source('P'), 251, {'F', 'I', 'R', 'S', 'T'});  // bank 1's name
    testing::write_bytes(source('E'), std::vector<uint8_t>(480, 0x41));
    for (char letter : missing) fs::remove(destination(letter));
  }
  // Overwrites bytes in place and keeps the file's length. `at` plus the number of bytes must lie
  // within the file, as the copy does not extend it.
  static void set_bytes(const fs::path& file, std::size_t at, std::vector<uint8_t> bytes) {
    auto all = testing::read_bytes(file);
    std::copy(bytes.begin(), bytes.end(), all.begin() + static_cast<std::ptrdiff_t>(at));
    testing::write_bytes(file, all);
  }
  fs::path source(char letter, bool in_subdirectory) const {
    fs::path dir = h.dir.path() / "C";
    if (in_subdirectory) dir /= "MVN";
    return dir / (std::string("MVN1990") + letter);
  }
  fs::path source(char letter) const { return source(letter, subdirectory); }
  fs::path destination(char letter) const {
    return testing::year_file(h.dir.path(), 1991, 'D', letter);
  }
  // True when `h.run()` returns no value. The screen is then left as the last key made it, and the
  // checks read it from there. Each new key sequence in these tests gets a world of its own.
  bool run(std::string_view keys) {
    h.console.type(keys);
    return !h.run().has_value();
  }
  bool shows(int row, const std::string& text) const {
    return h.row(row).find(text) != std::string::npos;
  }
  // Besides the title it asks that no command is pending, since a leftover one would be carried
  // out once the menu looks at it.
  bool at_recovery_menu(const std::string& title) const {
    return shows(6, title + " Not Found on Drive") && h.app.commands.pending == 0;
  }
  Harness h;
  bool subdirectory = false;
};

TEST(CopyOtherList, TheScreenAndTheYearScroll) {
  TwoYears w("I");
  ASSERT_TRUE(w.run(std::string(kCopyOther)));
  EXPECT_TRUE(w.shows(6, "To Copy List To"));
  EXPECT_TRUE(w.shows(8, "YEAR 1991"));
  EXPECT_TRUE(w.shows(10, "From (Enter Source Year):"));
  // The scroll opens on 1990, the year before the active 1991, so Enter alone copies from the year
  // that has data.
  EXPECT_EQ(w.h.text(12, 19, 44), "Year 1990 - Data Located on Drive - C:      ");
  EXPECT_EQ(w.h.row(22),
            "↑ or ↓ = Scroll through Year List                       ENTER = Commence Copying");
  EXPECT_EQ(w.h.console.character(17, 0), 0xC9) << "the message row's box";

  TwoYears up("I");
  // Moving to a year without a drive already shows a message. Pressing Enter there is refused with
  // a different one, and no file is made.
  ASSERT_TRUE(up.run(std::string(kCopyOther) + "{Up}"));
  EXPECT_EQ(up.h.text(12, 19, 44), "Year 1989 - Data Located on Drive -         ");
  EXPECT_TRUE(up.shows(18, "No Data Drive Designated for This Year - See Change To Another Year"));
  TwoYears refused("I");
  ASSERT_TRUE(refused.run(std::string(kCopyOther) + "{Up}{Enter}"));
  EXPECT_TRUE(
      refused.shows(18, "No Data Drive Designated for This Year || F5 = Change To Another Year"));
  EXPECT_FALSE(fs::exists(refused.destination('I')));
}

TEST(CopyOtherList, ThePropertyListIsCopiedWholeWithItsDateAndTime) {
  for (bool subdirectory : {false, true}) {
    TwoYears w("I", subdirectory);
    // The time is cut to whole seconds so that it can be compared exactly after the copy, and it
    // lies 30 hours back so that a file merely stamped with the current time would fail.
    const auto when =
        std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now()) -
        std::chrono::hours(30);
    // Set after the world is built, because writing the source file would give it a new time.
    fs::last_write_time(w.source('I'), when);
    ASSERT_TRUE(w.run(std::string(kCopyOther) + "{Enter}"));
    EXPECT_TRUE(w.shows(0, "MAIN MENU")) << "the copy is loaded: " << subdirectory;
    EXPECT_EQ(testing::read_bytes(w.destination('I')), testing::read_bytes(w.source('I')));
    EXPECT_EQ(fs::last_write_time(w.destination('I')), when);
    // The constructor stored 9, 8, 7 at offset 251 of the source. Finding the 9 in memory shows
    // that the copy was also loaded, with the part behind the item entries intact.
    EXPECT_EQ(w.h.app.lists.of(kPropertyList)[251], 9) << "the check layout is kept";
  }
}

TEST(CopyOtherList, TheAccountListStartsWithoutStatementDates) {
  TwoYears w("A");
  ASSERT_TRUE(w.run(std::string(kCopyOther) + "{Enter}"));
  EXPECT_TRUE(w.shows(0, "MAIN MENU"));
  auto copied = testing::read_bytes(w.destination('A'));
  auto expected = testing::read_bytes(w.source('A'));
  ASSERT_EQ(copied.size(), 11000u);
  // The expected file is the source with offsets 251 to 334 set to zero. Comparing it whole proves
  // both that the dates are gone and that no other byte was touched.
  std::fill(expected.begin() + 251, expected.begin() + 335, uint8_t{0});
  EXPECT_EQ(copied, expected);
  // The list in memory must be cleared like the file; otherwise the dates would come back with the
  // next save.
  const ListImage& accounts = w.h.app.lists.of(kAccountList);
  EXPECT_TRUE(std::all_of(accounts.begin() + 251, accounts.begin() + 335,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(accounts[item_record_offset(2) + 40], 'R');
}

TEST(CopyOtherList, AShortAccountListIsNotCopied) {
  TwoYears w("A");
  auto bytes = testing::read_bytes(w.source('A'));
  // A whole account file has 11000 bytes, so 5000 leaves it cut off in the middle.
  bytes.resize(5000);
  testing::write_bytes(w.source('A'), bytes);
  ASSERT_TRUE(w.run(std::string(kCopyOther) + "{Enter}"));
  // The message has 33 characters and the comparison covers all 80 columns, so any remnant of the
  // scroll's key help would fail it.
  EXPECT_EQ(w.h.row(22), "Error in Reading New Account File" + std::string(80 - 33, ' '))
      << "nothing of the scroll's help is left";
  EXPECT_FALSE(fs::exists(w.destination('A')));
  TwoYears again("A");
  testing::write_bytes(again.source('A'), bytes);
  // The extra key answers the error message, after which the recovery menu is back and another
  // choice can be made.
  ASSERT_TRUE(again.run(std::string(kCopyOther) + "{Enter}x"));
  EXPECT_TRUE(again.at_recovery_menu("Account List File"));
}

TEST(CopyOtherList, ThePayorPayeeListAndOnF7ItsAddresses) {
  TwoYears w("PE");
  ASSERT_TRUE(w.run(std::string(kCopyOther) + "{Enter}"));
  EXPECT_TRUE(w.shows(17, "Press F7 to Copy Payor/Payee Address File From Same Source"));
  // The list is on the drive while the question about the addresses is still open, so the answer
  // affects only the address file.
  EXPECT_EQ(testing::read_bytes(w.destination('P')), testing::read_bytes(w.source('P')));

  TwoYears with("PE");
  ASSERT_TRUE(with.run(std::string(kCopyOther) + "{Enter}{F7}"));
  EXPECT_TRUE(with.shows(0, "MAIN MENU"));
  EXPECT_EQ(testing::read_bytes(with.destination('E')), testing::read_bytes(with.source('E')));
  // The source address file is filled with 0x41, so this value in memory can be told from a blank
  // index and shows that the copied file was loaded.
  EXPECT_EQ(with.h.app.years.files.address_index[1], 0x41);

  TwoYears without("PE");
  // A key other than F7 declines the addresses. The program then finds the address file missing
  // and offers its own recovery for it.
  ASSERT_TRUE(without.run(std::string(kCopyOther) + "{Enter}n"));
  EXPECT_FALSE(fs::exists(without.destination('E')));
  EXPECT_TRUE(without.shows(17, "Address File Not Found, Press F7 to Create A Blank One"));
}

TEST(CopyOtherList, TheActiveYearIsNoSource) {
  TwoYears w("I");
  // One step down from 1990 is 1991, the active year, which the scroll lets the user reach and
  // only Enter refuses.
  ASSERT_TRUE(w.run(std::string(kCopyOther) + "{Down}{Enter}"));
  EXPECT_TRUE(
      w.shows(18, "Same Year Has Been Designated as Both Source and Destination = Try Again"));
  TwoYears back("I");
  ASSERT_TRUE(back.run(std::string(kCopyOther) + "{Down}{Enter}x"));
  EXPECT_TRUE(back.at_recovery_menu("Property List File"));
  EXPECT_FALSE(fs::exists(back.destination('I')));
}

// Leaving the scroll leaves nothing pending: the next Copy Other copies,
// and no command reaches the menu unasked.
TEST(CopyOtherList, LeavingTheScrollComesBackToTheRecoveryMenu) {
  // Each key is tried twice: once to look at the menu it returns to, and once to choose Copy Other
  // again and complete a copy in the same run.
  for (const char* leave : {"{Esc}", "{F10}", "{F5}", "{F4}"}) {
    TwoYears w("I");
    ASSERT_TRUE(w.run(std::string(kCopyOther) + leave));
    EXPECT_TRUE(w.at_recovery_menu("Property List File")) << leave;
    EXPECT_FALSE(fs::exists(w.destination('I'))) << leave;
    TwoYears again("I");
    ASSERT_TRUE(again.run(std::string(kCopyOther) + leave + kCopyOther + "{Enter}"));
    EXPECT_TRUE(again.shows(0, "MAIN MENU")) << leave;
    EXPECT_TRUE(fs::exists(again.destination('I'))) << leave;
  }
}

TEST(CopyOtherList, AFailedCopyIsShownAndLeavesNoFile) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers. The faults name
    // files by their DOS paths, while the file checks use the test directory.
    void (*fault)(TwoYears&);
  } cases[] = {
      {"missing source", [](TwoYears& w) { fs::remove(w.source('I')); }},
      {"unreadable source", [](TwoYears& w) { w.h.drives.fail_read("C:\\MVN1990I", 1); }},
      {"full destination", [](TwoYears& w) { w.h.drives.fail_write("D:\\MVN1991I", 1); }},
      {"commit", [](TwoYears& w) { w.h.drives.fail_commit("D:\\MVN1991I", 1); }},
  };
  for (const Case& c : cases) {
    TwoYears w("I");
    c.fault(w);
    ASSERT_TRUE(w.run(std::string(kCopyOther) + "{Enter}"));
    // The message names the source file for all four faults, including those on the destination
    // drive.
    EXPECT_TRUE(w.shows(18, "Cannot Copy C:\\MVN1990I - Press Any Key")) << c.name;
    EXPECT_FALSE(fs::exists(w.destination('I'))) << c.name;
    // A year has eight files and the property list is missing, so seven must remain. An eighth
    // entry would be a leftover of the copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(w.h.dir.path() / "D"), fs::directory_iterator()),
              7)
        << "no staging file is left: " << c.name;
  }
}

TEST(CopyOtherList, AnAddressCopyThatFailsIsShown) {
  TwoYears w("PE");
  w.h.drives.fail_write("D:\\MVN1991E", 1);
  ASSERT_TRUE(w.run(std::string(kCopyOther) + "{Enter}{F7}"));
  EXPECT_TRUE(w.shows(18, "Cannot Copy C:\\MVN1990E - Press Any Key"));
  EXPECT_FALSE(fs::exists(w.destination('E')));
  // The payor/payee list was finished before the address copy began, so its failure does not take
  // the list back.
  EXPECT_TRUE(fs::exists(w.destination('P')));
}

TEST(OtherYearScroll, StartsBesideTheActiveYearAndStopsAtTheEnds) {
  EXPECT_EQ(other_year_start(1991, OtherYearUse::copy_list), 1990);
  // With no earlier year to offer, the scroll for copying starts on the active year itself,
  // whereas sending from the last year steps back to the one before it.
  EXPECT_EQ(other_year_start(kFirstYear, OtherYearUse::copy_list), kFirstYear);
  EXPECT_EQ(other_year_start(1991, OtherYearUse::send_transactions), 1992);
  EXPECT_EQ(other_year_start(kLastYear, OtherYearUse::send_transactions), kLastYear - 1);
  // A step beyond either end stays where it is and does not wrap round to the other end.
  EXPECT_EQ(scroll_year(kFirstYear, -1), kFirstYear);
  EXPECT_EQ(scroll_year(kLastYear, 1), kLastYear);
  EXPECT_EQ(scroll_year(2020, 1), 2021) << "beyond the old last year";
}

}  // namespace
}  // namespace morvane
