// The program killed outright (SIGKILL) just before each write point of a
// command that writes, one run for each point: the year opens again, its
// files are sound, at most the transaction being recorded is lost or part
// written, every other file is as it was before or as the command leaves it,
// a backup leaves each copy the previous one or the new one whole, and the
// change log that remains is one the check accepts and, once the year has
// been opened again, tells of every change whether it was applied.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "changelog/change_log.h"
#include "lists/addresses.h"
#include "platform/files.h"
#include "support/harness.h"
#include "support/program_run.h"
#include "support/year_check.h"
#include "support/year_data.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::YearFilesOnDisk;

// Past the opening screen into the main menu.
constexpr char kToMenu[] = "x";

// A disbursement from bank 1 to a special payor/payee with a comment.
std::string disbursement(const std::string& day, const std::string& name) {
  return "a{Enter}{Enter}3{Enter}" + day + "{Enter}45.5{Enter}17{Enter}*" + name +
         "{Enter}12{Enter}9{Enter}roof " + day + "{Enter}{F10}";
}

// The allocation screen's cursor from property 1 down to 12.
std::string down_to_property_12() {
  std::string keys;
  for (int property = 1; property < 12; ++property) keys += "{Down}";
  return keys;
}

// A receipt of 100.00 into bank 1 from payor/payee 4, allocated: 60.00 to
// property 12 and 40.00 to 13.
const std::string kAllocatedReceipt =
    "a{Enter}{Up}{Enter}3{Enter}15{Enter}100{Enter}{Enter}4{Enter}*{F2}" + down_to_property_12() +
    "60{Enter}40{Enter}{F2}9{Enter}split{Enter}{F10}";

// Transaction 4 corrected: property 12 down to 50.00, a share of 10.00 to 14 added.
const std::string kShareAdded = "b4{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F2}" +
                                down_to_property_12() +
                                "50{Enter}{Down}10{Enter}{F2}{Enter}{Enter}{F10}";

struct CrashCase {
  const char* name;
  std::string keys;  // from the main menu
  bool backup = false;
  bool other_year = false;  // writes into the other year too
};

const CrashCase kCrashCases[] = {
    {"entering two transactions", disbursement("4", "acme") + disbursement("5", "bolt co")},
    {"deleting and restoring", "d1{Enter}{Enter}+{F10}d3{Enter}{Enter}+-{F10}"},
    {"saving the property list", "m{F8}oak row{Enter}{Esc}{F10}"},
    {"storing an address",
     "l{F9}{PgDn}{PgDn}{PgDn}{Enter}12 main st{Enter}springfield{Enter}il{Enter}{F10}"},
    {"naming a bank", "h{F8}1CITY TRUST{Enter}{F10}"},
    {"saving the check format", "e{F9}{Down}{Enter}{F10}"},
    // A designation made for the year before: a visit that changes nothing writes nothing.
    {"saving the year list", "p{Up}e{Down}{Enter}"},
    {"repeating three transactions",
     "c1{Enter}{Enter}3{Enter}{Enter}3{Enter}15{Enter}{Enter}{F10}"},
    {"backing up", "oa{Enter}{Enter}", true},
    {"allocating a receipt and correcting it with a share added", kAllocatedReceipt + kShareAdded},
    {"copying three transactions to another year",
     "c1{Enter}{Enter}3{Enter}{Enter}3{Enter}15{Enter}{F2}{F2}{Enter}x", false, true},
    // A statement date (the account list saved), two items cleared with '*',
    // one un-cleared with F1 and its check number erased and typed anew.
    {"reconciling", "k{Enter}12{Enter}31{Enter}{F1}4**{Up}{F1}{Up}{F6}77{Enter}{F10}"},
};

// The nine files of a backup on drive A, missing ones empty.
std::vector<std::vector<uint8_t>> backup_files(const fs::path& world) {
  std::vector<std::vector<uint8_t>> files;
  for (char letter : kDataFileLetters) {
    fs::path path = world / "A" / (std::string("MVN1993") + letter);
    files.push_back(fs::exists(path) ? testing::read_bytes(path) : std::vector<uint8_t>{});
  }
  fs::path year_list = world / "A" / "MVND";
  files.push_back(fs::exists(year_list) ? testing::read_bytes(year_list) : std::vector<uint8_t>{});
  return files;
}

