/*
 * Gives each test a directory of its own and runs the whole program in it. The Harness constructor
 * only wires the scripted console, drives, printer and clock into an App; the program starts with
 * run(). When the script has no more keys, ScriptExhausted unwinds the program back to run(), and
 * the screen and files stay as they were for the test to check. The directory is the first member,
 * so it exists before the drives take its path and is removed last.
 */
#include "support/harness.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/exit.h"
#include "app/startup.h"

namespace morvane::testing {
TempDir::TempDir() {
  // mkdtemp overwrites the six X's in place, so pattern then holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "morvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as empty, just like one of size 0.
std::vector<uint8_t> read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::filesystem::path> device_to_name(const TempDir& dir) {
  if (::geteuid() != 0) return std::filesystem::path("/dev/null");
  std::filesystem::path device = dir.path() / "null-device";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) return std::nullopt;
  return device;
}

Harness::Harness(std::string_view script, CalendarDate today, Settings settings, bool monochrome)
    : console(script, monochrome),
      drives(dir.path().string(),
             [this](const std::string& name) -> std::optional<std::string> {
               // Looked up at each call, so a test can fill environment after constructing the
               // Harness.
               auto found = environment.find(name);
               if (found == environment.end()) return std::nullopt;
               return found->second;
             }),
      clock(today),
      app(Platform{console, drives, printer, clock, settings}) {}

std::optional<int> Harness::run() {
  try {
    return run_program(app);
  } catch (const ScriptExhausted&) {
    return std::nullopt;
  }
}

std::string Harness::text(int r, int col, int count) const {
  return text_at(app.screen, r, col, count);
}

}  // namespace morvane::testing
