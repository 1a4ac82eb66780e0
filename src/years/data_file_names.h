// The names of a year's data files and what follows from the files' sizes:
// plain rules that the program and the command-line companion share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "journal/dates.h"
#include "lists/list_state.h"
#include "years/year_state.h"

namespace morvane {

// Prefix, directory and the eight file names of `year` on drive code
// `code`; `directory` is only the MVN subdirectory to make, `folder` where
// the files lie ("D:\" or "D:\MVN\").
struct DataFileNames {
  std::string prefix;
  std::string directory;
  std::string folder;
  std::array<std::string, 8> names;
};
DataFileNames data_file_names(int year, uint8_t code);

// The file of each list kind.
DataFile list_file_of(ListKind kind);
const std::string& list_file_name(const DataFileSet& files, ListKind kind);

// Next record numbers from the lengths of the files; a file longer than its
// record numbers reach gives a number past every limit.
uint32_t next_journal_record(std::int64_t length);
uint32_t next_special_record(std::int64_t length);
uint32_t next_comment_record(std::int64_t length);
uint32_t next_breakdown_record(std::int64_t length);

// The most bytes of each file that record numbers can reach: journal
// records 1-9,999, breakdown records 0-65,535, special and comment records
// up to the highest link, the address index and its 250 slots, and a whole
// list image. Nothing past it is ever read, however long a damaged (or
// sparse) file is: not by the tool, nor by the change log's baseline.
std::size_t readable_bytes(DataFile file);

// What a journal file holds when the user has it made blank.
std::vector<uint8_t> blank_journal_file_contents(DataFile file);

}  // namespace morvane
