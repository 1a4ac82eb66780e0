// Writes a generated year for the end-to-end test and the benchmark of
// morvane-tool: generate_tool_year DIR [YEAR [DRIVE]].
#include <cstdlib>
#include <exception>
#include <iostream>

#include "support/tool_year.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: generate_tool_year DIR [YEAR [DRIVE]]\n";
    return 2;
  }
  morvane::testing::ToolYearShape shape;
  if (argc > 2) shape.year = std::atoi(argv[2]);
  if (argc > 3) shape.drive = argv[3][0];
  try {
    morvane::testing::write_tool_year(argv[1], shape);
  } catch (const std::exception& error) {
    std::cerr << "generate_tool_year: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
