// Screen scenario files: what a user types and the 25 rows they then see.
//
//   # what the scenario shows
//   date: 2026-12-20              (optional; the fixed clock)
//   fixture: NAME                 (optional; tests/fixtures/NAME copied into the working directory)
//   year-list: 34 34=67           (optional; MVND with byte 0 = 34 and byte 34 = 67)
//   keys: x{Down}{Enter}
//   status: 1                     (optional; the program must end with this status)
//   screen:
//   ...25 rows, trailing blanks left off...
//
// With MORVANE_UPDATE_SCENARIOS=1 the file's screen is rewritten from what was seen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace morvane::testing {

struct Scenario {
  std::string path;
  CalendarDate date{2026, 12, 20, 0};
  std::string fixture;
  std::vector<std::pair<int, int>> year_list;  // (index, byte)
  std::string keys;
  std::optional<int> status;
  std::vector<std::string> header;  // the lines before "screen:"
  std::vector<std::string> screen;
};

struct ScenarioOutcome {
  std::optional<int> status;
  std::vector<std::string> screen;
  std::string diff;  // empty when everything matched
};

Scenario load_scenario(const std::string& path);
ScenarioOutcome play_scenario(const Scenario& scenario);

}  // namespace morvane::testing
