// Appending to a year's change log (MVNyyyyL, beside the year's eight
// files): every record written whole and committed before the call
// returns, every failure returned with the file's name for "Error Writing".
// Through the platform's Drives and File only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "changelog/change_log.h"
#include "journal/records.h"
#include "platform/files.h"

namespace morvane {

// Who and when, for every entry: the operating-system user and UTC seconds.
struct LogIdentity {
  std::string user;
  std::function<int64_t()> now;
};
// The process's user and the system clock.
LogIdentity process_log_identity();

// What kept the log from being written or read.
struct LogFailure {
  std::string file_name;  // the log's DOS name, for "Error Writing <name>"
  std::string reason;     // "Permission Denied", "the write failed", ...
};

// The outcome of recovering the last entry at the year's opening.
struct RecoveredEntry {
  uint64_t sequence = 0;
  ChangeAction action = ChangeAction::entered;
  UnfinishedDecision decision;  // decision.outcome was written as its completion
};

class ChangeLogWriter {
 public:
  ChangeLogWriter() = default;
  ChangeLogWriter(ChangeLogWriter&&) = default;
  ChangeLogWriter& operator=(ChangeLogWriter&&) = default;

  // Opens the log for appending, creating it (empty) when it is missing,
  // and reads it: its chain goes on from its last whole record, and a torn
  // record after that (an append a stop cut short, before any data write
  // it would have described) is cut off and committed away. False, with
  // failure(), when it cannot be opened, read or cut.
  bool open(Drives& drives, const std::string& dos_name, LogIdentity identity);
  bool is_open() const { return file_.is_open(); }
  bool close();
  const std::string& file_name() const { return name_; }
  // Of the last call that returned false.
  const LogFailure& failure() const { return failure_; }

  // What the log held when opened: its records, findings and unfinished entries.
  const ParsedChangeLog& contents() const { return log_; }
  // The bytes of the torn record cut off at the opening (0 for none).
  int64_t bytes_cut() const { return bytes_cut_; }
  // True while the log holds no record: the year needs its baseline.
  bool empty() const { return log_.records.empty(); }

  // For a log without records: appends the baseline, the SHA-256 and size of
  // each of the year's files (nothing: the file is missing), in the order of
  // kDataFileLetters, and commits it. True with nothing written when the log
  // has records already.
  bool ensure_baseline(int year, const std::array<std::optional<std::vector<uint8_t>>, 8>& files);
  // Appends the entry of one change before its data writes and commits it:
  // its sequence number, or nothing when it cannot be written (the log is
  // then as it was; the data files must not be touched).
  std::optional<uint64_t> begin(ChangeAction action, std::vector<RecordWrite> writes);
  // Appends and commits the completion of entry `sequence` after its writes.
  bool complete(uint64_t sequence, ChangeOutcome outcome);
  // At the year's opening: the last entry, when it has no completion, is
  // decided from what the records hold now (`read`) and completed so that
  // the log tells whether it was applied. Nothing recovered when no entry
  // waits; false (failure()) when a record cannot be read or the completion
  // cannot be written.
  bool recover_unfinished(const RecordReader& read, std::optional<RecoveredEntry>& recovered);

 private:
  bool append(const LogBody& body);
  bool fail(std::string reason);

  File file_;
  std::string name_;
  LogIdentity identity_;
  LogFailure failure_;
  ParsedChangeLog log_;
  int64_t end_ = 0;
  int64_t bytes_cut_ = 0;
};

// The DOS name of the file with letter `file` beside a year's files of
// `prefix` ("D:\MVN\MVN1991" + 'J').
std::string year_file_name(const std::string& prefix, char file);

// A RecordReader over the year's files of `prefix`, each opened read-only
// for the read.
RecordReader year_record_reader(Drives& drives, const std::string& prefix);

// The bytes `file` holds at `offset`, as many as `count` or as it has there;
// nothing when the read fails.
std::optional<std::vector<uint8_t>> bytes_at(File& file, int64_t offset, std::size_t count);

// A write of `after` at `offset` of the open `file` (letter `letter`), with
// its before-image read from the file as it is now; nothing when that read
// fails.
std::optional<RecordWrite> record_write(File& file, char letter, uint32_t record, int64_t offset,
                                        std::span<const uint8_t> after);

// The same for a record of the four transaction files by its number, at
// the offset the file's numbering gives it.
std::optional<RecordWrite> journal_record_write(File& journal, uint32_t n,
                                                const JournalRecord& after);
std::optional<RecordWrite> breakdown_record_write(File& breakdown, uint32_t r,
                                                  const BreakdownRecord& after);
std::optional<RecordWrite> special_record_write(File& special, uint32_t n,
                                                const SpecialPayorPayeeRecord& after);
std::optional<RecordWrite> comment_record_write(File& comment, uint32_t n,
                                                const CommentRecord& after);

// The year's eight files as the baseline reads them, in the order of
// kDataFileLetters: nothing for a missing file; false when one that is there
// cannot be read.
bool read_year_images(Drives& drives, const std::string& prefix,
                      std::array<std::optional<std::vector<uint8_t>>, 8>& images,
                      LogFailure& failure);

}  // namespace morvane
