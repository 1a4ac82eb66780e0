// The change log of a year (MVNyyyyL): its records, encoded and decoded
// byte by byte, little-endian, each starting with its length and type so
// that a reader skips a type it does not know, and each closed by a SHA-256
// over the previous record's hash and its own bytes, so that a record
// changed, removed or inserted later breaks the chain. Plain functions; the
// writer that appends to the file is change_log_writer.h. The layout is
// described byte by byte in docs/changelog.md.
#pragma once

#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace morvane {

using Sha256 = std::array<uint8_t, 32>;

// The log is the file with this letter beside the year's eight, named as
// they are: the year's prefix and the letter (D:\MVN\MVN1991L). It is
// not one of the eight (DataFile): the lists, the record numbers and the
// recovery menus know nothing of it.
inline constexpr char kChangeLogLetter = 'L';
std::string change_log_name(const std::string& prefix);

// SHA-256 of `bytes`, and of `previous` followed by `content`: the hash
// that closes a record.
Sha256 sha256_of(std::span<const uint8_t> bytes);
Sha256 chained_hash(const Sha256& previous, std::span<const uint8_t> content);
// SHA-256 of a message given in parts, for a file read a block at a time.
class Sha256Stream {
 public:
  Sha256Stream();
  void add(std::span<const uint8_t> bytes);
  Sha256 finish();

 private:
  sha256_ctx context_{};
};
// 64 lower-case hex digits.
std::string hex_text(const Sha256& hash);

inline constexpr uint16_t kChangeLogLayoutVersion = 1;
// The length and type before the body, the hash after it.
inline constexpr std::size_t kLogRecordHeadSize = 6;
inline constexpr std::size_t kLogHashSize = 32;
inline constexpr std::size_t kLogRecordOverhead = kLogRecordHeadSize + kLogHashSize;
inline constexpr int kBaselineFileCount = 8;

enum class LogRecordType : uint16_t { baseline = 1, change = 2, completion = 3 };

// What an entry did. The values are stored: never renumber, only add.
enum class ChangeAction : uint16_t {
  entered = 1,
  corrected = 2,
  deleted = 3,
  restored = 4,
  cleared = 5,
  uncleared = 6,
  check_number_set = 7,
  check_number_erased = 8,
  repeated = 9,
  copied_from_other_year = 10,
  interest_allocation_recorded = 11,
  list_entry_amended = 12,
  list_reordered = 13,
  list_entry_erased = 14,
  address_stored = 15,
  check_format_saved = 16,
  statement_date_set = 17,
  statement_date_erased = 18,
  bank_name_set = 19,
  year_carried_forward = 20,
  statement_imported = 21,
  address_erased = 22,
};
inline constexpr uint16_t kLastChangeAction = 22;
// "corrected", "un-cleared", "copied in from another year"; for a code no
// action has, "action N".
std::string action_name(uint16_t action);

// How the data writes of an entry ended. Stored: never renumber. Applied at
// recovery: a stop left the entry partly applied, and the next opening wrote
// its remaining after-images, so it ended as applied.
enum class ChangeOutcome : uint8_t {
  applied = 1,
  not_applied = 2,
  partly_applied = 3,
  applied_at_recovery = 4,
};
inline constexpr uint8_t kLastChangeOutcome = 4;
// "applied", "not applied", "partly applied", "applied at recovery", "outcome N".
std::string outcome_name(uint8_t outcome);
// Whether a stored outcome leaves every record of its entry holding its after-image.
constexpr bool outcome_applied(uint8_t outcome) {
  return outcome == static_cast<uint8_t>(ChangeOutcome::applied) ||
         outcome == static_cast<uint8_t>(ChangeOutcome::applied_at_recovery);
}
// The letter of a data file as the log stores it, made printable: a
// damaged byte is shown as the PC shows it, a control byte blanked.
std::string letter_text(char letter);

// One record written by an entry: the bytes at `offset` of the year's file
// with letter `file` before (empty: the record was not there) and after.
struct RecordWrite {
  char file = 'J';
  uint32_t record = 0;
  int64_t offset = 0;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
  // The bytes the write covers: a record appended or cut has images of two lengths.
  std::size_t extent() const { return std::max(before.size(), after.size()); }
  bool operator==(const RecordWrite&) const = default;
};

// A data file as the baseline found it.
struct FileDigest {
  char file = 'J';
  bool present = false;
  uint64_t size = 0;
  Sha256 sha256{};
  bool operator==(const FileDigest&) const = default;
};

