/*
 * Encodes, reads back and checks a log of changes to a year's data files, in which each record
 * ends with a hash over itself and the hash of the record before it. encode_log_record turns a
 * body into bytes; parse_change_log walks such bytes, pairs entries with their completions by
 * sequence number and gathers what is amiss as findings. Where that walk stops early,
 * is_torn_append tells an append cut off part-way from other damage. decide_unfinished and
 * replay_change_log compare the entries' images with the data files, the replay undoing entries
 * from the last back to the baseline. The byte layout is spelled out in encode_body,
 * decode_log_body and the walk functions, which must agree.
 */
#include "changelog/change_log.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <limits>

#include "journal/plain_texts.h"
#include "journal/records.h"
#include "lists/list_file.h"
#include "years/year_state.h"

namespace morvane {
namespace {

// SHA-256 of two spans taken as one message.
Sha256 hash_of(std::span<const uint8_t> first, std::span<const uint8_t> second) {
  // Two updates give the same digest as one update over the joined bytes, so a hash and a large
  // record can be chained without copying them together. Either span may be empty and then adds
  // nothing.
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
  // Holds a reference to the caller's vector, not a copy, so the caller can ask how many bytes are
  // there so far and patch earlier ones, as encode_log_record does with the length.
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void u8(uint8_t value) { out_.push_back(value); }
  void u16(uint16_t value) { unsigned_bytes(value, 2); }
  void u32(uint32_t value) { unsigned_bytes(value, 4); }
  void u64(uint64_t value) { unsigned_bytes(value, 8); }
  void i64(int64_t value) { unsigned_bytes(static_cast<uint64_t>(value), 8); }
  void bytes(std::span<const uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
  // A length-prefixed text; false when it is longer than 16 bits count.
  bool text16(std::string_view text) {
    // The size is tested before anything is appended, so a refused text adds no bytes of its own.
    // Fields written earlier remain, and the caller has to give up the whole buffer.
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
    // The lowest byte goes first whatever the machine's own order: u16(300), which is 0x012C,
    // appends 2C then 01. A negative i64 arrives here as its two's complement, so -1 becomes eight
    // FF bytes and Reader::i64 turns them back into -1.
    for (int at = 0; at < count; ++at) out_.push_back(static_cast<uint8_t>(value >> (8 * at)));
  }
  std::vector<uint8_t>& out_;
};

// Reads fields from a span, every read checked against its end.
class Reader {
 public:
  // A failed read is remembered: ok_ never turns true again, and later reads give zero or nothing
  // without moving. A caller can therefore read a run of fields and ask ok() once at the end,
  // provided it does not act on the values before asking.
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return bytes_.size() - at_; }

  uint8_t u8() { return static_cast<uint8_t>(unsigned_bytes(1)); }
  uint16_t u16() { return static_cast<uint16_t>(unsigned_bytes(2)); }
  uint32_t u32() { return static_cast<uint32_t>(unsigned_bytes(4)); }
  uint64_t u64() { return unsigned_bytes(8); }
  int64_t i64() { return static_cast<int64_t>(unsigned_bytes(8)); }
  std::span<const uint8_t> bytes(std::size_t count) {
    // The count is compared with what is left instead of being added to at_, so a huge count from
    // a damaged record cannot wrap around. at_ never passes the end, which keeps left() from going
    // below zero.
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
    // The stored length is checked against the bytes left before the vector is made, so a damaged
    // length near 4 GB yields an empty vector and a cleared ok_, not a huge allocation.
    auto data = bytes(u32());
    return std::vector<uint8_t>(data.begin(), data.end());
  }

 private:
  uint64_t unsigned_bytes(int count) {
    if (!ok_ || left() < static_cast<std::size_t>(count)) {
      ok_ = false;
      return 0;
    }
    // The first byte is the lowest: 2C 01 read as two bytes gives 0x2C + 0x01 * 256 = 300.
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

// Picks the number by the alternative the body holds. std::visit needs an overload for each
// alternative, so a kind of body added to LogBody does not compile until it has one here. An
// unknown record gives back the number it was read with.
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
  // The fields must come in the order decode_log_body reads them and the walk functions step over
  // them. False means a count or text does not fit its field, and the output then holds a
  // half-made body.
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
      // The digest has no length before it, its size being fixed. A file thus takes 1 + 1 + 8 + 32
      // = 42 bytes, the step walk_baseline uses.
      out.bytes(file.sha256);
    }
    // The record digests follow the files, one table each, then the log
    // this one replaces: a break is written only after the tables.
    if (baseline->records.empty()) return !baseline->replaces;
    // A table carries no file letter: the reader gives the first table to the first file, the
    // second to the second and so on, and reads as many tables as there are files. A different
    // number would shift what follows.
    if (baseline->records.size() != baseline->files.size()) return false;
    for (const RecordDigests& table : baseline->records) {
      if (table.digests.size() > std::numeric_limits<uint32_t>::max()) return false;
      out.u32(table.head);
      out.u32(table.size);
      out.u32(static_cast<uint32_t>(table.digests.size()));
      for (const BlockDigest& digest : table.digests) out.bytes(digest);
    }
    // Nothing in the layout announces this part; the reader knows of it only because bytes are
    // left after the tables. It therefore has to stay last, and a field added behind it would need
    // its own way to be recognised.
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
    // The order of the writes is kept, since the replay undoes them from the last to the first. An
    // empty before or after image is stored as length 0 and means the record was not there on that
    // side.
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
  return "file " + letter_text(file) + " record " + std::to_string(record);
}

// The bytes that count for an image: a record not there has none.
bool holds(std::span<const uint8_t> current, const std::vector<uint8_t>& image) {
  // An empty image stands for a missing record, so it matches only when nothing could be read at
  // that place. Without this case an empty image would match as a prefix of any bytes at all.
  if (image.empty()) return current.empty();
  return current.size() >= image.size() && std::equal(image.begin(), image.end(), current.begin());
}

bool holds_exactly(std::span<const uint8_t> current, const std::vector<uint8_t>& image,
                   std::size_t larger) {
  // The file may hold more bytes than a shorter image (read as far as the
  // larger one reaches): an image that was shorter than the other must then
  // be followed by nothing, or it would be the larger record seen in part.
  if (!holds(current, image)) return false;
  // Take a before-image of 40 bytes and an after-image of 128, with 128 bytes read. Even if the
  // first 40 agree with the before-image, 128 is not 40 and it is refused; the after-image is the
  // larger one, so a match from its start is enough.
  return image.size() == larger || current.size() == image.size();
}

}  // namespace

std::string change_log_name(const std::string& prefix) {
  return prefix + kChangeLogLetter;
}

Sha256Stream::Sha256Stream() {
  // Pieces given to add() count as one message in the order they come, so a file read in blocks
  // gets the same digest as sha256_of over the whole of it.
  sha256_init(&context_);
}

void Sha256Stream::add(std::span<const uint8_t> bytes) {
  sha256_update(&context_, bytes.size(), bytes.data());
}

Sha256 Sha256Stream::finish() {
  Sha256 out{};
  // Nettle's digest call also sets the context back to its starting state, so bytes added after
  // finish() begin a new message.
  sha256_digest(&context_, out.size(), out.data());
  return out;
}

Sha256 sha256_of(std::span<const uint8_t> bytes) {
  return hash_of(bytes, {});
}

Sha256 chained_hash(const Sha256& previous, std::span<const uint8_t> content) {
  // The previous hash goes in first. As each record's hash feeds the next one, altering a record's
  // content or taking a record out no longer fits the stored hashes unless the ones after it are
  // made anew.
  return hash_of(previous, content);
}

std::string hex_text(const Sha256& hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(hash.size() * 2);
  for (uint8_t byte : hash) {
    // The high four bits come first, so the byte 0x3F reads "3f". A SHA-256 digest gives 64
    // characters.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string action_name(uint16_t action) {
  // The number comes from the log and may be one this program has no name for. Such a number
  // matches no case, leaves the switch and is shown as digits. With no default here, compilers can
  // warn about an enumerator that lacks a text.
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
  // As with actions, an outcome without a case falls through to its number, so a log holding one
  // can still be shown.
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

std::string letter_text(char letter) {
  // The letter may be whatever byte a damaged record held, so it is passed through utf8_text
  // before it goes into a message.
  return utf8_text(std::string_view(&letter, 1));
}

int64_t baseline_reach(char letter) {
  // The reach is the offset just past the last byte the file's records can occupy. Records of J, S
  // and C are counted from 1, so the highest number times the size is that end; breakdown records
  // are counted from 0 and need one more.
  switch (letter) {
    case 'J':
      return int64_t{kMaxTransactions} * kJournalRecordSize;
    case 'S':
      return int64_t{kMaxTextRecord} * kSpecialRecordSize;
    case 'C':
      return int64_t{kMaxTextRecord} * kCommentRecordSize;
    case 'B':
      return (int64_t{kMaxBreakdownRecord} + 1) * kBreakdownRecordSize;
    default:
      return int64_t{1} << 20;  // the lists and the address file are far smaller
  }
}

RecordDigests record_digests_of(char letter, std::span<const uint8_t> bytes) {
  RecordDigests table;
  // The head is chosen so that digests[n] belongs to record n, which name_records relies on to
  // name a record. With a head of 0 the first digest is that of no bytes and record 1 follows at
  // index 1; for breakdowns the head is record 0 itself.
  switch (letter) {
    case 'J':
      table = {0, kJournalRecordSize, {}};
      break;
    case 'S':
      table = {0, kSpecialRecordSize, {}};
      break;
    case 'C':
      table = {0, kCommentRecordSize, {}};
      break;
    case 'B':
      // Breakdown records are numbered from 0.
      table = {kBreakdownRecordSize, kBreakdownRecordSize, {}};
      break;
    case 'E':
      // The index is slots 0-2.
      table = {kAddressSlotSize, kAddressSlotSize, {}};
      break;
    default:
      // A list: the display order and the unused entry 0, then entries 1-250.
      table = {static_cast<uint32_t>(item_record_offset(1)), kItemRecordSize, {}};
      break;
  }
  // A file shorter than its head is all head: rest becomes 0 and the loop below adds nothing,
  // leaving one digest. An empty file also gets that one digest, of no bytes.
  const std::size_t head = std::min<std::size_t>(table.head, bytes.size());
  const std::size_t rest = bytes.size() - head;
  // One digest for the head, plus the remaining bytes divided by the block size and rounded up.
  // With 300 bytes left and blocks of 128 that is 1 + 427 / 128 = 4, the last block being 44 bytes
  // long.
  table.digests.reserve(1 + (rest + table.size - 1) / table.size);
  auto add = [&](std::span<const uint8_t> block) {
    const Sha256 digest = sha256_of(block);
    BlockDigest& kept = table.digests.emplace_back();
    // Only as many leading bytes of the SHA-256 are kept as a BlockDigest holds. Equal block
    // digests are thus slightly weaker evidence than equal whole-file digests.
    std::copy_n(digest.begin(), kept.size(), kept.begin());
  };
  add(bytes.first(head));
  for (std::size_t at = head; at < bytes.size(); at += table.size) {
    // A last record that is cut short is hashed as far as it goes. Asking subspan for a full block
    // there would run past the end of the file's bytes.
    add(bytes.subspan(at, std::min<std::size_t>(table.size, bytes.size() - at)));
  }
  return table;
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
  // Four bytes hold the place of the length, which is known only after the body is encoded. They
  // are patched below once it is.
  out.u32(0);  // the length, once it is known
  out.u16(log_record_type(body));
  // A body that does not fit the layout gives nothing at all, so a caller never receives a
  // half-made record.
  if (!encode_body(body, out)) return std::nullopt;
  // The length counts the whole record: its own four bytes, the type, the body and the hash still
  // to come. parse_change_log adds just this number to step to the next record.
  const std::size_t length = bytes.size() + kLogHashSize;
  if (length > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  for (int at = 0; at < 4; ++at)
    bytes[static_cast<std::size_t>(at)] = static_cast<uint8_t>(length >> (8 * at));
  // The hash covers the head too, so the length must be in place before this line. Hashing with
  // the four zeros still there would make each record fail the check in parse_change_log.
  out.bytes(chained_hash(previous, bytes));
  return bytes;
}

std::optional<LogBody> decode_log_body(uint16_t type, std::span<const uint8_t> body) {
  // The result is empty when a required field is cut short. Bytes left after the last field of a
  // change or a completion are not looked at, and a type without a case is not read at all.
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
        // A failed read gives an empty span, and this test keeps a file with a blank digest out of
        // the list. The check after the loop then refuses the whole baseline.
        if (!in.ok()) break;
        std::copy(digest.begin(), digest.end(), file.sha256.begin());
        baseline.files.push_back(file);
      }
      if (!in.ok()) return std::nullopt;
      // A baseline written before the record digests were kept ends here;
      // tables cut short are taken as none.
      if (in.left() == 0) return baseline;
      // The tables follow the order of the files and have no letter of their own, so records[n]
      // describes files[n]. A partial set would be of no use to the replay, hence the tables are
      // dropped together when one is cut short.
      for (std::size_t n = 0; n < baseline.files.size() && in.ok(); ++n) {
        RecordDigests table;
        table.head = in.u32();
        table.size = in.u32();
        const uint32_t blocks = in.u32();
        // The division tests the block count before the resize, so a damaged count cannot ask for
        // more digests than the body has bytes for. It also means the reads in the loop below
        // cannot fail.
        if (!in.ok() || blocks > in.left() / kBlockDigestSize) {
          baseline.records.clear();
          return baseline;
        }
        table.digests.resize(blocks);
        for (BlockDigest& digest : table.digests) {
          const auto bytes = in.bytes(kBlockDigestSize);
          std::copy(bytes.begin(), bytes.end(), digest.begin());
        }
        baseline.records.push_back(std::move(table));
      }
      if (!in.ok()) {
        baseline.records.clear();
        return baseline;
      }
      // This last part is taken only when it is complete. If it is cut short, replaces stays empty
      // and the baseline keeps its files and tables.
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
        // A write whose images are cut short is not added. The loop then ends because ok() is
        // false, and the entry as a whole is refused.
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
  // A type this program does not know is not an error. The head's length still tells where the
  // record ends, so the log can be read on past it.
  return UnknownRecord{type};
}

ParsedChangeLog parse_change_log(std::span<const uint8_t> bytes) {
  ParsedChangeLog log;
  Sha256 previous{};
  std::map<uint64_t, std::size_t> open_entries;  // sequence -> index in records
  std::size_t at = 0;
  // Problems become findings and the walk goes on wherever the next record can still be located.
  // It stops only when a length cannot be followed, and whole_length and last_hash then describe
  // the end of the last complete record.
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
    // A length below the smallest record would make the subtraction of the hash size below wrap
    // around, and a length of 0 would keep the loop on the same record for ever.
    if (length < kLogRecordOverhead) {
      log.findings.push_back({LogFindingKind::damaged_length, offset,
                              "the record at " + offset_text(offset) + " gives the length " +
                                  std::to_string(length) + ": the log cannot be read past it"});
      break;
    }
    // An append cut off part-way and a damaged, too large length look the same here. The finding
    // is the same for both, and is_torn_append later tells them apart by the fields.
    if (length > left) {
      log.findings.push_back({LogFindingKind::truncated, offset,
                              "the log ends part-way through a record at " + offset_text(offset) +
                                  " (" + std::to_string(left) + " of its " +
                                  std::to_string(length) + " bytes)"});
      break;
    }
    // Head and body without the hash: exactly the bytes encode_log_record hashed.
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
    // The body is decoded even when the hash does not fit, so that the entry can still be shown
    // and replayed; the finding and hash_ok carry the doubt.
    std::optional<LogBody> body = decode_log_body(type, content.subspan(kLogRecordHeadSize));
    if (!body) {
      log.findings.push_back({LogFindingKind::undecodable, offset,
                              "the record at " + offset_text(offset) + " is cut short inside"});
      // The record keeps its place in the list as an unknown one. If it was a change, its sequence
      // number is lost, so the next entry will also be reported as following a gap.
      body = UnknownRecord{type};
    }
    record.body = std::move(*body);
    if (log.records.empty() && !std::holds_alternative<BaselineEntry>(record.body)) {
      log.findings.push_back({LogFindingKind::no_baseline, offset,
                              "the log does not begin with the state of the year's files"});
    }
    // The index is taken now because the record is pushed only at the end of the loop. The
    // pointers into its body below are used before it is moved.
    const std::size_t index = log.records.size();
    if (const auto* change = std::get_if<ChangeEntry>(&record.body)) {
      // Numbers are expected to rise by one. After entry 7, entry 10 gives "entries 8-9 are
      // missing before entry 10" and entry 9 gives "entries 8 are missing before entry 9".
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
      // A number already passed, a repeat of the last one included, leaves last_sequence alone and
      // is not put among the open entries. It therefore cannot take over the completion meant for
      // the entry that first had the number.
      if (change->sequence < expected_sequence) {
        log.findings.push_back({LogFindingKind::sequence_insert, offset,
                                "entry " + std::to_string(change->sequence) + " at " +
                                    offset_text(offset) + " comes after entry " +
                                    std::to_string(log.last_sequence)});
      } else {
        // Taking the entry's own number, even across a gap, means a gap is reported once and the
        // numbers after it are again measured from here.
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
        // Removing the entry means a second completion for it is reported as stray and does not
        // replace the outcome already kept.
        open_entries.erase(entry);
        log.outcomes[completion->sequence] = completion->outcome;
      }
    }
    log.records.push_back(std::move(record));
    at += length;
    log.whole_length = static_cast<int64_t>(at);
    log.last_hash = previous;
  }
  // What is still open had no completion. The list holds indices into records, in log order once
  // sorted.
  for (const auto& [sequence, index] : open_entries) log.unfinished.push_back(index);
  std::sort(log.unfinished.begin(), log.unfinished.end());
  // Only the last entry may still wait: the program finishes it when it
  // opens the year again.
  std::size_t last_change = log.records.size();
  // Completions and unknown records can stand behind the last change, so the search goes backwards
  // until it meets one. If there is no change at all, the unfinished list is empty too and
  // last_change is not compared with anything.
  for (std::size_t n = log.records.size(); n > 0; --n) {
    if (std::holds_alternative<ChangeEntry>(log.records[n - 1].body)) {
      last_change = n - 1;
      break;
    }
  }
  for (std::size_t index : log.unfinished) {
    // If entries 2 and 3 of three are both open, only entry 2 gets the finding. Both stay in
    // unfinished.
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
  // `bytes` is what the tail holds after the head, and `end` is how long the body should be by the
  // head's length. The bytes may stop before that end, or run past it into a partly written hash.
  PrefixWalk(std::span<const uint8_t> bytes, std::size_t end) : bytes_(bytes), end_(end) {}
  // The field's value, little-endian; nothing once the walk is cut or broken.
  std::optional<uint64_t> field(std::size_t size) {
    if (!step(size)) return std::nullopt;
    uint64_t value = 0;
    // step() has already moved at_ past the field, so its first byte lies `size` bytes back.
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
    // The length is tested before the bytes, so a field that breaks both limits counts as broken.
    // With end_ 20, at_ 14 and 16 bytes there, an 8-byte field is broken since only 6 remain,
    // while a 4-byte field fits the length and is merely cut.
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

// The body of a change entry as the writer makes it: false as soon as a
// field is one it never writes.
bool walk_change_entry(PrefixWalk& walk, uint64_t sequence) {
  const auto stored_sequence = walk.field(8);
  // A field that cannot be had means one of two things, and cut() tells them apart: true if the
  // bytes ran out, when the part seen may still be a record, and false if the field went past the
  // length. The early returns below work the same way.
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
  // The count itself is not tested against anything; a false one runs the walk into the end of the
  // bytes or past the length, and that ends the loop. An entry without writes walks straight
  // through.
  for (uint64_t n = 0; n < *writes; ++n) {
    const auto letter = walk.field(1);
    if (!letter) return walk.cut();
    if (!data_file_of_letter(static_cast<char>(*letter))) return false;
    if (!walk.skip(4 + 8)) return walk.cut();  // record number, offset
    // The before-image and then the after-image, each a 32-bit size followed by that many bytes.
    // The contents are stepped over unread, since any bytes can be an image.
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
  // A baseline may end after its files or after its tables, so reaching the length exactly is
  // accepted at both places. A body that goes on must have the next part.
  if (walk.at_length()) return true;
  // The record digests, a table for each file.
  for (int file = 0; file < kBaselineFileCount; ++file) {
    if (!walk.skip(4 + 4)) return walk.cut();  // head, block size
    const auto blocks = walk.field(4);
    // The count was read from 32 bits into a 64-bit value, so multiplying it by the digest size
    // does not overflow, and a false count fails in skip().
    if (!blocks || !walk.skip(*blocks * kBlockDigestSize)) return walk.cut();
  }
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
  // An interrupted append has fewer bytes than its length says. A tail at least as long as that
  // holds a complete record by its length, so whatever stopped the parser was not a missing end.
  if (length < kLogRecordOverhead || length <= tail.size()) return false;
  PrefixWalk walk(tail.subspan(kLogRecordHeadSize), length - kLogRecordOverhead);
  bool fits = false;
  // The type has to suit the log so far: a baseline only starts an empty log, a change comes only
  // after some record and with the next number, and a completion needs a waiting entry. Other
  // types are refused, since their fields cannot be checked.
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
  // Offsets rise through the list, which the binary search needs. With records at 0, 100 and 250,
  // offset 100 gives record 2 and offset 120 gives 3; an offset at the end of the log gives one
  // more than the number of records.
  const auto after = std::partition_point(log.records.begin(), log.records.end(),
                                          [&](const LogRecord& r) { return r.offset < offset; });
  return static_cast<std::size_t>(after - log.records.begin()) + 1;
}

std::optional<int64_t> unreadable_at(const ParsedChangeLog& log, std::span<const uint8_t> bytes) {
  // The length is tested first because an empty tail would otherwise be handed on. After this, a
  // tail that passes as a torn append gives nothing, and anything else gives the place where
  // reading stopped.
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
  // current[n] must be what the file holds at writes[n], read from its offset for extent() bytes.
  // A missing element counts as nothing there, just as a record beyond the file's end does.
  for (std::size_t n = 0; n < entry.writes.size(); ++n) {
    const RecordWrite& write = entry.writes[n];
    static const std::vector<uint8_t> kNothing;
    const std::vector<uint8_t>& now = n < current.size() ? current[n] : kNothing;
    const std::size_t larger = write.extent();
    // Both images are tested because both can match, when the write changed nothing. Each answer
    // is kept per write, so a partly applied entry shows which of its writes were made.
    const bool after = holds_exactly(now, write.after, larger);
    const bool before = holds_exactly(now, write.before, larger);
    decision.holds_after.push_back(after);
    decision.holds_before.push_back(before);
    all_after = all_after && after;
    all_before = all_before && before;
  }
  // "Applied" is asked first, so an entry whose images are all equal, or one without writes,
  // counts as applied. One write that matches only its after-image beside one that matches only
  // its before-image makes it partly applied.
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
    // A failed read leaves the whole entry undecided. Taking it as empty would be wrong, since
    // empty bytes mean that the record is not there and could match an image.
    if (!bytes) return std::nullopt;
    current.push_back(std::move(*bytes));
  }
  return decide_unfinished(entry, current);
}

namespace {

// One of the year's files as the replay takes it back, entry by entry.
class ReplayedFile {
 public:
  // The source's bytes are borrowed and must outlast the replay. They are copied only at the first
  // put_back, so a file that no entry touches is compared without a copy.
  ReplayedFile(char letter, ReplayFile source) : letter_(letter), source_(source) {}

  // What the file holds from `offset`, as far as `count` bytes or its end.
  std::span<const uint8_t> at(int64_t offset, std::size_t count) const {
    // The span points into the source or into working_, which put_back may move or shorten. It has
    // to be used before the next put_back on the same file, as undo does.
    const std::span<const uint8_t> all = bytes();
    if (offset < 0 || static_cast<uint64_t>(offset) >= all.size()) return {};
    const auto from = static_cast<std::size_t>(offset);
    return all.subspan(from, std::min(count, all.size() - from));
  }
  std::span<const uint8_t> bytes() const {
    if (copied_) return working_;
    if (source_.bytes == nullptr) return {};
    return *source_.bytes;
  }
  // Puts `image` back at `offset` as the whole of what the write covered
  // there: an image shorter than `extent` (none: the record was not there)
  // was at the file's end, so the file is cut after it. An offset outside
  // what the file can reach is left: the write cannot have been made.
  void put_back(int64_t offset, const std::vector<uint8_t>& image, std::size_t extent) {
    const int64_t reach = baseline_reach(letter_);
    // Subtracting from the reach avoids adding a damaged offset to the extent, which could
    // overflow. It also keeps the resize below from growing the file to an absurd size.
    if (offset < 0 || offset > reach || static_cast<int64_t>(extent) > reach - offset) return;
    if (!copied_) {
      if (source_.bytes != nullptr) working_ = *source_.bytes;
      copied_ = true;
    }
    const auto from = static_cast<std::size_t>(offset);
    if (image.size() < extent) {
      // Undoing a new 128-byte record at offset 1280 has an empty before-image, so the file is cut
      // back to 1280 bytes and the record is gone. The min keeps this step from ever lengthening
      // the file.
      working_.resize(std::min(working_.size(), from + image.size()));
    }
    if (working_.size() < from + image.size()) working_.resize(from + image.size());
    std::copy(image.begin(), image.end(), working_.begin() + static_cast<std::ptrdiff_t>(from));
  }
  const ReplayFile& source() const { return source_; }

  // The later entry that put back the byte at `offset` (its sequence and
  // its place in the log), when one did.
  const std::pair<uint64_t, int64_t>* later_entry(int64_t offset) const {
    // The ranges do not overlap, so only the last one starting at or before the offset can contain
    // it. A range's end is not part of it, hence the strict comparison.
    auto found = later_.upper_bound(offset);
    if (found == later_.begin()) return nullptr;
    --found;
    return offset < found->second.end ? &found->second.entry : nullptr;
  }
  // Bytes [from, to) were put back by `entry`: each range is kept once,
  // the ones it covers removed, so that every write costs a few steps.
  void put_back_by(int64_t from, int64_t to, std::pair<uint64_t, int64_t> entry) {
    if (from >= to) return;
    // If entry 9 holds [0, 300) and entry 5 then puts back [100, 200), the old range is shortened
    // to [0, 100), its far part is added again as [200, 300) for entry 9, and [100, 200) goes to
    // entry 5.
    auto first = later_.upper_bound(from);
    if (first != later_.begin()) {
      auto before = std::prev(first);
      if (before->second.end > from) {
        const Span tail = before->second;
        before->second.end = from;
        if (tail.end > to) later_.emplace(to, Span{tail.end, tail.entry});
        // A range that began exactly at `from` has just been shortened to nothing and must go, or
        // an empty range would stay in the map.
        if (before->first == from) later_.erase(before);
      }
    }
    auto last = later_.lower_bound(from);
    while (last != later_.end() && last->first < to) {
      if (last->second.end > to) {
        // The part that sticks out past `to` needs a new key, which a map allows only by erasing
        // and adding again; it is copied first because the erase destroys it. No further range can
        // begin before `to`, so the loop ends.
        const Span tail = last->second;
        later_.erase(last);
        later_.emplace(to, tail);
        break;
      }
      last = later_.erase(last);
    }
    // Entries are undone from the newest back, so the latest caller is the oldest entry so far.
    // Overwriting therefore leaves each byte with the nearest later entry, the one changed() must
    // name.
    later_[from] = Span{to, entry};
  }

 private:
  struct Span {
    int64_t end = 0;
    std::pair<uint64_t, int64_t> entry;
  };
  char letter_;
  ReplayFile source_;
  std::vector<uint8_t> working_;
  bool copied_ = false;
  std::map<int64_t, Span> later_;
};

// Whether every byte there is the one the after- or the before-image has
// at its place: a write cut short part-way.
bool torn_between(std::span<const uint8_t> now, const RecordWrite& write) {
  // With AAAA before and BBBB after, BBAA passes because each byte comes from one of the two
  // images, while BBXA does not. The order of the parts is not examined, and no bytes at all do
  // not count as torn.
  for (std::size_t n = 0; n < now.size(); ++n) {
    const bool after = n < write.after.size() && write.after[n] == now[n];
    const bool before = n < write.before.size() && write.before[n] == now[n];
    if (!after && !before) return false;
  }
  return !now.empty();
}

// The first byte of `now` that is not `image`'s (past the shorter one: its end).
std::size_t first_difference(std::span<const uint8_t> now, const std::vector<uint8_t>& image) {
  const std::size_t common = std::min(now.size(), image.size());
  const auto differ =
      std::mismatch(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(common), image.begin());
  return static_cast<std::size_t>(differ.first - now.begin());
}

class Replay {
 public:
  Replay(const ParsedChangeLog& log, const ReplayFiles& files) : log_(log), files_(files) {}

  ReplayReport run() {
    // Going backwards, the later entries are already undone when an entry is reached, so the
    // working bytes should be what that entry itself left. In any other order a record written
    // twice would seem changed.
    for (auto record = log_.records.rbegin(); record != log_.records.rend(); ++record) {
      if (const auto* change = std::get_if<ChangeEntry>(&record->body))
        undo(*change, record->offset);
    }
    if (!log_.records.empty()) {
      // Without a baseline in front there is no earlier state to compare with; from_baseline is
      // then not set, and the report holds only what undoing the entries showed.
      if (const auto* baseline = std::get_if<BaselineEntry>(&log_.records.front().body)) {
        compare(*baseline);
      }
    }
    // The report is moved out, so a Replay can be run only once.
    return std::move(report_);
  }

 private:
  ReplayedFile* file(char letter) {
    const auto found = files_by_letter_.find(letter);
    if (found != files_by_letter_.end()) return &found->second;
    if (std::find(kDataFileLetters.begin(), kDataFileLetters.end(), letter) ==
        kDataFileLetters.end()) {
      return nullptr;
    }
    // The source is asked for once per letter, at first use. Elements of a std::map stay where
    // they are when others are added, so pointers handed out earlier remain good.
    return &files_by_letter_.emplace(letter, ReplayedFile(letter, files_(letter))).first->second;
  }

  void undo(const ChangeEntry& entry, int64_t log_offset) {
    // The log's outcome decides how strictly the bytes are judged. Applied must show the
    // after-image and not applied the before-image; for an unfinished entry or another outcome,
    // the bytes of each write tell whether it was made.
    const auto outcome = log_.outcomes.find(entry.sequence);
    const bool finished = outcome != log_.outcomes.end();
    const bool applied = finished && outcome_applied(outcome->second);
    const bool not_applied =
        finished && outcome->second == static_cast<uint8_t>(ChangeOutcome::not_applied);
    // Backwards here as well: if one entry writes the same bytes twice, the second write's
    // before-image is what the first one left.
    for (auto write = entry.writes.rbegin(); write != entry.writes.rend(); ++write) {
      ReplayedFile* data = file(write->file);
      if (data == nullptr) {
        report_.findings.push_back({LogFindingKind::record_changed, log_offset,
                                    "entry " + std::to_string(entry.sequence) + " writes file " +
                                        letter_text(write->file) +
                                        ", which is not one of the year's files"});
        continue;
      }
      const std::size_t extent = write->extent();
      const std::span<const uint8_t> now = data->at(write->offset, extent);
      const bool holds_after = holds_exactly(now, write->after, extent);
      const bool holds_before = holds_exactly(now, write->before, extent);
      if (not_applied) {
        // Nothing was written: the bytes are what the entry found.
        if (!holds_before) changed(*data, *write, now, write->before, entry);
        continue;
      }
      // An applied write that does not match is reported, yet it is still undone below.
      if (applied && !holds_after) {
        changed(*data, *write, now, write->after, entry);
      } else if (!applied && !holds_after && !holds_before) {
        if (torn_between(now, *write)) {
          report_.findings.push_back(
              {LogFindingKind::record_changed, -1,
               write_place(write->file, write->record) + " holds part of what entry " +
                   std::to_string(entry.sequence) + " wrote there and part of what it found: " +
                   "the entry's write was cut short (" +
                   (finished ? outcome_name(outcome->second) : std::string("unfinished")) + ")",
               write->file});
        } else {
          changed(*data, *write, now, write->after, entry);
        }
      } else if (!applied && holds_before && !holds_after) {
        continue;  // this write of an unfinished entry was not made
      }
      // The before-image goes back even after a mismatch was reported, so that earlier entries are
      // measured against what they should have left and one stray change is not reported again for
      // each of them.
      data->put_back(write->offset, write->before, extent);
      // Only offsets within the file's reach are noted as put back, which also keeps the sum below
      // from overflowing on a damaged offset.
      if (write->offset >= 0 && write->offset < baseline_reach(write->file)) {
        data->put_back_by(write->offset, write->offset + static_cast<int64_t>(extent),
                          {entry.sequence, log_offset});
      }
    }
  }

  // The bytes of `write` are not `expected`: changed after the entry by
  // something that did not log it, before the later entry that wrote them
  // if one did.
  void changed(const ReplayedFile& data, const RecordWrite& write, std::span<const uint8_t> now,
               const std::vector<uint8_t>& expected, const ChangeEntry& entry) {
    // The first wrong byte decides which entry is named, because a later entry may have rewritten
    // only part of the range. For a write at 256 whose eleventh byte is wrong, the byte asked
    // about is 256 + 10 = 266.
    const int64_t first = write.offset + static_cast<int64_t>(first_difference(now, expected));
    const std::string place = write_place(write.file, write.record);
    if (const auto* later = data.later_entry(first)) {
      // The stray change happened before the later entry, which recorded the changed bytes as its
      // before-image, so the finding points to that entry in the log. Without one, the difference
      // is in the file today: the offset is -1 and the file's letter is given.
      report_.findings.push_back(
          {LogFindingKind::record_changed, later->second,
           place + " was changed between entry " + std::to_string(entry.sequence) + " and entry " +
               std::to_string(later->first) + " by something that did not log it"});
      return;
    }
    report_.findings.push_back(
        {LogFindingKind::record_changed, -1,
         place + " does not hold what entry " + std::to_string(entry.sequence) +
             " of the log left there: changed by something that did not log it",
         write.file});
  }

  void compare(const BaselineEntry& baseline) {
    report_.from_baseline = true;
    report_.baseline_time = baseline.time;
    report_.records_named = baseline.records.size() == baseline.files.size();
    for (std::size_t n = 0; n < baseline.files.size(); ++n) {
      const FileDigest& digest = baseline.files[n];
      ReplayedFile* data = file(digest.file);
      const std::string name = "file " + letter_text(digest.file);
      if (data == nullptr) {
        report_.findings.push_back(
            {LogFindingKind::record_changed, log_.records.front().offset,
             "the baseline names " + name + ", which is not one of the year's files"});
        continue;
      }
      // A file that was not read in full cannot be compared by digest, as even an untouched one
      // would differ.
      if (!data->source().whole) {
        report_.findings.push_back(
            {LogFindingKind::record_changed, -1,
             name + " is longer than its records reach: the log cannot be taken back on it",
             digest.file});
        continue;
      }
      const std::span<const uint8_t> all = data->bytes();
      const std::span<const uint8_t> reached = all.first(static_cast<std::size_t>(
          std::min<int64_t>(static_cast<int64_t>(all.size()), baseline_reach(digest.file))));
      // A file missing at the baseline must be empty once each entry's writes are undone. Whatever
      // remains came from no entry.
      if (!digest.present) {
        if (!reached.empty()) {
          report_.findings.push_back({LogFindingKind::record_changed, -1,
                                      name + " was not there at the baseline, and holds " +
                                          std::to_string(reached.size()) +
                                          " bytes that no entry of the log wrote",
                                      digest.file});
        }
        continue;
      }
      if (data->source().bytes == nullptr) continue;  // missing now: told by the files' check
      // The sizes are compared first, which spares hashing a file whose length alone shows the
      // difference.
      if (reached.size() == digest.size && sha256_of(reached) == digest.sha256) continue;
      if (report_.records_named) {
        name_records(digest.file, baseline.records[n], reached);
      } else {
        report_.findings.push_back(
            {LogFindingKind::record_changed, -1,
             name + " is not what the baseline found once the log's entries are undone: " +
                 "changed by something that did not log it (the baseline keeps no record " +
                 "digests to tell which record)",
             digest.file});
      }
    }
  }

  // The records whose digests differ from the baseline's, a few by name.
  void name_records(char letter, const RecordDigests& kept, std::span<const uint8_t> bytes) {
    constexpr std::size_t kNamed = 10;
    RecordDigests now = record_digests_of(letter, bytes);
    const bool same_layout = now.head == kept.head && now.size == kept.size;
    std::size_t differing = 0;
    const std::size_t blocks = std::max(now.digests.size(), kept.digests.size());
    // If the two tables were cut in different ways, their digests cannot be matched by index. The
    // loop then does not run, differing stays 0 and the general finding at the end is given.
    for (std::size_t block = 0; same_layout && block < blocks; ++block) {
      const bool same = block < now.digests.size() && block < kept.digests.size() &&
                        now.digests[block] == kept.digests[block];
      if (same) continue;
      // Counting goes on after the limit while naming stops: 13 differing records give ten
      // findings and one more saying "3 more records".
      if (++differing > kNamed) continue;
      const std::string place =
          write_place(letter, static_cast<uint32_t>(std::min<std::size_t>(
                                  block, std::numeric_limits<uint32_t>::max())));
      const std::string what = block >= kept.digests.size() ? " was not there at the baseline"
                               : block >= now.digests.size()
                                   ? " is gone since the baseline"
                                   : " is not what the baseline found there";
      report_.findings.push_back({LogFindingKind::record_changed, -1,
                                  place + what + ", and no entry of the log accounts for it: " +
                                      "changed by something that did not log it",
                                  letter});
    }
    if (differing > kNamed) {
      report_.findings.push_back({LogFindingKind::record_changed, -1,
                                  std::to_string(differing - kNamed) + " more records of file " +
                                      letter_text(letter) + " differ in the same way",
                                  letter});
    }
    // Reached when the layouts differ, and also if the full digests differ while the shortened
    // block digests agree. The difference is real in both cases, so it is reported without a
    // record.
    if (differing == 0) {
      report_.findings.push_back({LogFindingKind::record_changed, -1,
                                  "file " + letter_text(letter) +
                                      " is not what the baseline found once the log's entries "
                                      "are undone, though no record's digest tells where: "
                                      "changed by something that did not log it",
                                  letter});
    }
  }

  const ParsedChangeLog& log_;
  const ReplayFiles& files_;
  std::map<char, ReplayedFile> files_by_letter_;
  ReplayReport report_;
};

}  // namespace

ReplayReport replay_change_log(const ParsedChangeLog& log, const ReplayFiles& files) {
  return Replay(log, files).run();
}

RecordHistory::RecordHistory(const ParsedChangeLog& log) {
  // The versions point at the images inside `log`, so the log must outlive this history and its
  // records must not be changed meanwhile.
  for (const LogRecord& record : log.records) {
    const auto* change = std::get_if<ChangeEntry>(&record.body);
    if (change == nullptr) continue;
    const auto outcome = log.outcomes.find(change->sequence);
    // Only an outcome of "not applied" makes a version count as not made. An entry without a
    // completion, or one partly applied, is taken as having written its after-image.
    const bool applied = outcome == log.outcomes.end() ||
                         outcome->second != static_cast<uint8_t>(ChangeOutcome::not_applied);
    for (const RecordWrite& write : change->writes) {
      versions_[{write.file, write.record}].push_back(
          {change->sequence, applied, &write.before, &write.after});
    }
  }
  // Entries are numbered in the order appended, but an inserted one may not be.
  for (auto& [key, versions] : versions_) {
    // The lookup in after() is a binary search and needs this order. The sort is stable, so writes
    // with the same number, such as two to one record in a single entry, keep their order and the
    // last one counts.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const Version& a, const Version& b) { return a.sequence < b.sequence; });
  }
}

const std::vector<uint8_t>* RecordHistory::after(char file, uint32_t record,
                                                 uint64_t sequence) const {
  const auto found = versions_.find({file, record});
  if (found == versions_.end()) return nullptr;
  const std::vector<Version>& versions = found->second;
  // With versions by entries 5 and 9, asking for 7 finds 9 as the first later one and answers with
  // what 5 left; asking for 9 gives what 9 left. Asking for 3 finds nothing earlier, and what 5
  // found there is the answer.
  const auto later = std::upper_bound(
      versions.begin(), versions.end(), sequence,
      [](uint64_t value, const Version& version) { return value < version.sequence; });
  if (later == versions.begin()) return later->before;
  const Version& last = *std::prev(later);
  // A write that was not made left the record as the entry had found it, so its before-image is
  // the answer. A null result earlier means that the log has no write to this record, which
  // differs from an empty image, a record not there.
  return last.applied ? last.after : last.before;
}

}  // namespace morvane
