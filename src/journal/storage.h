// Moving the current transaction between the year's journal, special
// payor/payee, comment and breakdown files. Every write is committed, and a
// write that fails is reported and never counted as recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "changelog/change_log.h"
#include "journal/journal_state.h"
#include "journal/records.h"
#include "platform/files.h"

namespace morvane {

struct App;
struct DataFileSet;
class ChangeLogWriter;

inline constexpr int kStorageMessageRow = 18;
inline constexpr char kTransactionLimitMessage[] =
    "MORVANE Will Not Accept More Than 9,999 Transactions in a Year";
inline constexpr char kBreakdownFullMessage[] =
    "Breakdown File Full - No More Allocations This Year";
inline constexpr char kSpecialFullMessage[] =
    "Special Payor/Payee File Full - Transaction Not Recorded";
inline constexpr char kCommentFullMessage[] = "Comment File Full - Transaction Not Recorded";
std::string write_error_message(const std::string& file_name);

// Low-level record access for passes that scan the files directly.
std::optional<JournalRecord> read_journal_record_from(File& journal, uint32_t n);
std::optional<BreakdownRecord> read_breakdown_record_from(File& breakdown, uint32_t r);
// Up to `count` whole records of `record_size` bytes from `offset`, as many
// as the file holds there; a part record at the end is left out.
std::vector<uint8_t> read_records_at(File& file, int64_t offset, std::size_t record_size,
                                     std::size_t count);
// The same into `buffer` (as many records as it holds): the count read.
std::size_t read_records_into(File& file, int64_t offset, std::size_t record_size,
                              std::span<uint8_t> buffer);
// The records a file's numbers can reach and no more, so a damaged or sparse
// file of any size is read only that far: journal records 1-9,999 and
// breakdown records 0-65,535.
std::vector<uint8_t> read_journal_file(File& journal);
std::vector<uint8_t> read_breakdown_file(File& breakdown);
// Whole journal records in the file, at most 9,999.
uint32_t journal_record_count(const File& journal);

// A file's records read many at a time: one read fills a run of records from
// the one asked for, and later records that the run holds cost no read. Only
// for a pass that writes nothing to the file while it reads.
class RecordRuns {
 public:
  RecordRuns(File& file, std::size_t record_size, std::size_t run_records);
  // What the file holds of the record at `offset`: the whole record, fewer
  // bytes for a part record at the end of the file, none past its end or
  // when it cannot be read.
  std::span<const uint8_t> at(int64_t offset);

 private:
  File& file_;
  std::size_t record_size_;
  std::vector<uint8_t> bytes_;
  int64_t start_ = -1;
  std::size_t got_ = 0;
};

// Transactions read one after another in rising order by a pass that writes
// nothing meanwhile (the printed list): as read_transaction and
// load_allocation do, with each file read a run of records at a time.
class TransactionReader {
 public:
  explicit TransactionReader(DataFileSet& files);
  bool read(uint32_t n, CurrentTransaction& current);
  void load_allocation(CurrentTransaction& current);

 private:
  static constexpr std::size_t kRunRecords = 256;
  RecordRuns journal_;
  RecordRuns special_;
  RecordRuns comment_;
  RecordRuns breakdown_;
};

// Reads journal record n into the current record; false (the record left as
// it was) when there is no such record.
bool read_journal_record(App& app, uint32_t n);
// Reads journal record n and its special name and comment. A link past the
// end of its file reads as blank.
bool read_transaction(App& app, uint32_t n);
// Rebuilds the allocation table from the chain of the current record, each
// run of consecutive records of the chain in one read.
void load_allocation(App& app);

// Writes the whole current transaction as number n, described first in the
// year's change log as `action` (none: entered, or corrected for a number
// below the journal's next one). A special or comment
// link at or beyond its file's next number names no record of this
// transaction (only a damaged record has one): the text is given a new
// record at the next number, or no record when it is blank. Refuses a number
// above 9,999 and a record or allocation its file has no numbers left for; a
// failed write shows "Error Writing ... - Transaction Not Recorded". On any
// refusal or failure: one key is awaited, the pending command becomes 1, no
// next record number moves, the current transaction is as it was, and false
// is returned. A log that cannot be written is such a failure, shown with the
// log's name, and nothing is written.
bool write_transaction(App& app, uint32_t n, std::optional<ChangeAction> action = std::nullopt);
// The same on any year's files, without a word on the screen: what kept the
// transaction from being written (the file whose write failed for a write
// error), with the files, their next numbers and `current` as they were.
enum class WriteFailure {
  none,
  transaction_limit,
  breakdown_full,
  special_full,
  comment_full,
  write_error,
  log_error  // the change log could not be written: nothing was
};
struct WriteOutcome {
  WriteFailure failure = WriteFailure::none;
  const File* file = nullptr;
};
WriteOutcome write_transaction_to(DataFileSet& files, CurrentTransaction& current, uint32_t n);
// The same, described first in `log` (the year's change log; none: it could
// not be opened) as `action`: the write rehearsed to learn the records it
// changes, the entry appended and committed, the write made, the entry
// completed. Refusals are made as by write_transaction_to, with no entry.
WriteOutcome logged_write_transaction_to(ChangeLogWriter* log, DataFileSet& files,
                                         CurrentTransaction& current, uint32_t n,
                                         ChangeAction action);
// Writes the current journal record alone (flags as they are, so the deleted
// bit is kept), with the same failure handling; logged as what it changed
// of the record on disk (journal_rewrite_action), or as `logged_as` when
// the change is part of a larger one (a bank statement imported).
bool rewrite_journal_record(App& app, uint32_t n,
                            std::optional<ChangeAction> logged_as = std::nullopt);
// Writes the allocation table into the breakdown file.
bool store_allocation(App& app);

void pack_bank_effects(CurrentTransaction& transaction);
void unpack_bank_effects(CurrentTransaction& transaction);
bool commit_file(File& file);

// Whether `count` records appended at the breakdown file's next number fit
// the 16-bit `next`; for a new chain its first record must also be within
// reach of `property` (250 + the record).
bool breakdown_numbers_left(const DataFileSet& files, uint32_t count, bool new_chain);
// '*' in the property field: names a new chain at the breakdown file's next
// number unless the record already has one. Refuses with the full-file
// message on `message_row` when no number is left.
bool begin_allocation(App& app, int message_row);

}  // namespace morvane
