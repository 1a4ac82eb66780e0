// A program state over a year's journal and breakdown files, written to a
// scratch folder of their own as drive D's 1991, for the benchmarks that
// read them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/app.h"
#include "platform/printer.h"
#include "platform/scripted_console.h"

namespace morvane {

// The bytes of a generated journal file and breakdown file.
struct YearBytes {
  std::vector<uint8_t> journal;
  std::vector<uint8_t> breakdown;
};

struct BenchYearFiles {
  explicit BenchYearFiles(const YearBytes& year);
  ~BenchYearFiles();
  BenchYearFiles(const BenchYearFiles&) = delete;
  BenchYearFiles& operator=(const BenchYearFiles&) = delete;

  std::filesystem::path dir;
  ScriptedConsole console;
  Drives drives;
  MemoryPrinter printer;
  FixedClock clock{{1991, 12, 31, 2}};
  App app;
};

}  // namespace morvane
