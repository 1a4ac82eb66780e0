// Writes a generated year for the end-to-end test and the benchmark of
// morvane-tool: generate_tool_year DIR [YEAR [DRIVE]].
#include <charconv>
#include <exception>
#include <iostream>
#include <string_view>

#include "support/tool_year.h"
#include "years/year_state.h"

namespace {

constexpr char kUsage[] =
    "usage: generate_tool_year DIR [YEAR [DRIVE]]\n"
    "Writes MVND into DIR, naming YEAR (default 1991) the active year on drive\n"
    "DRIVE (default C), and the year's eight files, 9,999 transactions and\n"
    "65,285 shares, into DIR/DRIVE.\n";

}  // namespace

// Exits with 0 on success, 1 when writing the year fails and 2 for a bad command line or help that
// could not be printed.
int main(int argc, char** argv) {
  // Runs before the argument count is checked, so -h works in any position. The first option met
  // decides: "-x -h" is refused for -x.
  for (int at = 1; at < argc; ++at) {
    const std::string_view arg = argv[at];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      // The flush brings a failed write to light here, while the exit status can still report it.
      return std::cout.flush() ? 0 : 2;
    }
    // No option is known: a DIR beginning with '-' is taken for one, not made.
    if (arg.starts_with("-")) {
      std::cerr << "generate_tool_year: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }
  if (argc < 2 || argc > 4) {
    std::cerr << kUsage;
    return 2;
  }
  morvane::testing::ToolYearShape shape;
  if (argc > 2) {
    const std::string_view year = argv[2];
    const auto [end, error] = std::from_chars(year.data(), year.data() + year.size(), shape.year);
    // from_chars stops at the first character that is not a digit, so "1991x" parses as 1991 and
    // only the end check refuses it. The message spells out the range and must follow kFirstYear
    // and kLastYear.
    if (error != std::errc{} || end != year.data() + year.size() ||
        shape.year < morvane::kFirstYear || shape.year > morvane::kLastYear) {
      std::cerr << "generate_tool_year: YEAR is one of 1960-2086, not " << year << "\n";
      return 2;
    }
  }
  if (argc > 3) {
    const std::string_view drive = argv[3];
    // The size test comes first, so an empty argument never reaches drive[0]. Lower case is
    // refused.
    if (drive.size() != 1 || drive[0] < 'A' || drive[0] > 'Z') {
      std::cerr << "generate_tool_year: DRIVE is a letter A-Z, not " << drive << "\n";
      return 2;
    }
    shape.drive = drive[0];
  }
  try {
    morvane::testing::write_tool_year(argv[1], shape);
  } catch (const std::exception& error) {
    std::cerr << "generate_tool_year: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
