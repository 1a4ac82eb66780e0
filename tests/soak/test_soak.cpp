// Random keys on every command of the main menu, seeded so that a failure
// can be run again: each round starts the program on the world the rounds
// before it left, chooses the command and types keys weighted towards the
// ones its screens use, until the main menu shows again, the program ends or
// the round's keys are used up. After every round the year's files must be
// sound, the next numbers must agree with the files' sizes, the year must
// open again and, for the commands that can change little, nothing else may
// have changed. MORVANE_SOAK_KEYS sets the keys per command (2,000 unless
// set; more for a long run by hand), MORVANE_SOAK_SEED the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/commands.h"
#include "app/startup.h"
#include "journal/records.h"
#include "platform/scripted_console.h"
#include "support/harness.h"
#include "support/program_run.h"
#include "support/year_check.h"
#include "years/year_list.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::YearFilesOnDisk;

long from_environment(const char* name, long otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::strtol(text, nullptr, 10) : otherwise;
}

// Keys and their weights.
struct WeightedKey {
  const char* key;
  int weight;
};

// What most screens read: Enter, digits and letters, the cursor and field
// keys, the function keys; the keys that leave for another command rarely,
// Ctrl+C (which ends the program) hardly ever.
const std::vector<WeightedKey> kCommonKeys = {{"{Enter}", 30},
                                              {"{Esc}", 2},
                                              {"0", 3},
                                              {"1", 6},
                                              {"2", 4},
                                              {"3", 4},
                                              {"4", 2},
                                              {"5", 2},
                                              {"7", 2},
                                              {"9", 2},
                                              {"a", 3},
                                              {"e", 2},
                                              {"s", 2},
                                              {"y", 2},
                                              {"n", 2},
                                              {"Q", 1},
                                              {"X", 1},
                                              {" ", 3},
                                              {"*", 2},
                                              {"+", 2},
                                              {"-", 2},
                                              {".", 2},
                                              {"/", 1},
                                              {"{Up}", 6},
                                              {"{Down}", 6},
                                              {"{Left}", 3},
                                              {"{Right}", 3},
                                              {"{PgUp}", 3},
                                              {"{PgDn}", 3},
                                              {"{Home}", 2},
                                              {"{End}", 2},
                                              {"{Ins}", 2},
                                              {"{Del}", 2},
                                              {"{Bksp}", 3},
                                              {"{Tab}", 1},
                                              {"{F1}", 3},
                                              {"{F2}", 2},
                                              {"{F3}", 2},
                                              {"{F6}", 2},
                                              {"{F7}", 3},
                                              {"{F8}", 3},
                                              {"{F9}", 2},
                                              {"{F10}", 1},
                                              {"{F4}", 1},
                                              {"{F5}", 1},
                                              {"{Alt+A}", 1},
                                              {"{Alt+D}", 1},
                                              {"{Byte 200}", 1},
                                              {"{Byte 0}{Byte 99}", 1},
                                              {"{Ctrl+C}", 0}};

// The keys that hand over to another command.
bool leaves_for_another_command(const std::string& key) {
  return key == "{F4}" || key == "{F5}" || key == "{F9}" || key == "{Ctrl+C}";
}

// Extra weight on the keys a command's screens live on.
struct CommandKeys {
  menu::Row row;
  std::vector<WeightedKey> extra;
  // The commands whose keys change nothing but the deleted bit of journal
  // records (Delete/Restore) or nothing at all (the reports) are soaked
  // without the keys that hand over, so that anything else changing is a fault.
  enum class May { change_anything, flip_deleted_bits, change_nothing } may;
};

