/*
 * Appends hash-chained records to a year's change log and uses them to settle a change that was
 * interrupted. The order is open(), ensure_baseline() on an empty log, recover_unfinished(), then
 * begin() before a change's data writes and complete() after them; open_year_change_log() runs the
 * first three. log_ mirrors the file and end_ is where the next record goes, so both move on only
 * once a write has succeeded. The free functions supply before- and after-images from open files,
 * by drive name, or from a rehearsal. begin_log_again() sets an old log aside and starts a new
 * one.
 */
#include "changelog/change_log_writer.h"

#include <algorithm>
#include <ctime>

#include "platform/host.h"
#include "years/data_file_names.h"
#include "years/year_state.h"

namespace morvane {

// The clock is passed as a function, not a value, so that each record gets the time at which it is
// made.
LogIdentity process_log_identity() {
  return {user_name(), [] { return static_cast<int64_t>(std::time(nullptr)); }};
}

// Returns false in every case, so that a caller can record the reason and leave in one statement.
bool ChangeLogWriter::fail(std::string reason) {
  failure_ = {name_, std::move(reason)};
  return false;
}

bool ChangeLogWriter::open(Drives& drives, const std::string& dos_name, LogIdentity identity) {
  // A writer can be reused for another year. Closing first commits a completion that was appended
  // without a commit, before the state it belongs to is reset below.
  if (file_.is_open()) close();
  name_ = dos_name;
  identity_ = std::move(identity);
  log_ = {};
  end_ = 0;
  bytes_cut_ = 0;
  damage_.reset();
  // The file of this name itself: a link planted here would send the log's
  // writes (and a cut of a torn end) to whatever it names.
  file_ = drives.open(dos_name, OpenMode::own_read_write);
  // A new log is created only when the file is missing. Any other reason for the failed open falls
  // through to the check below and is reported, so an existing log that cannot be opened is not
  // replaced.
  if (!file_.is_open() && file_.missing()) {
    file_ = drives.open(dos_name, OpenMode::create_new);
    if (file_.is_open() && !file_.commit()) {
      file_.close();
      return fail("the new file could not be committed");
    }
  }
  if (!file_.is_open()) return fail(file_.failure_reason());
  const int64_t length = file_.length();
  if (length < 0) return fail("its length cannot be read");
  // Tested before the buffer is allocated, so an oversized file does not decide how much memory is
  // taken. The file is closed, which makes append() refuse from then on; the shift turns bytes
  // into MiB for the message.
  if (length > kLargestChangeLog) {
    damage_ = LogDamage{0, 0, length, true};
    file_.close();
    return fail("it is larger than " + std::to_string(kLargestChangeLog >> 20) + " MiB");
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
  if (!bytes.empty() && !file_.read_at(0, bytes.data(), bytes.size())) {
    return fail("it cannot be read");
  }
  log_ = parse_change_log(bytes);
  // The end of the last whole record, which may lie before the end of the file.
  end_ = log_.whole_length;
  if (const std::optional<int64_t> at = unreadable_at(log_, bytes)) {
    // Nothing appended after it could be read, and cutting it would lose
    // what follows: kept whole until the user sets it aside.
    damage_ = LogDamage{record_number_at(log_, *at), *at, length, false};
    file_.close();
    return fail("it is damaged at entry " + std::to_string(damage_->entry));
  }
  // With a length of 1000 and whole records up to 940, the file is cut to 940 and bytes_cut_
  // becomes 60. Without the cut, a shorter record written at end_ would leave old bytes behind it.
  if (end_ < length) {
    // Only a torn last record, which a stop left before any data write.
    if (!file_.truncate(end_) || !file_.commit()) return fail("its torn end cannot be cut off");
    bytes_cut_ = length - end_;
  }
  return true;
}

// A completion still waiting to be written is dropped here. Its entry then stays unfinished in the
// log, and recover_unfinished() can settle it from the data files after the next opening.
bool ChangeLogWriter::close() {
  pending_completion_.reset();
  const bool committed = !uncommitted_ || !file_.is_open() || file_.commit();
  uncommitted_ = false;
  // The file is closed even if the commit failed; the result reports either failure.
  return file_.close() && committed;
}

// Encodes the body against the hash of the last record, writes it at end_ and then brings log_ up
// to date. On failure log_ and end_ stay as they were, so the next attempt uses the same place and
// the same previous hash.
bool ChangeLogWriter::append(LogBody body, bool commit) {
  if (!file_.is_open()) return fail("it is not open");
  const std::optional<std::vector<uint8_t>> bytes = encode_log_record(body, log_.last_hash);
  if (!bytes) return fail("the record cannot be encoded");
  // A commit covers the records appended before it too.
  if (!file_.write_at(end_, bytes->data(), bytes->size()) || (commit && !file_.commit())) {
    // Nothing of a record that failed stays: cut it off again. A cut that
    // fails too leaves a torn record, which the next opening cuts off.
    if (file_.truncate(end_)) file_.commit();
    return fail("the write failed");
  }
  uncommitted_ = !commit;
  LogRecord record;
  record.offset = end_;
  record.length = static_cast<uint32_t>(bytes->size());
  record.type = log_record_type(body);
  // The record's own hash is the last kLogHashSize bytes of its encoding. It becomes last_hash
  // below, which links the next record to this one.
  std::copy(bytes->end() - static_cast<std::ptrdiff_t>(kLogHashSize), bytes->end(),
            record.hash.begin());
  record.hash_ok = true;
  // Moved last: the encoding and the record type above still need the body.
  record.body = std::move(body);
  log_.last_hash = record.hash;
  end_ += static_cast<int64_t>(bytes->size());
  log_.whole_length = end_;
  log_.records.push_back(std::move(record));
  return true;
}

// Does nothing if the log holds any record, since a baseline has to be the first. The images stand
// in the order of kDataFileLetters, and an empty optional means that the file is missing, which
// the baseline records as such.
bool ChangeLogWriter::ensure_baseline(
    int year, const std::array<std::optional<std::vector<uint8_t>>, 8>& files,
    std::optional<LogBreak> replaces) {
  if (!log_.records.empty()) return true;
  BaselineEntry baseline;
  baseline.replaces = replaces;
  baseline.time = identity_.now ? identity_.now() : 0;
  baseline.year = static_cast<uint16_t>(year);
  baseline.user = identity_.user;
  for (std::size_t at = 0; at < files.size(); ++at) {
    FileDigest digest;
    digest.file = kDataFileLetters[at];
    if (files[at]) {
      digest.present = true;
      digest.size = files[at]->size();
      digest.sha256 = sha256_of(*files[at]);
    }
    baseline.files.push_back(digest);
    // A missing file has no records: an empty table.
    baseline.records.push_back(
        record_digests_of(digest.file, files[at] ? std::span<const uint8_t>(*files[at])
                                                 : std::span<const uint8_t>{}));
  }
  return append(baseline);
}

std::optional<uint64_t> ChangeLogWriter::begin(ChangeAction action,
                                               std::vector<RecordWrite> writes) {
  // The last completion could not be written when it was due. It has to go in before the new
  // entry, and if it fails again the new change is refused too.
  if (pending_completion_) {
    // A copy, because complete() resets or replaces pending_completion_ while it runs.
    const CompletionEntry completion = *pending_completion_;
    if (!complete(completion.sequence, static_cast<ChangeOutcome>(completion.outcome)))
      return std::nullopt;
  }
  ChangeEntry entry = next_entry(action, std::move(writes));
  const uint64_t sequence = entry.sequence;
  if (!append(std::move(entry))) return std::nullopt;
  // Moved on only after the append succeeded, so a number is not lost: after 41 the entry gets 42,
  // and if its append fails the next try gets 42 again.
  log_.last_sequence = sequence;
  // The index of the record that append() has just pushed. complete_entry() takes it out again by
  // its sequence number.
  log_.unfinished.push_back(log_.records.size() - 1);
  return sequence;
}

// Builds the entry without changing the writer, so that begin() and entry_record() number and fill
// it the same way.
ChangeEntry ChangeLogWriter::next_entry(ChangeAction action,
                                        std::vector<RecordWrite> writes) const {
  ChangeEntry entry;
  entry.sequence = log_.last_sequence + 1;
  entry.time = identity_.now ? identity_.now() : 0;
  entry.action = static_cast<uint16_t>(action);
  entry.user = identity_.user;
  entry.writes = std::move(writes);
  return entry;
}

// Takes the time now, so a completion that is written on a second try carries the time of that
// try.
CompletionEntry ChangeLogWriter::completion_of(uint64_t sequence, ChangeOutcome outcome) const {
  CompletionEntry completion;
  completion.sequence = sequence;
  completion.time = identity_.now ? identity_.now() : 0;
  completion.outcome = static_cast<uint8_t>(outcome);
  return completion;
}

// Encodes what begin() would append, without writing it or changing the writer. A waiting
// completion comes first, and the entry is then chained to its hash instead of last_hash. The
// times are read again when begin() runs, so the bytes match only if the clock gives the same
// value.
std::optional<std::vector<uint8_t>> ChangeLogWriter::entry_record(
    ChangeAction action, std::vector<RecordWrite> writes) const {
  if (!file_.is_open()) return std::nullopt;
  std::vector<uint8_t> bytes;
  Sha256 previous = log_.last_hash;
  if (pending_completion_) {
    // As begin() would append it, made again now.
    std::optional<std::vector<uint8_t>> completion =
        encode_log_record(completion_of(pending_completion_->sequence,
                                        static_cast<ChangeOutcome>(pending_completion_->outcome)),
                          previous);
    if (!completion) return std::nullopt;
    // The hash has to be copied out before the buffer is moved from below.
    std::copy(completion->end() - static_cast<std::ptrdiff_t>(kLogHashSize), completion->end(),
              previous.begin());
    bytes = std::move(*completion);
  }
  const std::optional<std::vector<uint8_t>> entry =
      encode_log_record(next_entry(action, std::move(writes)), previous);
  if (!entry) return std::nullopt;
  bytes.insert(bytes.end(), entry->begin(), entry->end());
  return bytes;
}

// Does not commit. If a stop loses the completion, the entry is found unfinished at the next
// opening and judged from the data files; the next committed append or close() puts it on disk.
bool ChangeLogWriter::complete(uint64_t sequence, ChangeOutcome outcome) {
  return complete_entry(sequence, outcome, false);
}

bool ChangeLogWriter::complete_entry(uint64_t sequence, ChangeOutcome outcome, bool commit) {
  const CompletionEntry completion = completion_of(sequence, outcome);
  if (!append(completion, commit)) {
    // Kept so that the next begin() can try again; the entry stays in log_.unfinished until then.
    pending_completion_ = completion;
    return false;
  }
  pending_completion_.reset();
  log_.outcomes[sequence] = completion.outcome;
  // The list holds indexes into log_.records, and each must be that of a change entry, or std::get
  // would throw.
  std::erase_if(log_.unfinished, [&](std::size_t index) {
    return std::get<ChangeEntry>(log_.records[index].body).sequence == sequence;
  });
  return true;
}

namespace {

// Writes the after-images a partly applied entry's records do not hold,
// the companion records first and the journal's last, as a change writes
// them; false as soon as one cannot be written.
bool roll_forward(const ChangeEntry& entry, const UnfinishedDecision& decision,
                  const RecordPutter& put) {
  // Two passes over the same writes: for J, B, C the first puts B and C, the second J. Because the
  // journal record comes last, one that holds its after-image follows companions that were already
  // put. decision.holds_after must run parallel to entry.writes.
  for (const bool journal : {false, true}) {
    for (std::size_t i = 0; i < entry.writes.size(); ++i) {
      const RecordWrite& write = entry.writes[i];
      if ((write.file == 'J') != journal || decision.holds_after[i]) continue;
      if (!put(write)) return false;
    }
  }
  return true;
}

}  // namespace

// Returns true with recovered empty when there is nothing to settle, and true with it filled when
// a completion was written. False means that a record could not be read or that the completion
// could not be appended.
bool ChangeLogWriter::recover_unfinished(const RecordReader& read,
                                         std::optional<RecoveredEntry>& recovered,
                                         const RecordPutter& put) {
  recovered.reset();
  if (log_.unfinished.empty()) return true;
  // Only the last entry: an older one without completion has entries after
  // it whose writes may cover its records, and stays a finding of the check.
  const std::size_t index = log_.unfinished.back();
  for (std::size_t later = index + 1; later < log_.records.size(); ++later) {
    if (std::holds_alternative<ChangeEntry>(log_.records[later].body)) return true;
  }
  // A copy, not a reference: complete_entry() appends to log_.records, which may move its
  // elements.
  const ChangeEntry entry = std::get<ChangeEntry>(log_.records[index].body);
  std::optional<UnfinishedDecision> decision = decide_unfinished(entry, read);
  if (!decision) return fail("a record it names cannot be read");
  // If put is empty or one of its writes fails, the first decision stands and the entry is
  // completed as partly applied.
  if (decision->outcome == ChangeOutcome::partly_applied && put &&
      roll_forward(entry, *decision, put)) {
    // Judged again from the files instead of from the success of the puts. An entry that now holds
    // all its after-images is marked as applied at recovery, which keeps it apart from one that
    // was found applied at once.
    decision = decide_unfinished(entry, read);
    if (!decision) return fail("a record it names cannot be read");
    if (decision->outcome == ChangeOutcome::applied) {
      decision->outcome = ChangeOutcome::applied_at_recovery;
    }
  }
  // Committed at once, unlike an ordinary completion.
  if (!complete_entry(entry.sequence, decision->outcome, true)) return false;
  recovered =
      RecoveredEntry{entry.sequence, static_cast<ChangeAction>(entry.action), std::move(*decision)};
  return true;
}

std::string year_file_name(const std::string& prefix, char file) {
  return prefix + file;
}

// Nullopt means that the file could not be read; a short or empty result means that it ends there.
// With a length of 100, 16 bytes at offset 96 return 4, and any count at offset 100 returns none.
std::optional<std::vector<uint8_t>> bytes_at(File& file, int64_t offset, std::size_t count) {
  const int64_t length = file.length();
  if (length < 0 || offset < 0) return std::nullopt;
  if (offset >= length) return std::vector<uint8_t>{};
  std::vector<uint8_t> bytes(
      static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), length - offset)));
  if (!bytes.empty() && !file.read_at(offset, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

// Opens and commits the file for each write, so a true result means that this record has been
// committed before the next is put. drives is held by reference and must outlive the putter; the
// prefix is copied.
RecordPutter year_record_putter(Drives& drives, const std::string& prefix) {
  return [&drives, prefix](const RecordWrite& write) {
    File file = drives.open(year_file_name(prefix, write.file), OpenMode::read_write);
    if (!file.is_open() || write.offset < 0) return false;
    if (!write.after.empty() &&
        !file.write_at(write.offset, write.after.data(), write.after.size()))
      return false;
    const int64_t end = write.offset + static_cast<int64_t>(write.after.size());
    // An after-image shorter than its before-image is taken as a file that got shorter. With 10
    // bytes before, 6 after and offset 200, a file of 210 bytes is cut to 206; one that already
    // ends at 206 is left alone.
    if (write.after.size() < write.before.size() && file.length() > end && !file.truncate(end))
      return false;
    return file.commit();
  };
}

// A missing file reads as empty, so an entry that names it can still be judged; any other failure
// to open it gives nullopt.
RecordReader year_record_reader(Drives& drives, const std::string& prefix) {
  return [&drives, prefix](char letter, int64_t offset,
                           std::size_t count) -> std::optional<std::vector<uint8_t>> {
    File file = drives.open(year_file_name(prefix, letter), OpenMode::read_only);
    if (!file.is_open()) {
      if (file.missing()) return std::vector<uint8_t>{};
      return std::nullopt;
    }
    return bytes_at(file, offset, count);
  };
}

// Has to be called before the record is written, as the before-image is read from the file now.
// For a record appended at the end it is empty, and for one that crosses the end it is shorter
// than the after-image.
std::optional<RecordWrite> record_write(File& file, char letter, uint32_t record, int64_t offset,
                                        std::span<const uint8_t> after) {
  std::optional<std::vector<uint8_t>> before = bytes_at(file, offset, after.size());
  if (!before) return std::nullopt;
  return RecordWrite{letter, record, offset, std::move(*before),
                     std::vector<uint8_t>(after.begin(), after.end())};
}

std::optional<RecordWrite> journal_record_write(File& journal, uint32_t n,
                                                const JournalRecord& after) {
  const JournalBytes bytes = encode(after);
  return record_write(journal, kJournalLetter, n, journal_offset(n), bytes);
}

std::optional<RecordWrite> breakdown_record_write(File& breakdown, uint32_t r,
                                                  const BreakdownRecord& after) {
  const BreakdownBytes bytes = encode(after);
  return record_write(breakdown, kBreakdownLetter, r, breakdown_offset(r), bytes);
}

std::optional<RecordWrite> special_record_write(File& special, uint32_t n,
                                                const SpecialPayorPayeeRecord& after) {
  return record_write(special, kSpecialLetter, n, special_offset(n), after.name);
}

std::optional<RecordWrite> comment_record_write(File& comment, uint32_t n,
                                                const CommentRecord& after) {
  return record_write(comment, kCommentLetter, n, comment_offset(n), after.text);
}

namespace {

// Pairs a member of DataFileSet with what is needed to turn a byte position in that file into a
// record number.
struct RehearsedFile {
  File DataFileSet::*file;
  char letter;
  int64_t record_size;
  uint32_t first_number;  // of the record at offset 0
};

// The order here is the order in which finish() lists the writes. The record at offset 0 is number
// 1 in the first three files but 0 in the breakdown file.
constexpr RehearsedFile kRehearsedFiles[] = {
    {&DataFileSet::journal, kJournalLetter, kJournalRecordSize, 1},
    {&DataFileSet::special, kSpecialLetter, kSpecialRecordSize, 1},
    {&DataFileSet::comment, kCommentLetter, kCommentRecordSize, 1},
    {&DataFileSet::breakdown, kBreakdownLetter, kBreakdownRecordSize, 0},
};

}  // namespace

// Starts a rehearsal on each of the four files. They are held by reference, so the set has to
// outlive this object.
TransactionRehearsal::TransactionRehearsal(DataFileSet& files) : files_(files) {
  for (const RehearsedFile& kind : kRehearsedFiles) (files_.*kind.file).begin_rehearsal();
}

// Drops the rehearsed writes if finish() was not called, for instance when the change was given up
// midway.
TransactionRehearsal::~TransactionRehearsal() {
  if (!attached_) return;
  for (const RehearsedFile& kind : kRehearsedFiles) (files_.*kind.file).discard_rehearsal();
}

// Turns the rehearsed byte runs into whole-record writes and ends the rehearsal. After a failure
// it goes on with the other files instead of returning, because each still has to leave its
// rehearsal; the destructor no longer does that.
std::optional<std::vector<RecordWrite>> TransactionRehearsal::finish() {
  attached_ = false;
  std::vector<RecordWrite> writes;
  bool whole = true;
  for (const RehearsedFile& kind : kRehearsedFiles) {
    File& file = files_.*kind.file;
    const File::RehearsedBytes* rehearsed = file.rehearsed();
    if (rehearsed == nullptr) {
      whole = false;
      continue;
    }
    // The after-images read through the rehearsal, the before-images once it is gone.
    const std::size_t first = writes.size();
    int64_t covered = 0;  // the records before this are taken
    for (const auto& [start, bytes] : rehearsed->runs) {
      // Rounds the start down to a record boundary and skips records already taken, which relies
      // on the runs coming in ascending order. With records of 100, a run from 250 to 310 takes
      // those at 200 and 300 and sets covered to 400; a run from 320 to 330 then adds nothing.
      const int64_t end = start + static_cast<int64_t>(bytes.size());
      for (int64_t at = std::max(start / kind.record_size * kind.record_size, covered); at < end;
           at += kind.record_size) {
        std::optional<std::vector<uint8_t>> after =
            bytes_at(file, at, static_cast<std::size_t>(kind.record_size));
        if (!after) whole = false;
        RecordWrite write;
        write.file = kind.letter;
        // With records of 100, offset 200 is record 3 in the journal and record 2 in the breakdown
        // file.
        write.record = static_cast<uint32_t>(at / kind.record_size) + kind.first_number;
        write.offset = at;
        write.after = after.value_or(std::vector<uint8_t>{});
        writes.push_back(std::move(write));
        covered = at + kind.record_size;
      }
    }
    // The rehearsal left the disk as it was, so its length holds for the before-images.
    const int64_t disk_length = rehearsed->disk_length;
    file.discard_rehearsal();
    for (std::size_t at = first; at < writes.size(); ++at) {
      const int64_t offset = writes[at].offset;
      if (offset >= disk_length) continue;  // past the end: nothing before it
      std::vector<uint8_t>& before = writes[at].before;
      // The last record on disk may be incomplete: with records of 100 and a disk length of 250,
      // the one at 200 has a before-image of 50 bytes.
      before.resize(static_cast<std::size_t>(std::min(kind.record_size, disk_length - offset)));
      if (!file.read_at(offset, before.data(), before.size())) {
        whole = false;
        before.clear();
      }
    }
  }
  // An incomplete list is not handed out: an entry made from it would leave out a record or an
  // image.
  if (!whole) return std::nullopt;
  return writes;
}

// Narrows two images to the part that differs; equal ones give nullopt. "ABCDE" to "ABXDE" gives
// offset 2, "C" before and "X" after. "ABCD" to "ABC" gives offset 3, "D" before and nothing
// after. The offset counts from the start of the two spans.
std::optional<RecordWrite> changed_span(char file, uint32_t record, std::span<const uint8_t> before,
                                        std::span<const uint8_t> after) {
  const std::size_t common = std::min(before.size(), after.size());
  std::size_t first = 0;
  while (first < common && before[first] == after[first]) ++first;
  if (first == common && before.size() == after.size()) return std::nullopt;
  // The last differing byte, counted from the ends; a change of length
  // reaches to the end of the longer one.
  std::size_t before_end = before.size();
  std::size_t after_end = after.size();
  if (before.size() == after.size()) {
    // Both ends move together, which works because the lengths are equal here.
    while (before_end > first && before[before_end - 1] == after[after_end - 1]) {
      --before_end;
      --after_end;
    }
  }
  RecordWrite write;
  write.file = file;
  write.record = record;
  write.offset = static_cast<int64_t>(first);
  write.before.assign(before.begin() + static_cast<std::ptrdiff_t>(first),
                      before.begin() + static_cast<std::ptrdiff_t>(before_end));
  write.after.assign(after.begin() + static_cast<std::ptrdiff_t>(first),
                     after.begin() + static_cast<std::ptrdiff_t>(after_end));
  return write;
}

// Reads through the files that are already open. Unlike year_record_reader(), it treats a file
// that is not open as unreadable, not as empty.
RecordReader open_files_reader(DataFileSet& files) {
  return [&files](char letter, int64_t offset,
                  std::size_t count) -> std::optional<std::vector<uint8_t>> {
    const std::optional<DataFile> kind = data_file_of_letter(letter);
    File* file = kind ? files.open_file(*kind) : nullptr;
    if (file == nullptr) return std::nullopt;
    if (!file->is_open()) return std::nullopt;
    return bytes_at(*file, offset, count);
  };
}

// Judges the last record of the log, so it has to be called after begin() and before the
// completion is appended: with a completion in last place the answer is not_applied. The same
// answer is given when a record cannot be read.
ChangeOutcome outcome_of_failed_writes(const ChangeLogWriter& log, const RecordReader& read) {
  const ParsedChangeLog& contents = log.contents();
  if (contents.records.empty()) return ChangeOutcome::not_applied;
  const auto* entry = std::get_if<ChangeEntry>(&contents.records.back().body);
  if (entry == nullptr) return ChangeOutcome::not_applied;
  const std::optional<UnfinishedDecision> decision = decide_unfinished(*entry, read);
  return decision ? decision->outcome : ChangeOutcome::not_applied;
}

// Opens the log, gives an empty one its baseline, then settles an unfinished last entry. The
// baseline comes before any recovery writes, and a log that has just received it has no unfinished
// entry, so the last step then changes nothing. recovered may be null if the caller does not need
// the result.
bool open_year_change_log(ChangeLogWriter& log, Drives& drives, const std::string& prefix, int year,
                          LogIdentity identity, std::optional<RecoveredEntry>* recovered) {
  if (!log.open(drives, change_log_name(prefix), std::move(identity))) return false;
  if (log.empty()) {
    std::array<std::optional<std::vector<uint8_t>>, 8> images;
    LogFailure failure;
    if (!read_year_images(drives, prefix, images, failure)) {
      // Told as the log's failure: the baseline could not be written.
      return log.fail_with(failure.reason);
    }
    if (!log.ensure_baseline(year, images)) return false;
  }
  std::optional<RecoveredEntry> entry;
  if (!log.recover_unfinished(year_record_reader(drives, prefix), entry,
                              year_record_putter(drives, prefix)))
    return false;
  if (recovered) *recovered = std::move(entry);
  return true;
}

std::string set_aside_log_name(const std::string& prefix, int n) {
  return change_log_name(prefix) + ".damaged-" + std::to_string(n);
}

namespace {

// The old log's size and SHA-256, read a block at a time up to the largest
// log that is read (a sparse file of many gigabytes is hashed no further).
bool digest_of_log(Drives& drives, const std::string& name, LogBreak& out) {
  // out.size gets the full length and out.hashed the part that the digest covers; the two differ
  // for a file above the limit. Blocks are 1 MiB, so 2.5 MiB are read as two full blocks and a
  // half one.
  File file = drives.open(name, OpenMode::read_only);
  if (!file.is_open()) return false;
  const int64_t length = file.length();
  if (length < 0) return false;
  out.size = static_cast<uint64_t>(length);
  out.hashed = static_cast<uint64_t>(std::min(length, kLargestChangeLog));
  Sha256Stream hash;
  std::vector<uint8_t> block(std::size_t{1} << 20);
  for (uint64_t at = 0; at < out.hashed;) {
    const auto count = static_cast<std::size_t>(std::min<uint64_t>(block.size(), out.hashed - at));
    if (!file.read_at(static_cast<int64_t>(at), block.data(), count)) return false;
    hash.add(std::span(block).first(count));
    at += count;
  }
  out.sha256 = hash.finish();
  return true;
}

constexpr int kMostSetAsideLogs = 999;

}  // namespace

// Starts a new log in place of the old one, whose file is renamed and not deleted. The new
// baseline carries the kind of break, the digest of the old log and the number it was set aside
// under. If there is no old file, that number stays 0 and the baseline is still written with the
// kind.
bool begin_log_again(ChangeLogWriter& log, Drives& drives, const std::string& prefix, int year,
                     LogIdentity identity, LogBreakKind kind) {
  const std::string name = change_log_name(prefix);
  // The old log is closed before it is read and renamed by name below.
  log.close();
  LogBreak replaced;
  replaced.kind = static_cast<uint8_t>(kind);
  if (drives.exists(name)) {
    // Hashed before the rename, while the file still has its name; if it cannot be read, nothing
    // has been moved yet.
    if (!digest_of_log(drives, name, replaced)) return log.fail_with("it cannot be read");
    // Takes the first free number: if .damaged-1 exists, .damaged-2 is tried. A failed rename ends
    // the search, and aside left at 0 tells the check below that the old log is still in place.
    for (int n = 1; n <= kMostSetAsideLogs && replaced.aside == 0; ++n) {
      if (drives.exists(set_aside_log_name(prefix, n))) continue;
      if (!drives.rename_aside(name, set_aside_log_name(prefix, n))) break;
      replaced.aside = static_cast<uint16_t>(n);
    }
    if (replaced.aside == 0) return log.fail_with("it cannot be set aside");
  }
  // The name is free now, so open() creates an empty file, as ensure_baseline() needs to write its
  // record.
  if (!log.open(drives, name, std::move(identity))) return false;
  std::array<std::optional<std::vector<uint8_t>>, 8> images;
  LogFailure failure;
  if (!read_year_images(drives, prefix, images, failure)) return log.fail_with(failure.reason);
  return log.ensure_baseline(year, images, replaced);
}

// Fills one image per data file, where an index stands both for a letter in kDataFileLetters and
// for a DataFile value, so the two orders must agree. A missing file leaves its image empty and is
// no failure; any other problem stops the reading and names the file.
bool read_year_images(Drives& drives, const std::string& prefix,
                      std::array<std::optional<std::vector<uint8_t>>, 8>& images,
                      LogFailure& failure) {
  for (std::size_t at = 0; at < images.size(); ++at) {
    const std::string name = year_file_name(prefix, kDataFileLetters[at]);
    images[at].reset();
    File file = drives.open(name, OpenMode::read_only);
    if (!file.is_open()) {
      if (file.missing()) continue;
      failure = {name, file.failure_reason()};
      return false;
    }
    // As far as record numbers reach, as the tool reads it: a damaged file
    // may be far longer (a sparse one of many gigabytes).
    const int64_t length = file.length();
    const auto reach = static_cast<int64_t>(readable_bytes(static_cast<DataFile>(at)));
    // A length of -1, meaning that it could not be read, is clamped to 0 here and reported by the
    // check below.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::clamp<int64_t>(length, 0, reach)));
    if (length < 0 || (!bytes.empty() && !file.read_at(0, bytes.data(), bytes.size()))) {
      failure = {name, "it cannot be read"};
      return false;
    }
    images[at] = std::move(bytes);
  }
  return true;
}

}  // namespace morvane
