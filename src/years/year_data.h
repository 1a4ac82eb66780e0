// One year's eight data files as the command-line tool reads them: their
// bytes as far as the program's record numbers reach, their sizes on disk,
// the names to report them by, and the three lists as the program loads
// them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lists/list_state.h"
#include "years/year_state.h"

namespace morvane {

struct YearData {
  int year = 0;
  bool leap_year = false;
  // Indexed by DataFile.
  std::array<std::string, 8> names;  // as shown in messages: the file's path
  std::array<std::int64_t, 8> sizes{};
  std::array<std::vector<uint8_t>, 8> bytes;
  // The lists as the program holds them: a short file read over zeros, the
  // display order repaired.
  ListState lists;

  const std::vector<uint8_t>& of(DataFile file) const { return bytes[static_cast<int>(file)]; }
  std::vector<uint8_t>& of(DataFile file) { return bytes[static_cast<int>(file)]; }
  const std::string& name(DataFile file) const { return names[static_cast<int>(file)]; }
  std::int64_t size(DataFile file) const { return sizes[static_cast<int>(file)]; }
};

// Fills `lists` from the list files' bytes, as the program loads them.
void load_year_lists(YearData& data);

}  // namespace morvane
