// The program killed outright (SIGKILL) just before each write point of a
// command that writes, one run for each point: the year opens again, its
// files are sound, at most the transaction being recorded is lost or part
// written, every other file is as it was before or as the command leaves it,
// and a backup leaves each copy the previous one or the new one whole.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/harness.h"
#include "support/program_run.h"
#include "support/year_check.h"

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

struct CrashCase {
  const char* name;
  std::string keys;  // from the main menu
  bool backup = false;
};

const CrashCase kCrashCases[] = {
    {"entering two transactions", disbursement("4", "acme") + disbursement("5", "bolt co")},
    {"deleting and restoring", "d1{Enter}{Enter}+{F10}d3{Enter}{Enter}+-{F10}"},
    {"saving the property list", "m{F8}oak row{Enter}{Esc}{F10}"},
    {"storing an address",
     "l{F9}{PgDn}{PgDn}{PgDn}{Enter}12 main st{Enter}springfield{Enter}il{Enter}{F10}"},
    {"naming a bank", "h{F8}1CITY TRUST{Enter}{F10}"},
    {"saving the check format", "e{F9}{Down}{Enter}{F10}"},
    {"saving the year list", "p{Enter}"},
    {"backing up", "oa{Enter}{Enter}", true},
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

YearFilesOnDisk year_in(const fs::path& world) {
  return testing::read_year_files(world / "C", testing::kPopulatedYear, world / "MVND");
}

// A populated year and a previous backup of other bytes on drive A.
void make_world(const fs::path& world) {
  testing::write_populated_year(world);
  for (char letter : kDataFileLetters) {
    testing::write_bytes(world / "A" / (std::string("MVN1993") + letter), {'o', 'l', 'd'});
  }
  testing::write_bytes(world / "A" / "MVND", {'o', 'l', 'd'});
}

TEST(CrashConsistency, KilledBeforeEveryWritePoint) {
  testing::TempDir dir;
  const fs::path pristine = dir.path() / "pristine";
  make_world(pristine);
  const YearFilesOnDisk before = year_in(pristine);
  const auto backup_before = backup_files(pristine);
  long points_tried = 0;
  for (const CrashCase& c : kCrashCases) {
    SCOPED_TRACE(c.name);
    const fs::path whole = dir.path() / "whole";
    testing::copy_tree(pristine, whole);
    ProgramRun run = testing::run_program_on(whole, kToMenu + c.keys);
    const YearFilesOnDisk after = year_in(whole);
    const auto backup_after = backup_files(whole);
    if (run.write_points == 0) {
      ADD_FAILURE() << "the keys wrote nothing:\n" << run.screen;
      continue;
    }
    EXPECT_TRUE(testing::year_faults(after).empty());
    for (long n = 1; n <= run.write_points; ++n) {
      SCOPED_TRACE("killed before write point " + std::to_string(n));
      const fs::path world = dir.path() / "killed";
      testing::copy_tree(pristine, world);
      int status = testing::run_program_in_child(world, kToMenu + c.keys,
                                                 {{kKillAtWriteVariable, std::to_string(n)}});
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      ++points_tried;
      const YearFilesOnDisk now = year_in(world);
      for (const std::string& fault : testing::year_faults(now)) ADD_FAILURE() << fault;
      EXPECT_LE(testing::transactions_in_neither(now, before, after).size(), 1u);
      auto addresses = testing::addresses_seen(now);
      EXPECT_TRUE(addresses == testing::addresses_seen(before) ||
                  addresses == testing::addresses_seen(after));
      for (char letter : {'I', 'A', 'P'}) {
        EXPECT_TRUE(now[letter] == before[letter] || now[letter] == after[letter]) << letter;
      }
      EXPECT_TRUE(now.year_list == before.year_list || now.year_list == after.year_list);
      if (c.backup) {
        auto copies = backup_files(world);
        for (std::size_t f = 0; f < copies.size(); ++f) {
          EXPECT_TRUE(copies[f] == backup_before[f] || copies[f] == backup_after[f])
              << "backup file " << f << " is neither the old copy nor the new one";
        }
      }
      ProgramRun reopened = testing::run_program_on(world, kToMenu);
      EXPECT_NE(reopened.screen.find("MAIN MENU"), std::string::npos) << reopened.screen;
      for (const std::string& fault : reopened.next_number_faults) ADD_FAILURE() << fault;
    }
    std::printf("[ crash    ] %s: %ld write points\n", c.name, run.write_points);
  }
  std::printf("[ crash    ] %ld kill points tried\n", points_tried);
}

}  // namespace
}  // namespace morvane
