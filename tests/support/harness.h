// A whole program on a scripted keyboard, a temporary working directory, an
// in-memory printer and a fixed clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "platform/scripted_console.h"

namespace morvane::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
// A device node a test may name as a file to write: /dev/null, which only
// root could replace, or as root one made in `dir` (the null device), so
// that a fault under test replaces nothing of the host; nothing as root
// when no device can be made there.
std::optional<std::filesystem::path> device_to_name(const TempDir& dir);

struct Harness {
  explicit Harness(std::string_view script = {}, CalendarDate today = {2026, 12, 20, 0},
                   Settings settings = {}, bool monochrome = false);

  // Runs the program from start-up: its exit status, or nothing when the
  // script ran out while it waited for a key.
  std::optional<int> run();
  // Runs `step` until it returns or the script runs out.
  template <typename Step>
  bool run_step(Step&& step) {
    try {
      step(app);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  std::string row(int r) const { return console.row_text(r); }
  std::string text(int r, int col, int count) const;
  uint8_t attribute(int r, int col) const { return console.attribute(r, col); }
  std::filesystem::path file(const std::string& name) const { return dir.path() / name; }

  TempDir dir;
  ScriptedConsole console;
  Drives drives;
  MemoryPrinter printer;
  FixedClock clock;
  App app;
  // What the program's drives find in the environment (MORVANE_DRIVE_A, ...).
  std::map<std::string, std::string> environment;
};

}  // namespace morvane::testing