// Why a log began again where the year had one: the log before it, kept
// whole under another name, or gone.
enum class LogBreakKind : uint8_t {
  damaged = 1,  // it could not be read to its end, and was set aside
  missing = 2,  // it was gone
  shorter = 3,  // it was shorter than when last written here, and was set aside
};
struct LogBreak {
  uint8_t kind = 0;     // a LogBreakKind, kept as stored
  uint64_t size = 0;    // of the log set aside (0 for one gone)
  uint64_t hashed = 0;  // the bytes from its start that `sha256` covers
  Sha256 sha256{};
  uint16_t aside = 0;  // N of the name it was set aside as, MVNyyyyL.damaged-N (0: none)
  bool operator==(const LogBreak&) const = default;
};
// The digest of each record of a data file as the baseline found it, so
// that a change the log does not hold is named by its record: block 0 is
// the file's first `head` bytes, block k >= 1 the `size` bytes after those
// of block k - 1 (the last one cut at the file's end), and block k is
// record k in the file's own numbering (a list entry, an address slot).
inline constexpr std::size_t kBlockDigestSize = 8;
using BlockDigest = std::array<uint8_t, kBlockDigestSize>;  // the first bytes of its SHA-256
struct RecordDigests {
  uint32_t head = 0;
  uint32_t size = 0;
  std::vector<BlockDigest> digests;
  bool operator==(const RecordDigests&) const = default;
};
// The blocks of the year's file with `letter`: its records' layout.
RecordDigests record_digests_of(char letter, std::span<const uint8_t> bytes);
// How far the baseline's digests reach into the file with `letter`: as far
// as its record numbers do (a damaged file may be far longer, a sparse one
// of many gigabytes, and nothing past that is ever read).
int64_t baseline_reach(char letter);

// The state a log starts from: written once, for a year that had no log.
struct BaselineEntry {
  uint16_t version = kChangeLogLayoutVersion;
  int64_t time = 0;  // UTC seconds since 1970
  uint16_t year = 0;
  std::string user;
  std::vector<FileDigest> files;
  // For a log begun again in place of one that could not be kept on.
  std::optional<LogBreak> replaces;
  // One for each of `files`, in their order; none in a baseline written
  // before they were kept.
  std::vector<RecordDigests> records;
  bool operator==(const BaselineEntry&) const = default;
};

struct ChangeEntry {
  uint64_t sequence = 0;  // 1, 2, 3 ... in the order appended
  int64_t time = 0;       // UTC seconds since 1970
  uint16_t action = 0;    // a ChangeAction, kept as stored
  std::string user;       // the operating-system user
  std::vector<RecordWrite> writes;
  bool operator==(const ChangeEntry&) const = default;
};

struct CompletionEntry {
  uint64_t sequence = 0;  // of the change entry it completes
  int64_t time = 0;
  uint8_t outcome = 0;  // a ChangeOutcome, kept as stored
  bool operator==(const CompletionEntry&) const = default;
};

// A record of a type this reader does not know (or whose body it could not
// decode): kept by its type alone.
struct UnknownRecord {
  uint16_t type = 0;
  bool operator==(const UnknownRecord&) const = default;
};

using LogBody = std::variant<BaselineEntry, ChangeEntry, CompletionEntry, UnknownRecord>;
uint16_t log_record_type(const LogBody& body);

// The whole record: length, type, body and the hash chained onto `previous`.
// Nothing when the hash cannot be computed or a field does not fit its width.
std::optional<std::vector<uint8_t>> encode_log_record(const LogBody& body, const Sha256& previous);
// The body of one record's bytes (length field to the end of the body, no
// hash); an UnknownRecord for an unknown type, nothing for a known type
// whose body is cut short. Bytes past the fields a type has are left for
// later versions and skipped.
std::optional<LogBody> decode_log_body(uint16_t type, std::span<const uint8_t> body);

struct LogRecord {
  int64_t offset = 0;  // in the log file
  uint32_t length = 0;
  uint16_t type = 0;
  Sha256 hash{};         // as stored
  bool hash_ok = false;  // the stored hash is the chain's
  LogBody body;
};

enum class LogFindingKind {
  truncated,         // the file ends part-way through a record
  damaged_length,    // a length too small for any record: nothing after it can be read
  bad_hash,          // a record's hash does not follow from the one before
  undecodable,       // a known type whose body is cut short
  sequence_gap,      // change entries missing
  sequence_insert,   // an entry numbered at or below one before it
  no_baseline,       // the first record is not the baseline
  stray_completion,  // a completion of no entry, or of one completed already
  never_completed,   // an entry without completion that is not the last one
  record_changed,    // a logged record was changed between entries, or since the last
};

struct LogFinding {
  LogFindingKind kind = LogFindingKind::bad_hash;
  int64_t offset = 0;  // of the record concerned in the log (data findings: -1)
  std::string text;
  char file = 0;  // of a data finding: the letter of the data file
  bool operator==(const LogFinding&) const = default;
};

