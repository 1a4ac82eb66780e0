/*
 * Reads a year's files into memory as byte images and judges them there, so that two moments of
 * the same year can be compared transaction by transaction. read_year_files fills a
 * YearFilesOnDisk, and the checks and comparisons after it only read that. The fault functions
 * gather texts and go on to the next file or transaction, so one run shows several broken rules;
 * an empty result means none was found. Chain walks must end on damaged files too, so a link is
 * bounds-checked before it is followed and a chain that does not rise is cut off.
 */
#include "support/year_check.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <span>

#include "changelog/change_log.h"
#include "journal/records.h"
#include "lists/list_file.h"
#include "support/harness.h"
#include "support/year_data.h"
#include "years/data_file_names.h"

namespace morvane::testing {
namespace {

namespace fs = std::filesystem;

// The letter follows the year directly: 1993 and 'J' give MVN1993J.
std::string year_file_name(int year, char letter) {
  return "MVN" + std::to_string(year) + letter;
}

struct RecordFile {
  char letter;
  std::size_t record_size;
};
// Files that must be present and hold whole records. The lists I, A and P are left to check_list,
// because their size is fixed rather than a multiple.
constexpr RecordFile kRecordFiles[] = {{'J', kJournalRecordSize},
                                       {'S', kSpecialRecordSize},
                                       {'C', kCommentRecordSize},
                                       {'B', kBreakdownRecordSize},
                                       {'E', kAddressSlotSize}};

// Journal records count from 1, so transaction 1 starts at byte 0. The caller keeps n within 1 to
// transaction_count; n is unsigned, and 0 would wrap to an offset far past the data.
JournalRecord journal_record_at(const std::vector<uint8_t>& journal, uint32_t n) {
  return decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
      journal.data() + std::size_t{n - 1} * kJournalRecordSize, kJournalRecordSize));
}

// Unlike journal numbers, r is used without subtracting 1: record 0 takes the first 8 bytes and is
// never linked to, since a link of 0 ends a chain. Record 3 starts at byte 24 and needs a file of
// at least 32 bytes; a record that is cut short gives nullopt.
std::optional<BreakdownRecord> breakdown_at(const std::vector<uint8_t>& breakdown, uint32_t r) {
  std::size_t offset = std::size_t{r} * kBreakdownRecordSize;
  if (offset + kBreakdownRecordSize > breakdown.size()) return std::nullopt;
  return decode_breakdown_record(
      std::span<const uint8_t, kBreakdownRecordSize>(breakdown.data() + offset, 8));
}

