// Screen scenario files: what a user has on disk, what they type, and what
// they then see on the screen, in the files and on the printer.
//
// A scenario is a list of lines, read from the top. '#' starts a comment line.
// First the set-up (all optional, before the first key or check):
//
//   date: 2026-12-20           the fixed clock (this is the default)
//   year-list: 34 34=67        MVND with byte 0 = 34 and byte 34 = 67, the rest 0
//   year: 1991 D               1991 made active on drive D (in MVND, kept if there
//                              already) and its eight files written blank in D/;
//                              the last year: line is the active year
//   property: 3 PINE ROAD      an entry of the last year:'s property list
//   account: 2 REPAIRS | D     an account and its kind (R or D; leave it off for none)
//   payor: 1 SMITH | 2 3       a payor/payee, its tentative account and property
//   fixture: NAME [FOLDER]     tests/fixtures/NAME (a file or a folder) copied into
//                              the working directory or FOLDER in it; a NAME.hex
//                              file becomes NAME, decoded from hex pairs ('#' to
//                              the end of a line is a comment)
//
// Then keys and checks in turn. The keys are typed in order (several keys:
// lines run on; syntax of platform/key_script.h); the checks that follow
// them are made where the program then waits for the next key, before the
// keys after them arrive, so one file can check a screen at several points:
//
//   keys: x{Down}
//   screen:                    the 25 rows follow, trailing blanks left off
//   screen: 10-12              only rows 10-12 follow
//   attributes: 11-15          an attribute mask of rows 11-15 follows, one
//                              character per cell, trailing '.' left off:
//                                .  07h plain            R  70h reverse
//                                E  4Fh message colour   M  17h menu panel
//                                B  1Fh chooser box      H  06h heading
//                                W  0Fh bright           ?  anything else
//                              (the diff names the value of a '?' cell)
//   file: D/MVN1991I size 11000        a file's size (paths below the working
//   file: D/MVN1991I at 1: 03 01 02    directory), the bytes at an offset,
//   file: D/MVN1991X absent            or that there is no such file
//   printer: size 0                    what was printed: its size, the bytes
//   printer: at 0: 08 0D               at an offset, or all of it against
//   printer: golden lists_print.prn    tests/golden/NAME
//   status: 1                  the program ended with this status (only last;
//                              without it the program must still be waiting)
//
// Bytes are hex pairs separated by blanks; 20*40 stands for 40 bytes 20h.
// Checks before the first keys are made where the program first waits.
// A block holds exactly its rows; it ends early only at the end of the file
// (trailing empty rows left off) or at a line that starts keys or a check,
// so a new check can be written with no rows for the update to fill in.
// A wrong check fails with a diff that names the line of the check and shows
// what was expected and what was there; keys the program never read are
// reported too. With MORVANE_UPDATE_SCENARIOS=1 a failing file is rewritten
// with what was seen (a golden printer file too); set-up, keys and comments
// stay as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace morvane::testing {

// One set-up line, run in file order before the program starts.
struct ScenarioSetup {
  enum class Kind { year_list, year, list_entry, fixture };
  Kind kind = Kind::year;
  std::vector<std::pair<int, int>> year_list;  // (index, byte)
  int year = 0;
  char drive = 0;
  char list_letter = 0;  // 'I', 'A' or 'P'
  int entry = 0;
  std::string name;  // entry name, or the fixture's name
  uint8_t byte40 = 0, byte41 = 0;
  std::string folder;  // where a fixture goes
};

struct ScenarioCheck {
  enum class Kind {
    screen,
    attributes,
    file_size,
    file_bytes,
    file_absent,
    printer_size,
    printer_bytes,
    printer_golden,
    status
  };
  Kind kind = Kind::screen;
  int line = 0;        // 1-based line of the check in the file
  int line_count = 1;  // with the rows of its block
  int first_row = 0, last_row = 24;
  bool whole = false;             // a screen: of all 25 rows
  std::vector<std::string> rows;  // expected screen text or attribute mask
  std::string path;               // a file below the working directory, or a golden file
  int64_t offset = 0;
  int64_t size = 0;
  std::vector<uint8_t> bytes;
  int status = 0;
};

// Keys typed, then the checks made where the program waits after them.
struct ScenarioStage {
  std::string keys;
  std::vector<ScenarioCheck> checks;
};

struct Scenario {
  std::string path;
  CalendarDate date{2026, 12, 20, 0};
  std::vector<ScenarioSetup> setup;
  std::vector<ScenarioStage> stages;
  std::vector<std::string> lines;  // the file as written
};

struct ScenarioOutcome {
  std::optional<int> status;  // nothing when the program still waits for a key
  std::string diff;           // empty when every check held
  std::string rewritten;      // the file as it would be with what was seen
  // Golden files (path, contents) as they would be with what was printed.
  std::vector<std::pair<std::string, std::string>> golden_files;
};

// `path` names the scenario file; fixtures and golden files are found from
// its folder (../fixtures, ../golden).
Scenario parse_scenario(const std::string& text, const std::string& path);
Scenario load_scenario(const std::string& path);
ScenarioOutcome play_scenario(const Scenario& scenario);
// What play_scenario does for a scenario file, and with
// MORVANE_UPDATE_SCENARIOS=1 rewrites it (and its golden files) when a check fails.
ScenarioOutcome play_scenario_file(const std::string& path);

// One row of an attribute mask.
std::string attribute_mask_row(const uint8_t* attributes, int count);

}  // namespace morvane::testing
