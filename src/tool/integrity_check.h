// The integrity check of a year's files: every inconsistency the program
// could trip over, each with its file and the record, item or slot it is in.
#pragma once

#include <string>
#include <vector>

#include "years/year_data.h"

namespace morvane {

struct Finding {
  DataFile file = DataFile::journal;
  std::string text;  // "record 12: ...", "item 3: ...", or about the whole file
  bool operator==(const Finding&) const = default;
};

// Sizes that are not whole records, files longer than their record numbers
// reach, display orders that are not a permutation, list entries in use
// without a name, bank codes that make no kind, dates that do not exist,
// links past the end of their file, special and comment records that two
// transactions link, allocation chains that do not rise, share records or
// do not add up to their amount, and address slots outside the file or
// shared. Deleted transactions are checked too: they can be restored. One
// pass, linear in the size of the files.
std::vector<Finding> check_year(const YearData& data);

// "<file name>: <text>".
std::string finding_line(const YearData& data, const Finding& finding);

}  // namespace morvane
