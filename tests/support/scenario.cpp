/*
 * Plays text scenarios: set-up lines, keys and expected results are parsed into stages, run
 * against the program in a temporary directory, and compared with what it showed, wrote and
 * printed. Parser keeps the original lines beside the stages, and each check remembers its line,
 * so rewrite can put observed values in place of expected ones. While the program runs,
 * CheckpointConsole calls back at the end of each stage's keys but the last, and Observer makes
 * that stage's checks; the last stage is checked after the run. With MORVANE_UPDATE_SCENARIOS set,
 * a mismatch updates the files instead of being reported.
 */
#include "support/scenario.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "app/startup.h"
#include "platform/key_script.h"
#include "support/harness.h"
#include "support/year_data.h"

namespace morvane::testing {
namespace {

namespace fs = std::filesystem;
using Check = ScenarioCheck;
using Setup = ScenarioSetup;

std::string trim_right(std::string text, char blank = ' ') {
  while (!text.empty() && text.back() == blank) text.pop_back();
  return text;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : trim_right(text.substr(first));
}

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Day of the week with Sunday as 0, by Sakamoto's method: January and February count with the year
// before, so the leap day falls at that year's end. For 1993-12-20: 1993 + 498 - 19 + 4 + 4 + 20 =
// 2500, and 2500 % 7 = 1, a Monday.
int weekday_of(int year, int month, int day) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

// ---- Attribute masks ----

struct MaskLetter {
  char letter;
  uint8_t attribute;
};
constexpr MaskLetter kMaskLetters[] = {{'.', 0x07}, {'R', 0x70}, {'E', 0x4F}, {'M', 0x17},
                                       {'B', 0x1F}, {'H', 0x06}, {'W', 0x0F}};

// An attribute outside the table becomes '?'. The mask can't tell such values apart, so rows_seen
// adds their hex values to the diff.
char mask_letter(uint8_t attribute) {
  for (const auto& m : kMaskLetters) {
    if (m.attribute == attribute) return m.letter;
  }
  return '?';
}

std::string hex_byte(uint8_t byte) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[byte >> 4], digits[byte & 15]};
}

// ---- Hex byte lists ----

std::string hex_text(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t run = 1;
    while (at + run < bytes.size() && bytes[at + run] == bytes[at]) ++run;
    if (!text.empty()) text += ' ';
    // Four or more equal bytes become one item with a decimal count; shorter runs are written byte
    // by byte. 41 41 00 00 00 00 00 gives "41 41 00*5".
    if (run >= 4) {
      text += hex_byte(bytes[at]) + "*" + std::to_string(run);
      at += run;
    } else {
      text += hex_byte(bytes[at]);
      ++at;
    }
  }
  return text;
}

// ---- Parsing ----

// A block of rows ends early at keys or a check: a scenario being written
// can leave its rows for MORVANE_UPDATE_SCENARIOS=1 to fill in.
bool starts_a_step(const std::string& line) {
  // Names count only at the very start of a line, so a screen row with "file:" further in remains
  // a row.
  for (const char* name : {"keys:", "screen:", "attributes:", "file:", "printer:", "status:"}) {
    if (line.rfind(name, 0) == 0) return true;
  }
  return false;
}

Setup setup_of(Setup::Kind kind) {
  Setup step;
  step.kind = kind;
  return step;
}