const CommandKeys kCommandKeys[] = {
    {menu::kEnterTransaction,
     {{"{Enter}", 20}, {"1", 6}, {"*", 3}, {"{F1}", 4}, {"{F3}", 2}},
     CommandKeys::May::change_anything},
    {menu::kDeleteRestore,
     {{"+", 8}, {"-", 8}, {"{Up}", 4}, {"{Down}", 4}},
     CommandKeys::May::flip_deleted_bits},
    {menu::kPrintTransactions, {{"1", 6}, {"{Enter}", 10}}, CommandKeys::May::change_nothing},
    {menu::kBalances, {{"{F7}", 8}, {"{F8}", 4}, {"{PgDn}", 4}}, CommandKeys::May::change_anything},
    {menu::kAccountTotals, {{"{Enter}", 10}, {"{Right}", 4}}, CommandKeys::May::change_anything},
    {menu::kPayorPayeeList,
     {{"{F8}", 6}, {"{F9}", 6}, {"{F7}", 3}},
     CommandKeys::May::change_anything},
    {menu::kPropertyList, {{"{F8}", 6}, {"{F7}", 3}}, CommandKeys::May::change_anything},
    {menu::kAccountList, {{"{F8}", 6}, {"r", 3}, {"d", 3}}, CommandKeys::May::change_anything},
    {menu::kBackup, {{"a", 8}, {"b", 4}, {"{Alt+A}", 4}}, CommandKeys::May::change_anything},
    {menu::kChangeYear,
     {{"{Up}", 8}, {"{Down}", 8}, {"c", 3}, {"{Alt+C}", 2}},
     CommandKeys::May::change_anything},
};

CommandKeys keys_of(int row) {
  for (const CommandKeys& keys : kCommandKeys) {
    if (keys.row == row) return keys;
  }
  return {static_cast<menu::Row>(row), {}, CommandKeys::May::change_anything};
}

// A keyboard that makes up keys as the program asks for them, and stops the
// round (as a script that ran out) once the main menu is back.
class SoakConsole : public ScriptedConsole {
 public:
  SoakConsole(std::string_view opening, std::vector<std::string> keys, std::vector<int> weights,
              std::mt19937& random, long budget)
      : ScriptedConsole(opening),
        keys_(std::move(keys)),
        pick_(weights.begin(), weights.end()),
        random_(random),
        budget_(budget) {}

  uint8_t read_key() override {
    if (keys_left() == 0) {
      if (at_main_menu()) throw ScriptExhausted();
      if (typed_ >= budget_) throw ScriptExhausted();
      const std::string& key = keys_[pick_(random_)];
      log_ += key;
      type(key);
      ++typed_;
    }
    return ScriptedConsole::read_key();
  }
  long typed() const { return typed_; }
  const std::string& log() const { return log_; }

 private:
  bool at_main_menu() const {
    return row_text(0).find("MAIN MENU") != std::string::npos &&
           row_text(18).find("Exit Program") != std::string::npos;
  }
  std::vector<std::string> keys_;
  std::discrete_distribution<std::size_t> pick_;
  std::mt19937& random_;
  long budget_;
  long typed_ = 0;
  std::string log_;
};

YearFilesOnDisk year_in(const fs::path& world) {
  return testing::read_year_files(world / "C", testing::kPopulatedYear, world / "MVND");
}

// The year list still makes the populated year active on drive C.
bool active_year_is_populated(const YearFilesOnDisk& year) {
  if (year.year_list.size() != kYearListSize) return false;
  YearList list;
  std::copy(year.year_list.begin(), year.year_list.end(), list.bytes.begin());
  int index = active_year_index(list);
  return year_of_index(index) == testing::kPopulatedYear && drive_code_at(list, index) == 'C';
}

// The keys chose another year (F5, Change to Another Year): the next round
// starts on the populated year again, or every later round would stop at the
// other year's missing files.
void make_populated_year_active(const fs::path& world) {
  std::vector<uint8_t> bytes = testing::read_bytes(world / "MVND");
  bytes.resize(kYearListSize);
  const int index = index_of_year(testing::kPopulatedYear);
  bytes[0] = static_cast<uint8_t>(index);
  bytes[static_cast<std::size_t>(index)] = 'C';
  testing::write_bytes(world / "MVND", bytes);
}

