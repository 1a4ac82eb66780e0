// morvane: real-estate accounting in an 80x25 terminal.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/startup.h"
#include "platform/host.h"
#include "platform/terminal_console.h"

int main() {
  using namespace morvane;
  ignore_broken_pipes();
  std::string error;
  std::unique_ptr<Console> console = open_terminal_console(error);
  if (!console) {
    std::fprintf(stderr, "morvane: %s\n", error.c_str());
    return 1;
  }
  std::string working_dir = current_directory();
  Drives drives(working_dir, process_environment());
  std::unique_ptr<Printer> printer =
      open_system_printer(working_dir, std::getenv("MORVANE_PRINTER"));
  SystemClock clock;
  Platform platform{*console, drives, *printer, clock, read_settings(process_environment())};
  auto app = std::make_unique<App>(platform);
  int status = 1;
  try {
    status = run_program(*app);
  } catch (const TerminalGone&) {
    // As on a hang-up: every record is already committed; put back what can be put back.
    console->shut_down();
    return 1;
  } catch (const std::exception& failure) {
    console->shut_down();
    std::fprintf(stderr, "morvane: %s\n", failure.what());
    return 2;
  }
  console->shut_down();
  return status;
}
