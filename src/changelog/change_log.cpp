#include "changelog/change_log.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <limits>

namespace morvane {
namespace {

// SHA-256 of two spans taken as one message.
Sha256 hash_of(std::span<const uint8_t> first, std::span<const uint8_t> second) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, first.size(), first.data());
  sha256_update(&context, second.size(), second.data());
  Sha256 out{};
  sha256_digest(&context, out.size(), out.data());
  return out;
}

// Little-endian fields appended one byte at a time.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void u8(uint8_t value) { out_.push_back(value); }
  void u16(uint16_t value) { unsigned_bytes(value, 2); }
  void u32(uint32_t value) { unsigned_bytes(value, 4); }
  void u64(uint64_t value) { unsigned_bytes(value, 8); }
  void i64(int64_t value) { unsigned_bytes(static_cast<uint64_t>(value), 8); }
  void bytes(std::span<const uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
  // A length-prefixed text; false when it is longer than 16 bits count.
  bool text16(std::string_view text) {
    if (text.size() > std::numeric_limits<uint16_t>::max()) return false;
    u16(static_cast<uint16_t>(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
    return true;
  }
  bool bytes32(const std::vector<uint8_t>& data) {
    if (data.size() > std::numeric_limits<uint32_t>::max()) return false;
    u32(static_cast<uint32_t>(data.size()));
    bytes(data);
    return true;
  }

 private:
  void unsigned_bytes(uint64_t value, int count) {
    for (int at = 0; at < count; ++at) out_.push_back(static_cast<uint8_t>(value >> (8 * at)));
  }
  std::vector<uint8_t>& out_;
};

// Reads fields from a span, every read checked against its end.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return bytes_.size() - at_; }

  uint8_t u8() { return static_cast<uint8_t>(unsigned_bytes(1)); }
  uint16_t u16() { return static_cast<uint16_t>(unsigned_bytes(2)); }
  uint32_t u32() { return static_cast<uint32_t>(unsigned_bytes(4)); }
  uint64_t u64() { return unsigned_bytes(8); }
  int64_t i64() { return static_cast<int64_t>(unsigned_bytes(8)); }
  std::span<const uint8_t> bytes(std::size_t count) {
    if (!ok_ || count > left()) {
      ok_ = false;
      return {};
    }
    auto out = bytes_.subspan(at_, count);
    at_ += count;
    return out;
  }
  std::string text16() {
    auto data = bytes(u16());
    return std::string(data.begin(), data.end());
  }
  std::vector<uint8_t> bytes32() {
    auto data = bytes(u32());
    return std::vector<uint8_t>(data.begin(), data.end());
  }

 private:
  uint64_t unsigned_bytes(int count) {
    if (!ok_ || left() < static_cast<std::size_t>(count)) {
      ok_ = false;
      return 0;
    }
    uint64_t value = 0;
    for (int n = 0; n < count; ++n)
      value |= uint64_t{bytes_[at_ + static_cast<std::size_t>(n)]} << (8 * n);
    at_ += static_cast<std::size_t>(count);
    return value;
  }
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

uint16_t log_record_type(const LogBody& body) {
  struct {
    uint16_t operator()(const BaselineEntry&) const {
      return static_cast<uint16_t>(LogRecordType::baseline);
    }
    uint16_t operator()(const ChangeEntry&) const {
      return static_cast<uint16_t>(LogRecordType::change);
    }
    uint16_t operator()(const CompletionEntry&) const {
      return static_cast<uint16_t>(LogRecordType::completion);
    }
    uint16_t operator()(const UnknownRecord& unknown) const { return unknown.type; }
  } visitor;
  return std::visit(visitor, body);
}

namespace {

bool encode_body(const LogBody& body, Writer& out) {
  if (const auto* baseline = std::get_if<BaselineEntry>(&body)) {
    if (baseline->files.size() > std::numeric_limits<uint8_t>::max()) return false;
    out.u16(baseline->version);
    out.i64(baseline->time);
    out.u16(baseline->year);
    if (!out.text16(baseline->user)) return false;
    out.u8(static_cast<uint8_t>(baseline->files.size()));
    for (const FileDigest& file : baseline->files) {
      out.u8(static_cast<uint8_t>(file.file));
      out.u8(file.present ? 1 : 0);
      out.u64(file.size);
      out.bytes(file.sha256);
    }
    if (const auto& replaced = baseline->replaces) {
      out.u8(replaced->kind);
      out.u64(replaced->size);
      out.u64(replaced->hashed);
      out.bytes(replaced->sha256);
      out.u16(replaced->aside);
    }
    return true;
  }
  if (const auto* change = std::get_if<ChangeEntry>(&body)) {
    if (change->writes.size() > std::numeric_limits<uint16_t>::max()) return false;
    out.u64(change->sequence);
    out.i64(change->time);
    out.u16(change->action);
    if (!out.text16(change->user)) return false;
    out.u16(static_cast<uint16_t>(change->writes.size()));
    for (const RecordWrite& write : change->writes) {
      out.u8(static_cast<uint8_t>(write.file));
      out.u32(write.record);
      out.i64(write.offset);
      if (!out.bytes32(write.before) || !out.bytes32(write.after)) return false;
    }
    return true;
  }
  if (const auto* completion = std::get_if<CompletionEntry>(&body)) {
    out.u64(completion->sequence);
    out.i64(completion->time);
    out.u8(completion->outcome);
    return true;
  }
  return true;  // an unknown record has no body of ours
}

std::string offset_text(int64_t offset) {
  return "byte " + std::to_string(offset);
}

std::string write_place(char file, uint32_t record) {
  return std::string("file ") + file + " record " + std::to_string(record);
}

// The bytes that count for an image: a record not there has none.
bool holds(const std::vector<uint8_t>& current, const std::vector<uint8_t>& image) {
  if (image.empty()) return current.empty();
  return current.size() >= image.size() && std::equal(image.begin(), image.end(), current.begin());
}

bool holds_exactly(const std::vector<uint8_t>& current, const std::vector<uint8_t>& image,
                   std::size_t larger) {
  // The file may hold more bytes than a shorter image (read as far as the
  // larger one reaches): an image that was shorter than the other must then
  // be followed by nothing, or it would be the larger record seen in part.
  if (!holds(current, image)) return false;
  return image.size() == larger || current.size() == image.size();
}

}  // namespace

std::string change_log_name(const std::string& prefix) {
  return prefix + kChangeLogLetter;
}

Sha256Stream::Sha256Stream() {
  sha256_init(&context_);
}

void Sha256Stream::add(std::span<const uint8_t> bytes) {
  sha256_update(&context_, bytes.size(), bytes.data());
}

Sha256 Sha256Stream::finish() {
  Sha256 out{};
  sha256_digest(&context_, out.size(), out.data());
  return out;
}

Sha256 sha256_of(std::span<const uint8_t> bytes) {
  return hash_of(bytes, {});
}

Sha256 chained_hash(const Sha256& previous, std::span<const uint8_t> content) {
  return hash_of(previous, content);
}

std::string hex_text(const Sha256& hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(hash.size() * 2);
  for (uint8_t byte : hash) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string action_name(uint16_t action) {
  switch (static_cast<ChangeAction>(action)) {
    case ChangeAction::entered:
      return "entered";
    case ChangeAction::corrected:
      return "corrected";
    case ChangeAction::deleted:
      return "deleted";
    case ChangeAction::restored:
      return "restored";
    case ChangeAction::cleared:
      return "cleared";
    case ChangeAction::uncleared:
      return "un-cleared";
    case ChangeAction::check_number_set:
      return "check number set";
    case ChangeAction::check_number_erased:
      return "check number erased";
    case ChangeAction::repeated:
      return "repeated";
    case ChangeAction::copied_from_other_year:
      return "copied in from another year";
    case ChangeAction::interest_allocation_recorded:
      return "interest allocation recorded";
    case ChangeAction::list_entry_amended:
      return "list entry amended";
    case ChangeAction::list_reordered:
      return "list reordered";
    case ChangeAction::list_entry_erased:
      return "list entry erased";
    case ChangeAction::address_stored:
      return "address stored";
    case ChangeAction::check_format_saved:
      return "check format saved";
    case ChangeAction::statement_date_set:
      return "statement date set";
    case ChangeAction::statement_date_erased:
      return "statement date erased";
    case ChangeAction::bank_name_set:
      return "bank name set";
    case ChangeAction::year_carried_forward:
      return "year carried forward";
    case ChangeAction::statement_imported:
      return "statement imported";
    case ChangeAction::address_erased:
      return "address erased";
  }
  return "action " + std::to_string(action);
}

std::string outcome_name(uint8_t outcome) {
  switch (static_cast<ChangeOutcome>(outcome)) {
    case ChangeOutcome::applied:
      return "applied";
    case ChangeOutcome::not_applied:
      return "not applied";
    case ChangeOutcome::partly_applied:
      return "partly applied";
    case ChangeOutcome::applied_at_recovery:
      return "applied at recovery";
  }
  return "outcome " + std::to_string(outcome);
}

std::optional<std::vector<uint8_t>> encode_log_record(const LogBody& body, const Sha256& previous) {
  std::vector<uint8_t> bytes;
  // Room for the record at once: a change's writes, its texts and its hash.
  std::size_t room = 64 + kLogHashSize;
  if (const auto* change = std::get_if<ChangeEntry>(&body)) {
    room += change->user.size();
    for (const RecordWrite& write : change->writes)
      room += 32 + write.before.size() + write.after.size();
  }
  bytes.reserve(room);
  Writer out(bytes);
  out.u32(0);  // the length, once it is known
  out.u16(log_record_type(body));
  if (!encode_body(body, out)) return std::nullopt;
  const std::size_t length = bytes.size() + kLogHashSize;
  if (length > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  for (int at = 0; at < 4; ++at)
    bytes[static_cast<std::size_t>(at)] = static_cast<uint8_t>(length >> (8 * at));
  out.bytes(chained_hash(previous, bytes));
  return bytes;
}

std::optional<LogBody> decode_log_body(uint16_t type, std::span<const uint8_t> body) {
  Reader in(body);
  switch (static_cast<LogRecordType>(type)) {
    case LogRecordType::baseline: {
      BaselineEntry baseline;
      baseline.version = in.u16();
      baseline.time = in.i64();
      baseline.year = in.u16();
      baseline.user = in.text16();
      const uint8_t count = in.u8();
      for (int n = 0; n < count && in.ok(); ++n) {
        FileDigest file;
        file.file = static_cast<char>(in.u8());
        file.present = in.u8() != 0;
        file.size = in.u64();
        const auto digest = in.bytes(file.sha256.size());
        if (!in.ok()) break;
        std::copy(digest.begin(), digest.end(), file.sha256.begin());
        baseline.files.push_back(file);
      }
      if (!in.ok()) return std::nullopt;
      if (in.left() > 0) {
        LogBreak replaced;
        replaced.kind = in.u8();
        replaced.size = in.u64();
        replaced.hashed = in.u64();
        const auto digest = in.bytes(replaced.sha256.size());
        if (in.ok()) std::copy(digest.begin(), digest.end(), replaced.sha256.begin());
        replaced.aside = in.u16();
        if (in.ok()) baseline.replaces = replaced;
      }
      return baseline;
    }
    case LogRecordType::change: {
      ChangeEntry change;
      change.sequence = in.u64();
      change.time = in.i64();
      change.action = in.u16();
      change.user = in.text16();
      const uint16_t count = in.u16();
      // Each write takes at least 25 bytes, so a damaged count cannot make
      // the reserve larger than the body.
      change.writes.reserve(std::min<std::size_t>(count, in.left() / 25));
      for (int n = 0; n < count && in.ok(); ++n) {
        RecordWrite write;
        write.file = static_cast<char>(in.u8());
        write.record = in.u32();
        write.offset = in.i64();
        write.before = in.bytes32();
        write.after = in.bytes32();
        if (in.ok()) change.writes.push_back(std::move(write));
      }
      if (!in.ok()) return std::nullopt;
      return change;
    }
    case LogRecordType::completion: {
      CompletionEntry completion;
      completion.sequence = in.u64();
      completion.time = in.i64();
      completion.outcome = in.u8();
      if (!in.ok()) return std::nullopt;
      return completion;
    }
  }
  return UnknownRecord{type};
}

ParsedChangeLog parse_change_log(std::span<const uint8_t> bytes) {
  ParsedChangeLog log;
  Sha256 previous{};
  std::map<uint64_t, std::size_t> open_entries;  // sequence -> index in records
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto offset = static_cast<int64_t>(at);
    const std::size_t left = bytes.size() - at;
    if (left < kLogRecordHeadSize) {
      log.findings.push_back({LogFindingKind::truncated, offset,
                              "the log ends part-way through a record at " + offset_text(offset) +
                                  " (" + std::to_string(left) + " bytes)"});
      break;
    }
    Reader head(bytes.subspan(at, kLogRecordHeadSize));
    const uint32_t length = head.u32();
    const uint16_t type = head.u16();
    if (length < kLogRecordOverhead) {
      log.findings.push_back({LogFindingKind::damaged_length, offset,
                              "the record at " + offset_text(offset) + " gives the length " +
                                  std::to_string(length) + ": the log cannot be read past it"});
      break;
    }
    if (length > left) {
      log.findings.push_back({LogFindingKind::truncated, offset,
                              "the log ends part-way through a record at " + offset_text(offset) +
                                  " (" + std::to_string(left) + " of its " +
                                  std::to_string(length) + " bytes)"});
      break;
    }
    const auto content = bytes.subspan(at, length - kLogHashSize);
    LogRecord record;
    record.offset = offset;
    record.length = length;
    record.type = type;
    const auto stored = bytes.subspan(at + length - kLogHashSize, kLogHashSize);
    std::copy(stored.begin(), stored.end(), record.hash.begin());
    record.hash_ok = chained_hash(previous, content) == record.hash;
    if (!record.hash_ok) {
      log.findings.push_back(
          {LogFindingKind::bad_hash, offset,
           "the record at " + offset_text(offset) +
               " does not follow from the one before it: changed, inserted, or one removed"});
    }
    // The chain goes on from the stored hash, so that one record changed
    // is reported once rather than at every record after it.
    previous = record.hash;
    std::optional<LogBody> body = decode_log_body(type, content.subspan(kLogRecordHeadSize));
    if (!body) {
      log.findings.push_back({LogFindingKind::undecodable, offset,
                              "the record at " + offset_text(offset) + " is cut short inside"});
      body = UnknownRecord{type};
    }
    record.body = std::move(*body);
    if (log.records.empty() && !std::holds_alternative<BaselineEntry>(record.body)) {
      log.findings.push_back({LogFindingKind::no_baseline, offset,
                              "the log does not begin with the state of the year's files"});
    }
    const std::size_t index = log.records.size();
    if (const auto* change = std::get_if<ChangeEntry>(&record.body)) {
      const uint64_t expected_sequence = log.last_sequence + 1;
      if (change->sequence > expected_sequence) {
        log.findings.push_back({LogFindingKind::sequence_gap, offset,
                                "entries " + std::to_string(expected_sequence) +
                                    (change->sequence - 1 == expected_sequence
                                         ? ""
                                         : "-" + std::to_string(change->sequence - 1)) +
                                    " are missing before entry " +
                                    std::to_string(change->sequence)});
      }
      if (change->sequence < expected_sequence) {
        log.findings.push_back({LogFindingKind::sequence_insert, offset,
                                "entry " + std::to_string(change->sequence) + " at " +
                                    offset_text(offset) + " comes after entry " +
                                    std::to_string(log.last_sequence)});
      } else {
        log.last_sequence = change->sequence;
        open_entries[change->sequence] = index;
      }
    } else if (const auto* completion = std::get_if<CompletionEntry>(&record.body)) {
      const auto entry = open_entries.find(completion->sequence);
      if (entry == open_entries.end()) {
        log.findings.push_back({LogFindingKind::stray_completion, offset,
                                "the completion at " + offset_text(offset) + " names entry " +
                                    std::to_string(completion->sequence) +
                                    ", which is not an entry waiting for one"});
      } else {
        open_entries.erase(entry);
        log.outcomes[completion->sequence] = completion->outcome;
      }
    }
    log.records.push_back(std::move(record));
    at += length;
    log.whole_length = static_cast<int64_t>(at);
    log.last_hash = previous;
  }
  for (const auto& [sequence, index] : open_entries) log.unfinished.push_back(index);
  std::sort(log.unfinished.begin(), log.unfinished.end());
  // Only the last entry may still wait: the program finishes it when it
  // opens the year again.
  std::size_t last_change = log.records.size();
  for (std::size_t n = log.records.size(); n > 0; --n) {
    if (std::holds_alternative<ChangeEntry>(log.records[n - 1].body)) {
      last_change = n - 1;
      break;
    }
  }
  for (std::size_t index : log.unfinished) {
    if (index == last_change) continue;
    const LogRecord& record = log.records[index];
    log.findings.push_back({LogFindingKind::never_completed, record.offset,
                            "entry " + std::to_string(std::get<ChangeEntry>(record.body).sequence) +
                                " at " + offset_text(record.offset) +
                                " was never completed, yet entries follow it"});
  }
  return log;
}

namespace {

// Steps over a record's fields as far as its bytes go. A field that runs
// past the end of the bytes stops the walk as cut; one that runs past the
// body's length, as the record's head gives it, makes it no record.
class PrefixWalk {
 public:
  PrefixWalk(std::span<const uint8_t> bytes, std::size_t end) : bytes_(bytes), end_(end) {}
  // The field's value, little-endian; nothing once the walk is cut or broken.
  std::optional<uint64_t> field(std::size_t size) {
    if (!step(size)) return std::nullopt;
    uint64_t value = 0;
    for (std::size_t n = 0; n < size; ++n) value |= uint64_t{bytes_[at_ - size + n]} << (8 * n);
    return value;
  }
  bool skip(uint64_t size) { return step(size); }
  bool cut() const { return cut_; }
  bool at_length() const { return at_ == end_; }
  // Every field walked: whether they end where the length says.
  bool ends_at_length() const { return !cut_ && !broken_ && at_ == end_; }
  // The walk stopped where the bytes end, with no field past the length.
  bool cut_within_length() const { return cut_ && !broken_; }

 private:
  bool step(uint64_t size) {
    if (cut_ || broken_) return false;
    if (size > end_ - at_) {
      broken_ = true;
      return false;
    }
    if (size > bytes_.size() - std::min(bytes_.size(), at_)) {
      cut_ = true;
      return false;
    }
    at_ += static_cast<std::size_t>(size);
    return true;
  }
  std::span<const uint8_t> bytes_;
  std::size_t end_;
  std::size_t at_ = 0;
  bool cut_ = false;
  bool broken_ = false;
};

constexpr bool is_written_letter(uint64_t letter) {
  return std::string_view("JBSCIAPE").find(static_cast<char>(letter)) != std::string_view::npos;
}

// The body of a change entry as the writer makes it: false as soon as a
// field is one it never writes.
bool walk_change_entry(PrefixWalk& walk, uint64_t sequence) {
  const auto stored_sequence = walk.field(8);
  if (!stored_sequence) return walk.cut();
  if (*stored_sequence != sequence) return false;
  if (!walk.skip(8)) return walk.cut();  // time
  const auto action = walk.field(2);
  if (!action) return walk.cut();
  if (*action < 1 || *action > kLastChangeAction) return false;
  const auto user = walk.field(2);
  if (!user || !walk.skip(*user)) return walk.cut();
  const auto writes = walk.field(2);
  if (!writes) return walk.cut();
  for (uint64_t n = 0; n < *writes; ++n) {
    const auto letter = walk.field(1);
    if (!letter) return walk.cut();
    if (!is_written_letter(*letter)) return false;
    if (!walk.skip(4 + 8)) return walk.cut();  // record number, offset
    for (int image = 0; image < 2; ++image) {
      const auto size = walk.field(4);
      if (!size || !walk.skip(*size)) return walk.cut();
    }
  }
  return true;
}

bool walk_completion(PrefixWalk& walk, const ParsedChangeLog& log) {
  const auto sequence = walk.field(8);
  if (!sequence) return walk.cut();
  const bool waiting =
      std::any_of(log.unfinished.begin(), log.unfinished.end(), [&](std::size_t i) {
        const auto* entry = std::get_if<ChangeEntry>(&log.records[i].body);
        return entry != nullptr && entry->sequence == *sequence;
      });
  if (!waiting) return false;
  if (!walk.skip(8)) return walk.cut();  // time
  const auto outcome = walk.field(1);
  if (!outcome) return walk.cut();
  return *outcome >= 1 && *outcome <= kLastChangeOutcome;
}

bool walk_baseline(PrefixWalk& walk) {
  const auto version = walk.field(2);
  if (!version) return walk.cut();
  if (*version != kChangeLogLayoutVersion) return false;
  if (!walk.skip(8 + 2)) return walk.cut();  // time, year
  const auto user = walk.field(2);
  if (!user || !walk.skip(*user)) return walk.cut();
  const auto files = walk.field(1);
  if (!files) return walk.cut();
  if (*files != kBaselineFileCount) return false;
  if (!walk.skip(uint64_t{kBaselineFileCount} * 42)) return walk.cut();
  if (walk.at_length()) return true;
  // The log it replaces.
  const auto kind = walk.field(1);
  if (!kind) return walk.cut();
  if (*kind < 1 || *kind > 3) return false;
  return walk.skip(8 + 8 + 32 + 2) || walk.cut();
}

}  // namespace

bool is_torn_append(std::span<const uint8_t> tail, const ParsedChangeLog& log) {
  // Cut inside the head: nothing yet to tell it from a record.
  if (tail.size() < kLogRecordHeadSize) return true;
  Reader head(tail.first(kLogRecordHeadSize));
  const uint32_t length = head.u32();
  const uint16_t type = head.u16();
  if (length < kLogRecordOverhead || length <= tail.size()) return false;
  PrefixWalk walk(tail.subspan(kLogRecordHeadSize), length - kLogRecordOverhead);
  bool fits = false;
  switch (static_cast<LogRecordType>(type)) {
    case LogRecordType::baseline:
      fits = log.records.empty() && walk_baseline(walk);
      break;
    case LogRecordType::change:
      fits = !log.records.empty() && walk_change_entry(walk, log.last_sequence + 1);
      break;
    case LogRecordType::completion:
      fits = walk_completion(walk, log);
      break;
    default:
      return false;
  }
  // The fields cut off by the file's end, or all there with only the hash missing.
  return fits && (walk.cut_within_length() || walk.ends_at_length());
}

std::size_t record_number_at(const ParsedChangeLog& log, int64_t offset) {
  const auto after = std::partition_point(log.records.begin(), log.records.end(),
                                          [&](const LogRecord& r) { return r.offset < offset; });
  return static_cast<std::size_t>(after - log.records.begin()) + 1;
}

std::optional<int64_t> unreadable_at(const ParsedChangeLog& log, std::span<const uint8_t> bytes) {
  if (log.whole_length >= static_cast<int64_t>(bytes.size())) return std::nullopt;
  const auto tail = bytes.subspan(static_cast<std::size_t>(log.whole_length));
  if (is_torn_append(tail, log)) return std::nullopt;
  return log.whole_length;
}

UnfinishedDecision decide_unfinished(const ChangeEntry& entry,
                                     std::span<const std::vector<uint8_t>> current) {
  UnfinishedDecision decision;
  bool all_after = true;
  bool all_before = true;
  for (std::size_t n = 0; n < entry.writes.size(); ++n) {
    const RecordWrite& write = entry.writes[n];
    static const std::vector<uint8_t> kNothing;
    const std::vector<uint8_t>& now = n < current.size() ? current[n] : kNothing;
    const std::size_t larger = write.extent();
    const bool after = holds_exactly(now, write.after, larger);
    const bool before = holds_exactly(now, write.before, larger);
    decision.holds_after.push_back(after);
    decision.holds_before.push_back(before);
    all_after = all_after && after;
    all_before = all_before && before;
  }
  decision.outcome = all_after    ? ChangeOutcome::applied
                     : all_before ? ChangeOutcome::not_applied
                                  : ChangeOutcome::partly_applied;
  return decision;
}

std::optional<UnfinishedDecision> decide_unfinished(const ChangeEntry& entry,
                                                    const RecordReader& read) {
  std::vector<std::vector<uint8_t>> current;
  current.reserve(entry.writes.size());
  for (const RecordWrite& write : entry.writes) {
    std::optional<std::vector<uint8_t>> bytes = read(write.file, write.offset, write.extent());
    if (!bytes) return std::nullopt;
    current.push_back(std::move(*bytes));
  }
  return decide_unfinished(entry, current);
}

namespace {

// The bytes a run covers: a record appended or cut has images of two lengths.
std::size_t extent_of(const LoggedImage& run) {
  return std::max(run.image.size(), run.alternative ? run.alternative->size() : 0);
}

// A run whose images all cover it whole, so that it can be cut into parts;
// a damaged offset far past any file is taken whole, its end never summed.
bool cuttable(const LoggedImage& run) {
  const std::size_t extent = extent_of(run);
  return run.offset >= 0 && run.offset < (int64_t{1} << 48) && extent > 0 &&
         run.image.size() == extent && (!run.alternative || run.alternative->size() == extent);
}

std::vector<uint8_t> part_of(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to) {
  return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                              bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// The part of `run` from byte `from` of the file to byte `to`.
LoggedImage cut(const LoggedImage& run, int64_t from, int64_t to) {
  const auto first = static_cast<std::size_t>(from - run.offset);
  const auto last = static_cast<std::size_t>(to - run.offset);
  LoggedImage part;
  part.offset = from;
  part.sequence = run.sequence;
  part.image = part_of(run.image, first, last);
  if (run.alternative) part.alternative = part_of(*run.alternative, first, last);
  return part;
}

// Whether `before` (the bytes a write found from `offset`) is what the runs
// it overlaps left there, over the bytes they share.
bool agrees(const std::vector<LoggedImage>& runs, int64_t offset,
            const std::vector<uint8_t>& before) {
  const int64_t end = offset + static_cast<int64_t>(before.size());
  for (const LoggedImage& run : runs) {
    const int64_t from = std::max(offset, run.offset);
    const int64_t to = std::min(end, run.offset + static_cast<int64_t>(extent_of(run)));
    if (from >= to) continue;
    const auto seen = std::span<const uint8_t>(before).subspan(
        static_cast<std::size_t>(from - offset), static_cast<std::size_t>(to - from));
    const LoggedImage part = cut(run, from, to);
    const bool same = std::ranges::equal(part.image, seen) ||
                      (part.alternative && std::ranges::equal(*part.alternative, seen));
    if (!same) return false;
  }
  return true;
}

}  // namespace

LoggedImages last_logged_images(const ParsedChangeLog& log, std::vector<LogFinding>* findings) {
  LoggedImages images;
  for (const LogRecord& record : log.records) {
    const auto* change = std::get_if<ChangeEntry>(&record.body);
    if (change == nullptr) continue;
    const auto outcome = log.outcomes.find(change->sequence);
    const bool known = outcome != log.outcomes.end() &&
                       (outcome_applied(outcome->second) ||
                        outcome->second == static_cast<uint8_t>(ChangeOutcome::not_applied));
    const bool applied = known && outcome_applied(outcome->second);
    for (const RecordWrite& write : change->writes) {
      LoggedImage image;
      image.offset = write.offset;
      image.sequence = change->sequence;
      if (!known) {
        image.image = write.after;
        image.alternative = write.before;
      } else {
        image.image = applied ? write.after : write.before;
      }
      std::vector<LoggedImage>& runs = images[{write.file, write.record}];
      // A whole-file save logs the bytes that differ, so the writes of one
      // record may cover different bytes of it: each is held to what the
      // writes before it left on the bytes they share, and replaces only
      // those. A record appended or cut is taken whole.
      const bool in_parts = cuttable(image) && std::ranges::all_of(runs, cuttable);
      if (!runs.empty() && findings != nullptr) {
        const LoggedImage& last = runs.back();
        const bool same = in_parts ? agrees(runs, write.offset, write.before)
                                   : last.image == write.before ||
                                         (last.alternative && *last.alternative == write.before);
        if (!same) {
          findings->push_back({LogFindingKind::record_changed, record.offset,
                               write_place(write.file, write.record) +
                                   " was changed between entry " + std::to_string(last.sequence) +
                                   " and entry " + std::to_string(change->sequence) +
                                   " by something that did not log it"});
        }
      }
      if (!in_parts) {
        runs.assign(1, std::move(image));
        continue;
      }
      const int64_t from = image.offset;
      const int64_t to = from + static_cast<int64_t>(extent_of(image));
      std::vector<LoggedImage> kept;
      for (const LoggedImage& run : runs) {
        const int64_t run_end = run.offset + static_cast<int64_t>(extent_of(run));
        if (run_end <= from || run.offset >= to) {
          kept.push_back(run);
          continue;
        }
        if (run.offset < from) kept.push_back(cut(run, run.offset, from));
        if (run_end > to) kept.push_back(cut(run, to, run_end));
      }
      kept.push_back(std::move(image));
      std::ranges::sort(kept, {}, &LoggedImage::offset);
      runs = std::move(kept);
    }
  }
  return images;
}

std::vector<LogFinding> check_logged_images(const LoggedImages& images, const RecordReader& read) {
  std::vector<LogFinding> findings;
  for (const auto& [key, runs] : images) {
    for (const LoggedImage& logged : runs) {
      const std::size_t larger = extent_of(logged);
      const std::optional<std::vector<uint8_t>> now = read(key.first, logged.offset, larger);
      if (!now) {
        findings.push_back({LogFindingKind::record_changed, -1,
                            write_place(key.first, key.second) + " cannot be read", key.first});
        return findings;
      }
      const bool matches = holds_exactly(*now, logged.image, larger) ||
                           (logged.alternative && holds_exactly(*now, *logged.alternative, larger));
      if (!matches) {
        // One finding a record, however many of its parts differ.
        findings.push_back({LogFindingKind::record_changed, -1,
                            write_place(key.first, key.second) + " does not hold what entry " +
                                std::to_string(logged.sequence) +
                                " of the log left there: changed by something that did not log it",
                            key.first});
        break;
      }
    }
  }
  return findings;
}

RecordHistory::RecordHistory(const ParsedChangeLog& log) {
  for (const LogRecord& record : log.records) {
    const auto* change = std::get_if<ChangeEntry>(&record.body);
    if (change == nullptr) continue;
    const auto outcome = log.outcomes.find(change->sequence);
    const bool applied = outcome == log.outcomes.end() ||
                         outcome->second != static_cast<uint8_t>(ChangeOutcome::not_applied);
    for (const RecordWrite& write : change->writes) {
      versions_[{write.file, write.record}].push_back(
          {change->sequence, applied, &write.before, &write.after});
    }
  }
  // Entries are numbered in the order appended, but an inserted one may not be.
  for (auto& [key, versions] : versions_) {
    std::stable_sort(versions.begin(), versions.end(),
                     [](const Version& a, const Version& b) { return a.sequence < b.sequence; });
  }
}

const std::vector<uint8_t>* RecordHistory::after(char file, uint32_t record,
                                                 uint64_t sequence) const {
  const auto found = versions_.find({file, record});
  if (found == versions_.end()) return nullptr;
  const std::vector<Version>& versions = found->second;
  const auto later = std::upper_bound(
      versions.begin(), versions.end(), sequence,
      [](uint64_t value, const Version& version) { return value < version.sequence; });
  if (later == versions.begin()) return later->before;
  const Version& last = *std::prev(later);
  return last.applied ? last.after : last.before;
}

}  // namespace morvane