// Reads a scenario line by line, with at_ as the 0-based index of the current line. Set-up lines
// fill scenario_.setup, keys and checks fill scenario_.stages; parse moves the result out, so a
// Parser serves for one call.
class Parser {
 public:
  Parser(const std::string& text, const std::string& path) {
    scenario_.path = path;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) scenario_.lines.push_back(line);
  }

  Scenario parse() {
    while (at_ < lines().size()) parse_line();
    validate_status();
    return std::move(scenario_);
  }

 private:
  const std::vector<std::string>& lines() const { return scenario_.lines; }
  int line_number() const { return static_cast<int>(at_) + 1; }

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(scenario_.path + ":" + std::to_string(line_number()) + ": " + what);
  }

  void parse_line() {
    const std::string& line = lines()[at_];
    // Comments and blank lines are skipped between steps only; inside a block they are rows, since
    // block reads its lines itself.
    if (trim(line).empty() || line[0] == '#') {
      ++at_;
      return;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) fail("not a scenario line: " + line);
    const std::string name = line.substr(0, colon);
    const std::string value = trim(line.substr(colon + 1));
    if (name == "keys") {
      keys(line.substr(colon + 1));
    } else if (name == "screen" || name == "attributes") {
      block(name, value);
    } else if (name == "file") {
      file(value);
    } else if (name == "printer") {
      printer(value);
    } else if (name == "status") {
      Check check = check_here(Check::Kind::status);
      check.status = std::stoi(value);
      add(check);
    } else {
      setup(name, value);
    }
    // block leaves at_ on its last row, so this one step moves past a single line and a whole
    // block alike.
    ++at_;
  }

  // Keys keep their spaces: only the one after the colon is left out.
  void keys(std::string value) {
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    auto& stages = scenario_.stages;
    // A keys line after a check opens a new stage; keys lines in a row join, so "keys: AB" then
    // "keys: CD" types ABCD before the next check.
    if (stages.empty() || !stages.back().checks.empty()) stages.emplace_back();
    stages.back().keys += value;
  }

  Check check_here(Check::Kind kind) const {
    Check check;
    check.kind = kind;
    check.line = line_number();
    return check;
  }

  void add(Check check) {
    auto& stages = scenario_.stages;
    // A check ahead of all keys gets a stage with empty keys, which is due before the program
    // reads its first key.
    if (stages.empty()) stages.emplace_back();
    if (!stages.back().checks.empty() && stages.back().checks.back().kind == Check::Kind::status) {
      fail("status: must be the last check");
    }
    stages.back().checks.push_back(std::move(check));
  }

  std::pair<int, int> rows(const std::string& value) const {
    int first = 0, last = 0;
    const auto dash = value.find('-');
    try {
      first = std::stoi(value.substr(0, dash));
      last = dash == std::string::npos ? first : std::stoi(value.substr(dash + 1));
    } catch (const std::exception&) {
      fail("rows must be given as FIRST-LAST: " + value);
    }
    if (first < 0 || last > 24 || first > last) fail("rows out of 0-24: " + value);
    return {first, last};
  }

  // A block's rows follow its line; a whole screen at the end of the file
  // may leave off trailing empty rows.
  void block(const std::string& name, const std::string& value) {
    Check check = check_here(name == "screen" ? Check::Kind::screen : Check::Kind::attributes);
    if (name == "attributes" && value.empty()) fail("attributes: needs its rows, e.g. 11-15");
    if (!value.empty()) std::tie(check.first_row, check.last_row) = rows(value);
    const bool whole = value.empty();
    check.whole = whole;
    // For 11-15 the count is 5. Three rows followed by "keys:" leave two more, which resize fills
    // as empty, so rows_seen can index rows for the full range.
    const std::size_t count = static_cast<std::size_t>(check.last_row - check.first_row + 1);
    while (check.rows.size() < count && at_ + 1 < lines().size() &&
           !starts_a_step(lines()[at_ + 1])) {
      ++at_;
      check.rows.push_back(trim_right(lines()[at_], name == "screen" ? ' ' : '.'));
    }
    check.rows.resize(count);
    check.line_count = static_cast<int>(at_) + 1 - check.line + 1;
    add(check);
  }

  // "PATH size N", "PATH at OFFSET: HEX", "PATH absent".
  void file(const std::string& value) {
    const auto words = words_of(value);
    if (words.size() < 2) fail("file: needs a path and a test");
    // value is already trimmed, so it starts with the path. Cutting the path off first keeps a
    // colon in it from being taken for the one before the hex bytes.
    Check check = byte_check(words[0], value.substr(words[0].size()), "file");
    check.path = words[0];
    add(check);
  }

  void printer(const std::string& value) { add(byte_check("", value, "printer")); }

  // Shared by file and printer checks, told apart by what. A size test is assumed until the words
  // show another; absent is for files and golden for the printer, and path serves the error text
  // alone.
  Check byte_check(const std::string& path, const std::string& test, const std::string& what) {
    const bool file = what == "file";
    const auto words = words_of(test);
    if (words.empty()) fail(what + ": needs a test");
    Check check = check_here(file ? Check::Kind::file_size : Check::Kind::printer_size);
    if (words[0] == "size" && words.size() == 2) {
      check.size = std::stoll(words[1]);
    } else if (words[0] == "at" && words.size() >= 2 && test.find(':') != std::string::npos) {
      check.kind = file ? Check::Kind::file_bytes : Check::Kind::printer_bytes;
      // For "at 128: 41 42" the word is "128:"; stoll stops at the colon and gives 128.
      check.offset = std::stoll(words[1]);
      check.bytes = parse_hex_bytes(test.substr(test.find(':') + 1));
    } else if (file && words[0] == "absent" && words.size() == 1) {
      check.kind = Check::Kind::file_absent;
    } else if (!file && words[0] == "golden" && words.size() == 2) {
      check.kind = Check::Kind::printer_golden;
      check.path = words[1];
    } else {
      fail("unknown " + what + " test: " + test + (path.empty() ? "" : " (" + path + ")"));
    }
    return check;
  }

  void setup(const std::string& name, const std::string& value) {
    if (!scenario_.stages.empty()) fail(name + ": comes before the first key or check");
    if (name == "date") {
      int year = 0, month = 0, day = 0;
      if (std::sscanf(value.c_str(), "%d-%d-%d", &year, &month, &day) != 3) fail("bad date");
      scenario_.date = {year, month, day, weekday_of(year, month, day)};
    } else if (name == "year-list") {
      year_list(value);
    } else if (name == "year") {
      year(value);
    } else if (name == "property" || name == "account" || name == "payor") {
      list_entry(name, value);
    } else if (name == "fixture") {
      const auto words = words_of(value);
      if (words.empty() || words.size() > 2) fail("fixture: NAME [FOLDER]");
      Setup step = setup_of(Setup::Kind::fixture);
      step.name = words[0];
      if (words.size() == 2) step.folder = words[1];
      scenario_.setup.push_back(step);
    } else {
      fail("unknown scenario field: " + name);
    }
  }

  void year_list(const std::string& value) {
    const auto words = words_of(value);
    if (words.empty()) fail("year-list: needs the active index");
    Setup step = setup_of(Setup::Kind::year_list);
    // The active index goes in as entry 0, so run_setup treats it like the rest: "2 2=3" puts 2 in
    // byte 0 and 3 in byte 2.
    step.year_list.push_back({0, std::stoi(words[0])});
    for (std::size_t i = 1; i < words.size(); ++i) {
      const auto equals = words[i].find('=');
      if (equals == std::string::npos) fail("year-list entries are INDEX=BYTE");
      step.year_list.push_back(
          {std::stoi(words[i].substr(0, equals)), std::stoi(words[i].substr(equals + 1))});
    }
    scenario_.setup.push_back(step);
  }

  void year(const std::string& value) {
    const auto words = words_of(value);
    if (words.size() != 2 || words[1].size() != 1 || words[1][0] < 'A' || words[1][0] > 'Z') {
      fail("year: YEAR DRIVE-LETTER, e.g. year: 1991 C");
    }
    const int year = std::stoi(words[0]);
    // Accepts 1960 to 2709, which is 750 years, as many as MVND has bytes after byte 0.
    if (year < 1960 || year > 1959 + 750) fail("year out of the year list's range");
    Setup step = setup_of(Setup::Kind::year);
    step.year = year;
    step.drive = words[1][0];
    scenario_.setup.push_back(step);
    has_year_ = true;
  }

  // "N NAME", "N NAME | K" (an account's kind), "N NAME | A P" (a payor/payee's
  // tentative account and property).
  void list_entry(const std::string& list, const std::string& value) {
    if (!has_year_) fail(list + ": needs a year: line before it");
    const auto bar = value.find('|');
    const std::string head = trim(value.substr(0, bar));
    const auto space = head.find(' ');
    Setup step = setup_of(Setup::Kind::list_entry);
    step.list_letter = list == "property" ? 'I' : list == "account" ? 'A' : 'P';
    step.entry = std::stoi(head.substr(0, space));
    step.name = space == std::string::npos ? "" : trim(head.substr(space + 1));
    if (step.entry < 1 || step.entry > 250) fail("list entries are 1-250");
    if (step.name.size() > 40) fail("a name has at most 40 characters");
    const auto extra =
        bar == std::string::npos ? std::vector<std::string>{} : words_of(value.substr(bar + 1));
    // Account "5 Rent | E" stores the character E in byte40; payor "3 Bank | 12 4" stores the
    // number 12 in byte40 and 4 in byte41. A property takes nothing after the bar.
    if (list == "account" && extra.size() == 1) {
      step.byte40 = static_cast<uint8_t>(extra[0][0]);
    } else if (list == "payor" && extra.size() == 2) {
      step.byte40 = static_cast<uint8_t>(std::stoi(extra[0]));
      step.byte41 = static_cast<uint8_t>(std::stoi(extra[1]));
    } else if (!extra.empty()) {
      fail("after '|': an account's kind, or a payor/payee's account and property");
    }
    scenario_.setup.push_back(step);
  }

  void validate_status() {
    auto& stages = scenario_.stages;
    // The last stage is left out, since add already keeps a status at the end of its own stage. A
    // status is known only once the program has ended, so keys after it could not be played.
    for (std::size_t s = 0; s + 1 < stages.size(); ++s) {
      for (const auto& check : stages[s].checks) {
        if (check.kind == Check::Kind::status) {
          // Thrown directly because fail would name the line at_ stands on, which is by now past
          // the end.
          throw std::runtime_error(scenario_.path + ":" + std::to_string(check.line) +
                                   ": status: must be the last check");
        }
      }
    }
  }

  Scenario scenario_;
  std::size_t at_ = 0;
  bool has_year_ = false;
};

