// The change log of a busy year: 20,000 entries (entries, corrections with
// a comment rewritten, clearings, deletions and restorations, each with its
// completion) over 2,000 transactions. Parsing it (every record's hash
// checked), and everything `morvane-tool log` does after reading the files:
// the parse, the history of every entry by field and the check of the chain
// and the replay of every entry back to the baseline's digests; the same
// for one transaction's history, and for `check` alone. The aim: all of it
// well under 0.2 s. Then the largest entries a log can hold: 65,535 writes
// of one byte each to a list, and 65,535 journal writes, both of which must
// cost in proportion to their writes.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "changelog/change_description.h"
#include "changelog/change_log.h"
#include "changelog/change_log_report.h"
#include "journal/records.h"
#include "lists/list_file.h"
#include "years/year_data.h"

namespace morvane {
namespace {

// An upper bound, not a promise. The first 100 entries each enter a record and each later one does
// so with a chance of one in ten, about 100 + 1,990 in all, so busy_year counts what it entered
// and lays out only that many.
constexpr uint32_t kTransactions = 2000;
constexpr uint64_t kEntries = 20000;

// The log and the files as they stand after its last entry. The two must agree, since the checks
// replay the one against the other.
struct BusyYear {
  YearData data;
  std::vector<uint8_t> log;
};

// The encoded record as a vector, the form in which a RecordWrite holds its before and after
// bytes.
std::vector<uint8_t> journal_image(const JournalRecord& record) {
  const JournalBytes bytes = encode(record);
  return {bytes.begin(), bytes.end()};
}

// The baseline of the year's files as `data` holds them before its log.
BaselineEntry baseline_of(const YearData& data) {
  BaselineEntry baseline;
  baseline.year = 1991;
  baseline.user = "clerk";
  // One index serves both the letters and the bytes, so the two arrays must keep the same file
  // order.
  for (int at = 0; at < 8; ++at) {
    const std::vector<uint8_t>& bytes = data.bytes[static_cast<std::size_t>(at)];
    baseline.files.push_back(
        {kDataFileLetters[static_cast<std::size_t>(at)], true, bytes.size(), sha256_of(bytes)});
    // Digests record by record, beside the digest of the whole file above.
    baseline.records.push_back(
        record_digests_of(kDataFileLetters[static_cast<std::size_t>(at)], bytes));
  }
  return baseline;
}

// Files not filled here stay empty. The sizes and the loaded lists are left to the callers, which
// set them once the bytes are final.
YearData blank_year() {
  YearData data;
  data.year = 1991;
  for (int at = 0; at < 8; ++at) data.names[at] = std::string(1, kDataFileLetters[at]);
  for (DataFile list :
       {DataFile::property_list, DataFile::account_list, DataFile::payor_payee_list}) {
    ListImage image{};
    make_blank_list(image);
    data.of(list).assign(image.begin(), image.end());
  }
  // Record 0 of the breakdown file is never used, but is there.
  data.of(DataFile::breakdown).assign(kBreakdownRecordSize, ' ');
  return data;
}

// A log of its baseline and one entry, applied, and the files after it.
struct OneEntryYear {
  YearData data;
  std::vector<uint8_t> log;
};
// The order matters: the baseline is taken from the untouched files, then the writes are applied,
// and only then are the sizes and lists derived. The caller supplies just the action and the
// writes; sequence, time and user are set here.
OneEntryYear one_entry_year(YearData data, ChangeEntry entry) {
  OneEntryYear year;
  Sha256 last{};
  // Chains the records: each is encoded with the digest that ended the one before, and its own
  // last 32 bytes are kept for the next. The order of the calls is therefore the order of the
  // chain.
  auto append = [&](const LogBody& body) {
    const std::vector<uint8_t> bytes = *encode_log_record(body, last);
    std::copy(bytes.end() - 32, bytes.end(), last.begin());
    year.log.insert(year.log.end(), bytes.begin(), bytes.end());
  };
  append(baseline_of(data));
  for (const RecordWrite& write : entry.writes) {
    std::vector<uint8_t>& bytes = data.of(*data_file_of_letter(write.file));
    const auto from = static_cast<std::size_t>(write.offset);
    // A write that ends past the end of the file grows it first, as the appended journal and
    // breakdown records do; one inside it, as in the lists, leaves the length alone.
    if (bytes.size() < from + write.after.size()) bytes.resize(from + write.after.size());
    std::copy(write.after.begin(), write.after.end(), bytes.begin() + static_cast<long>(from));
  }
  entry.sequence = 1;
  entry.time = 1'700'000'000;
  entry.user = "clerk";
  append(entry);
  // Carries the sequence number of the entry it completes, here 1.
  append(CompletionEntry{1, entry.time, static_cast<uint8_t>(ChangeOutcome::applied)});
  // Taken after the writes, which may have grown the files.
  for (int at = 0; at < 8; ++at) data.sizes[at] = static_cast<int64_t>(data.bytes[at].size());
  load_year_lists(data);
  year.data = std::move(data);
  return year;
}

// 65,535 one-byte writes over the names of the property list, each on
// what the ones before it left.
OneEntryYear list_writes_year() {
  YearData data = blank_year();
  // A working copy. `data` must stay blank, because one_entry_year takes the baseline from it and
  // applies the writes itself.
  std::vector<uint8_t> list = data.of(DataFile::property_list);
  ChangeEntry entry;
  entry.action = static_cast<uint16_t>(ChangeAction::list_entry_amended);
  for (uint32_t n = 0; n < 65535; ++n) {
    // Goes through 250 items, then moves one column on, over 30 columns: n = 250 is item 1, column
    // 1, and n = 7,500 is back at item 1, column 0. Each of the 7,500 bytes is thus written eight
    // or nine times.
    const auto offset = static_cast<std::size_t>(item_record_offset(1 + static_cast<int>(n % 250)) +
                                                 static_cast<int>(n / 250 % 30));
    // A byte's next write comes 7,500 later, and 7,500 % 26 is 12, so the letter differs from the
    // one it replaces: item 1, column 0 gets A, then M, then Y.
    const auto letter = static_cast<uint8_t>('A' + n % 26);
    entry.writes.push_back({'I', 0, static_cast<int64_t>(offset), {list[offset]}, {letter}});
    list[offset] = letter;
  }
  return one_entry_year(std::move(data), std::move(entry));
}

// 65,535 writes of an import: journal records entered and rewritten in
// turn, each allocated to a breakdown record the entry appends, so that
// every record described looks its share up among the entry's writes.
OneEntryYear journal_writes_year() {
  YearData data = blank_year();
  // The latest image of each journal record by its number, slot 0 unused. An empty one means the
  // record has not been written yet.
  std::vector<std::vector<uint8_t>> records(kMaxTransactions + 1);
  ChangeEntry entry;
  entry.action = static_cast<uint16_t>(ChangeAction::statement_imported);
  for (uint32_t n = 0; n < 65535; ++n) {
    // An even n and the odd n after it have the same share: n = 0 writes the journal record that
    // points to breakdown record 1, and n = 1 writes that breakdown record.
    const uint32_t share = 1 + n / 2;
    if (n % 2 == 1) {
      // The leading 0 ends the chain, so the allocation has a single share, of the same amount as
      // its journal record.
      const BreakdownBytes bytes = encode(BreakdownRecord{0, static_cast<uint8_t>(1 + share % 250),
                                                          0, static_cast<int32_t>(share)});
      entry.writes.push_back({'B',
                              share,
                              breakdown_offset(share),
                              {},
                              std::vector<uint8_t>(bytes.begin(), bytes.end())});
      continue;
    }
    // Starts again at record 1 after kMaxTransactions journal writes; from there on the writes
    // replace records instead of entering them.
    const uint32_t record = 1 + n / 2 % kMaxTransactions;
    JournalRecord fields;
    fields.flags = static_cast<uint8_t>((kReceipt << 2) | (kNotUsed << 4) | (kNotUsed << 6));
    fields.amount = static_cast<int32_t>(share);
    fields.month = 1;
    fields.day = 1;
    fields.property = static_cast<uint16_t>(kAllocationBase + share);
    std::vector<uint8_t> after = journal_image(fields);
    // The before bytes are read from `records` here, ahead of the line below that replaces them.
    entry.writes.push_back({'J', record, journal_offset(record), records[record], after});
    records[record] = std::move(after);
  }
  return one_entry_year(std::move(data), std::move(entry));
}

// Plays the year forward in `records` and `comments`, logging each step, and builds the journal
// and comment files from them only at the end. The fixed seed repeats the same draws on each run.
BusyYear busy_year() {
  std::mt19937 random(2026);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  BusyYear year;
  year.data = blank_year();
  YearData& data = year.data;
  std::vector<JournalRecord> records(kTransactions + 1);
  std::vector<std::vector<uint8_t>> comments(kTransactions + 1);
  std::vector<uint8_t> log;
  Sha256 last{};
  auto append = [&](const LogBody& body) {
    const std::vector<uint8_t> bytes = *encode_log_record(body, last);
    std::copy(bytes.end() - 32, bytes.end(), last.begin());
    log.insert(log.end(), bytes.begin(), bytes.end());
  };
  // Must come before the first entry and while `data` still holds the blank files.
  append(baseline_of(data));
  uint32_t entered = 0;
  for (uint64_t sequence = 1; sequence <= kEntries; ++sequence) {
    ChangeEntry entry;
    entry.sequence = sequence;
    entry.time = 1'700'000'000 + static_cast<int64_t>(sequence) * 60;
    entry.user = "clerk";
    // The first 100 entries all enter a record, so the draw below always has a number to choose
    // from: between(1, 0) would be no valid range.
    const bool enter = entered < kTransactions && (entered < 100 || between(0, 9) == 0);
    const uint32_t n =
        enter ? ++entered : static_cast<uint32_t>(between(1, static_cast<int>(entered)));
    // Changed as copies, so that records[n] and comments[n] still give the before bytes when the
    // writes are made.
    JournalRecord record = records[n];
    std::vector<uint8_t> comment = comments[n];
    if (enter) {
      entry.action = static_cast<uint16_t>(ChangeAction::entered);
      record.flags = static_cast<uint8_t>((kReceipt << 2) | (kNotUsed << 4) | (kNotUsed << 6));
      record.amount = between(1, 5'000'000);
      record.month = static_cast<uint8_t>(between(1, 12));
      record.day = static_cast<uint8_t>(between(1, 28));
      record.property = static_cast<uint16_t>(between(1, 250));
      record.payor_payee = static_cast<uint8_t>(between(1, 250));
      record.account = static_cast<uint8_t>(between(1, 250));
      // Comment n belongs to transaction n. As each transaction gets its comment on entry, the
      // comment file built below has no gaps.
      record.comment_link = static_cast<uint16_t>(n);
      const CommentRecord text = comment_record_of("ENTERED " + std::to_string(n));
      comment.assign(text.text.begin(), text.text.end());
    } else {
      // Picked without regard to the record's state. Restoring a record that is not deleted, for
      // one, logs a write whose before and after bytes are the same.
      switch (between(0, 3)) {
        case 0: {
          entry.action = static_cast<uint16_t>(ChangeAction::corrected);
          record.amount = between(1, 5'000'000);
          // The sequence number makes the text new each time, so a correction also writes the
          // comment.
          const CommentRecord text = comment_record_of("CORRECTED " + std::to_string(sequence));
          comment.assign(text.text.begin(), text.text.end());
          break;
        }
        case 1:
          entry.action = static_cast<uint16_t>(ChangeAction::cleared);
          record.cleared_statements = static_cast<uint16_t>(between(1, 12));
          break;
        case 2:
          entry.action = static_cast<uint16_t>(ChangeAction::deleted);
          record.flags |= kDeletedBit;
          break;
        default:
          entry.action = static_cast<uint16_t>(ChangeAction::restored);
          record.flags &= static_cast<uint8_t>(~kDeletedBit);
          break;
      }
    }
    // An entered record has no before bytes, as the file did not reach that far.
    entry.writes.push_back({'J', n, journal_offset(n),
                            enter ? std::vector<uint8_t>{} : journal_image(records[n]),
                            journal_image(record)});
    // Entering and correcting make two writes, the other actions one.
    if (comment != comments[n]) {
      entry.writes.push_back({'C', n, comment_offset(n), comments[n], comment});
    }
    append(entry);
    // With the baseline and a completion for each entry, the log comes to 1 + 2 x 20,000 = 40,001
    // records.
    append(CompletionEntry{sequence, entry.time, static_cast<uint8_t>(ChangeOutcome::applied)});
    records[n] = record;
    comments[n] = comment;
  }
  // In number order from record 1 without gaps, so that each record lies where the offsets in the
  // log's writes put it.
  for (uint32_t n = 1; n <= entered; ++n) {
    const auto bytes = journal_image(records[n]);
    data.of(DataFile::journal).insert(data.of(DataFile::journal).end(), bytes.begin(), bytes.end());
    data.of(DataFile::comment)
        .insert(data.of(DataFile::comment).end(), comments[n].begin(), comments[n].end());
  }
  for (int at = 0; at < 8; ++at) data.sizes[at] = static_cast<int64_t>(data.bytes[at].size());
  load_year_lists(data);
  year.log = std::move(log);
  return year;
}

// Built on the first call and then shared. The benchmarks call it before their timed loop, so
// building the year is not measured.
const BusyYear& the_year() {
  static const BusyYear year = busy_year();
  return year;
}

void BM_ParseChangeLog20000(benchmark::State& state) {
  const BusyYear& year = the_year();
  for (auto _ : state) {
    ParsedChangeLog parsed = parse_change_log(year.log);
    benchmark::DoNotOptimize(parsed);
  }
  // Lets the report give the parse as bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(year.log.size()));
}
BENCHMARK(BM_ParseChangeLog20000)->Unit(benchmark::kMillisecond);

void BM_ToolLog20000(benchmark::State& state) {
  const BusyYear& year = the_year();
  for (auto _ : state) {
    const ParsedChangeLog parsed = parse_change_log(year.log);
    std::string history = change_log_history(year.data, parsed, LogQuery{}, Settings{});
    std::vector<ChangeLogFinding> findings = check_change_log(year.data, parsed);
    // A finding means that log and files disagree, so the run is reported as an error and not as a
    // plain time.
    if (!findings.empty()) state.SkipWithError(findings.front().text.c_str());
    benchmark::DoNotOptimize(history);
  }
}
BENCHMARK(BM_ToolLog20000)->Unit(benchmark::kMillisecond);

void BM_ToolLogOneTransaction20000(benchmark::State& state) {
  const BusyYear& year = the_year();
  LogQuery query;
  // Narrows the history only; the parse and the check still go through the whole log.
  query.transaction = 12;
  for (auto _ : state) {
    const ParsedChangeLog parsed = parse_change_log(year.log);
    std::string history = change_log_history(year.data, parsed, query, Settings{});
    std::vector<ChangeLogFinding> findings = check_change_log(year.data, parsed);
    if (!findings.empty()) state.SkipWithError(findings.front().text.c_str());
    benchmark::DoNotOptimize(history);
  }
}
BENCHMARK(BM_ToolLogOneTransaction20000)->Unit(benchmark::kMillisecond);

// The same work as BM_ToolLog20000 without the history, so the difference between the two is the
// cost of the history.
void BM_ToolCheck20000(benchmark::State& state) {
  const BusyYear& year = the_year();
  for (auto _ : state) {
    const ParsedChangeLog parsed = parse_change_log(year.log);
    std::vector<ChangeLogFinding> findings = check_change_log(year.data, parsed);
    if (!findings.empty()) state.SkipWithError(findings.front().text.c_str());
    benchmark::DoNotOptimize(findings);
  }
}
BENCHMARK(BM_ToolCheck20000)->Unit(benchmark::kMillisecond);

// `log` (the history and the check) and `check` of one entry of many writes.
void run_one_entry(benchmark::State& state, const OneEntryYear& year, bool history) {
  for (auto _ : state) {
    const ParsedChangeLog parsed = parse_change_log(year.log);
    if (history) {
      std::string text = change_log_history(year.data, parsed, LogQuery{}, Settings{});
      benchmark::DoNotOptimize(text);
    }
    std::vector<ChangeLogFinding> findings = check_change_log(year.data, parsed);
    if (!findings.empty()) state.SkipWithError(findings.front().text.c_str());
  }
}

// Each large year has its own static, so a run filtered to one kind of write does not build the
// other.
const OneEntryYear& the_list_writes() {
  static const OneEntryYear year = list_writes_year();
  return year;
}
const OneEntryYear& the_journal_writes() {
  static const OneEntryYear year = journal_writes_year();
  return year;
}

void BM_ToolLog65535ListWrites(benchmark::State& state) {
  run_one_entry(state, the_list_writes(), true);
}
BENCHMARK(BM_ToolLog65535ListWrites)->Unit(benchmark::kMillisecond);

void BM_ToolCheck65535ListWrites(benchmark::State& state) {
  run_one_entry(state, the_list_writes(), false);
}
BENCHMARK(BM_ToolCheck65535ListWrites)->Unit(benchmark::kMillisecond);

void BM_ToolLog65535JournalWrites(benchmark::State& state) {
  run_one_entry(state, the_journal_writes(), true);
}
BENCHMARK(BM_ToolLog65535JournalWrites)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
