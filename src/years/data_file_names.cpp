/*
 * Turns a year and its drive code into file names, and file lengths into the record numbers where
 * appending goes on. The next-record functions share one count of whole records, while the read
 * limits and blank contents rest on the same record sizes. Nothing here opens a file or keeps
 * state.
 */
#include "years/data_file_names.h"

#include <algorithm>

#include "journal/records.h"
#include "lists/list_file.h"
#include "years/year_list.h"

namespace morvane {
namespace {

// A file longer than any link can reach (a sparse one, however large) counts
// as one record past that: every limit then sees it as full, and no count
// wraps to a small number that names a record in use.
constexpr std::int64_t kMostRecordsCounted = std::int64_t{kMaxLinkedRecord} + 1;

// A partial record at the end is not counted: with 100-byte records, 250 bytes count as 2. The cap
// is applied before the cast narrows the value.
uint32_t records_in(std::int64_t length, int record_size) {
  if (length <= 0) return 0;
  return static_cast<uint32_t>(std::min(length / record_size, kMostRecordsCounted));
}

}  // namespace

DataFileNames data_file_names(int year, uint8_t code) {
  DataFileNames result;
  std::string drive = std::string(1, drive_letter(code)) + ":\\";
  // For 1991 in the subdirectory of D the prefix becomes D:\MVN\MVN1991; in the root it is
  // D:\MVN1991 and `directory` stays empty, so build_data_file_names makes none.
  if (is_subdirectory_code(code)) {
    result.directory = drive + "MVN";
    drive = result.directory + "\\";
  }
  result.folder = drive;
  result.prefix = drive + "MVN" + std::to_string(year);
  // The letters stand in DataFile order, which lets the names be indexed by it.
  for (std::size_t at = 0; at < kDataFileLetters.size(); ++at) {
    result.names[at] = result.prefix + kDataFileLetters[at];
  }
  return result;
}

DataFile list_file_of(ListKind kind) {
  switch (kind) {
    case kPropertyList:
      return DataFile::property_list;
    case kAccountList:
      return DataFile::account_list;
    case kPayorPayeeList:
      break;
  }
  return DataFile::payor_payee_list;
}

const std::string& list_file_name(const DataFileSet& files, ListKind kind) {
  return files.name(list_file_of(kind));
}

uint32_t next_journal_record(std::int64_t length) {
  return records_in(length, kJournalRecordSize) + 1;
}
uint32_t next_special_record(std::int64_t length) {
  return records_in(length, kSpecialRecordSize) + 1;
}
uint32_t next_comment_record(std::int64_t length) {
  return records_in(length, kCommentRecordSize) + 1;
}
// Numbering starts at 0, so the count is itself the next number: three records, 0 to 2, give 3.
uint32_t next_breakdown_record(std::int64_t length) {
  // Record 0 is never used: '*' names property 250 + the first record.
  return std::max(1u, records_in(length, kBreakdownRecordSize));
}

std::size_t readable_bytes(DataFile file) {
  switch (file) {
    case DataFile::journal:
      return std::size_t{kMaxTransactions} * kJournalRecordSize;
    case DataFile::breakdown:
      return (std::size_t{kMaxBreakdownRecord} + 1) * kBreakdownRecordSize;
    case DataFile::special:
      return std::size_t{kMaxLinkedRecord} * kSpecialRecordSize;
    case DataFile::comment:
      return std::size_t{kMaxLinkedRecord} * kCommentRecordSize;
    case DataFile::address:
      // The offset just past the last slot is the length of the whole file.
      return std::size_t{address_slot_offset(kLastAddressSlot + 1)};
    default:
      return kListFileSize;
  }
}

std::vector<uint8_t> blank_journal_file_contents(DataFile file) {
  switch (file) {
    case DataFile::special:
      return std::vector<uint8_t>(kSpecialRecordSize, ' ');
    case DataFile::comment:
      return std::vector<uint8_t>(kCommentRecordSize, ' ');
    case DataFile::address:
      return std::vector<uint8_t>(kBlankAddressFileSize, 0);
    // This one record fills the unused number 0, so the first breakdown still gets 1.
    case DataFile::breakdown:
      return std::vector<uint8_t>(kBreakdownRecordSize, ' ');
    default:
      return {};
  }
}

}  // namespace morvane
