// The whole program run on a directory of the test's own (a world kept on
// disk between runs), in this process or in a child process that may be
// killed part way.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {
class Drives;
}

namespace morvane::testing {

using Environment = std::map<std::string, std::string>;

struct ProgramRun {
  std::optional<int> status;                    // the exit status; nothing when the keys ran out
  long write_points = 0;                        // Drives::write_points at the end
  int faults_left = 0;                          // Drives::faults_waiting at the end
  std::string screen;                           // the 25 rows as last drawn
  std::vector<std::string> next_number_faults;  // of the year open at the end
  // Every row that told of a failure ("Error", "Cannot", "Not Recorded") when shown.
  std::vector<std::string> failures_shown;
};

// Runs the program from start-up in `dir` (working directory and drives).
// `prepare` may set faults on the drives first.
ProgramRun run_program_on(const std::filesystem::path& dir, std::string_view keys,
                          const Environment& environment = {},
                          const std::function<void(Drives&)>& prepare = {});

// The same in a forked child, which ends with _exit; its wait status.
int run_program_in_child(const std::filesystem::path& dir, std::string_view keys,
                         const Environment& environment = {});

// A fresh copy of the tree at `from` at `to` (removed first).
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace morvane::testing
