// A year's data set on disk, as the program itself makes it blank, so that
// a test can start the program straight into the main menu.
#pragma once

#include <cstdint>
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

// Stores entry n (1-250) of a list file: its name as if typed into the
// empty name field (NULs after it) and its bytes 40 and 41.
void write_list_entry(const std::filesystem::path& list_file, int n, const std::string& name,
                      uint8_t byte40 = 0, uint8_t byte41 = 0);

// Bytes written as hex pairs separated by blanks; "20*40" is 40 bytes 20h.
std::vector<uint8_t> parse_hex_bytes(const std::string& text);
// A hex fixture: hex pairs, '#' starting a comment that runs to the end of the line.
std::vector<uint8_t> read_hex_file(const std::filesystem::path& path);

}  // namespace morvane::testing
