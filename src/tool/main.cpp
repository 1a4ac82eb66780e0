// morvane-tool: export, balances and checks of a year's files from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "tool/tool_commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const morvane::Drives::Environment environment = morvane::process_environment();
  morvane::Drives drives(morvane::current_directory(), environment);
  const morvane::Settings settings = morvane::read_settings(environment);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return morvane::run_tool(args, drives, settings, std::cout, std::cerr);
}
