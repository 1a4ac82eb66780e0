/*
 * Runs the whole program against a directory on disk with scripted keys and gathers what a test
 * can look at afterwards. run_program_on builds the console, drives, printer and fixed clock, lets
 * the caller prepare the drives, runs until the program ends or the keys run out, and then reads
 * the results from those same objects. run_program_in_child does this behind a fork and hands back
 * only a wait status.
 */
#include "support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "app/startup.h"
#include "platform/scripted_console.h"
#include "support/year_check.h"

namespace morvane::testing {
namespace {

// Keeps every row that tells of a failure as it is shown.
class WatchingConsole : public ScriptedConsole {
 public:
  using ScriptedConsole::ScriptedConsole;
  void present() override {
    ScriptedConsole::present();
    for (int row = 0; row < 25; ++row) {
      std::string text = row_text(row);
      bool failure = text.find("Error") != std::string::npos ||
                     text.find("Cannot") != std::string::npos ||
                     text.find("Not Recorded") != std::string::npos;
      // A lone failure row that stays up over many draws is kept once, because it equals the last
      // one kept.
      if (failure && (failures.empty() || failures.back() != text)) failures.push_back(text);
    }
  }
  std::vector<std::string> failures;
};

}  // namespace

ProgramRun run_program_on(const std::filesystem::path& dir, std::string_view keys,
                          const Environment& environment,
                          const std::function<void(Drives&)>& prepare) {
  WatchingConsole console(keys);
  Drives drives(dir.string(),
                [&environment](const std::string& name) -> std::optional<std::string> {
                  auto found = environment.find(name);
                  if (found == environment.end()) return std::nullopt;
                  return found->second;
                });
  // Comes before the App is built, so faults set here are in place at start-up.
  if (prepare) prepare(drives);
  MemoryPrinter printer;
  FixedClock clock({1993, 12, 20, 1});
  auto app = std::make_unique<App>(Platform{console, drives, printer, clock, Settings{}});
  ProgramRun run;
  try {
    run.status = run_program(*app);
  } catch (const ScriptExhausted&) {
  }
  run.write_points = drives.write_points();
  run.faults_left = drives.faults_waiting();
  run.screen = console.screen_text();
  run.next_number_faults = next_number_faults(app->years.files);
  run.failures_shown = console.failures;
  return run;
}

int run_program_in_child(const std::filesystem::path& dir, std::string_view keys,
                         const Environment& environment) {
  pid_t child = ::fork();
  if (child == 0) {
    // 100 means the keys ran out and 101 an exception; a program that ends by itself gives its own
    // status.
    int status = 100;
    try {
      ProgramRun run = run_program_on(dir, keys, environment);
      if (run.status) status = *run.status;
    } catch (...) {
      status = 101;
    }
    ::_exit(status);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Copying without an overwrite option fails on files that exist, hence the removal.
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

}  // namespace morvane::testing
