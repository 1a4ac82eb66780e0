// A year's data set on disk, as the program itself makes it blank, so that
// a test can start the program straight into the main menu.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morvane::testing {

// An 11000-byte blank list file image.
std::vector<uint8_t> blank_list_file();

// Makes `year` active on drive letter `drive` in MVND of `dir` (keeping the
// drives of other years when MVND is there already), and writes the
// year's eight blank files in dir/<drive>/ (their names in `letter_case`:
// "MVN1993I" or "mvn1993i").
enum class NameCase { upper, lower };
void write_blank_year(const std::filesystem::path& dir, int year, char drive,
                      NameCase letter_case = NameCase::upper);

// The host path of one of the year's files, e.g. year_file(dir, 1993, 'C', 'J').
std::filesystem::path year_file(const std::filesystem::path& dir, int year, char drive, char letter,
                                NameCase letter_case = NameCase::upper);

}  // namespace morvane::testing
