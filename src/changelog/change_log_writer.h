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
#include "years/year_state.h"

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

// The largest log that is read: years of changes (a log of 20,000 entries
// is about 30 MB), and small enough to hold in memory.
inline constexpr int64_t kLargestChangeLog = int64_t{256} << 20;

// A log that cannot be appended to: it cannot be read to its end (a length
// damaged, bytes that are no record) or is larger than kLargestChangeLog.
// It is never cut: the way on is to set it aside and begin a new log.
struct LogDamage {
  std::size_t entry = 0;  // the 1-based place of the record that cannot be read
  int64_t offset = 0;     // of that record
  int64_t size = 0;       // of the whole log
  bool too_large = false;
};

// Puts a logged write's after-image in place in the year's file and commits
// it (an after-image shorter than the before-image cuts the file there);
// false when it cannot.
using RecordPutter = std::function<bool(const RecordWrite& write)>;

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
  // A completion appended last is committed before the file goes.
  ~ChangeLogWriter() { close(); }

  // Opens the log for appending, creating it (empty) when it is missing,
  // and reads it: its chain goes on from its last whole record, and a torn
  // record after that (an append a stop cut short, before any data write
  // it would have described) is cut off and committed away. False, with
  // failure(), when it cannot be opened, read or cut.
  bool open(Drives& drives, const std::string& dos_name, LogIdentity identity);
  bool is_open() const { return file_.is_open(); }
  // Commits what is appended and not yet committed, and closes the file.
  bool close();
  const std::string& file_name() const { return name_; }
  // Of the last call that returned false.
  const LogFailure& failure() const { return failure_; }
  // Set by an open() that found the log damaged (and left it whole).
  const std::optional<LogDamage>& damage() const { return damage_; }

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
  bool ensure_baseline(int year, const std::array<std::optional<std::vector<uint8_t>>, 8>& files,
                       std::optional<LogBreak> replaces = std::nullopt);
  // Appends the entry of one change before its data writes and commits it:
  // its sequence number, or nothing when it cannot be written (the log is
  // then as it was; the data files must not be touched).
  std::optional<uint64_t> begin(ChangeAction action, std::vector<RecordWrite> writes);
  // Appends the completion of entry `sequence` after its writes. It is
  // committed with the next record appended, or when the log is closed, so
  // that a change costs one commit more than its writes: a stop before then
  // leaves the entry unfinished, and the next opening decides it from what
  // its records hold. One that cannot be written is kept and appended first
  // by the next begin(), which fails while it cannot be; a log closed
  // meanwhile is finished at its next opening in the same way.
  bool complete(uint64_t sequence, ChangeOutcome outcome);
  // The bytes begin(action, writes) would append now (a completion kept from
  // before it first), left for a signal handler to append at end() of
  // file() when the program is ended (platform/ending_save.h): nothing is
  // appended here, and the writer does not know of them. Nothing when they
  // cannot be encoded or the log is not open.
  std::optional<std::vector<uint8_t>> entry_record(ChangeAction action,
                                                   std::vector<RecordWrite> writes) const;
  const File& file() const { return file_; }
  int64_t end() const { return end_; }
  // At the year's opening: the last entry, when it has no completion, is
  // decided from what the records hold now (`read`) and completed so that
  // the log tells whether it was applied. Nothing recovered when no entry
  // waits; false (failure()) when a record cannot be read or the completion
  // cannot be written.
  // An entry a stop left partly applied is rolled forward when `put` is
  // given: its remaining after-images written (the journal's last) and
  // committed, and the entry completed as applied at recovery; it stays
  // partly applied only where one cannot be written.
  bool recover_unfinished(const RecordReader& read, std::optional<RecoveredEntry>& recovered,
                          const RecordPutter& put = {});
  // Returns false with failure() set to `reason` and the log's name.
  bool fail_with(std::string reason) { return fail(std::move(reason)); }

 private:
  bool append(LogBody body, bool commit = true);
  ChangeEntry next_entry(ChangeAction action, std::vector<RecordWrite> writes) const;
  CompletionEntry completion_of(uint64_t sequence, ChangeOutcome outcome) const;
  bool complete_entry(uint64_t sequence, ChangeOutcome outcome, bool commit);
  bool fail(std::string reason);

  File file_;
  std::string name_;
  LogIdentity identity_;
  LogFailure failure_;
  std::optional<LogDamage> damage_;
  ParsedChangeLog log_;
  int64_t end_ = 0;
  int64_t bytes_cut_ = 0;
  std::optional<CompletionEntry> pending_completion_;
  bool uncommitted_ = false;  // a completion appended, not yet committed
};