using BackupFiles = std::vector<std::vector<uint8_t>>;

// A backup stopped part-way: each copy is whole, and once the set is
// finished (as the next backup there, or a year opened there, finishes it)
// the copies are the previous backup or the new one.
void expect_backup_whole(const fs::path& world, const BackupFiles& before,
                         const BackupFiles& after) {
  auto copies = backup_files(world);
  for (std::size_t f = 0; f < copies.size(); ++f) {
    EXPECT_TRUE(copies[f] == before[f] || copies[f] == after[f])
        << "backup file " << f << " is neither the old copy nor the new one";
  }
  Drives drives(world.string(), [](const std::string&) { return std::nullopt; });
  DirectoryHold hold = drives.hold_directory("A:\\");
  EXPECT_TRUE(drives.finish_interrupted_set("A:\\"));
  copies = backup_files(world);
  EXPECT_TRUE(copies == before || copies == after) << "a mix of two backups";
}

// Staged copies and set records a stop left behind, under `dir`.
std::vector<std::string> leftovers_in(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".stage-") != std::string::npos || name == kSetInstallRecord) {
      found.push_back(fs::relative(entry.path(), dir).string());
    }
  }
  return found;
}

YearFilesOnDisk year_in(const fs::path& world) {
  return testing::read_year_files(world / "C", testing::kPopulatedYear, world / "MVND");
}

// The year a repeat copies into: blank, on drive D.
constexpr int kOtherYear = testing::kPopulatedYear + 1;
YearFilesOnDisk other_year_in(const fs::path& world) {
  return testing::read_year_files(world / "D", kOtherYear, world / "MVND");
}

// One year's files after a stop: sound, at most one transaction neither as
// before nor as after the keys, every other file one or the other.
void expect_year_whole(const YearFilesOnDisk& now, const YearFilesOnDisk& before,
                       const YearFilesOnDisk& after) {
  for (const std::string& fault : testing::year_faults(now)) ADD_FAILURE() << fault;
  EXPECT_LE(testing::transactions_in_neither(now, before, after).size(), 1u);
  auto addresses = testing::addresses_seen(now);
  EXPECT_TRUE(addresses == testing::addresses_seen(before) ||
              addresses == testing::addresses_seen(after));
  for (char letter : {'I', 'A', 'P'}) {
    EXPECT_TRUE(now[letter] == before[letter] || now[letter] == after[letter]) << letter;
  }
}

// A populated year with properties 12-14 named, a blank next year on drive
// D, and a previous backup of other bytes on drive A.
void make_world(const fs::path& world) {
  testing::write_populated_year(world);
  const fs::path properties = world / "C" / "MVN1993I";
  testing::write_list_entry(properties, 13, "OAK ROW");
  testing::write_list_entry(properties, 14, "PINE COURT");
  const auto year_list = testing::read_bytes(world / "MVND");
  testing::write_blank_year(world, kOtherYear, 'D');
  auto with_other_year = testing::read_bytes(world / "MVND");
  with_other_year[0] = year_list[0];  // the populated year stays the active one
  testing::write_bytes(world / "MVND", with_other_year);
  for (char letter : kDataFileLetters) {
    testing::write_bytes(world / "A" / (std::string("MVN1993") + letter), {'o', 'l', 'd'});
  }
  testing::write_bytes(world / "A" / "MVND", {'o', 'l', 'd'});
}

// What the keys may change: the year, the other year and the backup on A.
struct WorldState {
  YearFilesOnDisk year;
  YearFilesOnDisk other_year;
  BackupFiles backup;
};
WorldState state_of(const fs::path& world) {
  return {year_in(world), other_year_in(world), backup_files(world)};
}