// ---- The program on a checkpointed keyboard ----

// A scripted keyboard that stops at the end of each stage's keys: where
// the program would wait for the next key, the stage's checks are made
// first, and until then no later key shows as waiting.
class CheckpointConsole : public ScriptedConsole {
 public:
  // ends_ holds running totals: stages that type 3 and then 2 key bytes, with a checkpoint each,
  // give 3 and 5. This relies on the stages being added before any key is read.
  void add_stage(const std::string& keys, bool checkpoint) {
    type(keys);
    if (checkpoint) ends_.push_back(keys_left());  // keys typed up to here
  }
  // Call after the last add_stage: total_ must cover all the keys, as at_checkpoint takes the keys
  // read to be total_ minus keys_left.
  void start(std::function<void(std::size_t)> on_checkpoint) {
    total_ = keys_left();
    on_checkpoint_ = std::move(on_checkpoint);
  }
  std::size_t checkpoints_reached() const { return next_; }

  uint8_t read_key() override {
    reach_checkpoints();
    return ScriptedConsole::read_key();
  }
  // A program that polls finds no key at a checkpoint and goes on to delay or read_key, where the
  // checks are made. Without this it could see a key of the next stage first.
  bool key_waiting() override { return !at_checkpoint() && ScriptedConsole::key_waiting(); }
  bool delay(int milliseconds) override {
    // A program that waits by polling and delaying may not call read_key while no key shows, so
    // the checkpoint must be passed here too or the wait would not end.
    reach_checkpoints();
    return ScriptedConsole::delay(milliseconds);
  }

