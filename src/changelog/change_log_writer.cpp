#include "changelog/change_log_writer.h"

#include <algorithm>
#include <ctime>

#include "platform/host.h"
#include "years/year_state.h"

namespace morvane {

LogIdentity process_log_identity() {
  return {user_name(), [] { return static_cast<int64_t>(std::time(nullptr)); }};
}

bool ChangeLogWriter::fail(std::string reason) {
  failure_ = {name_, std::move(reason)};
  return false;
}

bool ChangeLogWriter::open(Drives& drives, const std::string& dos_name, LogIdentity identity) {
  name_ = dos_name;
  identity_ = std::move(identity);
  log_ = {};
  end_ = 0;
  bytes_cut_ = 0;
  file_ = drives.open(dos_name, OpenMode::read_write);
  if (!file_.is_open() && file_.missing()) {
    file_ = drives.open(dos_name, OpenMode::create_truncate);
    if (file_.is_open() && !file_.commit()) {
      file_.close();
      return fail("the new file could not be committed");
    }
  }
  if (!file_.is_open()) return fail(file_.failure_reason());
  const int64_t length = file_.length();
  if (length < 0) return fail("its length cannot be read");
  std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
  if (!bytes.empty() && !file_.read_at(0, bytes.data(), bytes.size())) {
    return fail("it cannot be read");
  }
  log_ = parse_change_log(bytes);
  end_ = log_.whole_length;
  const bool torn_end =
      !log_.findings.empty() && log_.findings.back().kind == LogFindingKind::truncated;
  if (end_ < length && !torn_end) {
    // A record whose length is damaged: nothing appended after it could be
    // read, and cutting it would lose what follows.
    file_.close();
    return fail("it is damaged at byte " + std::to_string(end_));
  }
  if (end_ < length) {
    // Only a torn last record: anything that damages the chain is left for
    // the check to report, never cut away.
    if (!file_.truncate(end_) || !file_.commit()) return fail("its torn end cannot be cut off");
    bytes_cut_ = length - end_;
  }
  return true;
}

bool ChangeLogWriter::close() {
  return file_.close();
}

bool ChangeLogWriter::append(const LogBody& body) {
  if (!file_.is_open()) return fail("it is not open");
  const std::optional<std::vector<uint8_t>> bytes = encode_log_record(body, log_.last_hash);
  if (!bytes) return fail("the record cannot be encoded");
  if (!file_.write_at(end_, bytes->data(), bytes->size()) || !file_.commit()) {
    // Nothing of a record that failed stays: cut it off again. A cut that
    // fails too leaves a torn record, which the next opening cuts off.
    if (file_.truncate(end_)) file_.commit();
    return fail("the write failed");
  }
  LogRecord record;
  record.offset = end_;
  record.length = static_cast<uint32_t>(bytes->size());
  record.type = log_record_type(body);
  std::copy(bytes->end() - static_cast<std::ptrdiff_t>(kLogHashSize), bytes->end(),
            record.hash.begin());
  record.hash_ok = true;
  record.body = body;
  log_.last_hash = record.hash;
  end_ += static_cast<int64_t>(bytes->size());
  log_.whole_length = end_;
  log_.records.push_back(std::move(record));
  return true;
}

bool ChangeLogWriter::ensure_baseline(
    int year, const std::array<std::optional<std::vector<uint8_t>>, 8>& files) {
  if (!log_.records.empty()) return true;
  BaselineEntry baseline;
  baseline.time = identity_.now ? identity_.now() : 0;
  baseline.year = static_cast<uint16_t>(year);
  baseline.user = identity_.user;
  for (std::size_t at = 0; at < files.size(); ++at) {
    FileDigest digest;
    digest.file = kDataFileLetters[at];
    if (files[at]) {
      const std::optional<Sha256> hash = sha256_of(*files[at]);
      if (!hash) return fail("the digest of a data file cannot be computed");
      digest.present = true;
      digest.size = files[at]->size();
      digest.sha256 = *hash;
    }
    baseline.files.push_back(digest);
  }
  return append(baseline);
}

std::optional<uint64_t> ChangeLogWriter::begin(ChangeAction action,
                                               std::vector<RecordWrite> writes) {
  ChangeEntry entry;
  entry.sequence = log_.last_sequence + 1;
  entry.time = identity_.now ? identity_.now() : 0;
  entry.action = static_cast<uint16_t>(action);
  entry.user = identity_.user;
  entry.writes = std::move(writes);
  if (!append(entry)) return std::nullopt;
  log_.last_sequence = entry.sequence;
  log_.unfinished.push_back(log_.records.size() - 1);
  return entry.sequence;
}

bool ChangeLogWriter::complete(uint64_t sequence, ChangeOutcome outcome) {
  CompletionEntry completion;
  completion.sequence = sequence;
  completion.time = identity_.now ? identity_.now() : 0;
  completion.outcome = static_cast<uint8_t>(outcome);
  if (!append(completion)) return false;
  log_.outcomes[sequence] = completion.outcome;
  std::erase_if(log_.unfinished, [&](std::size_t index) {
    return std::get<ChangeEntry>(log_.records[index].body).sequence == sequence;
  });
  return true;
}

bool ChangeLogWriter::recover_unfinished(const RecordReader& read,
                                         std::optional<RecoveredEntry>& recovered) {
  recovered.reset();
  if (log_.unfinished.empty()) return true;
  // Only the last entry: an older one without completion has entries after
  // it whose writes may cover its records, and stays a finding of the check.
  const std::size_t index = log_.unfinished.back();
  for (std::size_t later = index + 1; later < log_.records.size(); ++later) {
    if (std::holds_alternative<ChangeEntry>(log_.records[later].body)) return true;
  }
  const ChangeEntry entry = std::get<ChangeEntry>(log_.records[index].body);
  std::optional<UnfinishedDecision> decision = decide_unfinished(entry, read);
  if (!decision) return fail("a record it names cannot be read");
  if (!complete(entry.sequence, decision->outcome)) return false;
  recovered =
      RecoveredEntry{entry.sequence, static_cast<ChangeAction>(entry.action), std::move(*decision)};
  return true;
}

std::string year_file_name(const std::string& prefix, char file) {
  return prefix + file;
}

std::optional<std::vector<uint8_t>> bytes_at(File& file, int64_t offset, std::size_t count) {
  const int64_t length = file.length();
  if (length < 0 || offset < 0) return std::nullopt;
  if (offset >= length) return std::vector<uint8_t>{};
  std::vector<uint8_t> bytes(
      static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), length - offset)));
  if (!bytes.empty() && !file.read_at(offset, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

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
  return record_write(journal, 'J', n, journal_offset(n), bytes);
}

std::optional<RecordWrite> breakdown_record_write(File& breakdown, uint32_t r,
                                                  const BreakdownRecord& after) {
  const BreakdownBytes bytes = encode(after);
  return record_write(breakdown, 'B', r, breakdown_offset(r), bytes);
}

std::optional<RecordWrite> special_record_write(File& special, uint32_t n,
                                                const SpecialPayorPayeeRecord& after) {
  return record_write(special, 'S', n, special_offset(n), after.name);
}

std::optional<RecordWrite> comment_record_write(File& comment, uint32_t n,
                                                const CommentRecord& after) {
  return record_write(comment, 'C', n, comment_offset(n), after.text);
}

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
    const int64_t length = file.length();
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max<int64_t>(length, 0)));
    if (length < 0 || (!bytes.empty() && !file.read_at(0, bytes.data(), bytes.size()))) {
      failure = {name, "it cannot be read"};
      return false;
    }
    images[at] = std::move(bytes);
  }
  return true;
}

}  // namespace morvane