// Clamped to the file's end: a torn last record gives its shorter piece, and an offset past the
// end gives an empty string.
std::string bytes_at(const std::vector<uint8_t>& file, std::size_t offset, std::size_t count) {
  if (offset >= file.size()) return {};
  count = std::min(count, file.size() - offset);
  return {file.begin() + static_cast<std::ptrdiff_t>(offset),
          file.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

// The result refers into `year`, so it must not outlive it. The empty vector is static because a
// reference to a local one would dangle.
const std::vector<uint8_t>& file_or_empty(const YearFilesOnDisk& year, char letter) {
  static const std::vector<uint8_t> kEmpty;
  return year.has(letter) ? year[letter] : kEmpty;
}

void check_list(const YearFilesOnDisk& year, char letter, std::vector<std::string>& faults) {
  if (!year.has(letter)) return;
  const auto& bytes = year[letter];
  // The size comes first: the display order is read from bytes 1 to 250, which a shorter file
  // might not have.
  if (bytes.size() != kListFileSize) {
    faults.push_back(std::string("list ") + letter + " is " + std::to_string(bytes.size()) +
                     " bytes");
    return;
  }
  // 250 distinct values with 1 as the lowest and 250 as the highest can only be 1 to 250, each
  // once. A doubled place leaves 249 in the set. The size test also keeps begin() and rbegin()
  // from being read on an empty set.
  std::set<uint8_t> places(bytes.begin() + 1, bytes.begin() + 1 + kListItemCount);
  if (places.size() != kListItemCount || *places.begin() != 1 || *places.rbegin() != 250) {
    faults.push_back(std::string("display order of list ") + letter + " is no permutation");
  }
}

// Follows one transaction's links from record to record. As each number must be higher than the
// last and below the file's record count, the loop ends even where damaged links form a ring.
void check_chain(const YearFilesOnDisk& year, uint32_t n, const JournalRecord& record,
                 std::vector<std::string>& faults) {
  const auto& breakdown = file_or_empty(year, 'B');
  uint32_t count = static_cast<uint32_t>(breakdown.size() / kBreakdownRecordSize);
  std::string which = "transaction " + std::to_string(n);
  uint32_t r = record.first_breakdown();
  uint32_t previous = 0;
  std::set<int> properties;
  while (r != 0) {
    if (r >= count) {
      faults.push_back(which + ": chain record " + std::to_string(r) + " past the file's end");
      return;
    }
    // `previous` starts at 0, so the first link passes. A link to itself counts as falling too;
    // the walk stops here, since going on might never end.
    if (r <= previous) {
      faults.push_back(which + ": chain falls from " + std::to_string(previous) + " to " +
                       std::to_string(r));
      return;
    }
    BreakdownRecord link = *breakdown_at(breakdown, r);
    // A property may have one share per transaction. A second one is reported, but the walk goes
    // on because the link itself is still usable.
    if (!properties.insert(link.property).second) {
      faults.push_back(which + ": property " + std::to_string(link.property) + " twice");
    }
    previous = r;
    r = link.next;
  }
}

}  // namespace

// A missing file is no error here: it stays out of the map, and a missing year list leaves an
// empty vector, which year_faults then reports by its size.
YearFilesOnDisk read_year_files(const fs::path& drive_dir, int year,
                                const fs::path& year_list_file) {
  YearFilesOnDisk found;
  for (char letter : kDataFileLetters) {
    fs::path path = drive_dir / year_file_name(year, letter);
    if (fs::exists(path)) found.files[letter] = read_bytes(path);
  }
  if (fs::exists(year_list_file)) found.year_list = read_bytes(year_list_file);
  const fs::path log = drive_dir / year_file_name(year, kChangeLogLetter);
  if (fs::exists(log)) found.change_log = read_bytes(log);
  return found;
}

std::vector<std::string> change_log_faults(const YearFilesOnDisk& year, bool all_completed) {
  std::vector<std::string> faults;
  if (!year.change_log) return faults;
  const ParsedChangeLog log = parse_change_log(*year.change_log);
  for (const LogFinding& finding : log.findings) faults.push_back("log: " + finding.text);
  // The files taken back through every entry to the baseline's digests.
  const ReplayFiles files = [&](char letter) -> ReplayFile {
    if (!year.has(letter)) return {};
    // Points into `year` without copying, which holds because the replay is over before this
    // function returns.
    return {&year[letter], true};
  };
  for (const LogFinding& finding : replay_change_log(log, files).findings) {
    // Findings about a data file keep their text as it is; those with file 0 concern the log
    // itself and get the prefix.
    faults.push_back(finding.file != 0 ? finding.text : "log: " + finding.text);
  }
  if (all_completed && !log.unfinished.empty()) faults.push_back("log: an entry is unfinished");
  return faults;
}

std::vector<LoggedChange> logged_changes(const YearFilesOnDisk& year) {
  std::vector<LoggedChange> changes;
  if (!year.change_log) return changes;
  const ParsedChangeLog log = parse_change_log(*year.change_log);
  for (const LogRecord& record : log.records) {
    // Records of other kinds are passed over. An entry's outcome is looked up by its sequence
    // number, and one without an outcome is given 0.
    const auto* entry = std::get_if<ChangeEntry>(&record.body);
    if (entry == nullptr) continue;
    const auto outcome = log.outcomes.find(entry->sequence);
    changes.push_back(
        {entry->action, outcome == log.outcomes.end() ? uint8_t{0} : outcome->second});
  }
  return changes;
}

std::vector<std::string> year_faults(const YearFilesOnDisk& year, bool allow_torn_tail) {
  std::vector<std::string> faults;
  if (year.year_list.size() != kYearListSize) {
    faults.push_back("year list is " + std::to_string(year.year_list.size()) + " bytes");
  }
  for (char letter : {'I', 'A', 'P'}) check_list(year, letter, faults);
  for (const RecordFile& file : kRecordFiles) {
    if (!year.has(file.letter)) {
      faults.push_back(std::string("file ") + file.letter + " is missing");
      continue;
    }
    std::size_t size = year[file.letter].size();
    // A size that is no multiple of the record size means the last record is partial, which is
    // accepted only when the caller allows a torn tail.
    if (size % file.record_size != 0 && !allow_torn_tail) {
      faults.push_back(std::string("file ") + file.letter + " is " + std::to_string(size) +
                       " bytes, not whole records");
    }
  }
  if (year.has('E') && year['E'].size() < kBlankAddressFileSize) {
    faults.push_back("address file shorter than its index");
  }
  const auto& journal = file_or_empty(year, 'J');
  // The division drops a torn tail, so a link to a partly written last record counts as past the
  // file. Links start at 1 and 0 means none, so 0 passes the comparison below.
  uint32_t specials = static_cast<uint32_t>(file_or_empty(year, 'S').size() / kSpecialRecordSize);
  uint32_t comments = static_cast<uint32_t>(file_or_empty(year, 'C').size() / kCommentRecordSize);
  for (uint32_t n = 1; n <= transaction_count(year); ++n) {
    JournalRecord record = journal_record_at(journal, n);
    std::string which = "transaction " + std::to_string(n);
    if (record.allocated()) check_chain(year, n, record, faults);
    if (record.special_link > specials) faults.push_back(which + ": special link past the file");
    if (record.comment_link > comments) faults.push_back(which + ": comment link past the file");
  }
  return faults;
}

std::vector<std::string> next_number_faults(const DataFileSet& files) {
  std::vector<std::string> faults;
  // Files that are not open are skipped, as there is no length to compare their held number with.
  auto check = [&](const char* name, uint32_t held, uint32_t from_size) {
    if (held != from_size) {
      faults.push_back(std::string("next ") + name + " number " + std::to_string(held) +
                       ", the file's size gives " + std::to_string(from_size));
    }
  };
  if (files.journal.is_open()) {
    check("journal", files.next_journal, next_journal_record(files.journal.length()));
  }
  if (files.special.is_open()) {
    check("special", files.next_special, next_special_record(files.special.length()));
  }
  if (files.comment.is_open()) {
    check("comment", files.next_comment, next_comment_record(files.comment.length()));
  }
  if (files.breakdown.is_open()) {
    check("breakdown", files.next_breakdown, next_breakdown_record(files.breakdown.length()));
  }
  return faults;
}

uint32_t transaction_count(const YearFilesOnDisk& year) {
  return static_cast<uint32_t>(file_or_empty(year, 'J').size() / kJournalRecordSize);
}

std::string transaction_contents(const YearFilesOnDisk& year, uint32_t n) {
  if (n == 0 || n > transaction_count(year)) return {};
  const auto& journal = file_or_empty(year, 'J');
  JournalRecord record = journal_record_at(journal, n);
  std::string contents = bytes_at(journal, journal_offset(n), kJournalRecordSize);
  const auto& breakdown = file_or_empty(year, 'B');
  uint32_t previous = 0;
  // Stops at link 0 and also at a link that does not rise, so a damaged chain yields a finite
  // string instead of an endless loop.
  for (uint32_t r = record.first_breakdown(); r > previous;) {
    auto link = breakdown_at(breakdown, r);
    if (!link) break;
    contents += "|" + bytes_at(breakdown, breakdown_offset(r), kBreakdownRecordSize);
    previous = r;
    r = link->next;
  }
  if (record.special_link != 0) {
    contents += "|" + bytes_at(file_or_empty(year, 'S'),
                               static_cast<std::size_t>(special_offset(record.special_link)),
                               kSpecialRecordSize);
  }
  if (record.comment_link != 0) {
    contents += "|" + bytes_at(file_or_empty(year, 'C'),
                               static_cast<std::size_t>(comment_offset(record.comment_link)),
                               kCommentRecordSize);
  }
  return contents;
}

std::vector<std::string> addresses_seen(const YearFilesOnDisk& year) {
  const auto& file = file_or_empty(year, 'E');
  std::vector<std::string> seen(kListItemCount + 1);
  for (int payor = 1; payor <= kListItemCount && std::size_t(payor) < file.size(); ++payor) {
    int slot = file[static_cast<std::size_t>(payor)];
    // The byte at the payor's own number is its slot; a value below the first address slot means
    // no address. Element 0 of the result stays empty so that numbers index it directly.
    if (slot >= kFirstAddressSlot) {
      seen[static_cast<std::size_t>(payor)] =
          bytes_at(file, static_cast<std::size_t>(address_slot_offset(slot)), kAddressSlotSize);
    }
  }
  return seen;
}

std::vector<uint32_t> transactions_in_neither(const YearFilesOnDisk& now,
                                              const YearFilesOnDisk& before,
                                              const YearFilesOnDisk& after) {
  std::vector<uint32_t> changed;
  // The longest of the three journals sets the range, so added or lost transactions are compared
  // too; where a journal is shorter, the contents are empty.
  uint32_t last =
      std::max({transaction_count(now), transaction_count(before), transaction_count(after)});
  for (uint32_t n = 1; n <= last; ++n) {
    std::string seen = transaction_contents(now, n);
    // A transaction must match one state as a whole. A new journal record with its old chain
    // matches neither and is listed.
    if (seen != transaction_contents(before, n) && seen != transaction_contents(after, n)) {
      changed.push_back(n);
    }
  }
  return changed;
}

void write_populated_year(const fs::path& dir) {
  // The fixture is found from this source file's own path: up from support to tests, then down to
  // fixtures/checks_run.
  const fs::path fixture = fs::path(__FILE__).parent_path().parent_path() / "fixtures/checks_run";
  write_bytes(dir / "MVND", read_hex_file(fixture / "MVND.hex"));
  for (const auto& entry : fs::directory_iterator(fixture / "C")) {
    // stem() drops the last extension, so each hex file is written under its name without it.
    write_bytes(dir / "C" / entry.path().stem(), read_hex_file(entry.path()));
  }
}

}  // namespace morvane::testing