 private:
  bool at_checkpoint() const {
    return next_ < ends_.size() && total_ - keys_left() == ends_[next_];
  }
  // Loops because a stage with no keys shares its end point with the one before. next_ is advanced
  // before the callback runs, so the stage being checked already counts as reached.
  void reach_checkpoints() {
    while (at_checkpoint()) on_checkpoint_(next_++);
  }

  std::vector<std::size_t> ends_;
  std::size_t total_ = 0;
  std::size_t next_ = 0;
  std::function<void(std::size_t)> on_checkpoint_;
};

Drives::Environment no_environment() {
  return [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
}

// What one scenario runs on. Members are built in the order declared, so dir must precede drives,
// which takes its path, and app comes last because its Platform takes the console, drives, printer
// and clock.
struct ScenarioRun {
  explicit ScenarioRun(CalendarDate today)
      : drives(dir.path().string(), no_environment()),
        clock(today),
        app(Platform{console, drives, printer, clock, Settings{}}) {}

  TempDir dir;
  CheckpointConsole console;
  Drives drives;
  MemoryPrinter printer;
  FixedClock clock;
  App app;
};

// ---- Set-up ----

fs::path beside_scenarios(const Scenario& scenario, const std::string& folder) {
  // The folder is a sibling of the one holding the scenario: tests/scenarios/a.txt with "golden"
  // gives tests/golden.
  return fs::path(scenario.path).parent_path().parent_path() / folder;
}

void copy_fixture(const fs::path& from, const fs::path& to) {
  if (fs::is_directory(from)) {
    for (const auto& entry : fs::directory_iterator(from)) {
      copy_fixture(entry.path(), to / entry.path().filename());
    }
  } else if (from.extension() == ".hex") {
    // A .hex file is decoded on the way, and its last extension is dropped: LEDGER.DAT.hex becomes
    // LEDGER.DAT.
    write_bytes(fs::path(to).replace_extension(), read_hex_file(from));
  } else {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
}

// Carries out the steps in the order written. year and drive hold the latest year step, and
// year_file uses them for the entries that follow; the parser has made sure that an entry has a
// year before it.
void run_setup(const Scenario& scenario, const fs::path& dir) {
  int year = 0;
  char drive = 0;
  for (const auto& step : scenario.setup) {
    switch (step.kind) {
      case Setup::Kind::year_list: {
        std::vector<uint8_t> bytes(751, 0);
        // Bytes not named stay 0, and an index above 750 makes at throw.
        for (auto [index, value] : step.year_list) bytes.at(index) = static_cast<uint8_t>(value);
        write_bytes(dir / "MVND", bytes);
        break;
      }
      case Setup::Kind::year:
        year = step.year;
        drive = step.drive;
        write_blank_year(dir, year, drive);
        break;
      case Setup::Kind::list_entry:
        write_list_entry(year_file(dir, year, drive, step.list_letter), step.entry, step.name,
                         step.byte40, step.byte41);
        break;
      case Setup::Kind::fixture: {
        const fs::path from = beside_scenarios(scenario, "fixtures") / step.name;
        if (!fs::exists(from)) throw std::runtime_error("no fixture " + from.string());
        const fs::path to = dir / step.folder;
        // A folder's contents go straight into the target, without the fixture's own name; a
        // single file is placed inside the target.
        copy_fixture(from, fs::is_directory(from) ? to : to / from.filename());
        break;
      }
    }
  }
}

// ---- Checks ----

struct Seen {
  std::vector<std::string> lines;  // the check's text with what was seen
  std::string diff;
  int line_count = 1;  // the lines of the check it replaces
};

// Turns checks into Seen results. It reads the live run, so a check sees the state of the moment,
// at a checkpoint or after the end; status stays empty until play_scenario fills it in.
struct Observer {
  const Scenario& scenario;
  ScenarioRun& run;
  std::optional<int> status;  // once the program has ended
  std::map<std::string, std::string> golden;

  Seen observe(const Check& check) {
    Seen seen = seen_by_kind(check);
    seen.line_count = check.line_count;
    return seen;
  }

  Seen seen_by_kind(const Check& check) {
    switch (check.kind) {
      case Check::Kind::screen:
        return rows_seen(check, false);
      case Check::Kind::attributes:
        return rows_seen(check, true);
      case Check::Kind::file_size:
      case Check::Kind::file_bytes:
      case Check::Kind::file_absent:
        return file_seen(check);
      case Check::Kind::printer_size:
      case Check::Kind::printer_bytes:
        return bytes_seen(check, "printer:", printer_bytes());
      case Check::Kind::printer_golden:
        return golden_seen(check);
      case Check::Kind::status:
        return status_seen(check);
    }
    return {};
  }

  std::string row_seen(int row, bool attributes) const {
    if (!attributes) return trim_right(run.console.row_text(row));
    uint8_t cells[kCols];
    for (int col = 0; col < kCols; ++col) cells[col] = run.console.attribute(row, col);
    return attribute_mask_row(cells, kCols);
  }

  // The value of each '?' cell of a row, runs of one value together.
  std::string unnamed_cells(int row) const {
    std::string text;
    for (int col = 0; col < kCols;) {
      const uint8_t value = run.console.attribute(row, col);
      // end is one past the run: cells 10 to 14 holding 1Eh read "cols 10-14 = 1Eh", and a lone
      // cell reads "col 10 = 1Eh".
      int end = col + 1;
      while (end < kCols && run.console.attribute(row, end) == value) ++end;
      if (mask_letter(value) == '?') {
        text += (text.empty() ? "" : ", ") +
                (end - col == 1 ? "col " + std::to_string(col)
                                : "cols " + std::to_string(col) + "-" + std::to_string(end - 1)) +
                " = " + hex_byte(value) + "h";
      }
      col = end;
    }
    return text;
  }

  // Records the heading and each actual row, matching or not, since rewrite replaces the whole
  // block; just the differing rows go into the diff.
  Seen rows_seen(const Check& check, bool attributes) const {
    Seen seen;
    seen.lines.push_back(attributes    ? "attributes: " + range_text(check)
                         : check.whole ? "screen:"
                                       : "screen: " + range_text(check));
    std::ostringstream diff;
    for (int row = check.first_row; row <= check.last_row; ++row) {
      const std::string actual = row_seen(row, attributes);
      const std::string& expected = check.rows[row - check.first_row];
      seen.lines.push_back(actual);
      if (actual == expected) continue;
      diff << "  row " << row << "\n    expected: " << expected << "\n    actual:   " << actual
           << "\n";
      if (attributes && actual.find('?') != std::string::npos) {
        diff << "    ? cells:  " << unnamed_cells(row) << "\n";
      }
    }
    seen.diff = diff.str();
    return seen;
  }

  static std::string range_text(const Check& check) {
    return check.first_row == check.last_row
               ? std::to_string(check.first_row)
               : std::to_string(check.first_row) + "-" + std::to_string(check.last_row);
  }

  std::vector<uint8_t> printer_bytes() const {
    return {run.printer.output.begin(), run.printer.output.end()};
  }

  // The line recorded is what a passing check would say: a missing file gives "absent" whatever
  // was asked, and a file that should be absent gives its size.
  Seen file_seen(const Check& check) const {
    const fs::path path = run.dir.path() / check.path;
    const std::string head = "file: " + check.path + " ";
    if (!fs::is_regular_file(path)) {
      Seen seen{{head + "absent"}, ""};
      if (check.kind != Check::Kind::file_absent) seen.diff = "  expected the file, found none\n";
      return seen;
    }
    const std::vector<uint8_t> bytes = read_bytes(path);
    if (check.kind == Check::Kind::file_absent) {
      return {{head + "size " + std::to_string(bytes.size())},
              "  expected no file, found one of " + std::to_string(bytes.size()) + " bytes\n"};
    }
    return bytes_seen(check, head.substr(0, head.size() - 1), bytes);
  }

  // A size, or the bytes at an offset, of a file or of what was printed.
  static Seen bytes_seen(const Check& check, const std::string& head,
                         const std::vector<uint8_t>& bytes) {
    const bool sized =
        check.kind == Check::Kind::file_size || check.kind == Check::Kind::printer_size;
    if (sized) {
      const auto size = static_cast<int64_t>(bytes.size());
      Seen seen{{head + " size " + std::to_string(size)}, ""};
      if (size != check.size) {
        seen.diff = "  size\n    expected: " + std::to_string(check.size) +
                    "\n    actual:   " + std::to_string(size) + "\n";
      }
      return seen;
    }
    std::vector<uint8_t> actual;
    for (std::size_t k = 0; k < check.bytes.size(); ++k) {
      const auto at = static_cast<std::size_t>(check.offset) + k;
      // Stops at the end of the data. The shorter list then differs from check.bytes, so data that
      // ends too soon fails: of four bytes wanted at offset 8 in a 10-byte file, two are seen.
      if (at >= bytes.size()) break;
      actual.push_back(bytes[at]);
    }
    const std::string where = " at " + std::to_string(check.offset) + ":";
    Seen seen{{head + where + " " + hex_text(actual)}, ""};
    if (actual != check.bytes) {
      seen.diff = "  bytes" + where + "\n    expected: " + hex_text(check.bytes) +
                  "\n    actual:   " + hex_text(actual) +
                  (actual.size() < check.bytes.size()
                       ? " (it ends after " + std::to_string(bytes.size()) + " bytes)"
                       : "") +
                  "\n";
    }
    return seen;
  }

  Seen golden_seen(const Check& check) {
    const fs::path path = beside_scenarios(scenario, "golden") / check.path;
    const std::string& printed = run.printer.output;
    // Stored before any comparison, so an update can write a golden file that is missing as well
    // as one that differs.
    golden[path.string()] = printed;
    Seen seen{{"printer: golden " + check.path}, ""};
    if (!fs::is_regular_file(path)) {
      seen.diff = "  no golden file " + path.string() + "\n";
      return seen;
    }
    const std::vector<uint8_t> expected = read_bytes(path);
    const std::string want(expected.begin(), expected.end());
    if (want == printed) return seen;
    // Ends at the first difference or at the end of the shorter text; there byte_at shows "(end)"
    // for the one that stopped.
    std::size_t at = 0;
    while (at < want.size() && at < printed.size() && want[at] == printed[at]) ++at;
    auto byte_at = [](const std::string& text, std::size_t k) {
      return k < text.size() ? hex_byte(static_cast<uint8_t>(text[k])) : std::string("(end)");
    };
    seen.diff = "  differs from " + check.path + " at byte " + std::to_string(at) + " (expected " +
                byte_at(want, at) + ", printed " + byte_at(printed, at) + "); " +
                std::to_string(want.size()) + " bytes expected, " + std::to_string(printed.size()) +
                " printed\n" + "    expected: " + printable(want, at) +
                "\n    printed:  " + printable(printed, at) + "\n";
    return seen;
  }

  // The text around a byte, control characters escaped.
  static std::string printable(const std::string& text, std::size_t at) {
    // Starts 20 bytes back and shows up to 60: a difference at byte 100 shows 80 to 139. The test
    // keeps the unsigned subtraction from wrapping near the start.
    const std::size_t from = at < 20 ? 0 : at - 20;
    std::string shown;
    for (std::size_t k = from; k < text.size() && k < from + 60; ++k) {
      const auto ch = static_cast<unsigned char>(text[k]);
      shown += ch == '\r'             ? "\\r"
               : ch == '\n'           ? "\\n"
               : ch == '\f'           ? "\\f"
               : ch < 32 || ch >= 127 ? "\\x" + hex_byte(ch)
                                      : std::string(1, static_cast<char>(ch));
    }
    return shown;
  }

  Seen status_seen(const Check& check) const {
    // An empty status equals no int, so *status is read here only when it holds a value.
    if (status == check.status) return {{"status: " + std::to_string(*status)}, ""};
    // While the program still waits there is no status to record, so the lines are empty and
    // rewrite drops the status line.
    return {status ? std::vector<std::string>{"status: " + std::to_string(*status)}
                   : std::vector<std::string>{},
            "  status\n    expected: " + std::to_string(check.status) + "\n    actual:   " +
                (status ? std::to_string(*status) : "still waiting for a key") + "\n"};
  }
};

std::string check_title(const Check& check, const ScenarioStage& stage) {
  return "line " + std::to_string(check.line) + ", after keys \"" + stage.keys + "\":\n";
}

// Copies the scenario's lines and, where a check starts, writes what was seen and skips line_count
// old lines. A check that was not reached is absent from seen_at and keeps its text.
std::string rewrite(const Scenario& scenario, const std::map<int, Seen>& seen_at) {
  std::ostringstream out;
  for (std::size_t i = 0; i < scenario.lines.size();) {
    const int line = static_cast<int>(i) + 1;
    auto found = seen_at.find(line);
    if (found == seen_at.end()) {
      out << scenario.lines[i++] << "\n";
      continue;
    }
    for (const auto& text : found->second.lines) out << text << "\n";
    i += static_cast<std::size_t>(found->second.line_count);
  }
  return out.str();
}

}  // namespace

// 07 07 70 70 07 gives "..RR": the trailing '.' is dropped, as block does with the expected rows.
std::string attribute_mask_row(const uint8_t* attributes, int count) {
  std::string mask;
  for (int col = 0; col < count; ++col) mask += mask_letter(attributes[col]);
  return trim_right(mask, '.');
}

Scenario parse_scenario(const std::string& text, const std::string& path) {
  return Parser(text, path).parse();
}

Scenario load_scenario(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read scenario " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_scenario(text.str(), path);
}

ScenarioOutcome play_scenario(const Scenario& scenario) {
  ScenarioRun run(scenario.date);
  run_setup(scenario, run.dir.path());
  const auto& stages = scenario.stages;
  for (std::size_t s = 0; s < stages.size(); ++s) {
    // The last stage needs no checkpoint: its checks are made after the run, when the status is
    // known.
    run.console.add_stage(stages[s].keys, s + 1 < stages.size());
  }

  Observer observer{scenario, run, std::nullopt, {}};
  std::map<int, Seen> seen_at;
  std::ostringstream diff;
  auto check_stage = [&](std::size_t s) {
    for (const auto& check : stages[s].checks) {
      Seen seen = observer.observe(check);
      if (!seen.diff.empty()) diff << check_title(check, stages[s]) << seen.diff;
      seen_at[check.line] = std::move(seen);
    }
  };
  run.console.start(check_stage);

  ScenarioOutcome outcome;
  try {
    // Running out of keys is the normal end for a program still waiting; it leaves the status
    // empty.
    outcome.status = run_program(run.app);
  } catch (const ScriptExhausted&) {
  }
  observer.status = outcome.status;
  // Checkpoints the program ended before.
  for (std::size_t s = run.console.checkpoints_reached(); s + 1 < stages.size(); ++s) {
    // A program that ends early leaves later checkpoints unmade. Their checks are listed without
    // being observed, so the state at the end does not replace their expected text.
    for (const auto& check : stages[s].checks) {
      diff << check_title(check, stages[s]) << "  not reached: the program ended with status "
           << outcome.status.value_or(-1) << "\n";
    }
  }
  if (!stages.empty()) check_stage(stages.size() - 1);
  const bool status_checked = !stages.empty() && !stages.back().checks.empty() &&
                              stages.back().checks.back().kind == Check::Kind::status;
  // An ending counts as expected only when a status line is the last check; otherwise the program
  // should still be waiting for a key.
  if (outcome.status && !status_checked) {
    diff << "the program ended with status " << *outcome.status
         << " where the scenario expects it to wait for a key\n";
  }
  if (outcome.status && run.console.keys_left() > 0) {
    diff << "the program ended with " << run.console.keys_left() << " key bytes unread\n";
  }
  outcome.diff = diff.str();
  outcome.rewritten = rewrite(scenario, seen_at);
  if (outcome.status && !status_checked) {
    // Gives the rewritten scenario the status check it lacked, so the ending is expected from then
    // on.
    outcome.rewritten += "status: " + std::to_string(*outcome.status) + "\n";
  }
  for (auto& [path, contents] : observer.golden) outcome.golden_files.push_back({path, contents});
  return outcome;
}

ScenarioOutcome play_scenario_file(const std::string& path) {
  ScenarioOutcome outcome = play_scenario(load_scenario(path));
  // Files are written only on a mismatch with the variable set, and any value will do, even an
  // empty one.
  if (outcome.diff.empty() || std::getenv("MORVANE_UPDATE_SCENARIOS") == nullptr) return outcome;
  std::ofstream(path, std::ios::trunc) << outcome.rewritten;
  for (const auto& [golden, contents] : outcome.golden_files) {
    // Binary mode keeps the printed control bytes as they are, which golden_seen compares one by
    // one.
    std::ofstream(golden, std::ios::binary | std::ios::trunc) << contents;
  }
  outcome.diff.clear();
  return outcome;
}

}  // namespace morvane::testing