struct ParsedChangeLog {
  std::vector<LogRecord> records;
  std::vector<LogFinding> findings;
  // Where the whole records end: a torn record after this is cut off
  // before anything more is appended.
  int64_t whole_length = 0;
  Sha256 last_hash{};          // of the last whole record; zeros for none
  uint64_t last_sequence = 0;  // highest change sequence seen
  // The indices in `records` of change entries without a completion, in order.
  std::vector<std::size_t> unfinished;
  // The outcome of each completed sequence.
  std::map<uint64_t, uint8_t> outcomes;
};

ParsedChangeLog parse_change_log(std::span<const uint8_t> bytes);

// Whether `tail`, the bytes after the whole records of `log` (a record that
// runs past the file's end), is the start of a record this program appends
// there: the one damage a stop can leave, and the only one ever cut off.
// Its length, type and every field present must be those of a baseline (as
// the first record), of the next change entry or of the completion of an
// entry waiting for one, and its fields, as far as they go, must end exactly
// where its length says. A length changed by damage, or bytes that are no
// record, make it false: such a log is kept whole.
bool is_torn_append(std::span<const uint8_t> tail, const ParsedChangeLog& log);

// The 1-based place among the log's records of the one at `offset` (the
// record after the last whole one for an offset past them).
std::size_t record_number_at(const ParsedChangeLog& log, int64_t offset);

// Where a log cannot be stepped through to its end: the first record whose
// length is damaged or that runs past the end of the file without being a
// torn append. Nothing for a log that can be appended to.
std::optional<int64_t> unreadable_at(const ParsedChangeLog& log, std::span<const uint8_t> bytes);

// What the year's files hold now at each write of an unfinished entry:
// `current[i]` is what the file of `writes[i]` holds from its offset, as
// many bytes as the larger image has or as the file still has there.
struct UnfinishedDecision {
  ChangeOutcome outcome = ChangeOutcome::partly_applied;
  // Per write: it holds the after-image, the before-image (both when they
  // are the same), or neither.
  std::vector<bool> holds_after;
  std::vector<bool> holds_before;
};
UnfinishedDecision decide_unfinished(const ChangeEntry& entry,
                                     std::span<const std::vector<uint8_t>> current);

// Reads `count` bytes of the year's file with letter `file` from `offset`:
// fewer where the file ends, none when it is missing; nothing when it
// cannot be read.
using RecordReader = std::function<std::optional<std::vector<uint8_t>>(char file, int64_t offset,
                                                                       std::size_t count)>;
// decide_unfinished on the bytes `read` finds; nothing when one cannot be read.
std::optional<UnfinishedDecision> decide_unfinished(const ChangeEntry& entry,
                                                    const RecordReader& read);

// The replay of the log: the year's files as they stand are taken back
// through every entry, the last first (each applied write's after-image
// must be there and its before-image is put back; an append is cut off),
// to the state the baseline found, which must hold its digests. A change
// the log does not hold is found wherever it lies in the files: over a
// logged record, as the image that is not there; anywhere else, by the
// baseline's digests (named by its record when the baseline kept them).
struct ReplayFile {
  const std::vector<uint8_t>* bytes = nullptr;  // nothing: the file is not there
  // False when the file is longer than `bytes` and the baseline's digest
  // reaches past them: it cannot be compared.
  bool whole = true;
};
using ReplayFiles = std::function<ReplayFile(char letter)>;
struct ReplayReport {
  // Data findings carry the file's letter; the others are the log's.
  std::vector<LogFinding> findings;
  bool from_baseline = false;  // the files were taken back to a baseline and compared
  bool records_named = false;  // and its record digests named what differed
  int64_t baseline_time = 0;
};
ReplayReport replay_change_log(const ParsedChangeLog& log, const ReplayFiles& files);

// The entries one by one and what each record held at each of them: for
// rendering history, where the records an entry did not write (a comment,
// a chain's other shares) are looked up as they stood then.
class RecordHistory {
 public:
  explicit RecordHistory(const ParsedChangeLog& log);
  // The bytes of (file, record) just after change entry `sequence`: its own
  // write if it made one, else the last applied write before it, else the
  // before-image of the first write after it; nothing when no entry wrote
  // it (the caller then reads the file as it is now).
  const std::vector<uint8_t>* after(char file, uint32_t record, uint64_t sequence) const;

 private:
  struct Version {
    uint64_t sequence = 0;
    bool applied = true;
    const std::vector<uint8_t>* before = nullptr;
    const std::vector<uint8_t>* after = nullptr;
  };
  std::map<std::pair<char, uint32_t>, std::vector<Version>> versions_;
};

}  // namespace morvane
