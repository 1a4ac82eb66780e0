// Backup Data Current Year: the nine copies and the year's change log with
// them, their dates and times, and the
// destinations and failures that must leave both the year and the backup
// before it whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "app/main_menu.h"
#include "backup/backup.h"
#include "backup/backup_rules.h"
#include "changelog/change_log_writer.h"
#include "journal/records.h"
#include "support/harness.h"
#include "support/year_data.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

constexpr char kFileLetters[] = {'P', 'A', 'I', 'J', 'B', 'S', 'C', 'E'};
// The eight and the change log, which goes with them in the same set.
constexpr char kCopiedLetters[] = {'P', 'A', 'I', 'J', 'B', 'S', 'C', 'E', 'L'};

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
    // A year opened before: its log has its baseline.
    ChangeLogWriter log;
    EXPECT_TRUE(open_year_change_log(log, h.drives, "D:\\MVN1991", 1991,
                                     {"clerk", [] { return int64_t{0}; }}));
    log.close();
    for (char letter : kCopiedLetters) fs::last_write_time(source(letter), old_time(hours++));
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
    for (char letter : kCopiedLetters) {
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
  EXPECT_EQ(w.files_in("A"), 10u) << "no staging file is left behind";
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

TEST(Backup, CompletionIsSaidOnlyWhenEveryFileIsInPlace) {
  struct Case {
    const char* keys;
    const char* destination;
  } cases[] = {{"a{Enter}", "Backed Up to A:\\"}, {"{Alt+A}{Enter}", "Backed Up to A:\\MVN"}};
  for (const Case& c : cases) {
    BackupWorld w(c.keys);
    ASSERT_TRUE(w.run()) << c.keys;
    EXPECT_TRUE(w.shows(21, "Backup Complete - Press any Key")) << c.keys;
    EXPECT_TRUE(w.shows(19, c.destination)) << c.keys;
    EXPECT_EQ(w.h.row(19).find(w.h.dir.path().string()), std::string::npos) << c.keys;
  }
  // A failure is shown in its place, and its key brings the screen back
  // for another destination.
  for (const char* keys : {"a{Enter}", "a{Enter}{Enter}"}) {
    BackupWorld w(keys);
    w.h.drives.fail_write("A:\\MVN1991C", 1);
    ASSERT_TRUE(w.run()) << keys;
    EXPECT_FALSE(w.shows(21, "Backup Complete")) << keys;
    EXPECT_EQ(w.shows(21, "Error Writing File"), std::string_view(keys) == "a{Enter}") << keys;
    EXPECT_FALSE(w.shows(19, "Backed Up")) << keys;
    EXPECT_TRUE(w.shows(0, "BACKUP DATA CURRENT PROPERTY")) << keys;
  }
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
    for (char letter : kCopiedLetters) before.push_back(testing::read_bytes(w.source(letter)));
    ASSERT_TRUE(w.run());
    EXPECT_TRUE(w.shows(21, "Cannot Backup to Same File as Source File - Press any Key"));
    for (std::size_t at = 0; at < before.size(); ++at) {
      EXPECT_EQ(testing::read_bytes(w.source(kCopiedLetters[at])), before[at])
          << kCopiedLetters[at];
    }
    EXPECT_EQ(w.files_in("D"), 9u);
    EXPECT_EQ(w.h.text(9, 40, 10), std::string(10, ' '));
  }
}

