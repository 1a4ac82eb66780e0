// A year's journal files opened fresh in a temporary directory, as the
// data-file set holds them, for the journal and balance tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "journal/records.h"
#include "support/harness.h"
#include "support/year_data.h"

namespace morvane::testing {

inline constexpr char kJournalName[] = "D:\\MVN1991J";
inline constexpr char kSpecialName[] = "D:\\MVN1991S";
inline constexpr char kCommentName[] = "D:\\MVN1991C";
inline constexpr char kAddressName[] = "D:\\MVN1991E";
inline constexpr char kBreakdownName[] = "D:\\MVN1991B";

inline std::vector<uint8_t> spaces(std::size_t count) {
  return std::vector<uint8_t>(count, ' ');
}

// The fixture folder beside this file.
inline std::filesystem::path journal_fixture(const std::string& name) {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
}

// Bytes written as hex pairs; '#' starts a comment that runs to the end of the line.
inline std::vector<uint8_t> read_hex_fixture(const std::filesystem::path& path) {
  return read_hex_file(path);
}

struct YearFiles {
  // Fresh files as a new year has them: an empty journal, one filler record
  // in the special, comment and breakdown files.
  explicit YearFiles(std::string_view keys = {}, Settings settings = {})
      : h(keys, {1991, 1, 5, 6}, settings) {
    put(kSpecialName, spaces(kSpecialRecordSize));
    put(kCommentName, spaces(kCommentRecordSize));
    put(kBreakdownName, spaces(kBreakdownRecordSize));
    put(kJournalName, {});
    put(kAddressName, std::vector<uint8_t>(360, 0));
  }

  // Replaces a file's contents on disk; open_files() then opens the set.
  void put(const char* dos_name, const std::vector<uint8_t>& bytes) {
    testing::write_bytes(path(dos_name), bytes);
  }
  std::filesystem::path path(const char* dos_name) { return *h.drives.host_path(dos_name); }
  std::vector<uint8_t> bytes(const char* dos_name) { return testing::read_bytes(path(dos_name)); }

  // Opens the five files and works out the next record numbers from their sizes.
  void open_files() {
    DataFileSet& files = h.app.years.files;
    files.journal = h.drives.open(kJournalName, OpenMode::read_write);
    files.special = h.drives.open(kSpecialName, OpenMode::read_write);
    files.comment = h.drives.open(kCommentName, OpenMode::read_write);
    files.address = h.drives.open(kAddressName, OpenMode::read_write);
    files.breakdown = h.drives.open(kBreakdownName, OpenMode::read_write);
    ASSERT_TRUE(files.journal.is_open() && files.special.is_open() && files.comment.is_open() &&
                files.breakdown.is_open());
    files.next_journal = static_cast<uint32_t>(files.journal.length() / kJournalRecordSize + 1);
    files.next_special = static_cast<uint32_t>(files.special.length() / kSpecialRecordSize + 1);
    files.next_comment = static_cast<uint32_t>(files.comment.length() / kCommentRecordSize + 1);
    auto breakdown_length = files.breakdown.length();
    files.next_breakdown =
        breakdown_length == 0 ? 1 : static_cast<uint32_t>(breakdown_length / kBreakdownRecordSize);
    files.year = 1991;
    files.leap_year = false;
  }

  DataFileSet& files() { return h.app.years.files; }
  CurrentTransaction& current() { return h.app.journal.current; }

  Harness h;
};

// A receipt or disbursement record with the fields most tests vary.
inline JournalRecord journal_record(int32_t amount, uint8_t bank1, uint8_t bank2 = kNotUsed,
                                    uint8_t bank3 = kNotUsed) {
  JournalRecord record;
  record.flags = static_cast<uint8_t>((bank1 << 2) | (bank2 << 4) | (bank3 << 6));
  record.amount = amount;
  record.month = 1;
  record.day = 5;
  return record;
}

inline std::vector<uint8_t> journal_bytes(const std::vector<JournalRecord>& records) {
  std::vector<uint8_t> bytes;
  for (const auto& record : records) {
    auto encoded = encode(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

}  // namespace morvane::testing