// The DOS name of the file with letter `file` beside a year's files of
// `prefix` ("D:\MVN\MVN1991" + 'J').
std::string year_file_name(const std::string& prefix, char file);

// A RecordReader over the year's files of `prefix`, each opened read-only
// for the read.
RecordReader year_record_reader(Drives& drives, const std::string& prefix);

// A RecordPutter on the year's files of `prefix`, each opened for the write.
RecordPutter year_record_putter(Drives& drives, const std::string& prefix);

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

// The four transaction files of a year (journal, special, comment,
// breakdown) rehearsing a write for as long as this lives: whatever is
// written to them meanwhile stays in memory (File::begin_rehearsal), so
// that the log's entry can give the records a write will change before it
// changes them. The caller restores what the write changed in memory.
class TransactionRehearsal {
 public:
  explicit TransactionRehearsal(DataFileSet& files);
  TransactionRehearsal(const TransactionRehearsal&) = delete;
  TransactionRehearsal& operator=(const TransactionRehearsal&) = delete;
  ~TransactionRehearsal();

  // Ends the rehearsal: every whole record of each file that it wrote to,
  // in the order journal, special, comment, breakdown and by record number,
  // its after-image as rehearsed (cut where the rehearsed file ends) and its
  // before-image read from the disk (empty past the file's end). Nothing
  // when a file could not rehearse or a record cannot be read.
  std::optional<std::vector<RecordWrite>> finish();

 private:
  DataFileSet& files_;
  bool attached_ = true;
};

// The one write that a whole-file save amounts to: the span from the first
// to the last byte that differs between `before` and `after` (the old and
// new contents of the year's file with letter `file`), as record `record`;
// nothing when the two are the same.
std::optional<RecordWrite> changed_span(char file, uint32_t record, std::span<const uint8_t> before,
                                        std::span<const uint8_t> after);

// A RecordReader over the files of a year that are open in `files`: the
// four transaction files and the address file.
RecordReader open_files_reader(DataFileSet& files);

// How the last entry of `log` ended once its writes failed part-way: what
// its records hold now (`read`) decides it; not applied when that cannot
// be known.
ChangeOutcome outcome_of_failed_writes(const ChangeLogWriter& log, const RecordReader& read);

// The log of a year opened for its changes, as at the year's opening: a
// year without records in its log (a year kept before it, or files copied
// in from elsewhere) gets its baseline, and an entry a stop left unfinished
// is completed from what its records hold. False (failure()) when the log
// cannot be opened, read or written.
bool open_year_change_log(ChangeLogWriter& log, Drives& drives, const std::string& prefix, int year,
                          LogIdentity identity, std::optional<RecoveredEntry>* recovered = nullptr);

// The way on from a damaged log (writer.damage()): the log of `prefix` set
// aside whole as MVNyyyyL.damaged-N (the first N free), and a new log begun
// in its place whose baseline records the old one's size and SHA-256 and
// that name, so that the break stays in the history. False (failure())
// when the old log cannot be read or renamed, or the new one written; the
// old one is then where it was.
bool begin_log_again(ChangeLogWriter& log, Drives& drives, const std::string& prefix, int year,
                     LogIdentity identity, LogBreakKind kind);

// "MVN1991L.damaged-3" beside the log of `prefix`.
std::string set_aside_log_name(const std::string& prefix, int n);

// The year's eight files as the baseline reads them, in the order of
// kDataFileLetters: nothing for a missing file; false when one that is there
// cannot be read.
bool read_year_images(Drives& drives, const std::string& prefix,
                      std::array<std::optional<std::vector<uint8_t>>, 8>& images,
                      LogFailure& failure);

}  // namespace morvane
