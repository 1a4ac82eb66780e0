#include "journal/storage.h"

#include <algorithm>
#include <array>
#include <span>

#include "app/app.h"
#include "app/commands.h"
#include "changelog/change_description.h"
#include "changelog/change_log_writer.h"
#include "changelog/change_logging.h"
#include "journal/breakdown_chain.h"
#include "journal/entry_rules.h"
#include "screen/screen.h"

namespace morvane {
namespace {

// Reads what there is of `count` bytes at `offset`; the rest of `buffer` is untouched.
std::size_t read_some(File& file, int64_t offset, void* buffer, std::size_t count) {
  if (!file.seek(offset)) return 0;
  long got = file.read(buffer, count);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool write_committed(File& file, int64_t offset, std::span<const uint8_t> bytes) {
  return file.write_at(offset, bytes.data(), bytes.size()) && commit_file(file);
}

// A next record number never falls behind a record that has been written.
void advance_past(uint32_t& next, uint32_t written) {
  next = std::max(next, written + 1);
}

// The entry and correction screens show their messages in the box on row
// 17; row 18 is the box's lower edge there.
int refusal_row(const App& app) {
  const uint8_t running = app.commands.running;
  const bool entry_screen =
      running == menu::kEnterTransaction || running == menu::kCorrectTransaction;
  return entry_screen ? kEntryMessageRow : kStorageMessageRow;
}

void refuse_transaction(App& app, const std::string& message) {
  show_message(app.screen, refusal_row(app), message);
  acknowledge_key(app.screen);
  app.commands.pending = pending::kMainMenu;
}

void report_write_error(App& app, const File& file) {
  refuse_transaction(app, write_error_message(file.dos_name()));
}

// A text record as the file holds it, blanks where the file ends early, up
// to its first NUL.
std::string text_of(std::span<const uint8_t> held, std::size_t size) {
  std::string text(size, ' ');
  std::copy(held.begin(), held.end(), text.begin());
  const auto end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

// Record n and its special name and comment into `current`.
bool read_transaction_from(RecordRuns& journal, RecordRuns& special, RecordRuns& comment,
                           uint32_t n, CurrentTransaction& current) {
  if (n == 0) return false;
  const std::span<const uint8_t> bytes = journal.at(journal_offset(n));
  if (bytes.size() != kJournalRecordSize) return false;
  current.record = decode_journal_record(bytes.first<kJournalRecordSize>());
  // A record without a link has no text: nothing of the transaction read
  // before may stay in the buffers.
  const uint16_t special_link = current.record.special_link;
  current.special_name.clear();
  if (special_link != 0)
    current.special_name = text_of(special.at(special_offset(special_link)), kSpecialRecordSize);
  const uint16_t comment_link = current.record.comment_link;
  current.comment.clear();
  if (comment_link != 0)
    current.comment = text_of(comment.at(comment_offset(comment_link)), kCommentRecordSize);
  return true;
}

// The allocation table from the chain of the current record.
void load_chain(RecordRuns& breakdown, CurrentTransaction& current) {
  AllocationTable& table = current.allocation;
  table.clear();
  AllocationEntry* previous = nullptr;
  uint32_t last = walk_allocation_chain(
      current.record.first_breakdown(),
      [&](uint32_t r) -> std::optional<BreakdownRecord> {
        const std::span<const uint8_t> bytes = breakdown.at(breakdown_offset(r));
        if (bytes.size() != kBreakdownRecordSize) return std::nullopt;
        return decode_breakdown_record(bytes.first<kBreakdownRecordSize>());
      },
      [&](uint32_t r, const BreakdownRecord& record) {
        previous = nullptr;
        if (record.property < 1 || record.property > kListItemCount) return;
        AllocationEntry& entry = table[record.property];
        entry = {record.amount, r, record.next};
        previous = &entry;
      });
  // A chain that ended at a broken link is closed there when it is next stored.
  if (previous != nullptr && previous->record == last) previous->next = 0;
  table.highest = last;
}

// Records read for one look: a chain is read a run of records at a time, as
// it was written in one run (or a few, after corrections added shares).
constexpr std::size_t kChainRunRecords = 256;

// The breakdown records that store_allocation appends, in property order.
std::vector<int> properties_needing_records(const AllocationTable& table) {
  std::vector<int> properties;
  for (int p = 1; p <= kListItemCount; ++p) {
    if (table[p].record == 0 && table[p].amount != 0) properties.push_back(p);
  }
  return properties;
}

// New breakdown records a store takes: one for each new share, or one empty
// record for a new chain without any.
uint32_t breakdown_records_needed(const AllocationTable& table) {
  const auto fresh = static_cast<uint32_t>(properties_needing_records(table).size());
  return fresh == 0 && !table.has_records() ? 1 : fresh;
}

// Walked from the record's own head: no number held in the table can make
// another chain's record the end of this one.
uint32_t last_chain_record(File& breakdown, const JournalRecord& record) {
  return walk_allocation_chain(
      record.first_breakdown(),
      [&](uint32_t r) { return read_breakdown_record_from(breakdown, r); },
      [](uint32_t, const BreakdownRecord&) {});
}

enum class StoreResult { stored, full, failed_fresh, failed_linked };

// The old last record of a chain points at the first appended one: in the
// table when the record holds a property of it, else patched in the file.
bool link_last_record(File& breakdown, AllocationTable& table, uint32_t old_last,
                      uint32_t first_new) {
  for (int p = 1; p <= kListItemCount; ++p) {
    if (table[p].record == old_last) {
      table[p].next = first_new;
      return true;
    }
  }
  auto last = read_breakdown_record_from(breakdown, old_last);
  if (!last) return true;
  last->next = static_cast<uint16_t>(first_new);
  return breakdown.write_at(breakdown_offset(old_last), encode(*last).data(), kBreakdownRecordSize);
}

// A new allocation with no share (only a damaged source can give one) still
// takes its number with an empty record, so that no later chain is given it.
StoreResult reserve_empty_chain(DataFileSet& files, CurrentTransaction& transaction) {
  if (!breakdown_numbers_left(files, 1, true)) return StoreResult::full;
  const uint32_t r = files.next_breakdown;
  if (!write_committed(files.breakdown, breakdown_offset(r), encode(BreakdownRecord{}))) {
    return StoreResult::failed_fresh;
  }
  files.next_breakdown = r + 1;
  transaction.record.property = static_cast<uint16_t>(kAllocationBase + r);
  transaction.allocation.highest = r;
  return StoreResult::stored;
}

// Appends the new records first, as one run linked among itself, and only
// then rewrites the existing chain, so a failure while appending leaves every
// existing chain as it was.
StoreResult store_allocation_records(DataFileSet& files, CurrentTransaction& transaction) {
  AllocationTable& table = transaction.allocation;
  const std::vector<int> fresh = properties_needing_records(table);
  const auto count = static_cast<uint32_t>(fresh.size());
  const bool chain_exists = table.has_records();
  if (!breakdown_numbers_left(files, count, !chain_exists)) return StoreResult::full;

  const uint32_t old_last =
      chain_exists ? last_chain_record(files.breakdown, transaction.record) : 0;
  const uint32_t first_new = files.next_breakdown;
  if (!chain_exists && count == 0) return reserve_empty_chain(files, transaction);
  if (count > 0) {
    std::vector<uint8_t> run;
    run.reserve(count * kBreakdownRecordSize);
    for (uint32_t i = 0; i < count; ++i) {
      const int p = fresh[i];
      const uint32_t next = i + 1 < count ? first_new + i + 1 : 0;
      table[p].record = first_new + i;
      table[p].next = next;
      BreakdownBytes bytes = encode(BreakdownRecord{static_cast<uint16_t>(next),
                                                    static_cast<uint8_t>(p), 0, table[p].amount});
      run.insert(run.end(), bytes.begin(), bytes.end());
    }
    if (!write_committed(files.breakdown, breakdown_offset(first_new), run)) {
      return StoreResult::failed_fresh;
    }
    files.next_breakdown = first_new + count;
    table.highest = first_new + count - 1;
    if (!chain_exists)
      transaction.record.property = static_cast<uint16_t>(kAllocationBase + first_new);
  }

  if (chain_exists && count > 0 && !link_last_record(files.breakdown, table, old_last, first_new)) {
    return StoreResult::failed_linked;
  }

  bool ok = true;
  for (int p = 1; p <= kListItemCount && ok; ++p) {
    const AllocationEntry& entry = table[p];
    if (entry.record == 0 || entry.record >= first_new) continue;
    BreakdownBytes bytes = encode(BreakdownRecord{static_cast<uint16_t>(entry.next),
                                                  static_cast<uint8_t>(p), 0, entry.amount});
    ok = files.breakdown.write_at(breakdown_offset(entry.record), bytes.data(), bytes.size());
  }
  if (ok && chain_exists) ok = commit_file(files.breakdown);
  if (ok) return StoreResult::stored;
  return chain_exists && count > 0 ? StoreResult::failed_linked : StoreResult::failed_fresh;
}

// A file as it was before a transaction was written: its length and the old
// bytes of every record the write may change in place. When a later write
// fails, putting them back (and cutting off what was appended) leaves nothing
// that names half a transaction, even after a correction rewrote records that
// the old journal record already names.
class FileBefore {
 public:
  explicit FileBefore(File& file) : file_(file), length_(file.length()) {}

  void keep(int64_t offset, std::size_t count) {
    if (length_ < 0 || offset < 0 || offset >= length_) return;
    std::vector<uint8_t> bytes(
        std::min<std::size_t>(count, static_cast<std::size_t>(length_ - offset)));
    if (file_.read_at(offset, bytes.data(), bytes.size()))
      kept_.push_back({offset, std::move(bytes)});
  }

  // Writes back what differs and commits; true when the file is as it was.
  bool put_back() {
    if (length_ < 0) return false;
    bool changed = false;
    bool ok = true;
    for (const Kept& kept : kept_) {
      std::vector<uint8_t> now(kept.bytes.size());
      if (file_.read_at(kept.offset, now.data(), now.size()) && now == kept.bytes) continue;
      changed = true;
      ok = file_.write_at(kept.offset, kept.bytes.data(), kept.bytes.size()) && ok;
    }
    if (file_.length() != length_) {
      changed = true;
      ok = file_.truncate(length_) && ok;
    }
    return !changed || (commit_file(file_) && ok);
  }

 private:
  struct Kept {
    int64_t offset;
    std::vector<uint8_t> bytes;
  };
  File& file_;
  int64_t length_;
  std::vector<Kept> kept_;
};

// What store_allocation may change in the breakdown file: the chain's
// records, rewritten in place, and the numbers new records are appended at.
void keep_allocation(FileBefore& breakdown, DataFileSet& files, const JournalRecord& record,
                     const AllocationTable& table) {
  for (int p = 1; p <= kListItemCount; ++p) {
    if (table[p].record != 0)
      breakdown.keep(breakdown_offset(table[p].record), kBreakdownRecordSize);
  }
  if (table.has_records()) {
    breakdown.keep(breakdown_offset(last_chain_record(files.breakdown, record)),
                   kBreakdownRecordSize);
  }
  breakdown.keep(breakdown_offset(files.next_breakdown),
                 std::size_t{breakdown_records_needed(table)} * kBreakdownRecordSize);
}

// The four files before write_transaction writes transaction n.
struct TransactionBefore {
  TransactionBefore(DataFileSet& files, const CurrentTransaction& current, uint32_t n)
      : journal(files.journal),
        special(files.special),
        comment(files.comment),
        breakdown(files.breakdown) {
    const JournalRecord& record = current.record;
    journal.keep(journal_offset(n), kJournalRecordSize);
    if (record.special_link != 0)
      special.keep(special_offset(record.special_link), kSpecialRecordSize);
    if (record.comment_link != 0)
      comment.keep(comment_offset(record.comment_link), kCommentRecordSize);
    if (record.allocated()) keep_allocation(breakdown, files, record, current.allocation);
  }
  bool put_back() {
    bool ok = journal.put_back();
    ok = breakdown.put_back() && ok;
    ok = comment.put_back() && ok;
    return special.put_back() && ok;
  }
  FileBefore journal, special, comment, breakdown;
};

template <std::size_t N>
bool is_blank(const std::array<uint8_t, N>& text) {
  return std::all_of(text.begin(), text.end(), [](uint8_t c) { return c == ' '; });
}

// A special or comment link names the transaction's own record only below
// the file's next number; any other link (a damaged record's) names none, so
// the text is given a new record at the next number, or none when blank.
// False when a new record is needed and the file has no number left for it.
bool settle_text_link(uint16_t& link, uint32_t next, bool blank) {
  if (link == 0 || (link < next && link <= kMaxTextRecord)) return true;
  if (blank) {
    link = 0;
    return true;
  }
  if (next > kMaxTextRecord) return false;
  link = static_cast<uint16_t>(next);
  return true;
}

struct NextNumbers {
  uint32_t journal, special, comment, breakdown;
};

NextNumbers next_numbers_of(const DataFileSet& files) {
  return {files.next_journal, files.next_special, files.next_comment, files.next_breakdown};
}

void restore_next_numbers(DataFileSet& files, const NextNumbers& saved) {
  files.next_journal = saved.journal;
  files.next_special = saved.special;
  files.next_comment = saved.comment;
  files.next_breakdown = saved.breakdown;
}

bool write_journal_record(DataFileSet& files, const JournalRecord& record, uint32_t n) {
  return write_committed(files.journal, journal_offset(n), encode(record));
}

}  // namespace

std::string write_error_message(const std::string& file_name) {
  return "Error Writing " + file_name + " - Transaction Not Recorded";
}

std::optional<JournalRecord> read_journal_record_from(File& journal, uint32_t n) {
  if (n == 0) return std::nullopt;
  JournalBytes bytes;
  if (!journal.read_at(journal_offset(n), bytes.data(), bytes.size())) return std::nullopt;
  return decode_journal_record(bytes);
}

std::optional<BreakdownRecord> read_breakdown_record_from(File& breakdown, uint32_t r) {
  BreakdownBytes bytes;
  if (!breakdown.read_at(breakdown_offset(r), bytes.data(), bytes.size())) return std::nullopt;
  return decode_breakdown_record(bytes);
}

std::vector<uint8_t> read_records_at(File& file, int64_t offset, std::size_t record_size,
                                     std::size_t count) {
  const int64_t length = file.length();
  if (length <= offset || record_size == 0) return {};
  const uint64_t there = static_cast<uint64_t>(length - offset) / record_size;
  count = static_cast<std::size_t>(std::min<uint64_t>(count, there));
  std::vector<uint8_t> bytes(count * record_size);
  bytes.resize(read_records_into(file, offset, record_size, bytes) * record_size);
  return bytes;
}

std::size_t read_records_into(File& file, int64_t offset, std::size_t record_size,
                              std::span<uint8_t> buffer) {
  if (record_size == 0) return 0;
  const std::size_t wanted = buffer.size() - buffer.size() % record_size;
  return read_some(file, offset, buffer.data(), wanted) / record_size;
}

std::vector<uint8_t> read_journal_file(File& journal) {
  return read_records_at(journal, journal_offset(1), kJournalRecordSize, kMaxTransactions);
}

std::vector<uint8_t> read_breakdown_file(File& breakdown) {
  return read_records_at(breakdown, breakdown_offset(0), kBreakdownRecordSize,
                         std::size_t{kMaxBreakdownRecord} + 1);
}

uint32_t journal_record_count(const File& journal) {
  const int64_t length = journal.length();
  if (length <= 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(length / kJournalRecordSize, kMaxTransactions));
}

bool read_journal_record(App& app, uint32_t n) {
  auto record = read_journal_record_from(app.years.files.journal, n);
  if (!record) return false;
  app.journal.current.record = *record;
  return true;
}

bool read_transaction(App& app, uint32_t n) {
  DataFileSet& files = app.years.files;
  RecordRuns journal(files.journal, kJournalRecordSize, 1);
  RecordRuns special(files.special, kSpecialRecordSize, 1);
  RecordRuns comment(files.comment, kCommentRecordSize, 1);
  return read_transaction_from(journal, special, comment, n, app.journal.current);
}

void load_allocation(App& app) {
  RecordRuns breakdown(app.years.files.breakdown, kBreakdownRecordSize, kChainRunRecords);
  load_chain(breakdown, app.journal.current);
}

RecordRuns::RecordRuns(File& file, std::size_t record_size, std::size_t run_records)
    : file_(file), record_size_(record_size), bytes_(record_size * run_records) {}

std::span<const uint8_t> RecordRuns::at(int64_t offset) {
  if (offset < 0) return {};
  // A run that reached the end of the file answers for everything after it.
  const bool ran_short = got_ < bytes_.size();
  const bool held = start_ >= 0 && offset >= start_ &&
                    (ran_short || offset - start_ + static_cast<int64_t>(record_size_) <=
                                      static_cast<int64_t>(got_));
  if (!held) {
    start_ = offset;
    got_ = read_some(file_, offset, bytes_.data(), bytes_.size());
  }
  const auto from = static_cast<std::size_t>(offset - start_);
  if (from >= got_) return {};
  return std::span<const uint8_t>(bytes_).subspan(from, std::min(record_size_, got_ - from));
}

TransactionReader::TransactionReader(DataFileSet& files)
    : journal_(files.journal, kJournalRecordSize, kRunRecords),
      special_(files.special, kSpecialRecordSize, kRunRecords),
      comment_(files.comment, kCommentRecordSize, kRunRecords),
      breakdown_(files.breakdown, kBreakdownRecordSize, kRunRecords) {}

bool TransactionReader::read(uint32_t n, CurrentTransaction& current) {
  return read_transaction_from(journal_, special_, comment_, n, current);
}

void TransactionReader::load_allocation(CurrentTransaction& current) {
  load_chain(breakdown_, current);
}

bool store_allocation(App& app) {
  if (!app.journal.current.record.allocated()) return true;
  DataFileSet& files = app.years.files;
  CurrentTransaction& current = app.journal.current;
  const uint32_t saved_next = files.next_breakdown;
  const AllocationTable saved_table = current.allocation;
  FileBefore before(files.breakdown);
  keep_allocation(before, files, current.record, current.allocation);
  switch (store_allocation_records(files, current)) {
    case StoreResult::stored:
      return true;
    case StoreResult::full:
      refuse_transaction(app, kBreakdownFullMessage);
      return false;
    case StoreResult::failed_fresh:
    case StoreResult::failed_linked:
      // Unless the file is as it was, the chain may name appended records:
      // their numbers stay taken.
      if (before.put_back()) files.next_breakdown = saved_next;
      current.allocation = saved_table;
      report_write_error(app, files.breakdown);
      return false;
  }
  return false;
}

WriteOutcome write_transaction_to(DataFileSet& files, CurrentTransaction& current, uint32_t n) {
  if (n > kMaxTransactions) return {WriteFailure::transaction_limit, nullptr};
  const NextNumbers saved = next_numbers_of(files);
  const CurrentTransaction before = current;
  // Links settled first, so that what is kept of the files is what the
  // write may change.
  const bool special_fits =
      current.record.payor_payee != kSpecialPayorPayee ||
      settle_text_link(current.record.special_link, files.next_special,
                       is_blank(special_record_of(current.special_name).name));
  const bool comment_fits = settle_text_link(current.record.comment_link, files.next_comment,
                                             is_blank(comment_record_of(current.comment).text));
  TransactionBefore files_before(files, current, n);
  auto fail = [&](WriteFailure failure, const File* file) {
    // Unless the files are as they were, an existing chain may now name
    // appended records: their numbers stay taken.
    const uint32_t breakdown_next = files.next_breakdown;
    const bool put_back = files_before.put_back();
    restore_next_numbers(files, saved);
    if (!put_back) files.next_breakdown = breakdown_next;
    current = before;
    return WriteOutcome{failure, file};
  };

  const JournalRecord& record = current.record;
  if (record.allocated() &&
      !breakdown_numbers_left(files, breakdown_records_needed(current.allocation),
                              !current.allocation.has_records())) {
    return fail(WriteFailure::breakdown_full, nullptr);
  }
  if (!special_fits) return fail(WriteFailure::special_full, nullptr);
  if (!comment_fits) return fail(WriteFailure::comment_full, nullptr);
  // Companions first and the journal record last: until the journal record
  // is on disk nothing names the new records, so a failure records nothing.
  if (record.payor_payee == kSpecialPayorPayee && record.special_link != 0) {
    if (!write_committed(files.special, special_offset(record.special_link),
                         special_record_of(current.special_name).name)) {
      return fail(WriteFailure::write_error, &files.special);
    }
  }
  if (record.comment_link != 0) {
    if (!write_committed(files.comment, comment_offset(record.comment_link),
                         comment_record_of(current.comment).text)) {
      return fail(WriteFailure::write_error, &files.comment);
    }
  }
  if (record.allocated()) {
    switch (store_allocation_records(files, current)) {
      case StoreResult::stored:
        break;
      case StoreResult::full:
        return fail(WriteFailure::breakdown_full, nullptr);
      case StoreResult::failed_linked:
      case StoreResult::failed_fresh:
        return fail(WriteFailure::write_error, &files.breakdown);
    }
  }
  if (!write_journal_record(files, current.record, n)) {
    return fail(WriteFailure::write_error, &files.journal);
  }

  advance_past(files.next_journal, n);
  if (record.payor_payee == kSpecialPayorPayee && record.special_link != 0) {
    advance_past(files.next_special, record.special_link);
  }
  if (record.comment_link != 0) advance_past(files.next_comment, record.comment_link);
  return {};
}

namespace {

// How an entry's writes ended once the writes returned: applied, or for a
// failure what its records hold after the write put back what it could.
ChangeOutcome outcome_of_failed_write(ChangeLogWriter& log, DataFileSet& files) {
  return outcome_of_failed_writes(log, open_files_reader(files));
}

}  // namespace

WriteOutcome logged_write_transaction_to(ChangeLogWriter* log, DataFileSet& files,
                                         CurrentTransaction& current, uint32_t n,
                                         ChangeAction action) {
  // What write_transaction_to changes in memory, put back after the rehearsal.
  const CurrentTransaction snapshot = current;
  const NextNumbers numbers = next_numbers_of(files);
  WriteOutcome rehearsed;
  std::optional<std::vector<RecordWrite>> writes;
  {
    TransactionRehearsal rehearsal(files);
    rehearsed = write_transaction_to(files, current, n);
    if (rehearsed.failure == WriteFailure::none) writes = rehearsal.finish();
  }
  current = snapshot;
  restore_next_numbers(files, numbers);
  // A refusal writes nothing: made again as it was, with no entry.
  if (rehearsed.failure != WriteFailure::none) return write_transaction_to(files, current, n);
  if (log == nullptr || !writes) return {WriteFailure::log_error, nullptr};
  const std::optional<uint64_t> sequence = log->begin(action, std::move(*writes));
  if (!sequence) return {WriteFailure::log_error, nullptr};
  const WriteOutcome outcome = write_transaction_to(files, current, n);
  log->complete(*sequence, outcome.failure == WriteFailure::none
                               ? ChangeOutcome::applied
                               : outcome_of_failed_write(*log, files));
  return outcome;
}

bool write_transaction(App& app, uint32_t n, std::optional<ChangeAction> action) {
  DataFileSet& files = app.years.files;
  const ChangeAction logged =
      action.value_or(n < files.next_journal ? ChangeAction::corrected : ChangeAction::entered);
  const WriteOutcome outcome =
      logged_write_transaction_to(active_change_log(app), files, app.journal.current, n, logged);
  switch (outcome.failure) {
    case WriteFailure::none:
      return true;
    case WriteFailure::transaction_limit:
      refuse_transaction(app, kTransactionLimitMessage);
      break;
    case WriteFailure::breakdown_full:
      refuse_transaction(app, kBreakdownFullMessage);
      break;
    case WriteFailure::special_full:
      refuse_transaction(app, kSpecialFullMessage);
      break;
    case WriteFailure::comment_full:
      refuse_transaction(app, kCommentFullMessage);
      break;
    case WriteFailure::write_error:
      report_write_error(app, *outcome.file);
      break;
    case WriteFailure::log_error:
      refuse_transaction(app, write_error_message(active_change_log_name(app)));
      break;
  }
  return false;
}

bool rewrite_journal_record(App& app, uint32_t n, std::optional<ChangeAction> logged_as) {
  if (n > kMaxTransactions) {
    refuse_transaction(app, kTransactionLimitMessage);
    return false;
  }
  DataFileSet& files = app.years.files;
  const JournalRecord& record = app.journal.current.record;
  std::optional<RecordWrite> write = journal_record_write(files.journal, n, record);
  std::optional<uint64_t> sequence;
  if (write) {
    const ChangeAction inferred =
        write->before.size() == kJournalRecordSize
            ? journal_rewrite_action(
                  decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
                      write->before.data(), kJournalRecordSize)),
                  record)
            : ChangeAction::corrected;
    sequence = begin_logged_change(app, logged_as.value_or(inferred), {std::move(*write)});
  }
  if (!sequence) {
    refuse_transaction(app, write_error_message(active_change_log_name(app)));
    return false;
  }
  FileBefore before(files.journal);
  before.keep(journal_offset(n), kJournalRecordSize);
  if (!write_journal_record(files, app.journal.current.record, n)) {
    const bool put_back = before.put_back();
    complete_logged_change(app, *sequence,
                           put_back ? ChangeOutcome::not_applied
                                    : outcome_of_failed_write(app.changelog.writer, files));
    report_write_error(app, files.journal);
    return false;
  }
  complete_logged_change(app, *sequence, ChangeOutcome::applied);
  advance_past(files.next_journal, n);
  return true;
}

void pack_bank_effects(CurrentTransaction& transaction) {
  uint8_t flags = 0;
  for (int bank = 1; bank <= 3; ++bank) {
    flags = static_cast<uint8_t>(flags | ((transaction.bank_effect(bank) & 3) << (2 * bank)));
  }
  transaction.record.flags = flags;
}

void unpack_bank_effects(CurrentTransaction& transaction) {
  for (int bank = 1; bank <= 3; ++bank)
    transaction.bank_effect(bank) = transaction.record.bank_effect(bank);
}

bool commit_file(File& file) {
  return file.commit();
}

bool breakdown_numbers_left(const DataFileSet& files, uint32_t count, bool new_chain) {
  if (count == 0) return true;
  if (new_chain && files.next_breakdown > kMaxChainStart) return false;
  return uint64_t{files.next_breakdown} + count - 1 <= kMaxBreakdownRecord;
}

bool begin_allocation(App& app, int message_row) {
  JournalRecord& record = app.journal.current.record;
  if (record.allocated()) return true;
  const DataFileSet& files = app.years.files;
  if (!breakdown_numbers_left(files, 1, true)) {
    show_message(app.screen, message_row, kBreakdownFullMessage);
    return false;
  }
  record.property = static_cast<uint16_t>(kAllocationBase + files.next_breakdown);
  app.journal.current.allocation.highest = 0;
  return true;
}

}  // namespace morvane