// The world as made, and each case's keys run on a copy of it without a stop or fault.
struct CrashWorld {
  CrashWorld() {
    make_world(pristine);
    before = state_of(pristine);
  }
  // A fresh copy of the world as made, at `where` (a path of its own).
  fs::path copy(const fs::path& where) const {
    testing::copy_tree(pristine, where);
    return where;
  }
  struct Whole {
    ProgramRun run;
    WorldState after;
  };
  Whole run_whole(const CrashCase& c) const {
    const fs::path whole = copy(dir.path() / "whole");
    ProgramRun run = testing::run_program_on(whole, kToMenu + c.keys);
    return {std::move(run), state_of(whole)};
  }

  testing::TempDir dir;
  fs::path pristine = dir.path() / "pristine";
  WorldState before;
};

TEST(CrashConsistency, KilledBeforeEveryWritePoint) {
  const CrashWorld w;
  long points_tried = 0;
  for (const CrashCase& c : kCrashCases) {
    SCOPED_TRACE(c.name);
    const auto [run, after] = w.run_whole(c);
    EXPECT_EQ(c.other_year, after.other_year.files != w.before.other_year.files)
        << "the other year written";
    if (run.write_points == 0) {
      ADD_FAILURE() << "the keys wrote nothing:\n" << run.screen;
      continue;
    }
    EXPECT_TRUE(testing::year_faults(after.year).empty());
    for (long n = 1; n <= run.write_points; ++n) {
      SCOPED_TRACE("killed before write point " + std::to_string(n));
      const fs::path world = w.copy(w.dir.path() / "killed");
      int status = testing::run_program_in_child(world, kToMenu + c.keys,
                                                 {{kKillAtWriteVariable, std::to_string(n)}});
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      ++points_tried;
      const YearFilesOnDisk now = year_in(world);
      expect_year_whole(now, w.before.year, after.year);
      expect_year_whole(other_year_in(world), w.before.other_year, after.other_year);
      for (const std::string& fault : testing::change_log_faults(now)) ADD_FAILURE() << fault;
      for (const std::string& fault : testing::change_log_faults(other_year_in(world)))
        ADD_FAILURE() << "other year: " << fault;
      EXPECT_TRUE(now.year_list == w.before.year.year_list ||
                  now.year_list == after.year.year_list);
      if (c.backup) expect_backup_whole(world, w.before.backup, after.backup);
      ProgramRun reopened = testing::run_program_on(world, kToMenu);
      EXPECT_NE(reopened.screen.find("MAIN MENU"), std::string::npos) << reopened.screen;
      for (const std::string& fault : reopened.next_number_faults) ADD_FAILURE() << fault;
      // The opening finished the log: every entry completed, its outcome
      // the one the records show.
      for (const std::string& fault : testing::change_log_faults(year_in(world), true))
        ADD_FAILURE() << "after opening: " << fault;
      // Opening the year clears its folder and the year list's; the next
      // backup clears its destination.
      if (c.backup) testing::run_program_on(world, kToMenu + c.keys);
      EXPECT_EQ(leftovers_in(world), std::vector<std::string>{});
    }
    std::printf("[ crash    ] %s: %ld write points\n", c.name, run.write_points);
  }
  std::printf("[ crash    ] %ld kill points tried\n", points_tried);
}

