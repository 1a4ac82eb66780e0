/*
 * Sets up and tears down a year on disk for benchmarks. The constructor makes a randomly named
 * scratch folder, roots the drives in it, writes both images through them and leaves the open
 * files in the app's state. The destructor closes those files before deleting the folder.
 */
#include "bench_year.h"

#include <random>
#include <string>
#include <system_error>

namespace morvane {
namespace {

std::filesystem::path unique_temp_dir() {
  std::random_device entropy;
  auto dir = std::filesystem::temp_directory_path() /
             ("morvane-bench-" + std::to_string(entropy()) + std::to_string(entropy()));
  std::filesystem::create_directories(dir);
  return dir;
}

File written(Drives& drives, const char* name, const std::vector<uint8_t>& bytes) {
  File file = drives.open(name, OpenMode::create_truncate);
  file.write_at(0, bytes.data(), bytes.size());
  file.commit();
  return file;
}

}  // namespace

// The folder must exist before the drives, which take its path, and the app takes the drives in
// turn.
BenchYearFiles::BenchYearFiles(const YearBytes& year)
    : dir(unique_temp_dir()),
      drives(dir.string(), [](const std::string&) -> std::optional<std::string> { return {}; }),
      app(Platform{console, drives, printer, clock, Settings{}}) {
  DataFileSet& files = app.years.files;
  files.journal = written(drives, "D:\\MVN1991J", year.journal);
  files.breakdown = written(drives, "D:\\MVN1991B", year.breakdown);
}

BenchYearFiles::~BenchYearFiles() {
  app.years.files.journal.close();
  app.years.files.breakdown.close();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace morvane