// Only bit 0 of the journal's flag bytes differs.
bool only_deleted_bits_differ(const YearFilesOnDisk& now, const YearFilesOnDisk& before) {
  const auto& a = now['J'];
  const auto& b = before['J'];
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    uint8_t allowed = i % kJournalRecordSize == 0 ? kDeletedBit : 0;
    if ((a[i] ^ b[i]) & ~allowed) return false;
  }
  for (char letter : {'I', 'A', 'P', 'S', 'C', 'E', 'B'}) {
    if (now[letter] != before[letter]) return false;
  }
  return now.year_list == before.year_list;
}

struct SoakResult {
  long keys = 0;
  int rounds = 0;
};

SoakResult soak_command(int row, long keys_per_command, unsigned seed) {
  testing::TempDir dir;
  const fs::path world = dir.path();
  testing::write_populated_year(world);
  CommandKeys command = keys_of(row);
  std::vector<std::string> keys;
  std::vector<int> weights;
  auto add = [&](const WeightedKey& key) {
    if (command.may != CommandKeys::May::change_anything && leaves_for_another_command(key.key)) {
      return;
    }
    keys.emplace_back(key.key);
    weights.push_back(key.weight);
  };
  for (const WeightedKey& key : kCommonKeys) add(key);
  for (const WeightedKey& key : command.extra) add(key);
  std::mt19937 random(seed + static_cast<unsigned>(row));
  const std::string opening = std::string("x") + menu::letter_of(static_cast<menu::Row>(row));
  SoakResult result;
  while (result.keys < keys_per_command) {
    const YearFilesOnDisk before = year_in(world);
    SoakConsole console(opening, keys, weights, random,
                        std::min<long>(300, keys_per_command - result.keys));
    Drives drives(world.string(), [](const std::string&) { return std::nullopt; });
    MemoryPrinter printer;
    FixedClock clock({1993, 12, 20, 1});
    auto app = std::make_unique<App>(Platform{console, drives, printer, clock, Settings{}});
    try {
      run_program(*app);
    } catch (const ScriptExhausted&) {
    }
    result.keys += console.typed() + 1;
    ++result.rounds;
    SCOPED_TRACE("round " + std::to_string(result.rounds) + " of " +
                 std::string(1, menu::letter_of(static_cast<menu::Row>(row))) + ", keys " +
                 console.log());
    const YearFilesOnDisk now = year_in(world);
    auto faults = testing::year_faults(now);
    for (const std::string& fault : testing::next_number_faults(app->years.files)) {
      faults.push_back(fault);
    }
    app.reset();
    if (command.may == CommandKeys::May::change_nothing) {
      if (now.files != before.files || now.year_list != before.year_list) {
        faults.push_back("the year's files changed");
      }
    } else if (command.may == CommandKeys::May::flip_deleted_bits) {
      if (!only_deleted_bits_differ(now, before))
        faults.push_back("more than deleted bits changed");
    }
    if (active_year_is_populated(now)) {
      testing::ProgramRun reopened = testing::run_program_on(world, "x");
      if (reopened.screen.find("MAIN MENU") == std::string::npos) {
        faults.push_back("the year does not open again:\n" + reopened.screen);
      }
    } else {
      make_populated_year_active(world);
    }
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    if (!faults.empty()) break;
  }
  return result;
}

// One test a command, so that they run side by side.
class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, RandomKeys) {
  const int row = GetParam();
  const long keys_per_command = from_environment("MORVANE_SOAK_KEYS", 2000);
  const auto seed = static_cast<unsigned>(from_environment("MORVANE_SOAK_SEED", 1993));
  SoakResult result = soak_command(row, keys_per_command, seed);
  std::printf("[ soak     ] %c: %ld keys in %d rounds\n",
              menu::letter_of(static_cast<menu::Row>(row)), result.keys, result.rounds);
}

INSTANTIATE_TEST_SUITE_P(EveryMenuRow, Soak, ::testing::Range(menu::kFirstRow, menu::kLastRow + 1),
                         [](const ::testing::TestParamInfo<int>& row) {
                           return std::string(1,
                                              menu::letter_of(static_cast<menu::Row>(row.param)));
                         });

}  // namespace
}  // namespace morvane