std::uint64_t inode_of(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_ino;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// A destination name that reaches its own source, through a symbolic link
// or as a second name of it, is refused before anything is written: the
// source stays the very file the program has open, so what the session
// writes afterwards (a transaction deleted) is on disk.
TEST(Backup, ACopyNamedAsItsOwnSourceIsRefused) {
  struct Case {
    const char* name;
    const char* source;  // from the test directory
    bool hard = false;
  } cases[] = {
      {"MVN1991J", "D/MVN1991J"},
      {"MVN1991P", "D/MVN1991P"},
      {"MVND", "MVND"},
      {"MVN1991B", "D/MVN1991B", true},
  };
  for (const Case& c : cases) {
    BackupWorld w("a{Enter}");
    JournalRecord receipt;
    receipt.flags = static_cast<uint8_t>((kReceipt << 2) | (kNotUsed << 4) | (kNotUsed << 6));
    receipt.amount = 12'345;
    receipt.month = 1;
    receipt.day = 5;
    receipt.payor_payee = 3;
    const JournalBytes record = encode(receipt);
    testing::write_bytes(w.source('J'), std::vector<uint8_t>(record.begin(), record.end()));
    const fs::path source = w.h.dir.path() / c.source;
    const fs::path link = w.h.dir.path() / "A" / c.name;
    fs::create_directories(link.parent_path());
    if (c.hard)
      fs::create_hard_link(source, link);
    else
      fs::create_symlink(fs::path("..") / c.source, link);
    const std::uint64_t inode = inode_of(source);
    const std::vector<uint8_t> before = testing::read_bytes(source);

    ASSERT_TRUE(w.run()) << c.name;
    EXPECT_TRUE(w.shows(21, "Cannot Backup to Same File as Source File - Press any Key")) << c.name;
    EXPECT_EQ(inode_of(source), inode) << c.name;
    EXPECT_EQ(testing::read_bytes(source), before) << c.name;
    EXPECT_EQ(names_in(w.h.dir.path() / "A"), std::set<std::string>{c.name}) << c.name;
    EXPECT_EQ(w.files_in("D"), 9u) << c.name << ": nothing staged beside the source";

    // The session goes on from the menu with the files it has open.
    w.h.console.type("d1{Enter}{Enter}+");
    EXPECT_FALSE(w.h.run_step(main_menu)) << c.name;
    const std::vector<uint8_t> journal = testing::read_bytes(w.source('J'));
    ASSERT_EQ(journal.size(), kJournalRecordSize) << c.name;
    EXPECT_TRUE(decode_journal_record(
                    std::span<const uint8_t, kJournalRecordSize>(journal.data(), journal.size()))
                    .deleted())
        << c.name << ": the deletion is in the live journal";
  }
}

// A destination name that is a link to a file elsewhere is replaced by the
// copy: the file it led to is left as it was.
TEST(Backup, ALinkAtTheDestinationIsReplacedNotFollowed) {
  BackupWorld w("a{Enter}");
  const fs::path elsewhere = w.h.dir.path() / "ELSEWHERE";
  testing::write_bytes(elsewhere / "X", {'k', 'e', 'e', 'p'});
  fs::create_directories(w.h.dir.path() / "A");
  fs::create_symlink("../ELSEWHERE/X", w.copy("A", 'C'));
  fs::create_symlink("../ELSEWHERE/Y", w.h.dir.path() / "A" / "MVND");  // leading nowhere
  ASSERT_TRUE(w.run());
  w.expect_backup_in("A");
  EXPECT_FALSE(fs::is_symlink(w.copy("A", 'C')));
  EXPECT_FALSE(fs::is_symlink(w.h.dir.path() / "A" / "MVND"));
  EXPECT_EQ(testing::read_bytes(elsewhere / "X"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(names_in(elsewhere), std::set<std::string>{"X"});
}

// Another copy of the program with 1991 open from A: holds its journal's
// lock; replacing the files under it would lose what it writes next.
TEST(Backup, AYearOpenInAnotherCopyAtTheDestinationIsRefused) {
  BackupWorld w("a{Enter}");
  for (char letter : kCopiedLetters) testing::write_bytes(w.copy("A", letter), {'o', 'l', 'd'});
  testing::write_bytes(w.h.dir.path() / "A" / "MVND", {'o', 'l', 'd'});
  File other = w.h.drives.open("A:\\MVN1991J", OpenMode::read_write);
  ASSERT_TRUE(other.try_lock_exclusive());
  ASSERT_TRUE(w.run());
  EXPECT_TRUE(w.shows(21, "Destination Year's Data Are In Use by Another Copy - Press Any Key"));
  for (char letter : kCopiedLetters) {
    EXPECT_EQ(testing::read_bytes(w.copy("A", letter)), (std::vector<uint8_t>{'o', 'l', 'd'}))
        << letter;
  }
  EXPECT_EQ(w.files_in("A"), 10u);

  // Once that copy has left the year, the backup goes in.
  other.close();
  w.h.console.type("{Enter}a{Enter}");
  EXPECT_FALSE(w.h.run_step(backup_current_year));
  w.expect_backup_in("A");
}

// Another copy has designated a drive for 1995 since this one read the
// year list: the backup holds the list as it is on disk.
TEST(Backup, TheYearListIsCopiedAsItStandsOnDisk) {
  BackupWorld w;
  ASSERT_TRUE(w.run());
  std::vector<uint8_t> year_list = testing::read_bytes(w.h.file("MVND"));
  constexpr std::size_t k1995 = 1995 - 1959;
  ASSERT_EQ(year_list[k1995], 0);
  year_list[k1995] = 'B';
  testing::write_bytes(w.h.file("MVND"), year_list);
  fs::last_write_time(w.h.file("MVND"), old_time(50));
  w.h.console.type("a{Enter}");
  EXPECT_FALSE(w.h.run_step(backup_current_year));
  ASSERT_EQ(w.h.app.years.year_list.bytes[k1995], 0) << "this copy's own list is as it read it";
  w.expect_backup_in("A");
  EXPECT_EQ(testing::read_bytes(w.h.dir.path() / "A" / "MVND")[k1995], 'B');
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
    for (char letter : kCopiedLetters) testing::write_bytes(w.copy("A", letter), {'o', 'l', 'd'});
    testing::write_bytes(w.h.dir.path() / "A" / "MVND", {'o', 'l', 'd'});
    c.fault(w.h.drives);
    ASSERT_TRUE(w.run()) << c.name;
    EXPECT_TRUE(w.shows(21, c.message)) << c.name;
    EXPECT_EQ(w.h.drives.faults_waiting(), 0) << c.name;
    for (char letter : kCopiedLetters) {
      EXPECT_EQ(testing::read_bytes(w.copy("A", letter)), (std::vector<uint8_t>{'o', 'l', 'd'}))
          << c.name << " " << letter;
    }
    EXPECT_EQ(w.files_in("A"), 10u) << c.name;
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
  // A copy's name that reaches its own source refuses; the year list's only
  // where it is copied at all.
  const FileIdentity file{3, 1}, another{3, 2};
  EXPECT_TRUE(plan_backup(other, data, work, {{std::nullopt, file}, {file, file}}).refused);
  EXPECT_FALSE(
      plan_backup(other, data, work, {{std::nullopt, std::nullopt}, {another, file}}).refused);
  EXPECT_TRUE(plan_backup(other, data, work, {}, {file, file}).refused);
  EXPECT_FALSE(plan_backup(work, data, work, {}, {file, file}).refused);
}

TEST(BackupRules, RowTextsEndInTheLastColumn) {
  EXPECT_EQ(backup_row_text("D:\\X", "A:\\X", 40), "D:\\X to A:\\X");
  EXPECT_EQ(backup_row_text(std::string(50, 'x'), "A:\\MVND", 40), std::string(40, 'x'));
  EXPECT_EQ(year_list_source_text("/home/books"), "/home/books/MVND");
  EXPECT_EQ(year_list_source_text("/"), "/MVND");
  YearList list;
  for (std::size_t at = 0; at < list.bytes.size(); ++at) list.bytes[at] = uint8_t(at);
  auto bytes = year_list_backup_bytes(list.bytes.data(), list.bytes.size());
  ASSERT_EQ(bytes.size(), 251u);
  EXPECT_EQ(bytes[250], 250);
  bytes = year_list_backup_bytes(list.bytes.data(), 3);  // a short file: zeros past its end
  ASSERT_EQ(bytes.size(), 251u);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[3], 0);
}

}  // namespace
}  // namespace morvane
