// Backup Data Current Year: the nine copies, their dates and times, and the
// destinations and failures that must leave both the year and the backup
// before it whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "backup/backup_rules.h"
#include "support/harness.h"
#include "support/year_data.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

constexpr char kFileLetters[] = {'P', 'A', 'I', 'J', 'B', 'S', 'C', 'E'};

// A whole second, so that a copy's time compares equal to its source's.
fs::file_time_type old_time(int hours_ago) {
  auto now = std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now());
  return now - std::chrono::hours(hours_ago);
}

// 1991 on drive D with a few bytes in every file and old dates and times on
// them, and the program at the backup screen.
struct BackupWorld {
  explicit BackupWorld(std::string_view keys = {}) : h("x") {
    testing::write_blank_year(h.dir.path(), 1991, 'D');
    testing::write_bytes(source('J'), std::vector<uint8_t>(48, 0x11));
    testing::write_bytes(source('B'), std::vector<uint8_t>(24, 0x22));
    testing::write_list_entry(source('P'), 3, "SMITH");
    int hours = 1;
    for (char letter : kFileLetters) fs::last_write_time(source(letter), old_time(hours++));
    fs::last_write_time(h.file("MVND"), old_time(100));
    h.console.type("o");
    h.console.type(keys);
  }
  fs::path source(char letter) const { return testing::year_file(h.dir.path(), 1991, 'D', letter); }
  fs::path copy(const std::string& where, char letter) const {
    return h.dir.path() / where / (std::string("MVN1991") + letter);
  }
  bool run() { return !h.run().has_value(); }
  bool shows(int row, const std::string& text) const {
    return h.row(row).find(text) != std::string::npos;
  }
  // Every copy in `where` (a folder of the test directory) matches its source.
  void expect_backup_in(const std::string& where) const {
    for (char letter : kFileLetters) {
      EXPECT_EQ(testing::read_bytes(copy(where, letter)), testing::read_bytes(source(letter)))
          << letter;
      EXPECT_EQ(fs::last_write_time(copy(where, letter)), fs::last_write_time(source(letter)))
          << letter;
    }
    const fs::path year_list = h.dir.path() / where / "MVND";
    std::vector<uint8_t> expected = testing::read_bytes(h.file("MVND"));
    expected.resize(251);
    EXPECT_EQ(testing::read_bytes(year_list), expected);
    EXPECT_EQ(fs::last_write_time(year_list), fs::last_write_time(h.file("MVND")));
  }
  std::size_t files_in(const std::string& where) const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(h.dir.path() / where)) {
      count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
  }
  Harness h;
};

TEST(Backup, ScreenNamesTheYearAndTheNineFiles) {
  BackupWorld w;
  ASSERT_TRUE(w.run());
  EXPECT_TRUE(w.shows(0, "BACKUP DATA CURRENT PROPERTY"));
  EXPECT_TRUE(w.shows(3, "To Backup All Data From the Year 1991"));
  EXPECT_EQ(w.h.text(5, 2, 75),
            "Enter Destination Drive Letter (precede with 'alt' for subdirectory 'MVN'):");
  const char* labels[] = {"Payor/Payee File", "Account Name File",     "Property Name File",
                          "Journal File",     "Allocation File",       "Special Payor/Payee File",
                          "Comment File",     "Envelope Address File", "Year List File"};
  for (int at = 0; at < 9; ++at) EXPECT_EQ(w.h.text(9 + at, 6, 30).find(labels[at]), 0u);
  EXPECT_EQ(w.h.attribute(7, 36), 0x70);
  EXPECT_EQ(w.h.attribute(7, 43), 0x70);
  EXPECT_EQ(w.h.attribute(19, 79), 0x17);
  EXPECT_EQ(w.h.console.character(20, 0), 0xC9);
}

TEST(Backup, ToADriveRootTwice) {
  BackupWorld w("a{Enter}{Enter}oa{Enter}");
  ASSERT_TRUE(w.run());
  w.expect_backup_in("A");
  EXPECT_EQ(w.files_in("A"), 9u) << "no staging file is left behind";
  EXPECT_EQ(w.h.text(9, 40, 26), "D:\\MVN1991P to A:\\MVN1991P");
  EXPECT_EQ(w.h.text(16, 40, 26), "D:\\MVN1991E to A:\\MVN1991E");
  EXPECT_EQ(w.h.text(7, 36, 8), "A:\\     ");
  EXPECT_EQ(w.h.attribute(7, 36), 0x70) << "shown in the name-line entry";
}

