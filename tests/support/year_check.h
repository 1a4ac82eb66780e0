// What must hold of a year's files whatever was done to them: the checks
// the soak, crash and fault tests make after every stop, and a year's
// contents split transaction by transaction so that a test can say which
// transactions changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "years/year_state.h"

namespace morvane::testing {

// The bytes of a year's eight files (by letter, a missing file absent) and
// of the year list.
struct YearFilesOnDisk {
  std::map<char, std::vector<uint8_t>> files;
  std::vector<uint8_t> year_list;
  // The year's change log, kept apart: its times differ from run to run.
  std::optional<std::vector<uint8_t>> change_log;
  bool has(char letter) const { return files.count(letter) != 0; }
  const std::vector<uint8_t>& operator[](char letter) const { return files.at(letter); }
};

// The files of `year` in `drive_dir` (its names in upper case) and `year_list_file`.
YearFilesOnDisk read_year_files(const std::filesystem::path& drive_dir, int year,
                                const std::filesystem::path& year_list_file);

// Every broken rule, one text each; empty when the files are sound. Record
// files hold whole records, lists and the year list their exact sizes, the
// address file whole slots; each list's display order is a permutation of
// 1-250; every chain lies in the breakdown file and rises; every special and
// comment link names a record of its file. With `allow_torn_tail` a record
// file may end in part of a record (a crash during an append leaves one,
// and the next append at the record number writes over it).
std::vector<std::string> year_faults(const YearFilesOnDisk& year, bool allow_torn_tail = false);

// What the year's change log shows against its files: every finding of its
// chain and of the records it wrote (an unfinished last entry is accepted
// while its records hold its before- or after-images), one text each, and
// with `all_completed` every entry without its completion too (the log
// after the year has been opened again, which finishes it). A missing log
// has none.
std::vector<std::string> change_log_faults(const YearFilesOnDisk& year, bool all_completed = false);
// The change entries of the log, in order: their action and outcome (0 for
// none yet).
struct LoggedChange {
  uint16_t action = 0;
  uint8_t outcome = 0;
};
std::vector<LoggedChange> logged_changes(const YearFilesOnDisk& year);

// The next record numbers an open year holds against those its files' sizes give.
std::vector<std::string> next_number_faults(const DataFileSet& files);

// One transaction as a reader sees it: its journal record, its chain's
// records, its special name and comment, as bytes; empty past the journal's end.
std::string transaction_contents(const YearFilesOnDisk& year, uint32_t n);
uint32_t transaction_count(const YearFilesOnDisk& year);

// Each payor/payee's address as its index byte finds it (empty for none).
std::vector<std::string> addresses_seen(const YearFilesOnDisk& year);

// The transactions that are neither as in `before` nor as in `after`.
std::vector<uint32_t> transactions_in_neither(const YearFilesOnDisk& now,
                                              const YearFilesOnDisk& before,
                                              const YearFilesOnDisk& after);

// A year with something in every file: 1993 on drive C of `dir` (MVND in
// `dir`), the three transactions, names, address, special name and comment
// of the check-printing fixture.
void write_populated_year(const std::filesystem::path& dir);
inline constexpr int kPopulatedYear = 1993;

}  // namespace morvane::testing
