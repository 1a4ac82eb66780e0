/*
 * Checks how accounting years are listed, chosen and saved, from single bytes up to the whole
 * chooser screen. Byte 0 of the year list holds the active index, and the byte at each index holds
 * that year's drive code, with index 1 for 1960. The first tests call the list and file functions
 * directly. The later ones put a list in MVND, play scripted keys through a Harness, and then
 * compare the screen, app.years and the bytes on disk. Failures of the disk are set up before the
 * run that should meet them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/exit.h"
#include "platform/key_script.h"
#include "support/harness.h"
#include "support/year_data.h"
#include "years/data_files.h"
#include "years/year_list.h"
#include "years/years.h"

namespace morvane {
namespace {

using testing::Harness;

// Builds a list from an active index and pairs of index and drive code. An index is the year less
// 1959, so 32 is 1991; the values are cut to bytes, which lets a test pass 200 as an index that is
// out of range.
YearList year_list_with(int active_index, std::initializer_list<std::pair<int, int>> codes = {}) {
  YearList list;
  list.bytes[0] = static_cast<uint8_t>(active_index);
  for (auto [index, code] : codes) list.bytes[index] = static_cast<uint8_t>(code);
  return list;
}

TEST(YearList, ScanCodeLettersMatchTheKeyboard) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    uint8_t scan = alt_letter_scan_code(letter);
    EXPECT_EQ(scan_code_letter(scan), letter) << letter;
    EXPECT_TRUE(is_subdirectory_code(scan)) << letter;
  }
  int letters = 0;
  // Each letter was found from its own scan code above, so exactly 26 filled entries mean that no
  // other code gives a letter.
  for (char found : kScanCodeLetters) letters += found != 0;
  EXPECT_EQ(letters, 26);
  // Mostly the codes next to the three runs of letters, 16-25, 30-38 and 44-50, where a bound that
  // is off by one would show.
  for (int code : {0, 15, 26, 29, 39, 43, 51, 63, 64, 200}) {
    EXPECT_EQ(scan_code_letter(static_cast<uint8_t>(code)), 0) << code;
  }
}

TEST(YearList, DriveDesignations) {
  EXPECT_EQ(drive_designation(0), "");
  EXPECT_EQ(drive_designation('D'), "D:");
  // One byte tells both the drive and the place on it. A capital letter means the root of that
  // drive, while the scan code of a letter, here 32 for D, means the MVN directory on it.
  EXPECT_EQ(drive_designation(32), "D:\\MVN\\");
  EXPECT_EQ(drive_designation(16), "Q:\\MVN\\");
  EXPECT_EQ(drive_designation(50), "M:\\MVN\\");
}

TEST(YearList, ActiveYearIsByteZeroReadAsASignedByte) {
  EXPECT_EQ(year_of_index(active_year_index(year_list_with(34))), 1993);
  EXPECT_EQ(year_of_index(active_year_index(year_list_with(127))), 2086);
  // Read as a signed byte, 200 is 200 - 256 = -56, so code that uses the index must check it
  // before reaching into the list.
  EXPECT_EQ(active_year_index(year_list_with(200)), -56);
  EXPECT_EQ(drive_code_at(year_list_with(200), -56), 0) << "never read outside the list";
  EXPECT_EQ(drive_code_at(year_list_with(1, {{1, 'C'}}), 1), 'C');
  // Indexes 1 to 127 are kept. A 0 would point at the index byte itself, and 128 and up read as
  // negative, so both fall back to 1.
  for (auto [byte, kept] : {std::pair{0, 1}, {200, 1}, {128, 1}, {127, 127}, {61, 61}}) {
    YearList list = year_list_with(byte);
    keep_active_index_in_range(list);
    EXPECT_EQ(list.bytes[0], kept) << byte;
  }
}

TEST(YearList, ChooserKeys) {
  struct Case {
    const char* keys;
    int start_index;
    int index;
    int code;  // of the resulting active index
    ChooserResult last;
  } cases[] = {
      {"D", 32, 32, 68, ChooserResult::stay},
      {"d", 32, 32, 68, ChooserResult::stay},
      {"{Alt+D}", 32, 32, 32, ChooserResult::stay},
      {"D{Enter}", 32, 32, 68, ChooserResult::chosen},
      {"D ", 32, 32, 0, ChooserResult::stay},
      {"D{F6}", 32, 32, 0, ChooserResult::stay},
      {"D {Enter}", 32, 32, 0, ChooserResult::refused},
      {"{Enter}", 32, 32, 0, ChooserResult::refused},
      {"D{Down}", 32, 33, 0, ChooserResult::stay},
      {"{Up}{Up}", 2, 1, 0, ChooserResult::stay},          // stops at 1960
      {"{Down}{Down}", 126, 127, 0, ChooserResult::stay},  // stops at 2086
      {"{Down}", 61, 62, 0, ChooserResult::stay},          // 2021 and on are kept too
      {"1{Esc}{F1}", 32, 32, 0, ChooserResult::stay},
  };
  for (const auto& c : cases) {
    YearList list = year_list_with(c.start_index);
    auto keys = parse_key_script(c.keys);
    ChooserResult last = ChooserResult::stay;
    for (std::size_t at = 0; at < keys.size(); ++at) {
      uint8_t got = keys[at].byte;
      // A key without a character arrives as a zero byte followed by its scan code, so the second
      // byte is taken here and the loop steps over it. Other keys pass a scan code of 0.
      uint8_t scan = got == 0 ? keys[++at].byte : 0;
      last = apply_chooser_key(list, got, scan);
    }
    EXPECT_EQ(active_year_index(list), c.index) << c.keys;
    // The code is read at the index the keys ended on. After D and Down that is 33, which has
    // none, while the D stays behind at 32.
    EXPECT_EQ(list.bytes[c.index], c.code) << c.keys;
    EXPECT_EQ(last, c.last) << c.keys;
  }
}

TEST(YearList, BytesTheChooserNeverMakesAreNoDrive) {
  // The counter is an int because a uint8_t would go from 255 back to 0 and the loop would never
  // end.
  for (int code = 0; code <= 255; ++code) {
    bool made = (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
                (code >= 44 && code <= 50) || (code >= 'A' && code <= 'Z');
    YearList list = year_list_with(32, {{32, code}});
    EXPECT_EQ(is_drive_code(static_cast<uint8_t>(code)), made) << code;
    EXPECT_EQ(drive_code_at(list, 32), made ? code : 0) << code;
    EXPECT_EQ(apply_chooser_key(list, key::kEnter, 0),
              made ? ChooserResult::chosen : ChooserResult::refused)
        << code;
    // A byte that is no drive code has to look the same as no drive at all, since Enter refuses it
    // in the same way.
    if (!made) {
      EXPECT_EQ(chooser_year_line(1991, static_cast<uint8_t>(code)),
                chooser_year_line(1991, kNoDrive))
          << code;
    }
  }
}

TEST(YearList, ASaveKeepsWhatAnotherCopySavedMeanwhile) {
  // This visit: 1990 designated C, 1992 erased, 1991 made active (it was 1992).
  YearList before = year_list_with(33, {{31, 0}, {32, 'D'}, {33, 'E'}, {40, 'F'}});
  YearList after = year_list_with(32, {{31, 'C'}, {32, 'D'}, {33, 0}, {40, 'F'}});
  // Meanwhile the other copy designated 1981 and 2000, moved 1991 to H and erased 1999.
  YearList on_disk = year_list_with(33, {{22, 'G'}, {32, 'H'}, {33, 'E'}, {41, 'J'}});
  // Each byte is compared between before and after. Where this visit changed it the visit wins,
  // and elsewhere the disk does: 40 was F at both times, so the 0 on disk stands. The active year
  // is the exception, keeping D at 32 over the H on disk although this visit did not alter that
  // byte.
  YearList merged = merge_year_list_changes(before, after, on_disk);
  EXPECT_EQ(merged.bytes[0], 32) << "this visit's active year";
  EXPECT_EQ(merged.bytes[31], 'C') << "this visit's designation";
  EXPECT_EQ(merged.bytes[33], 0) << "this visit's erasure";
  EXPECT_EQ(merged.bytes[32], 'D') << "the active year keeps the code it was confirmed with";
  EXPECT_EQ(merged.bytes[22], 'G') << "the other copy's designation";
  EXPECT_EQ(merged.bytes[41], 'J');
  EXPECT_EQ(merged.bytes[40], 0) << "the other copy's erasure";
}

TEST(YearList, ChooserYearLines) {
  // The text takes 36 characters and the designation is padded to 8, so each line is 44 wide and a
  // shorter designation fully covers a longer one drawn before it.
  EXPECT_EQ(chooser_year_line(1991, 0), "Year 1991 - Data Located on Drive -         ");
  EXPECT_EQ(chooser_year_line(1991, 'D'), "Year 1991 - Data Located on Drive - D:      ");
  EXPECT_EQ(chooser_year_line(1991, 32), "Year 1991 - Data Located on Drive - D:\\MVN\\ ");
  EXPECT_EQ(chooser_year_line(2086, 'C').size(), 44u);
}

TEST(DataFiles, NamesForRootAndSubdirectoryDrives) {
  DataFileNames root = data_file_names(1991, 68);
  EXPECT_EQ(root.prefix, "D:\\MVN1991");
  // The root needs no directory of its own, so this is empty. For a subdirectory it is the path
  // without the closing backslash.
  EXPECT_EQ(root.directory, "");
  EXPECT_EQ(root.names[static_cast<int>(DataFile::property_list)], "D:\\MVN1991I");
  DataFileNames sub = data_file_names(1991, 32);
  EXPECT_EQ(sub.prefix, "D:\\MVN\\MVN1991");
  EXPECT_EQ(sub.directory, "D:\\MVN");
  // The names are indexed by DataFile, so these letters must stand in the order of its values.
  const char* expected[] = {"I", "A", "P", "J", "S", "C", "E", "B"};
  for (int at = 0; at < 8; ++at)
    EXPECT_EQ(sub.names[at], std::string("D:\\MVN\\MVN1991") + expected[at]);
}

TEST(DataFiles, LeapYears) {
  // Between 1960 and 2086 the only century year is 2000, which is a leap year, so the century rule
  // takes no year out of this range.
  for (int year : {1960, 1992, 2000, 2024, 2084}) EXPECT_TRUE(is_leap_year(year)) << year;
  for (int year : {1961, 1991, 1999, 2086}) EXPECT_FALSE(is_leap_year(year)) << year;
}

TEST(DataFiles, NextRecordNumbersFromFileLengths) {
  // Fresh files as made blank: journal 0 bytes, special 40, comment 70, breakdown 8.
  EXPECT_EQ(next_journal_record(0), 1u);
  // The blank record in a fresh file counts as record 1, so the first one given out is 40 / 40 + 1
  // = 2.
  EXPECT_EQ(next_special_record(40), 2u);
  EXPECT_EQ(next_comment_record(70), 2u);
  EXPECT_EQ(next_breakdown_record(8), 1u);
  EXPECT_EQ(next_journal_record(24 * 9999), 10000u);
  EXPECT_EQ(next_journal_record(47), 2u) << "a torn last record is not counted";
  EXPECT_EQ(next_special_record(0), 1u);
  // Record 0 is never given out: '*' would name property 250 + 0.
  for (std::int64_t length : {0, 1, 7, 8, 15}) {
    // Breakdown records are numbered from 0, so the count itself is the next number: 16 bytes give
    // 2. Anything shorter than two records is raised to 1.
    EXPECT_EQ(next_breakdown_record(length), 1u) << length;
  }
  EXPECT_EQ(next_breakdown_record(16), 2u);
  // A negative length is treated like an empty file.
  EXPECT_EQ(next_journal_record(-1), 1u);
}

// A file of any length, however large (a sparse one), gives a next number
// past every limit: counts of 2^32 records and more used to wrap to small
// numbers that name records in use.
TEST(DataFiles, NextRecordNumbersOfHugeFilesStayPastTheLimits) {
  struct Case {
    uint32_t (*next)(std::int64_t);
    int record_size;
    uint32_t limit;  // the highest number a record of the file may have
  } cases[] = {
      {next_journal_record, kJournalRecordSize, kMaxTransactions},
      {next_special_record, kSpecialRecordSize, kMaxTextRecord},
      {next_comment_record, kCommentRecordSize, kMaxTextRecord},
      {next_breakdown_record, kBreakdownRecordSize, kMaxBreakdownRecord},
  };
  for (const Case& c : cases) {
    for (std::int64_t records :
         {std::int64_t{65'537}, std::int64_t{1} << 32, (std::int64_t{1} << 32) + 1,
          (std::int64_t{1} << 32) - 1, std::int64_t{1} << 40}) {
      // The count must be capped before it is narrowed to 32 bits: 2^40 records plus one would be
      // cut to 1, which looks like an empty journal.
      EXPECT_GT(c.next(records * c.record_size), c.limit) << c.record_size << " " << records;
    }
    // The largest length is no whole number of records and leaves no room for adding to it before
    // the division.
    EXPECT_GT(c.next(std::numeric_limits<std::int64_t>::max()), c.limit) << c.record_size;
  }
}

TEST(DataFiles, BlankJournalFileContents) {
  EXPECT_TRUE(blank_journal_file_contents(DataFile::journal).empty());
  EXPECT_EQ(blank_journal_file_contents(DataFile::special), std::vector<uint8_t>(40, ' '));
  EXPECT_EQ(blank_journal_file_contents(DataFile::comment), std::vector<uint8_t>(70, ' '));
  // The address file starts as zero bytes, not as blanks like the special, comment and breakdown
  // files.
  EXPECT_EQ(blank_journal_file_contents(DataFile::address), std::vector<uint8_t>(360, 0));
  EXPECT_EQ(blank_journal_file_contents(DataFile::breakdown), std::vector<uint8_t>(8, ' '));
}

// Looks for the text anywhere on the row, for checks where the column does not matter.
bool shows(const Harness& h, int row, const std::string& text) {
  return h.row(row).find(text) != std::string::npos;
}

// The chooser as the user sees it.
struct Chooser {
  Chooser(int active_index, std::initializer_list<std::pair<int, int>> codes, std::string_view keys)
      : h(keys) {
    // The list has to be on disk before run() reads it, so it is written in the constructor, once
    // the harness has made its directory.
    YearList list = year_list_with(active_index, codes);
    testing::write_bytes(h.file("MVND"),
                         std::vector<uint8_t>(list.bytes.begin(), list.bytes.end()));
  }
  Harness h;
};

TEST(YearChooser, OpensOnYAndShowsTheYearsAroundTheActiveOne) {
  Chooser c(32, {{29, 'C'}, {31, 32}, {32, 68}, {35, 44}}, "y");
  EXPECT_FALSE(c.h.run());
  Harness& h = c.h;
  EXPECT_EQ(h.text(0, 29, 22), "CHOOSE ACCOUNTING YEAR");
  EXPECT_EQ(h.text(24, 32, 17), "YEAR TO BE CHOSEN");
  // The active year is on row 10 and each year away from it is two rows further, so 1988 to 1994
  // fill rows 4 to 16.
  EXPECT_EQ(h.text(10, 19, 44), "Year 1991 - Data Located on Drive - D:      ");
  EXPECT_EQ(h.text(8, 19, 44), "Year 1990 - Data Located on Drive - D:\\MVN\\ ");
  EXPECT_EQ(h.text(4, 19, 44), "Year 1988 - Data Located on Drive - C:      ");
  EXPECT_EQ(h.text(16, 19, 44), "Year 1994 - Data Located on Drive - Z:\\MVN\\ ");
  // Bytes 0x10 and 0x11 are the right and left pointing triangles of the PC character set.
  EXPECT_EQ(h.text(10, 0, 15), "Active Year \x10\x10\x10");
  EXPECT_EQ(h.text(10, 65, 15), "\x11\x11\x11 Active Year");
  // The bar starts one cell before the text and ends on its last cell, column 62.
  EXPECT_EQ(h.attribute(10, 18), 0x1F);
  EXPECT_EQ(h.attribute(10, 62), 0x1F);
  EXPECT_TRUE(h.console.display().cursor_visible);
  EXPECT_EQ(h.console.display().cursor_row, 10);
  // The cursor waits where the designation starts: column 19 plus the 36 characters before it.
  EXPECT_EQ(h.console.display().cursor_col, 55);
}

TEST(YearChooser, ShowsNoYearsBeyondTheFirstAndTheLast) {
  {
    Chooser c(1, {}, "y{Up}");
    EXPECT_FALSE(c.h.run());
    // Column 24 is where the four digits of the year start, after "Year " at column 19.
    EXPECT_EQ(c.h.text(10, 24, 4), "1960");
    EXPECT_EQ(c.h.text(16, 24, 4), "1963");
    for (int row : {4, 6, 8}) EXPECT_EQ(c.h.text(row, 18, 45), std::string(45, ' ')) << row;
  }
  {
    // Index 126 is 2085, so the first Down reaches the last year and the second must leave it
    // there.
    Chooser c(126, {}, "y{Down}{Down}");
    EXPECT_FALSE(c.h.run());
    EXPECT_EQ(c.h.text(10, 24, 4), "2086");
    EXPECT_EQ(c.h.text(4, 24, 4), "2083");
    for (int row : {12, 14, 16}) EXPECT_EQ(c.h.text(row, 18, 45), std::string(45, ' ')) << row;
  }
}

TEST(YearChooser, RefusesAYearWithoutADriveUntilTheNextKey) {
  // The blank after y erases the D that the list came with, and so Enter is refused.
  Chooser c(32, {{32, 68}}, "y {Enter}");
  EXPECT_FALSE(c.h.run());
  EXPECT_EQ(c.h.text(23, 0, 65),
            "Cannot Select Year Until Disk Drive is Designated for Year's Data");
  EXPECT_EQ(c.h.attribute(23, 0), 0x4F);
  c.h.console.type("{Down}");
  EXPECT_FALSE(c.h.run());
  EXPECT_EQ(c.h.row(23), std::string(80, ' '));
}

TEST(YearChooser, OpensAtOnceWhenTheActiveYearHasNoDrive) {
  // The key is not the y that asks for the chooser; it opens because 1993 has no drive.
  Chooser c(34, {}, "x");
  EXPECT_FALSE(c.h.run());
  EXPECT_EQ(c.h.text(10, 24, 4), "1993");
  EXPECT_EQ(c.h.text(0, 29, 22), "CHOOSE ACCOUNTING YEAR");
}

TEST(YearChooser, AnActiveIndexOutsideTheYearsOpensTheChooserAtTheFirstYear) {
  // 200 reads as -56, which is brought back to index 1 before anything is drawn.
  Chooser c(200, {}, "x");
  EXPECT_FALSE(c.h.run());
  EXPECT_EQ(c.h.text(10, 24, 4), "1960");
}

TEST(YearChooser, EnterSavesTheYearListAndGoesOnToTheYear) {
  Chooser c(32, {}, "yd{Enter}");
  EXPECT_FALSE(c.h.run());
  auto bytes = testing::read_bytes(c.h.file("MVND"));
  ASSERT_EQ(bytes.size(), 751u);
  EXPECT_EQ(bytes[0], 32);
  EXPECT_EQ(bytes[32], 68);
  EXPECT_EQ(c.h.app.years.active_year, 1991);
  EXPECT_EQ(c.h.app.years.active_drive, 68);
  // No data files were made for 1991, so going on to the year ends at the screen for a missing
  // property list.
  EXPECT_TRUE(shows(c.h, 6, "Property List File Not Found on Drive"));
  EXPECT_TRUE(shows(c.h, 24, "YEAR 1991"));
}

TEST(YearChooser, ErasingIsKeptOnlyOnceAYearIsConfirmed) {
  // F6 erases the drive of 1991, and Enter then confirms 1992, which has one. The erasure and the
  // new active year reach the disk in the same save.
  Chooser c(32, {{32, 68}, {33, 'E'}}, "y{F6}{Down}{Enter}");
  EXPECT_FALSE(c.h.run());
  auto bytes = testing::read_bytes(c.h.file("MVND"));
  EXPECT_EQ(bytes[0], 33);
  EXPECT_EQ(bytes[32], 0);
  EXPECT_EQ(bytes[33], 'E');
}

TEST(YearChooser, YearsAfter2020CanBeKept) {
  // From 2020 (index 61) down to 2026 and designate drive C.
  Chooser c(61, {}, "y{Down}{Down}{Down}{Down}{Down}{Down}c{Enter}");
  EXPECT_FALSE(c.h.run());
  auto bytes = testing::read_bytes(c.h.file("MVND"));
  // Six steps from 61 give 67, and 1959 + 67 is 2026.
  EXPECT_EQ(bytes[0], 67);
  EXPECT_EQ(bytes[67], 'C');
  EXPECT_EQ(c.h.app.years.files.name(DataFile::property_list), "C:\\MVN2026I");
}

TEST(YearChooser, AFailedSaveIsReportedAndTheChosenYearGoesOn) {
  {
    Chooser c(32, {}, "yd{Enter}");
    c.h.drives.fail_writes_to("MVND");
    EXPECT_FALSE(c.h.run());
    EXPECT_TRUE(shows(c.h, 23, "Error Writing Year File"));
    EXPECT_EQ(c.h.attribute(23, 40), 0x4F);
    EXPECT_EQ(c.h.console.beeps(), 1);
    auto bytes = testing::read_bytes(c.h.file("MVND"));
    EXPECT_EQ(bytes.size(), 751u);
    // The failed save must not leave a half-written list: the file keeps its full length and still
    // has no drive for 1991.
    EXPECT_EQ(bytes[32], 0) << "the old year list is left whole";
  }
  {
    // The added F1 answers the error message. The program then goes on with 1991 in memory,
    // although the disk never received it.
    Chooser c(32, {}, "yd{Enter}{F1}");
    c.h.drives.fail_writes_to("MVND");
    EXPECT_FALSE(c.h.run());
    EXPECT_TRUE(shows(c.h, 6, "Property List File Not Found on Drive"));
    EXPECT_EQ(c.h.app.years.active_year, 1991);
  }
}

TEST(YearChooser, AByteThatIsNoDriveCodeIsNoDrive) {
  for (int code : {5, 27, 40, 55, 91, 200}) {
    // The bad code is put on the active year and on the one before it, so both the check that
    // opens the chooser and the drawing of another row are covered.
    Chooser c(32, {{32, code}, {31, code}}, "x");
    EXPECT_FALSE(c.h.run());
    EXPECT_EQ(c.h.text(0, 29, 22), "CHOOSE ACCOUNTING YEAR") << code;
    EXPECT_EQ(c.h.text(10, 19, 44), chooser_year_line(1991, kNoDrive)) << code;
    EXPECT_EQ(c.h.text(8, 19, 44), chooser_year_line(1990, kNoDrive)) << code;
  }
}

TEST(YearChooser, ASaveKeepsTheDesignationsAnotherCopyMadeMeanwhile) {
  Harness h("x");
  testing::write_blank_year(h.dir.path(), 1991, 'C');
  EXPECT_FALSE(h.run());  // 1991 open, the year list read
  // Another copy designates 1995 and makes it active; then this one moves to 1990 on C.
  std::vector<uint8_t> other = testing::read_bytes(h.file("MVND"));
  // Index 36 is 1995. The change is made behind the program's back, after it has read its own copy
  // of the list.
  other[0] = 36;
  other[36] = 'E';
  testing::write_bytes(h.file("MVND"), other);
  h.console.type("{Up}c{Enter}");
  // The step runs to its end because Enter confirms the year; a script that ran out first would
  // give false.
  EXPECT_TRUE(h.run_step(choose_year));
  auto bytes = testing::read_bytes(h.file("MVND"));
  ASSERT_EQ(bytes.size(), 751u);
  // Both copies changed the active year, and the one that saves last, this one, wins with 31 for
  // 1990.
  EXPECT_EQ(bytes[0], 31);
  EXPECT_EQ(bytes[31], 'C');
  EXPECT_EQ(bytes[32], 'C');
  EXPECT_EQ(bytes[36], 'E');
  EXPECT_EQ(h.app.years.year_list.bytes[36], 'E') << "the chooser shows it next time";
  EXPECT_EQ(h.app.years.active_year, 1990);
}

TEST(YearChooser, AYearListThatCannotBeWrittenIsReadAndItsSaveFails) {
  {
    Chooser c(32, {{32, 'D'}}, "yC{Enter}");
    c.h.drives.deny_access_to("MVND", Drives::Denied::writing);
    EXPECT_FALSE(c.h.run());
    EXPECT_TRUE(shows(c.h, 23, "Error Writing Year File"));
    // The file can still be read, so the chooser starts from the D on disk; only the save of the
    // new C fails.
    EXPECT_EQ(testing::read_bytes(c.h.file("MVND"))[32], 'D') << "left as it was";
  }
  {
    Chooser c(32, {{32, 'D'}}, "yC{Enter}{F1}");
    c.h.drives.deny_access_to("MVND", Drives::Denied::writing);
    EXPECT_FALSE(c.h.run());
    EXPECT_EQ(c.h.app.years.active_drive, 'C');
    EXPECT_TRUE(shows(c.h, 6, "Property List File Not Found on Drive"));
  }
}

// Left as it was shown, the chooser writes nothing, so a year list that
// cannot be written (a read-only or full disk) is no error; what another
// copy saved meanwhile is still taken in.
TEST(YearChooser, AVisitThatChangesNothingWritesNothing) {
  // Each script ends where it began: Down and Up cancel out, and typing D sets the code that is
  // already there.
  for (const char* keys : {"y{Enter}", "y{Down}{Up}{Enter}", "yD{Enter}"}) {
    Chooser c(32, {{32, 'D'}}, keys);
    // Both kinds of failure are armed, so an attempt to write would show up as a message and a
    // beep.
    c.h.drives.deny_access_to("MVND", Drives::Denied::writing);
    c.h.drives.fail_writes_to("MVND");
    EXPECT_FALSE(c.h.run());
    EXPECT_FALSE(shows(c.h, 23, "Error Writing Year File")) << keys;
    EXPECT_EQ(c.h.console.beeps(), 0) << keys;
    EXPECT_TRUE(shows(c.h, 6, "Property List File Not Found on Drive")) << keys;
    EXPECT_EQ(c.h.app.years.active_drive, 'D') << keys;
  }
  Harness h("x");
  testing::write_blank_year(h.dir.path(), 1991, 'C');
  EXPECT_FALSE(h.run());
  std::vector<uint8_t> other = testing::read_bytes(h.file("MVND"));
  other[36] = 'E';
  testing::write_bytes(h.file("MVND"), other);
  // Taken after the other copy's write. The bytes would be equal even after a needless rewrite, so
  // the file time is what tells the two apart.
  const auto written = std::filesystem::last_write_time(h.file("MVND"));
  h.console.type("{Enter}");
  EXPECT_TRUE(h.run_step(choose_year));
  EXPECT_EQ(testing::read_bytes(h.file("MVND")), other);
  EXPECT_EQ(std::filesystem::last_write_time(h.file("MVND")), written) << "not written again";
  EXPECT_EQ(h.app.years.year_list.bytes[36], 'E') << "the chooser shows it next time";
  EXPECT_EQ(h.app.years.active_year, 1991);
}

TEST(YearChooser, AMissingDriveIsNamedWithItsDirectory) {
  EXPECT_EQ(missing_drive_message('D', "/srv/books"),
            "Drive D: Is Missing (No Directory /srv/books)");
  // This path is 65 characters long and the whole message would be 100. To fit 78, the front of
  // the path gives way to three dots and its last 40 characters stay, as the end tells most about
  // which directory is meant.
  const std::string deep = "/" + std::string(60, 'x') + "/end";
  const std::string cut = missing_drive_message('Q', deep);
  EXPECT_EQ(cut.size(), 78u) << "within a message row";
  EXPECT_TRUE(cut.starts_with("Drive Q: Is Missing (No Directory ...")) << cut;
  EXPECT_TRUE(cut.ends_with("xx/end)")) << cut;
}

TEST(YearChooser, AltLetterPutsTheYearInTheDrivesMvnDirectory) {
  Chooser c(32, {}, "y{Alt+D}{Enter}{Down}{Down}{Enter}");  // and Make Blank
  EXPECT_FALSE(c.h.run());
  EXPECT_EQ(c.h.app.years.files.name(DataFile::property_list), "D:\\MVN\\MVN1991I");
  // The harness keeps drive D in a directory named D, so D:\MVN\MVN1991I is the file
  // D/MVN/MVN1991I on the real disk.
  EXPECT_TRUE(std::filesystem::is_directory(c.h.file("D/MVN")));
  EXPECT_EQ(testing::read_bytes(c.h.file("D/MVN/MVN1991I")), testing::blank_list_file());
}

}  // namespace
}  // namespace morvane