TEST(Backup, IntoTheMvnDirectoryTwice) {
  BackupWorld w("{Alt+A}{Enter}{Enter}o{Alt+A}{Enter}");
  ASSERT_TRUE(w.run());
  w.expect_backup_in("A/MVN");
  EXPECT_EQ(w.h.text(7, 36, 8), "A:\\MVN\\ ");
  EXPECT_EQ(w.h.text(12, 40, 30), "D:\\MVN1991J to A:\\MVN\\MVN1991J");
}

TEST(Backup, TheYearListRowEndsAtTheLastColumn) {
  BackupWorld w("{Alt+A}{Enter}");
  ASSERT_TRUE(w.run());
  const std::string shown = w.h.text(17, 40, 40);
  const std::string whole = w.h.dir.path().string() + "/MVND to A:\\MVN\\MVND";
  ASSERT_GT(whole.size(), 40u) << "the working directory is long enough to be cut";
  EXPECT_EQ(shown, whole.substr(0, 40));
  EXPECT_EQ(w.h.text(18, 0, 6), std::string(6, ' ')) << "nothing runs on into the next row";
}

TEST(Backup, TheDataDriveItselfIsRefusedBeforeAnythingIsWritten) {
  for (bool through_variable : {false, true}) {
    BackupWorld w(through_variable ? "a{Enter}" : "d{Enter}");
    // Another letter naming the same directory.
    if (through_variable) w.h.environment["MORVANE_DRIVE_A"] = (w.h.dir.path() / "D").string();
    std::vector<std::vector<uint8_t>> before;
    for (char letter : kFileLetters) before.push_back(testing::read_bytes(w.source(letter)));
    ASSERT_TRUE(w.run());
    EXPECT_TRUE(w.shows(21, "Cannot Backup to Same File as Source File - Press any Key"));
    for (std::size_t at = 0; at < before.size(); ++at) {
      EXPECT_EQ(testing::read_bytes(w.source(kFileLetters[at])), before[at]) << kFileLetters[at];
    }
    EXPECT_EQ(w.files_in("D"), 8u);
    EXPECT_EQ(w.h.text(9, 40, 10), std::string(10, ' '));
  }
}

TEST(Backup, TheWorkingDirectoryGetsTheDataFilesButKeepsItsYearList) {
  BackupWorld w("a{Enter}");
  w.h.environment["MORVANE_DRIVE_A"] = w.h.dir.path().string();
  const auto year_list = testing::read_bytes(w.h.file("MVND"));
  ASSERT_TRUE(w.run());
  EXPECT_TRUE(
      w.shows(21, "Year File Destination same as Source (current drive) - Any Key to Quit"));
  EXPECT_EQ(testing::read_bytes(w.h.file("MVND")), year_list);
  EXPECT_EQ(testing::read_bytes(w.h.file("MVN1991J")), testing::read_bytes(w.source('J')));
}

// A destination that fills up, cannot be made or a source that cannot be
// read: the message, and the backup made before is left exactly as it was.
TEST(Backup, AFailurePartWayLeavesThePreviousBackupWhole) {
  struct Case {
    const char* name;
    void (*fault)(Drives&);
    const char* message;
  } cases[] = {
      {"full", [](Drives& d) { d.fail_write("A:\\MVN1991C", 1); }, "Error Writing File"},
      {"full at commit", [](Drives& d) { d.fail_commit("A:\\MVND", 1); }, "Error Writing File"},
      {"full at the set's record", [](Drives& d) { d.fail_write(kSetInstallRecord, 1); },
       "Error Writing File"},
      {"unwritable", [](Drives& d) { d.deny_access_to("A:\\MVN1991S", Drives::Denied::writing); },
       "Cannot Open Destination File - Press Any Key"},
      {"unreadable", [](Drives& d) { d.fail_read("D:\\MVN1991B", 1); },
       "Error Reading Source File - Press Any Key"},
  };
  for (const Case& c : cases) {
    BackupWorld w("a{Enter}");
    for (char letter : kFileLetters) testing::write_bytes(w.copy("A", letter), {'o', 'l', 'd'});
    testing::write_bytes(w.h.dir.path() / "A" / "MVND", {'o', 'l', 'd'});
    c.fault(w.h.drives);
    ASSERT_TRUE(w.run()) << c.name;
    EXPECT_TRUE(w.shows(21, c.message)) << c.name;
    EXPECT_EQ(w.h.drives.faults_waiting(), 0) << c.name;
    for (char letter : kFileLetters) {
      EXPECT_EQ(testing::read_bytes(w.copy("A", letter)), (std::vector<uint8_t>{'o', 'l', 'd'}))
          << c.name << " " << letter;
    }
    EXPECT_EQ(w.files_in("A"), 9u) << c.name;
  }
}

