// A deterministic accounting year written to disk as the program keeps it:
// the year list, the three lists with names (some with the commas and
// colons that plain-text accounting reads as separators), bank names and
// statement dates, and a journal of receipts, disbursements, transfers and
// deleted records, with special payor/payees, comments, cleared items and
// allocations over many properties.
#pragma once

#include <cstdint>
#include <filesystem>

namespace morvane::testing {

struct ToolYearShape {
  int year = 1991;
  char drive = 'C';
  uint32_t transactions = 9999;
  uint32_t shares = 65285;  // breakdown records, spread over every fourth transaction
  uint32_t seed = 17;
};

// Writes MVND (the year active on the drive) in `dir` and the year's eight
// files in the drive's directory dir/<drive>.
void write_tool_year(const std::filesystem::path& dir, const ToolYearShape& shape);

}  // namespace morvane::testing
