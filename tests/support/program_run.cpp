#include "support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "app/startup.h"
#include "platform/scripted_console.h"
#include "support/year_check.h"

namespace morvane::testing {

ProgramRun run_program_on(const std::filesystem::path& dir, std::string_view keys,
                          const Environment& environment) {
  ScriptedConsole console(keys);
  Drives drives(dir.string(),
                [&environment](const std::string& name) -> std::optional<std::string> {
                  auto found = environment.find(name);
                  if (found == environment.end()) return std::nullopt;
                  return found->second;
                });
  MemoryPrinter printer;
  FixedClock clock({1993, 12, 20, 1});
  auto app = std::make_unique<App>(Platform{console, drives, printer, clock, Settings{}});
  ProgramRun run;
  try {
    run.status = run_program(*app);
  } catch (const ScriptExhausted&) {
  }
  run.write_points = drives.write_points();
  run.screen = console.screen_text();
  run.next_number_faults = next_number_faults(app->years.files);
  return run;
}

int run_program_in_child(const std::filesystem::path& dir, std::string_view keys,
                         const Environment& environment) {
  pid_t child = ::fork();
  if (child == 0) {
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
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

}  // namespace morvane::testing
