// State of the accounting years: the year list and the active year's data files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "lists/list_file.h"
#include "platform/files.h"

namespace morvane {

inline constexpr int kYearListSize = 751;

// Years the program keeps books for. Byte 0 of the year list is the active
// year minus kYearIndexBase, read as a signed byte, so 127 is the highest
// index it can hold.
inline constexpr int kYearIndexBase = 1959;
inline constexpr int kFirstYear = 1960;
inline constexpr int kLastYear = 2086;
static_assert(kLastYear - kYearIndexBase == 127);

struct YearList {
  std::array<uint8_t, kYearListSize> bytes{};
};

// The eight files of a year, each the name prefix followed by its letter.
enum class DataFile {
  property_list,
  account_list,
  payor_payee_list,
  journal,
  special,
  comment,
  address,
  breakdown
};
inline constexpr std::array<char, 8> kDataFileLetters = {'I', 'A', 'P', 'J', 'S', 'C', 'E', 'B'};

// The letter of a file, as its name ends and as the change log names it.
constexpr char data_file_letter(DataFile file) {
  return kDataFileLetters[static_cast<std::size_t>(file)];
}
// The file of a letter of the eight; nothing for any other.
constexpr std::optional<DataFile> data_file_of_letter(char letter) {
  for (std::size_t at = 0; at < kDataFileLetters.size(); ++at) {
    if (kDataFileLetters[at] == letter) return static_cast<DataFile>(at);
  }
  return std::nullopt;
}
// The letters of the four transaction files, as writes name them.
inline constexpr char kJournalLetter = data_file_letter(DataFile::journal);
inline constexpr char kBreakdownLetter = data_file_letter(DataFile::breakdown);
inline constexpr char kSpecialLetter = data_file_letter(DataFile::special);
inline constexpr char kCommentLetter = data_file_letter(DataFile::comment);
inline constexpr char kAddressLetter = data_file_letter(DataFile::address);

// The active year's file names, its open journal files and the next record numbers.
struct DataFileSet {
  std::string prefix;     // e.g. D:\MVN\MVN1991
  std::string directory;  // e.g. D:\MVN when the year lives in a subdirectory, else empty
  std::array<std::string, 8> names;  // indexed by DataFile
  File journal;
  File special;
  File comment;
  File address;
  File breakdown;
  // Opened on the journal file while the year is active, so that a second
  // copy of the program cannot append at the same record numbers.
  bool locked = false;
  uint32_t next_journal = 1;
  uint32_t next_special = 1;
  uint32_t next_comment = 1;
  uint32_t next_breakdown = 1;
  AddressIndex address_index{};
  bool leap_year = false;
  int year = 1993;
  std::string year_text;        // "1993"
  std::string year_two_digits;  // "93"
  std::string bottom_line;      // "YEAR 1993"

  const std::string& name(DataFile file) const { return names[static_cast<int>(file)]; }
  // The open file of a journal file or the address file; nullptr for a
  // list, which is read whole and never held open.
  File* open_file(DataFile file) {
    switch (file) {
      case DataFile::journal:
        return &journal;
      case DataFile::special:
        return &special;
      case DataFile::comment:
        return &comment;
      case DataFile::address:
        return &address;
      case DataFile::breakdown:
        return &breakdown;
      default:
        return nullptr;
    }
  }
};

struct YearState {
  YearList year_list;
  DataFileSet files;
  // The year last confirmed in the chooser (or read at start-up) and its drive code.
  int active_year = 1993;
  uint8_t active_drive = 0;
};

}  // namespace morvane