TEST(Backup, EscAndF10LeaveForTheMenuAndOtherKeysAreIgnored) {
  for (const char* keys : {"{Esc}", "1{Enter}{F10}", "a{Enter}{Esc}", "d{Enter}{Enter}{Esc}"}) {
    BackupWorld w(keys);
    ASSERT_TRUE(w.run()) << keys;
    EXPECT_TRUE(w.shows(0, "MAIN MENU")) << keys;
  }
  BackupWorld w("{Enter}{Down}1");
  ASSERT_TRUE(w.run());
  EXPECT_TRUE(w.shows(0, "BACKUP DATA CURRENT PROPERTY"));
  EXPECT_FALSE(fs::exists(w.copy("A", 'P')));
}

TEST(BackupRules, DestinationKeys) {
  struct Case {
    uint8_t key, scan;
    std::optional<uint8_t> drive;
    const char* destination;
  } cases[] = {
      {'a', 0, 'A', "A:\\"},      {'Z', 0, 'Z', "Z:\\"},     {0, 30, 30, "A:\\MVN\\"},  // Alt+A
      {0, 50, 50, "M:\\MVN\\"},                                                         // Alt+M
      {'1', 0, std::nullopt, ""}, {0, 59, std::nullopt, ""},                            // F1
      {13, 0, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backup_drive_for_key(c.key, c.scan), c.drive) << int(c.key) << " " << int(c.scan);
    if (c.drive) {
      EXPECT_EQ(backup_destination(*c.drive), c.destination);
    }
  }
  EXPECT_EQ(backup_directory_to_make(30), "A:\\MVN");
  EXPECT_EQ(backup_directory_to_make('A'), "");
  EXPECT_EQ(backup_base_name("D:\\MVN\\MVN1991P"), "MVN1991P");
  EXPECT_EQ(data_directory_of("D:\\MVN\\MVN1991P"), "D:\\MVN\\");
  EXPECT_EQ(data_directory_of("D:\\MVN1991P"), "D:\\");
}

TEST(BackupRules, TheDestinationIsComparedByIdentity) {
  const FileIdentity data{1, 10}, work{1, 20}, other{2, 10};
  struct Case {
    std::optional<FileIdentity> destination;
    bool refused, year_list;
  } cases[] = {
      {data, true, true},
      {work, false, false},
      {other, false, true},
      {std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    BackupPlan plan = plan_backup(c.destination, data, work);
    EXPECT_EQ(plan.refused, c.refused);
    EXPECT_EQ(plan.year_list, c.year_list);
  }
  EXPECT_FALSE(plan_backup(other, std::nullopt, std::nullopt).refused);
}

TEST(BackupRules, RowTextsEndInTheLastColumn) {
  EXPECT_EQ(backup_row_text("D:\\X", "A:\\X", 40), "D:\\X to A:\\X");
  EXPECT_EQ(backup_row_text(std::string(50, 'x'), "A:\\MVND", 40), std::string(40, 'x'));
  EXPECT_EQ(year_list_source_text("/home/books"), "/home/books/MVND");
  EXPECT_EQ(year_list_source_text("/"), "/MVND");
  YearList list;
  for (std::size_t at = 0; at < list.bytes.size(); ++at) list.bytes[at] = uint8_t(at);
  auto bytes = year_list_backup_bytes(list);
  ASSERT_EQ(bytes.size(), 251u);
  EXPECT_EQ(bytes[250], 250);
}

}  // namespace
}  // namespace morvane