// A year opened on a folder that a backup was stopped part-way into (the
// user restoring from it): the set is finished before any file is read.
// A change stopped at any write point is, once the year is opened again,
// exactly as before it or exactly as it completes: one stopped after its
// companion records but before its journal record is rolled forward from
// the after-images its entry committed, and logged as applied at recovery.
TEST(CrashConsistency, AChangeCutShortIsFinishedAtTheNextOpening) {
  testing::TempDir dir;
  const fs::path base = dir.path() / "base";
  make_world(base);
  testing::run_program_on(base, kToMenu + kAllocatedReceipt);
  // The receipt's amount, its new share and its comment changed in one correction.
  const std::string correction = "b4{Enter}{Enter}{Enter}{Enter}{F6}110{Enter}{Enter}{Enter}{F2}" +
                                 down_to_property_12() +
                                 "50{Enter}{Down}20{Enter}{F2}{Enter}{F6}split again{Enter}{F10}";
  const fs::path whole = dir.path() / "whole";
  testing::copy_tree(base, whole);
  const ProgramRun run = testing::run_program_on(whole, kToMenu + correction);
  const YearFilesOnDisk before = year_in(base);
  const YearFilesOnDisk after = year_in(whole);
  for (char letter : {'J', 'B', 'C'}) ASSERT_NE(before[letter], after[letter]) << letter;
  int rolled_forward = 0;
  for (long n = 1; n <= run.write_points; ++n) {
    SCOPED_TRACE("killed before write point " + std::to_string(n));
    const fs::path world = dir.path() / "killed";
    testing::copy_tree(base, world);
    const int status = testing::run_program_in_child(world, kToMenu + correction,
                                                     {{kKillAtWriteVariable, std::to_string(n)}});
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    testing::run_program_on(world, kToMenu);
    const YearFilesOnDisk now = year_in(world);
    EXPECT_TRUE(now.files == before.files || now.files == after.files)
        << "neither as before nor as after";
    for (const std::string& fault : testing::change_log_faults(now, true)) ADD_FAILURE() << fault;
    for (const testing::LoggedChange& change : testing::logged_changes(now)) {
      rolled_forward +=
          change.outcome == static_cast<uint8_t>(ChangeOutcome::applied_at_recovery) ? 1 : 0;
    }
  }
  EXPECT_GT(rolled_forward, 0) << "no stop fell between the companion records and the journal's";
}

