/*
 * Drives the whole program with scripted keys and checks what start-up, change of year and list
 * saving leave on the screen, in memory and on disk. A test prepares a data directory, runs the
 * program until it ends or its keys run out, then reads screen rows, the App state and the files.
 * An empty result from run() means the program was still waiting for a key, while a number is its
 * exit status. The opening x answers the start screen and takes the default year, so the keys
 * after it meet the first menu or message. Files must be in place and failures armed before run().
 * The lock tests add a second App on the same directory, and the save tests call save_list
 * directly on a year that is already open.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/exit.h"
#include "app/startup.h"
#include "lists/list_file.h"
#include "support/harness.h"
#include "support/year_data.h"
#include "years/data_files.h"

namespace morvane {
namespace {

using testing::Harness;
using testing::NameCase;

// Matches the text anywhere in the row, so a test that cares about the column has to check
// attributes or characters as well.
bool shows(const Harness& h, int row, const std::string& text) {
  return h.row(row).find(text) != std::string::npos;
}

// A year list with 1991 active on drive D and no data files yet.
void year_1991_on_d(Harness& h) {
  // Byte 0 holds the slot of the active year, and the byte at that slot holds its drive letter.
  // Slots run by year: 1991 is 32 and 1992 is 33, as the tests that change the year confirm. All
  // other years stay 0, that is, without a drive.
  std::vector<uint8_t> bytes(751, 0);
  bytes[0] = 32;
  bytes[32] = 'D';
  testing::write_bytes(h.file("MVND"), bytes);
}

// A recovery menu opens on its first choice, so two steps down reach the third, Make Blank. The
// sequence works once per missing list because each list brings up a fresh menu.
constexpr char kMakeBlank[] = "{Down}{Down}{Enter}";
const std::string kMakeAllBlank = std::string(kMakeBlank) + kMakeBlank + kMakeBlank;
// One F7 for each missing file, in the order journal, special, comment, address, breakdown. It
// only fits after all three lists exist, since the lists are checked first.
constexpr char kCreateJournalFiles[] = "{F7}{F7}{F7}{F7}{F7}";

TEST(ListRecovery, MenuForTheMissingPropertyList) {
  Harness h("x{Up}{Down}{Down}{Down}{Down}{Down}");
  year_1991_on_d(h);
  EXPECT_FALSE(h.run());
  EXPECT_TRUE(shows(h, 6, "Property List File Not Found on Drive"));
  EXPECT_EQ(h.attribute(6, 30), 0x06);
  const char* choices[] = {"Terminate the Program", "Search Again", "Make Blank Property List File",
                           "Copy Other Property List File", "Change to Another Year"};
  // Choices stand on every second row from 9, so the last one (at = 4) is on row 9 + 2 * 4 = 17.
  for (int at = 0; at < 5; ++at) EXPECT_TRUE(shows(h, 9 + 2 * at, choices[at])) << choices[at];
  // ↑ on the first choice stays; five ↓ stop on the last.
  EXPECT_EQ(h.attribute(17, 24), 0x70);
  // The highlight bar covers columns 24 to 56; column 57 must already have the ordinary attribute.
  EXPECT_EQ(h.attribute(17, 56), 0x70);
  EXPECT_EQ(h.attribute(17, 57), 0x07);
  for (int row : {9, 11, 13, 15}) EXPECT_EQ(h.attribute(row, 24), 0x17) << row;
  EXPECT_EQ(h.row(21),
            "\"Enter\" = Choose Highlighted Program                            ↑ = Up a Field  ");
  EXPECT_TRUE(shows(h, 24, "YEAR 1991"));
}

TEST(ListRecovery, EachListNamesItself) {
  struct Case {
    std::string keys;
    const char* title;
  } cases[] = {
      {"x", "Property List File"},
      {std::string("x") + kMakeBlank, "Account List File"},
      {std::string("x") + kMakeBlank + kMakeBlank, "Payor/Payee List File"},
  };
  // Making one list blank leads straight to the menu for the next missing list, so zero, one or
  // two rounds of kMakeBlank stop at the property, account and payor/payee menus in turn.
  for (const auto& c : cases) {
    Harness h(c.keys);
    year_1991_on_d(h);
    EXPECT_FALSE(h.run());
    EXPECT_TRUE(shows(h, 6, std::string(c.title) + " Not Found on Drive")) << c.title;
    EXPECT_TRUE(shows(h, 13, std::string("Make Blank ") + c.title)) << c.title;
    EXPECT_TRUE(shows(h, 15, std::string("Copy Other ") + c.title)) << c.title;
  }
}

TEST(ListRecovery, TerminateEndsWithStatusZero) {
  Harness h("x{Enter}");
  year_1991_on_d(h);
  // Compares with a real status: an optional holding 0 differs from the empty one that run() gives
  // when the keys run out.
  EXPECT_EQ(h.run(), 0);
}

TEST(ListRecovery, SearchAgainAndCopyOtherComeBackToTheMenu) {
  // The first script searches again while the file is still missing; the second opens the copy
  // choice and leaves it with Esc. Both must come back to a menu with its first choice highlighted
  // and must not create the list.
  for (const char* keys : {"x{Down}{Enter}", "x{Down}{Down}{Down}{Enter}{Esc}"}) {
    Harness h(keys);
    year_1991_on_d(h);
    EXPECT_FALSE(h.run());
    EXPECT_TRUE(shows(h, 6, "Property List File Not Found on Drive")) << keys;
    EXPECT_EQ(h.attribute(9, 24), 0x70) << "a fresh menu: " << keys;
    EXPECT_EQ(h.app.commands.pending, 0) << "the retry clears its code: " << keys;
    EXPECT_FALSE(std::filesystem::exists(h.file("D/MVN1991I"))) << keys;
  }
}

TEST(ListRecovery, MakeBlankListsAndJournalFilesReachTheMainMenu) {
  Harness h("x" + kMakeAllBlank + kCreateJournalFiles);
  year_1991_on_d(h);
  EXPECT_FALSE(h.run());
  EXPECT_TRUE(shows(h, 0, "MAIN MENU"));
  EXPECT_TRUE(shows(h, 24, "YEAR 1991"));
  for (char letter : {'I', 'A', 'P'}) {
    EXPECT_EQ(testing::read_bytes(testing::year_file(h.dir.path(), 1991, 'D', letter)),
              testing::blank_list_file())
        << letter;
  }
  auto file = [&](char letter) {
    return testing::read_bytes(testing::year_file(h.dir.path(), 1991, 'D', letter));
  };
  // The blank files differ in kind: the journal has no bytes at all, while special, comment and
  // breakdown each start with one record of spaces and the address file with 360 zero bytes.
  EXPECT_TRUE(file('J').empty());
  EXPECT_EQ(file('S'), std::vector<uint8_t>(40, ' '));
  EXPECT_EQ(file('C'), std::vector<uint8_t>(70, ' '));
  EXPECT_EQ(file('E'), std::vector<uint8_t>(360, 0));
  EXPECT_EQ(file('B'), std::vector<uint8_t>(8, ' '));
  const DataFileSet& files = h.app.years.files;
  // Next numbers follow from the file sizes. An empty journal gives 1, and one 40-byte special or
  // 70-byte comment record gives 2. Breakdown counts differently: its single 8-byte record still
  // gives 1.
  EXPECT_EQ(files.next_journal, 1u);
  EXPECT_EQ(files.next_special, 2u);
  EXPECT_EQ(files.next_comment, 2u);
  EXPECT_EQ(files.next_breakdown, 1u);
  EXPECT_TRUE(files.journal.is_open() && files.special.is_open() && files.comment.is_open() &&
              files.address.is_open() && files.breakdown.is_open());
  EXPECT_TRUE(files.locked);
  EXPECT_FALSE(files.leap_year);
  EXPECT_EQ(files.year_text, "1991");
  EXPECT_EQ(files.year_two_digits, "91");
  EXPECT_EQ(files.bottom_line, "YEAR 1991");
  // The lists are handled in the order property, account, payor/payee, so the last of them remains
  // current.
  EXPECT_EQ(h.app.lists.current_kind, kPayorPayeeList);
}

TEST(ListRecovery, MakeBlankThatCannotBeWrittenEndsWithStatusOne) {
  // The final Enter answers the error message. Without it the keys would run out there and run()
  // would return no status.
  Harness h(std::string("x") + kMakeBlank + "{Enter}");
  year_1991_on_d(h);
  h.drives.fail_writes_to("MVN1991I");
  EXPECT_EQ(h.run(), 1);
  EXPECT_EQ(h.console.beeps(), 1);
  EXPECT_FALSE(std::filesystem::exists(h.file("D/MVN1991I")));
}

// MORVANE_DRIVE_D names a directory that is not there: the menu says so
// above the missing list, and Make Blank ends on the same words, not on a
// write error.
TEST(ListRecovery, AMissingDriveIsNamedWithItsDirectory) {
  // The three scripts stop at the menu, stop at the message after Make Blank, and answer that
  // message. Only the last one ends the program, so only it has a status. The missing drive is
  // named on row 4 above the menu, but on row 17 once Make Blank has failed.
  struct Case {
    std::string keys;
    int row;
    std::optional<int> status;
  } cases[] = {
      {"x", 4, std::nullopt},
      {std::string("x") + kMakeBlank, 17, std::nullopt},
      {std::string("x") + kMakeBlank + "x", 17, 1},
  };
  for (const Case& c : cases) {
    Harness h(c.keys);
    year_1991_on_d(h);
    const std::string nothing = (h.dir.path() / "no-such-disk").string();
    h.environment["MORVANE_DRIVE_D"] = nothing;
    EXPECT_EQ(h.run(), c.status) << c.keys;
    if (c.status) continue;  // the screen is blanked at the end
    EXPECT_TRUE(shows(h, c.row, "Drive D: Is Missing (No Directory ")) << c.keys << h.row(c.row);
    EXPECT_TRUE(shows(h, c.row, "/no-such-disk)")) << c.keys;
    EXPECT_FALSE(shows(h, 17, "Error Writing")) << c.keys;
    // The program must not create the directory that stands for the drive, not even when asked to
    // make a blank file on it.
    EXPECT_FALSE(std::filesystem::exists(nothing)) << c.keys;
  }
  // Row 4 was checked above; this run checks that the usual menu is still drawn below that line,
  // with its first choice highlighted.
  Harness menu("x");
  year_1991_on_d(menu);
  menu.environment["MORVANE_DRIVE_D"] = (menu.dir.path() / "no-such-disk").string();
  EXPECT_FALSE(menu.run());
  EXPECT_TRUE(shows(menu, 6, "Property List File Not Found on Drive")) << "the menu stays";
  EXPECT_EQ(menu.attribute(9, 24), 0x70);
}

// Files that are there but cannot be used end the program; only missing
// files get the recovery menu or the F7 prompt.
TEST(UnusableFiles, AListFileThatCannotBeReadEndsTheProgram) {
  struct Case {
    char letter;
    bool directory;
    const char* message;
  } cases[] = {
      {'I', false, "Cannot Open C:\\MVN1991I - Permission Denied"},
      {'A', true, "Cannot Open C:\\MVN1991A - Not a Regular File"},
      {'P', false, "Cannot Open C:\\MVN1991P - Permission Denied"},
  };
  for (const auto& c : cases) {
    Harness h("x");
    testing::write_blank_year(h.dir.path(), 1991, 'C');
    auto path = testing::year_file(h.dir.path(), 1991, 'C', c.letter);
    if (c.directory) {
      // The blank list has to go first, because create_directory cannot put a directory where a
      // regular file of that name exists.
      std::filesystem::remove(path);
      std::filesystem::create_directory(path);
    } else {
      h.drives.deny_access_to(std::string("MVN1991") + c.letter, Drives::Denied::reading);
    }
    EXPECT_FALSE(h.run()) << c.message;
    EXPECT_TRUE(shows(h, 17, c.message)) << h.row(17);
    EXPECT_FALSE(shows(h, 6, "Not Found")) << c.message;
    // The keys of the first run are used up, so the script is given again from the start: x leads
    // to the message and Enter answers it, which ends the program with status 1.
    h.console.type("x{Enter}");
    EXPECT_EQ(h.run(), 1) << c.message;
    // A directory has no bytes to compare. For the denied files this shows that the refusal did
    // not replace the list with a new one.
    if (!c.directory) {
      EXPECT_EQ(testing::read_bytes(path), testing::blank_list_file()) << c.message;
    }
  }
}

// Here reading is still allowed and only writing is denied, which must be enough to refuse a
// journal file. F7 at this message must not act as it does at the prompt for a missing file: the
// program ends and the bytes stay as they were.
TEST(UnusableFiles, AJournalFileThatCannotBeWrittenEndsTheProgram) {
  for (char letter : {'J', 'S', 'C', 'E', 'B'}) {
    Harness h("x");
    testing::write_blank_year(h.dir.path(), 1991, 'C');
    auto path = testing::year_file(h.dir.path(), 1991, 'C', letter);
    auto before = testing::read_bytes(path);
    h.drives.deny_access_to(std::string("MVN1991") + letter, Drives::Denied::writing);
    EXPECT_FALSE(h.run()) << letter;
    std::string message = std::string("Cannot Open C:\\MVN1991") + letter + " - Permission Denied";
    EXPECT_TRUE(shows(h, 17, message)) << h.row(17);
    h.console.type("x{F7}");
    EXPECT_EQ(h.run(), 1) << letter;
    EXPECT_EQ(testing::read_bytes(path), before) << letter;
  }
}

// Opening a FIFO in the ordinary way can block until another process opens the other end. The kind
// of file therefore has to be found out without such an open, or this test would hang instead of
// failing.
TEST(UnusableFiles, AFifoInPlaceOfAJournalFileIsRefusedAtOnce) {
  Harness h("x");
  testing::write_blank_year(h.dir.path(), 1991, 'C');
  auto path = testing::year_file(h.dir.path(), 1991, 'C', 'B');
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  EXPECT_FALSE(h.run());
  EXPECT_TRUE(shows(h, 17, "Cannot Open C:\\MVN1991B - Not a Regular File")) << h.row(17);
  EXPECT_FALSE(h.app.years.files.breakdown.is_open());
}

TEST(JournalFiles, ABlankFileThatCannotBeWrittenLeavesNoFile) {
  // The first F7 creates the journal and the second fails on the special file. No key is left for
  // the error message, so run() returns no value.
  Harness h("x" + kMakeAllBlank + "{F7}{F7}");
  year_1991_on_d(h);
  h.drives.fail_writes_to("MVN1991S");
  EXPECT_FALSE(h.run());
  EXPECT_TRUE(shows(h, 17, "Error Writing D:\\MVN1991S"));
  EXPECT_TRUE(std::filesystem::exists(h.file("D/MVN1991J")));
  EXPECT_FALSE(std::filesystem::exists(h.file("D/MVN1991S")));
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(h.file("D"))) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 4) << "three lists and the journal: no temporary left";
}

TEST(ListLoad, AShortListFileLeavesNothingOfTheYearBefore) {
  // From the main menu, p opens the year chooser, Up moves from 1992 to 1991 and Enter opens it.
  // The 1992 lists are thus in memory when the 1991 lists are loaded.
  Harness h("xp{Up}{Enter}");
  testing::write_blank_year(h.dir.path(), 1991, 'C');
  testing::write_blank_year(h.dir.path(), 1992, 'C');  // 1992 active
  auto named = testing::blank_list_file();
  // Marks the 1992 property list in a name and in a settings byte. Both must read 0 after the
  // change, which fails if loading a 300-byte file merely overwrites the start of the image
  // already in memory.
  named[item_record_offset(7)] = 'Q';
  named[kYearSettingsOffset] = 9;
  testing::write_bytes(testing::year_file(h.dir.path(), 1992, 'C', 'I'), named);
  auto short_list = testing::blank_list_file();
  short_list.resize(300);
  testing::write_bytes(testing::year_file(h.dir.path(), 1991, 'C', 'I'), short_list);
  EXPECT_FALSE(h.run());
  ASSERT_TRUE(shows(h, 24, "YEAR 1991"));
  const ListImage& list = h.app.lists.of(kPropertyList);
  EXPECT_EQ(list[item_record_offset(7)], 0) << "1992's name";
  EXPECT_EQ(list[kYearSettingsOffset], 0) << "1992's check layout";
  // Byte 250 lies within the 300 bytes of the short file, so what the file does contain must still
  // be loaded.
  EXPECT_EQ(list[250], 250);
}

TEST(ListLoad, ADamagedDisplayOrderIsRepairedInMemoryOnly) {
  Harness h("x");
  testing::write_blank_year(h.dir.path(), 1991, 'C');
  // In a blank list, bytes 1 to 250 give each item its own number as its place. The damage leaves
  // places 2, 5 and 9 unclaimed, and the repair puts items 2, 5 and 9 back on them. Item 1 keeps
  // the place that item 2 also claimed.
  auto damaged = testing::blank_list_file();
  damaged[2] = 1;    // item 2 claims item 1's place
  damaged[5] = 0;    // no place
  damaged[9] = 251;  // no such place
  auto path = testing::year_file(h.dir.path(), 1991, 'C', 'A');
  testing::write_bytes(path, damaged);
  EXPECT_FALSE(h.run());
  const ListImage& list = h.app.lists.of(kAccountList);
  EXPECT_EQ(display_order(list, 1), 1);
  EXPECT_EQ(display_order(list, 2), 2);
  EXPECT_EQ(display_order(list, 5), 5);
  EXPECT_EQ(display_order(list, 9), 9);
  EXPECT_EQ(testing::read_bytes(path), damaged) << "written back only with the next save";
}

TEST(ListRecovery, ChangeToAnotherYearOpensTheChosenYear) {
  // 1991 on D has no files; 1992 on C is complete.
  Harness h("x{Down}{Down}{Down}{Down}{Enter}{Down}c{Enter}");
  // The order matters: write_blank_year also makes its year the active one, and year_1991_on_d
  // then overwrites the year list. That leaves 1991 active and 1992 without a drive, which is why
  // the script types c for it. The letter is stored as a capital.
  testing::write_blank_year(h.dir.path(), 1992, 'C');
  year_1991_on_d(h);
  EXPECT_FALSE(h.run());
  EXPECT_TRUE(shows(h, 0, "MAIN MENU"));
  EXPECT_TRUE(shows(h, 24, "YEAR 1992"));
  EXPECT_EQ(h.app.years.files.name(DataFile::journal), "C:\\MVN1992J");
  EXPECT_TRUE(h.app.years.files.locked);
  auto bytes = testing::read_bytes(h.file("MVND"));
  EXPECT_EQ(bytes[0], 33);
  EXPECT_EQ(bytes[33], 'C');
}

TEST(JournalFiles, PromptForEachMissingFile) {
  struct Case {
    int f7s;
    const char* message;
  } cases[] = {
      {0, "Journal File Not Found, Press F7 to Create A Blank One"},
      {1, "Special Payor/Payee File Not Found, Press F7 to Create A Blank One"},
      {2, "Comment File Not Found, Press F7 to Create A Blank One"},
      {3, "Address File Not Found, Press F7 to Create A Blank One"},
      {4, "Breakdown File Not Found, Press F7 to Create A Blank One"},
  };
  for (const auto& c : cases) {
    std::string keys = "x" + kMakeAllBlank;
    // Each F7 creates one file and brings up the prompt for the next, so the number of presses
    // selects the prompt under test.
    for (int at = 0; at < c.f7s; ++at) keys += "{F7}";
    Harness h(keys);
    year_1991_on_d(h);
    EXPECT_FALSE(h.run());
    EXPECT_TRUE(shows(h, 17, c.message)) << c.message;
    EXPECT_EQ(h.console.character(16, 0), 0xC9) << "boxed";
    EXPECT_FALSE(h.console.display().cursor_visible);
  }
}

TEST(JournalFiles, AnyOtherKeyStartsTheProgramOver) {
  // Even Enter counts as a refusal; F7 alone creates the file. The program returns to its start
  // screen, where the script runs out.
  for (const char* key : {"x", "{F6}", "{Enter}"}) {
    Harness h("x" + kMakeAllBlank + key);
    year_1991_on_d(h);
    EXPECT_FALSE(h.run());
    EXPECT_TRUE(shows(h, 24, "PRESS 'Y' TO CHOOSE YEAR OR ANY OTHER KEY FOR DEFAULT YEAR")) << key;
    EXPECT_FALSE(std::filesystem::exists(h.file("D/MVN1991J"))) << key;
  }
}

TEST(JournalFiles, NextRecordNumbersAndAddressIndexComeFromTheFiles) {
  Harness h("x");
  testing::write_blank_year(h.dir.path(), 1991, 'D');
  auto file = [&](char letter) { return testing::year_file(h.dir.path(), 1991, 'D', letter); };
  // Sizes are given as record length times count. Journal, special and comment continue at count +
  // 1, so 5, 3 and 4 records give 6, 4 and 5. Breakdown continues at the count itself, so 7
  // records give 7.
  testing::write_bytes(file('J'), std::vector<uint8_t>(24 * 5, 0));
  testing::write_bytes(file('S'), std::vector<uint8_t>(40 * 3, ' '));
  testing::write_bytes(file('C'), std::vector<uint8_t>(70 * 4, ' '));
  testing::write_bytes(file('B'), std::vector<uint8_t>(8 * 7, ' '));
  std::vector<uint8_t> addresses(360 + 120, 0);
  // The address index is read from the start of the address file, byte n giving entry n. The file
  // is longer than a blank one here, and the extra 120 bytes must not disturb the index.
  addresses[1] = 3;
  addresses[250] = 9;
  testing::write_bytes(file('E'), addresses);
  EXPECT_FALSE(h.run());
  const DataFileSet& files = h.app.years.files;
  EXPECT_EQ(files.next_journal, 6u);
  EXPECT_EQ(files.next_special, 4u);
  EXPECT_EQ(files.next_comment, 5u);
  EXPECT_EQ(files.next_breakdown, 7u);
  EXPECT_EQ(files.address_index[1], 3);
  EXPECT_EQ(files.address_index[250], 9);
  EXPECT_EQ(files.address_index[2], 0);
}

TEST(DataFiles, ALowerCaseDataSetOpens) {
  Harness h("x");
  testing::write_blank_year(h.dir.path(), 1991, 'C', NameCase::lower);
  auto list = testing::blank_list_file();
  // The mark proves that the list in memory came from the lower-case file and not from a newly
  // made blank one.
  list[item_record_offset(7)] = 'Q';
  testing::write_bytes(testing::year_file(h.dir.path(), 1991, 'C', 'P', NameCase::lower), list);
  EXPECT_FALSE(h.run());
  EXPECT_TRUE(shows(h, 0, "MAIN MENU"));
  EXPECT_EQ(h.app.lists.of(kPayorPayeeList)[item_record_offset(7)], 'Q');
  EXPECT_EQ(h.app.years.files.next_special, 2u);
  EXPECT_FALSE(std::filesystem::exists(h.file("C/MVN1991J"))) << "no second set was made";
}

TEST(DataFiles, MenuChangeToAnotherYearClosesAndOpens) {
  Harness h("xp{Down}{Enter}");
  testing::write_blank_year(h.dir.path(), 1992, 'C');
  // Written second on purpose: the year written last becomes the active one, and the script needs
  // to start in 1991 and step down to 1992.
  testing::write_blank_year(h.dir.path(), 1991, 'C');  // 1991 active, both on C
  EXPECT_FALSE(h.run());
  EXPECT_TRUE(shows(h, 0, "MAIN MENU"));
  EXPECT_TRUE(shows(h, 24, "YEAR 1992"));
  EXPECT_EQ(h.app.years.files.name(DataFile::breakdown), "C:\\MVN1992B");
  EXPECT_EQ(testing::read_bytes(h.file("MVND"))[0], 33);
}

// A second copy of the program working in the same directory.
struct SecondCopy {
  // The lookup passed to drives finds no setting for any name, so no drive is redirected by the
  // environment. Members are built in the order they are declared, and app must stay last because
  // it is handed the console, drives, printer and clock.
  SecondCopy(const std::filesystem::path& dir, std::string_view keys)
      : console(keys),
        drives(dir.string(), [](const std::string&) { return std::optional<std::string>(); }),
        clock({2026, 12, 20, 0}),
        app(Platform{console, drives, printer, clock, Settings{}}) {}
  // An exhausted script becomes an empty result, so the tests read this run() just as they read
  // the one of Harness.
  std::optional<int> run() {
    try {
      return run_program(app);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }
  ScriptedConsole console;
  Drives drives;
  MemoryPrinter printer;
  FixedClock clock;
  App app;
};

constexpr char kInUse[] =
    "This Year's Data Are In Use by Another Copy of the Program - Press Any Key";

// Both copies live in one process, so the lock has to work between two App objects. POSIX record
// locks taken with fcntl would not do, since they belong to the process and do not conflict within
// it. The first copy must stay in scope for as long as its year is to be held.
TEST(YearLock, ASecondCopyIsRefusedAtStartUp) {
  Harness first("x");
  testing::write_blank_year(first.dir.path(), 1991, 'C');
  EXPECT_FALSE(first.run());
  ASSERT_TRUE(first.app.years.files.locked);
  {
    SecondCopy second(first.dir.path(), "x");
    EXPECT_FALSE(second.run());
    EXPECT_NE(second.console.row_text(17).find(kInUse), std::string::npos);
    EXPECT_EQ(second.console.character(16, 0), 0xC9);
    EXPECT_FALSE(second.app.years.files.journal.is_open());
  }
  SecondCopy second(first.dir.path(), "x{Enter}");
  EXPECT_EQ(second.run(), 1) << "not a normal end";
}

TEST(YearLock, AfterAChangeOfYearTheChooserComesBack) {
  Harness first("x");
  testing::write_blank_year(first.dir.path(), 1992, 'C');
  testing::write_blank_year(first.dir.path(), 1991, 'C');
  EXPECT_FALSE(first.run());  // holds 1991
  // The second copy starts in 1992 and changes to 1991 from the main menu.
  auto start_in_1992 = [&] { testing::write_blank_year(first.dir.path(), 1992, 'C'); };
  constexpr char kTo1991[] = "xp{Up}{Enter}";
  {
    // Each block makes 1992 active again on disk, since the set-up above wrote 1991 last and a
    // copy that changes year can alter the stored choice. Otherwise the second copy would meet the
    // lock at start-up and not after the change.
    start_in_1992();
    SecondCopy second(first.dir.path(), kTo1991);
    EXPECT_FALSE(second.run());
    EXPECT_NE(second.console.row_text(17).find(kInUse), std::string::npos);
  }
  {
    start_in_1992();
    SecondCopy second(first.dir.path(), std::string(kTo1991) + "{Enter}");
    EXPECT_FALSE(second.run());
    EXPECT_NE(second.console.row_text(0).find("CHOOSE ACCOUNTING YEAR"), std::string::npos);
    // Slot 32 is 1991: the chooser returns with the refused year still selected, which is why one
    // Down in the next block reaches 1992.
    EXPECT_EQ(second.app.years.year_list.bytes[0], 32);
  }
  {
    start_in_1992();
    SecondCopy second(first.dir.path(), std::string(kTo1991) + "{Enter}{Down}{Enter}");
    EXPECT_FALSE(second.run());
    EXPECT_NE(second.console.row_text(0).find("MAIN MENU"), std::string::npos);
    // The second copy can hold 1992 while the first still holds 1991, so the lock covers one year
    // and not the whole directory.
    EXPECT_EQ(second.app.years.files.year, 1992);
    EXPECT_TRUE(second.app.years.files.locked);
  }
}

TEST(YearLock, ClosingTheYearReleasesIt) {
  Harness first("x");
  testing::write_blank_year(first.dir.path(), 1991, 'C');
  EXPECT_FALSE(first.run());
  // The first App stays alive, so it is this call and not its destruction that must free the year
  // for the second copy.
  close_journal_files(first.app.years.files);
  EXPECT_FALSE(first.app.years.files.locked);
  SecondCopy second(first.dir.path(), "x");
  EXPECT_FALSE(second.run());
  EXPECT_NE(second.console.row_text(0).find("MAIN MENU"), std::string::npos);
}

// Opens a complete 1993 and stops at the point where the program waits for a key, so the lists are
// loaded and the files open. A test can then change a list in memory and save it without going
// through the menus.
struct OpenYear {
  OpenYear() : h("x") {
    testing::write_blank_year(h.dir.path(), 1993, 'C');
    EXPECT_FALSE(h.run());
  }
  std::filesystem::path list_path(char letter) {
    return testing::year_file(h.dir.path(), 1993, 'C', letter);
  }
  // Selects the list first, because save_list works on the current one. An empty result means that
  // the save returned normally; a number is the status with which it ended the program.
  std::optional<int> save(ListKind kind) {
    try {
      h.run_step([&](App& app) {
        app.lists.current_kind = kind;
        save_list(app);
      });
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return std::nullopt;
  }
  Harness h;
};

TEST(SaveList, WritesTheWholeImage) {
  OpenYear year;
  set_bank_name(year.h.app.lists.of(kPayorPayeeList), 1, "FIRST NATIONAL");
  EXPECT_EQ(year.save(kPayorPayeeList), std::nullopt);
  // Takes a copy of the image in memory. The file must match it from first to last byte, not just
  // in the changed name.
  auto bytes = year.h.app.lists.of(kPayorPayeeList);
  EXPECT_EQ(testing::read_bytes(year.list_path('P')),
            std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_FALSE(std::filesystem::exists(year.list_path('P').string() + ".new"));
}

TEST(SaveList, AFailedSaveLeavesTheOldFileWholeAndEndsTheProgram) {
  OpenYear year;
  // This key answers the error message that the failed save puts up, so it has to be queued before
  // save() is called.
  year.h.console.type("x");
  set_item_name(year.h.app.lists.of(kAccountList), 1, "RENT");
  year.h.drives.fail_writes_to("MVN1993A");
  EXPECT_EQ(year.save(kAccountList), 1);
  EXPECT_TRUE(shows(year.h, 17, "Error Writing C:\\MVN1993A"));
  // The new name is in memory only. The file must still be the complete blank list, neither cut
  // short nor partly overwritten, and the unfinished .new file must be gone.
  EXPECT_EQ(testing::read_bytes(year.list_path('A')), testing::blank_list_file());
  EXPECT_FALSE(std::filesystem::exists(year.list_path('A').string() + ".new"));
}

TEST(SaveList, AListFileThatCannotBeWrittenIsNotReplaced) {
  OpenYear year;
  year.h.console.type("x");
  // Under POSIX, renaming a file over another needs permission for the directory but not for the
  // file being replaced. A save by way of a .new file therefore has to respect the denial on the
  // list itself.
  year.h.drives.deny_access_to("MVN1993P", Drives::Denied::writing);
  set_item_name(year.h.app.lists.of(kPayorPayeeList), 1, "SMITH");
  EXPECT_EQ(year.save(kPayorPayeeList), 1);
  EXPECT_TRUE(shows(year.h, 17, "Error Writing C:\\MVN1993P"));
  EXPECT_EQ(testing::read_bytes(year.list_path('P')), testing::blank_list_file());
}

TEST(SaveList, AListWhoseFileIsGoneIsNotSaved) {
  OpenYear year;
  year.h.console.type("x");
  // The file vanishes after the year was opened. Saving must fail and must not create it again,
  // even though the complete list is still in memory.
  std::filesystem::remove(year.list_path('I'));
  EXPECT_EQ(year.save(kPropertyList), 1);
  EXPECT_TRUE(shows(year.h, 17, "Error Writing C:\\MVN1993I"));
  EXPECT_FALSE(std::filesystem::exists(year.list_path('I')));
}

}  // namespace
}  // namespace morvane