TEST(CrashConsistency, AYearOpenedOnAnInterruptedBackupFinishesItFirst) {
  testing::TempDir dir;
  const fs::path world = dir.path() / "world";
  testing::write_populated_year(world);
  const fs::path properties = world / "C" / "MVN1993I";
  const fs::path staged = world / "C" / "MVN1993I.stage-k3Yq0z";
  fs::copy_file(properties, staged);
  testing::write_list_entry(staged, 13, "OAK ROW");
  const auto finished = testing::read_bytes(staged);
  const std::string record = "MVN1993I.stage-k3Yq0z\n";
  testing::write_bytes(world / "C" / kSetInstallRecord,
                       std::vector<uint8_t>(record.begin(), record.end()));
  ProgramRun run = testing::run_program_on(world, std::string(kToMenu) + "m");
  EXPECT_EQ(testing::read_bytes(properties), finished);
  EXPECT_NE(run.screen.find("OAK ROW"), std::string::npos) << run.screen;
  EXPECT_EQ(leftovers_in(world), std::vector<std::string>{});
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// What a failed write or commit may leave: every transaction there was, each
// list and address and the year list as before the keys or as after them,
// nothing part written, and the previous backup untouched. (After a failure
// the rest of the keys land elsewhere, so new transactions may differ from
// those of the run without one; they must be whole.)
void expect_nothing_damaged(const fs::path& world, const WorldState& before_keys,
                            const WorldState& after_keys) {
  const YearFilesOnDisk& before = before_keys.year;
  const YearFilesOnDisk& after = after_keys.year;
  const YearFilesOnDisk now = year_in(world);
  for (const std::string& fault : testing::year_faults(now)) ADD_FAILURE() << fault;
  // One that was there may be left between two steps of the keys (deleted
  // by the first, the restore failing).
  int between = 0;
  for (uint32_t n : testing::transactions_in_neither(now, before, after)) {
    if (n <= testing::transaction_count(before)) ++between;
  }
  EXPECT_LE(between, 1);
  auto addresses = testing::addresses_seen(now);
  EXPECT_TRUE(addresses == testing::addresses_seen(before) ||
              addresses == testing::addresses_seen(after));
  for (char letter : {'I', 'A', 'P'}) {
    EXPECT_TRUE(now[letter] == before[letter] || now[letter] == after[letter]) << letter;
  }
  EXPECT_TRUE(now.year_list == before.year_list || now.year_list == after.year_list);
  EXPECT_EQ(backup_files(world), before_keys.backup) << "the previous backup is whole";
  EXPECT_EQ(leftovers_in(world), std::vector<std::string>{}) << "staged copies left";
  // Copies into the other year stop at the failure: those made are whole.
  expect_year_whole(other_year_in(world), before_keys.other_year, after_keys.other_year);
}

TEST(WriteFaults, AFailedWriteOrCommitAtEveryPointIsShownAndDamagesNothing) {
  const CrashWorld w;
  int faults_tried = 0;
  for (const CrashCase& c : kCrashCases) {
    SCOPED_TRACE(c.name);
    const auto [run, after] = w.run_whole(c);
    const int tried_before = faults_tried;
    for (bool commit : {false, true}) {
      for (long n = 1; n <= run.write_points; ++n) {
        SCOPED_TRACE(std::string(commit ? "commit " : "write ") + std::to_string(n) + " fails");
        const fs::path world = w.copy(w.dir.path() / "failed");
        ProgramRun failed = testing::run_program_on(world, kToMenu + c.keys, {}, [&](Drives& d) {
          commit ? d.fail_commit("", static_cast<int>(n)) : d.fail_write("", static_cast<int>(n));
        });
        if (failed.faults_left != 0) continue;  // fewer writes or commits than that
        ++faults_tried;
        // Only a failed completion of a log entry goes unshown: it is made
        // good by the next entry's append or the year's next opening, and
        // every change is then done as without the fault.
        if (failed.failures_shown.empty()) {
          const WorldState now = state_of(world);
          EXPECT_TRUE(now.year.files == after.year.files &&
                      now.other_year.files == after.other_year.files &&
                      now.year.year_list == after.year.year_list &&
                      (!c.backup || now.backup == after.backup))
              << "no message:\n"
              << failed.screen;
        }
        expect_nothing_damaged(world, w.before, after);
        for (const std::string& fault : testing::change_log_faults(year_in(world)))
          ADD_FAILURE() << fault;
      }
    }
    std::printf("[ faults   ] %s: %d failed writes and commits\n", c.name,
                faults_tried - tried_before);
  }
  std::printf("[ faults   ] %d failed writes and commits tried\n", faults_tried);
}

// A slot whose write fails part way is cut off again: the file stays whole slots.
TEST(WriteFaults, ATornAddressSlotIsCutOff) {
  testing::TempDir dir;
  Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
  File file = drives.open("C:\\MVN1993E", OpenMode::create_truncate);
  ASSERT_TRUE(file.write_at(0, std::vector<uint8_t>(kBlankAddressFileSize, 0).data(),
                            kBlankAddressFileSize));
  AddressIndex index{};
  drives.fail_write("E", 1);
  EXPECT_FALSE(store_address(file, index, 4, blank_address()));
  EXPECT_EQ(file.length(), kBlankAddressFileSize);
  EXPECT_EQ(index[4], 0);
}

// Fills the file system at `dir` to the last byte.
void fill_up(const fs::path& dir) {
  std::ofstream filler(dir / "filler", std::ios::binary);
  std::vector<char> block(4096, 'f');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  filler.clear();
  for (int i = 0; i < 4096 && filler.write(block.data(), 1); ++i) filler.flush();
}

// A real file system with no room left, the world on it (only as root,
// where a small tmpfs can be mounted).
TEST(WriteFaults, AFullFileSystemIsShownAndDamagesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const CrashWorld w;
  const fs::path mount_point = w.dir.path() / "small";
  fs::create_directories(mount_point);
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  for (const CrashCase& c : kCrashCases) {
    SCOPED_TRACE(c.name);
    const auto [run, after] = w.run_whole(c);
    const fs::path world = mount_point / "world";
    fs::remove(mount_point / "filler");
    w.copy(world);
    fill_up(mount_point);
    ProgramRun full = testing::run_program_on(world, kToMenu + c.keys);
    // Writes within blocks the files have already succeed; whatever did not
    // is told of.
    const WorldState now = state_of(world);
    bool all_done =
        now.year.files == after.year.files && now.year.year_list == after.year.year_list &&
        now.other_year.files == after.other_year.files && (!c.backup || now.backup == after.backup);
    EXPECT_TRUE(all_done || !full.failures_shown.empty()) << "no message:\n" << full.screen;
    if (!all_done) expect_nothing_damaged(world, w.before, after);
    fs::remove_all(world);
  }
  ::umount2(mount_point.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace morvane
