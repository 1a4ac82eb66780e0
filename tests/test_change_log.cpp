// The change log: its records byte by byte, the chain that shows a record
// changed, removed, inserted or cut short, the outcome of an entry a stop
// left unfinished, the writer on disk with its failures, the fields an entry
// changed, and `morvane-tool log` on a year on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "changelog/change_description.h"
#include "changelog/change_log.h"
#include "changelog/change_log_report.h"
#include "changelog/change_log_writer.h"
#include "journal/records.h"
#include "lists/list_file.h"
#include "support/harness.h"
#include "support/tool_year.h"
#include "tool/tool_commands.h"

namespace morvane {
namespace {

using testing::TempDir;

// Takes ints so that literals such as 0xFE and characters can be listed without casts. Each is cut
// to its low byte, so -1 would become 0xFF.
std::vector<uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int value : values) out.push_back(static_cast<uint8_t>(value));
  return out;
}

// The fixed-size encoded record is turned into a vector, because write images are vectors in which
// an empty one stands for no record at all.
std::vector<uint8_t> journal_bytes(const JournalRecord& record) {
  const JournalBytes bytes = encode(record);
  return {bytes.begin(), bytes.end()};
}

// A receipt with property 7, payor 4 and account 1, the numbers that named_lists() gives names to,
// so the description tests can expect text for them.
JournalRecord receipt(int32_t amount, uint8_t month, uint8_t day) {
  JournalRecord record;
  // The flags byte packs a two-bit code per bank: bits 2-3 say receipt for the first bank, bits
  // 4-5 and 6-7 say not used. The deleted bit is added by the tests that need it.
  record.flags = static_cast<uint8_t>((kReceipt << 2) | (kNotUsed << 4) | (kNotUsed << 6));
  record.amount = amount;
  record.property = 7;
  record.month = month;
  record.day = day;
  record.payor_payee = 4;
  record.account = 1;
  return record;
}

// The time is a fixed base plus the sequence, so entry 2 carries 1,700,000,002 and no two
// sequences share a time. The bytes therefore do not depend on the clock.
ChangeEntry change(uint64_t sequence, ChangeAction action, std::vector<RecordWrite> writes) {
  return {sequence, 1'700'000'000 + static_cast<int64_t>(sequence), static_cast<uint16_t>(action),
          "clerk", std::move(writes)};
}

// A log as records appended in turn, with the offset of each.
struct LogBytes {
  std::vector<uint8_t> bytes;
  // Offset in bytes at which each added record begins, in the order of adding. The tests cut and
  // splice the log at these offsets, so an index here is also the record's index in a parse of the
  // unaltered log.
  std::vector<std::size_t> starts;
  // Hash of the last record added. It starts as zeros, the value the first record of a log is
  // chained on.
  Sha256 last{};

  // Encodes the body against the hash of the record before it, then keeps the new hash for the
  // next call. The order of calls is thus the order of the chain. The assertion leaves only this
  // function when encoding fails; the calling test goes on.
  void add(const LogBody& body) {
    const auto record = encode_log_record(body, last);
    ASSERT_TRUE(record);
    starts.push_back(bytes.size());
    bytes.insert(bytes.end(), record->begin(), record->end());
    // A record ends with its own 32-byte hash, so its tail is what the next record must be chained
    // on.
    std::copy(record->end() - 32, record->end(), last.begin());
  }
  // One past the last byte of record n: the start of the next record, or the end of the log for
  // the last one.
  std::size_t end_of(std::size_t n) const {
    return n + 1 < starts.size() ? starts[n + 1] : bytes.size();
  }
};

// A baseline with one digest for each data file letter. The digests are of the letter itself and
// not of file contents, which is enough for encoding and parsing but cannot match a real file in a
// replay.
BaselineEntry baseline() {
  BaselineEntry entry;
  entry.time = 1'700'000'000;
  entry.year = 1991;
  entry.user = "clerk";
  for (char letter : kDataFileLetters) {
    FileDigest digest;
    digest.file = letter;
    // One file is marked as absent, with size 0, so the round trip covers both values of the flag.
    digest.present = letter != 'E';
    digest.size = digest.present ? 24 : 0;
    digest.sha256 = sha256_of(bytes_of({letter}));
    entry.files.push_back(digest);
  }
  return entry;
}

// Baseline; entry 1 entered transaction 1; entry 2 corrected it; entry 3
// deleted it; each completed as applied.
LogBytes three_entries() {
  LogBytes log;
  log.add(baseline());
  const auto v1 = journal_bytes(receipt(10000, 1, 5));
  const auto v2 = journal_bytes(receipt(12550, 1, 6));
  JournalRecord deleted = receipt(12550, 1, 6);
  deleted.flags |= kDeletedBit;
  const auto v3 = journal_bytes(deleted);
  // Each step is an action with its before and after images. A step's before-image is the
  // after-image of the step before it, so a replay sees record 1 pass from nothing to v1, v2 and
  // v3 without a break.
  const std::vector<std::pair<ChangeAction, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>>>
      steps = {{ChangeAction::entered, {{}, v1}},
               {ChangeAction::corrected, {v1, v2}},
               {ChangeAction::deleted, {v2, v3}}};
  uint64_t sequence = 0;
  for (const auto& [action, images] : steps) {
    ++sequence;
    // All three entries write journal record 1 at offset 0. Each is followed at once by its
    // completion, which puts entry n at record index 2n - 1 and its completion at 2n.
    log.add(change(sequence, action, {{'J', 1, 0, images.first, images.second}}));
    log.add(CompletionEntry{sequence, 1'700'000'100, uint8_t{1}});
  }
  return log;
}

// Keeps just the kinds, in the order found and with duplicates, so a comparison also checks how
// many findings there were.
std::vector<LogFindingKind> kinds(const ParsedChangeLog& log) {
  std::vector<LogFindingKind> out;
  for (const LogFinding& finding : log.findings) out.push_back(finding.kind);
  return out;
}

TEST(ChangeLogRecords, RoundTripAndTheLayoutByteByByte) {
  LogBytes log = three_entries();
  // A record of a type this reader does not know is skipped whole.
  log.add(UnknownRecord{0x7777});
  log.add(change(4, ChangeAction::list_entry_amended,
                 {{'P', 12, 1234, std::vector<uint8_t>(40, 'A'), std::vector<uint8_t>(40, 'B')}}));
  const ParsedChangeLog parsed = parse_change_log(log.bytes);
  // The message is built only when the expectation fails, that is when there is a finding, so
  // front() is not called on an empty list.
  EXPECT_TRUE(parsed.findings.empty()) << parsed.findings.front().text;
  // The baseline, three entries with three completions, the unknown record and entry 4 make nine.
  ASSERT_EQ(parsed.records.size(), 9u);
  EXPECT_EQ(std::get<BaselineEntry>(parsed.records[0].body), baseline());
  // Index 3 is entry 2: the baseline is 0, entry 1 and its completion are 1 and 2.
  const auto& corrected = std::get<ChangeEntry>(parsed.records[3].body);
  EXPECT_EQ(corrected.sequence, 2u);
  EXPECT_EQ(corrected.action, static_cast<uint16_t>(ChangeAction::corrected));
  EXPECT_EQ(corrected.user, "clerk");
  EXPECT_EQ(corrected.writes[0].after, journal_bytes(receipt(12550, 1, 6)));
  // Entry 1 created the record, so its before-image must come back empty and not as zeros.
  EXPECT_TRUE(std::get<ChangeEntry>(parsed.records[1].body).writes[0].before.empty());
  EXPECT_EQ(std::get<UnknownRecord>(parsed.records[7].body).type, 0x7777);
  EXPECT_EQ(parsed.last_sequence, 4u);
  EXPECT_EQ(parsed.whole_length, static_cast<int64_t>(log.bytes.size()));
  // Only the last entry waits for its completion, and that is no finding.
  ASSERT_EQ(parsed.unfinished.size(), 1u);
  // The unfinished list holds record indexes, not sequences: entry 4 is the ninth record, index 8.
  EXPECT_EQ(parsed.unfinished[0], 8u);
  // Outcomes are looked up by the sequence of the entry, here entry 2, and not by the position of
  // the completion.
  EXPECT_EQ(parsed.outcomes.at(2), 1);
  EXPECT_TRUE(std::all_of(parsed.records.begin(), parsed.records.end(),
                          [](const LogRecord& record) { return record.hash_ok; }));

  // A completion: length 55, type 3, sequence, time, outcome, then the hash
  // of the previous hash and these 23 bytes.
  const Sha256 previous = sha256_of(bytes_of({1, 2, 3}));
  // The values are picked to show the byte order: 0x0102 must come out as 02 01, and -2 as FE
  // followed by seven FF bytes in two's complement.
  const auto completion = encode_log_record(CompletionEntry{0x0102, -2, 2}, previous);
  ASSERT_TRUE(completion);
  const std::vector<uint8_t> head =
      bytes_of({55,   0,    0,    0,    3,    0,                 // length, type
                0x02, 0x01, 0,    0,    0,    0,    0,    0,     // sequence
                0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // time
                2});                                             // not applied
  ASSERT_EQ(completion->size(), 55u);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), completion->begin()));
  // The hash covers the head with its length and type, so a change to either is found like a
  // change to the body. It begins at byte 23: 4 + 2 + 8 + 8 + 1.
  const Sha256 hash = chained_hash(previous, head);
  EXPECT_TRUE(std::equal(hash.begin(), hash.end(), completion->begin() + 23));
  // A change entry: sequence, time, action, user, writes with their images.
  const auto entry = encode_log_record(
      ChangeEntry{7, 9, 2, "ab", {{'J', 3, 48, bytes_of({1}), bytes_of({2, 3})}}}, Sha256{});
  ASSERT_TRUE(entry);
  const std::vector<uint8_t> expected =
      bytes_of({86,  0, 0,   0,   2, 0,  7, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 2, 0,
                2,   0, 'a', 'b', 1, 0,  // one write
                'J', 3, 0,   0,   0, 48, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0, 0, 2, 3});
  // The hash is left out of the comparison; the completion above already checks where it stands
  // and what it covers.
  EXPECT_EQ(std::vector<uint8_t>(entry->begin(), entry->end() - 32), expected);
}

TEST(ChangeLogRecords, EveryKindOfTamperingIsFound) {
  const LogBytes log = three_entries();
  // Records: 0 baseline, 1/2 entry 1, 3/4 entry 2, 5/6 entry 3.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // The exact findings wanted, duplicates included. One extra finding fails the case, which also
    // checks that a single change is not reported again for the records after it.
    std::vector<LogFindingKind> expected;
  };
  std::vector<Case> cases;
  {
    // One byte of entry 2's after-image, as a hex editor would change it.
    Case edited{"a byte changed", log.bytes, {LogFindingKind::bad_hash}};
    // The after-image is the last field before the 32-byte hash, so 40 bytes back from the end is
    // 8 bytes inside it. Later records are chained on the stored hash, which did not change, so
    // just this one record fails.
    edited.bytes[log.end_of(3) - 40] ^= 0x01;
    cases.push_back(edited);
  }
  {
    // Entry 2 and its completion cut out.
    Case removed{"an entry removed", {}, {LogFindingKind::bad_hash, LogFindingKind::sequence_gap}};
    // Keeps records 0-2 and joins record 5 to them. Entry 3 was chained on the completion of entry
    // 2, so its hash no longer fits, and the sequence jumps from 1 to 3. Its own completion still
    // follows it correctly.
    removed.bytes.assign(log.bytes.begin(), log.bytes.begin() + log.starts[3]);
    removed.bytes.insert(removed.bytes.end(), log.bytes.begin() + log.starts[5], log.bytes.end());
    cases.push_back(removed);
  }
  {
    // An entry made to follow entry 2 with the right hash, numbered 2 again,
    // put in before entry 2's completion: the completion no longer follows.
    LogBytes forged;
    forged.bytes.assign(log.bytes.begin(), log.bytes.begin() + log.starts[4]);
    // The last 32 bytes copied so far are the hash of entry 2. With them as the previous hash,
    // add() gives the forged entry a valid link, so it can be told only by its repeated number.
    std::copy(forged.bytes.end() - 32, forged.bytes.end(), forged.last.begin());
    forged.add(change(2, ChangeAction::corrected, {{'J', 1, 0, {}, bytes_of({9})}}));
    forged.bytes.insert(forged.bytes.end(), log.bytes.begin() + log.starts[4], log.bytes.end());
    cases.push_back({"an entry inserted",
                     forged.bytes,
                     {LogFindingKind::sequence_insert, LogFindingKind::bad_hash}});
  }
  {
    Case cut{"truncated mid-entry", log.bytes, {LogFindingKind::truncated}};
    // Thirty bytes of entry 3 stay: its length can be read but promises more than the log holds.
    cut.bytes.resize(log.starts[5] + 30);
    cases.push_back(cut);
  }
  {
    Case head{"truncated inside a length", log.bytes, {LogFindingKind::truncated}};
    // Three bytes of the four-byte length stay, so the reader must check for a whole length before
    // it reads one.
    head.bytes.resize(log.starts[5] + 3);
    cases.push_back(head);
  }
  {
    Case length{"a length too small", log.bytes, {LogFindingKind::damaged_length}};
    // A length of 5 is less than the length field, type and hash take together. The start of the
    // next record cannot be worked out from it, so one finding is expected and none about the
    // records behind it.
    length.bytes[log.starts[3]] = 5;
    length.bytes[log.starts[3] + 1] = 0;
    cases.push_back(length);
  }
  {
    Case first{"the baseline removed", {}, {LogFindingKind::bad_hash, LogFindingKind::no_baseline}};
    // Entry 1 now comes first, where the chain starts from the initial value and not from the hash
    // of the baseline it was chained on. That gives the bad hash beside the missing baseline.
    first.bytes.assign(log.bytes.begin() + log.starts[1], log.bytes.end());
    cases.push_back(first);
  }
  for (const Case& c : cases) {
    const ParsedChangeLog parsed = parse_change_log(c.bytes);
    auto found = kinds(parsed);
    auto expected = c.expected;
    // Both lists are sorted because the order in which the parser reports is not part of what is
    // tested.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.what;
  }
  // A log cut at a record's end loses no chain link: the data check finds it.
  const ParsedChangeLog whole =
      parse_change_log(std::vector<uint8_t>(log.bytes.begin(), log.bytes.begin() + log.starts[5]));
  EXPECT_TRUE(whole.findings.empty());
  // Record 1 as entry 3 left it, deleted. Against the full log this journal is right; against the
  // log cut after entry 2 it holds something entry 2 did not write.
  std::vector<uint8_t> journal = journal_bytes([] {
    JournalRecord deleted = receipt(12550, 1, 6);
    deleted.flags |= kDeletedBit;
    return deleted;
  }());
  // The journal alone; the baseline's other files are missing and its
  // journal is not this one, so only the entries' own findings are counted.
  const ReplayFiles files = [&journal](char file) -> ReplayFile {
    if (file != 'J') return {};
    return {&journal, true};
  };
  // Replays a parsed log against the journal as it stands at the moment of the call and drops each
  // finding whose text mentions the baseline.
  const auto entry_findings = [&](const ParsedChangeLog& parsed) {
    std::vector<LogFinding> found = replay_change_log(parsed, files).findings;
    std::erase_if(found,
                  [](const LogFinding& f) { return f.text.find("baseline") != f.text.npos; });
    return found;
  };
  // The shortened log ends with entry 2, whose after-image is not the deleted record on disk. This
  // is how a cleanly cut log shows.
  EXPECT_EQ(entry_findings(whole).size(), 1u);
  EXPECT_TRUE(entry_findings(parse_change_log(log.bytes)).empty());
  journal[4] ^= 0x10;  // the amount edited outside the program
  const auto edited = entry_findings(parse_change_log(log.bytes));
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0].file, 'J');
  EXPECT_NE(edited[0].text.find("file J record 1 does not hold what entry 3"), std::string::npos);
  // A record the entries do not agree about: changed between two of them
  // (entry 4 found the amount edited above, not entry 3's).
  const std::vector<uint8_t> found_there = journal;
  // A second byte changes, so the journal now differs from both entry 3's image and the one entry
  // 4 is said to have found. It is used as entry 4's after-image, which makes the end state right
  // and leaves just the break between the two entries.
  journal[5] ^= 0x01;
  LogBytes gap = three_entries();
  gap.add(change(4, ChangeAction::corrected, {{'J', 1, 0, found_there, journal}}));
  gap.add(CompletionEntry{4, 1'700'000'100, uint8_t{1}});
  const auto between = entry_findings(parse_change_log(gap.bytes));
  ASSERT_EQ(between.size(), 1u);
  EXPECT_EQ(between[0].kind, LogFindingKind::record_changed);
  EXPECT_EQ(between[0].text,
            "file J record 1 was changed between entry 3 and entry 4 by something that did not "
            "log it");
  // The finding points at the later of the two entries, record index 7, since that is where the
  // disagreement is first seen.
  EXPECT_EQ(between[0].offset, static_cast<int64_t>(gap.starts[7]));
}

// Damaged bytes anywhere, lengths and counts included, never read outside
// the log: every mutation parses to findings (the sanitizer build checks
// each read).
TEST(ChangeLogRecords, DamagedBytesAreFindingsNeverReadsOutside) {
  const LogBytes log = three_entries();
  // A fixed seed gives the same mutations on each run, so a round number printed by a failure can
  // be repeated.
  std::mt19937 random(23);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = log.bytes;
    // One to four random bytes are overwritten. A byte may be hit twice or get the value it
    // already had, so a round can leave the log unchanged.
    for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    }
    // Every third round also cuts the log, to anything from empty to one byte short.
    if (round % 3 == 0) bytes.resize(random() % bytes.size());
    const ParsedChangeLog parsed = parse_change_log(bytes);
    EXPECT_LE(parsed.whole_length, static_cast<int64_t>(bytes.size()));
    // Two kinds of round need not give a finding and are left out: bytes that came out unchanged,
    // and shortened logs, which may have been cut exactly at the end of a record.
    if (bytes != log.bytes && bytes.size() == log.bytes.size()) {
      EXPECT_FALSE(parsed.findings.empty()) << round;
    }
  }
}

TEST(ChangeLogRecovery, AnUnfinishedEntryIsDecidedFromTheRecords) {
  const auto old_j = bytes_of({1, 1, 1, 1});
  const auto new_j = bytes_of({2, 2, 2, 2});
  const auto new_b = bytes_of({5, 5});
  // Journal record rewritten, breakdown record appended (it was not there).
  const ChangeEntry entry =
      change(5, ChangeAction::corrected, {{'J', 1, 0, old_j, new_j}, {'B', 3, 24, {}, new_b}});
  struct Case {
    const char* what;
    // What the disk holds now for each write of the entry, in the order of the writes. An empty
    // vector means nothing is there.
    std::vector<std::vector<uint8_t>> current;
    ChangeOutcome outcome;
  };
  // The entry counts as applied when each write shows its after-image and as not applied when each
  // shows its before-image. A mixture, or bytes equal to neither image such as 2 2 1 1, is partly
  // applied.
  const std::vector<Case> cases = {
      {"both written", {new_j, new_b}, ChangeOutcome::applied},
      {"neither written", {old_j, {}}, ChangeOutcome::not_applied},
      {"the append alone", {old_j, new_b}, ChangeOutcome::partly_applied},
      {"the rewrite alone", {new_j, {}}, ChangeOutcome::partly_applied},
      {"the rewrite half done", {bytes_of({2, 2, 1, 1}), {}}, ChangeOutcome::partly_applied},
      {"the append half done", {old_j, bytes_of({5})}, ChangeOutcome::partly_applied},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_unfinished(entry, c.current).outcome, c.outcome) << c.what;
  }
  // A write whose images are the same counts for both.
  const ChangeEntry same = change(6, ChangeAction::cleared, {{'J', 2, 24, old_j, old_j}});
  const std::vector<std::vector<uint8_t>> unchanged = {old_j};
  EXPECT_EQ(decide_unfinished(same, unchanged).outcome, ChangeOutcome::applied);
}

// A year on a temporary drive D:, which is the folder D under the temporary directory. Files are
// reached by their drive name through `drives` and by their real path through path().
struct DiskYear {
  // Declared ahead of `drives`, whose initializer uses its path; members are built in the order of
  // declaration.
  TempDir dir;
  Drives drives{dir.path().string(), [](const std::string&) { return std::nullopt; }};
  // Each file of the year is this prefix followed by its letter, so the log is D:\MVN1991L.
  const std::string prefix = "D:\\MVN1991";
  // A fixed user and a clock that stands still, so what the writer records is the same on each
  // run.
  LogIdentity identity{"clerk", [] { return int64_t{1'700'000'000}; }};

  DiskYear() { std::filesystem::create_directories(dir.path() / "D"); }
  std::filesystem::path path(char letter) const {
    return dir.path() / "D" / ("MVN1991" + std::string(1, letter));
  }
  // Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
  // the bytes can be read back as soon as this returns.
  void write(char letter, const std::vector<uint8_t>& bytes) const {
    std::ofstream(path(letter), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // Reads and parses the log file afresh, so the tests judge what reached the disk and not what
  // the writer holds in memory.
  ParsedChangeLog log() const { return parse_change_log(testing::read_bytes(path('L'))); }
};

TEST(ChangeLogWriter, BaselineEntriesCompletionsAndRecoveryOnDisk) {
  DiskYear year;
  year.write('J', journal_bytes(receipt(10000, 1, 5)));
  {
    // The inner block ends the life of the writer and its files, leaving the second correction
    // begun and not completed, as a stop of the program would.
    ChangeLogWriter log;
    ASSERT_TRUE(log.open(year.drives, change_log_name(year.prefix), year.identity));
    // Opening succeeds when there is no log yet; the writer then reports it as empty and waits for
    // its baseline.
    EXPECT_TRUE(log.empty());
    std::array<std::optional<std::vector<uint8_t>>, 8> images;
    LogFailure failure;
    ASSERT_TRUE(read_year_images(year.drives, year.prefix, images, failure));
    ASSERT_TRUE(log.ensure_baseline(1991, images));
    ASSERT_TRUE(log.ensure_baseline(1991, images));  // once only
    File journal = year.drives.open(year.prefix + "J", OpenMode::read_write);
    const auto after = journal_bytes(receipt(12550, 1, 5));
    // The before-image is read from the file here, so this has to come ahead of the write to the
    // journal; afterwards the old bytes are gone.
    const std::optional<RecordWrite> write = record_write(journal, 'J', 1, 0, after);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->before, journal_bytes(receipt(10000, 1, 5)));
    // The order the log depends on: begin() records the intent with both images, then the data
    // file is written, then complete() records the outcome. A stop between any two of these can be
    // decided from the images.
    const std::optional<uint64_t> sequence = log.begin(ChangeAction::corrected, {*write});
    ASSERT_EQ(sequence, 1u);
    ASSERT_TRUE(journal.write_at(0, after.data(), after.size()));
    ASSERT_TRUE(log.complete(*sequence, ChangeOutcome::applied));
    // The next correction is logged, and the program stops before its write.
    const std::optional<RecordWrite> again = journal_record_write(journal, 1, receipt(13000, 1, 5));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (RecordWrite{'J', 1, 0, after, journal_bytes(receipt(13000, 1, 5))}));
    // A comment appended past the end of its file: no before-image.
    File comments = year.drives.open(year.prefix + "C", OpenMode::create_truncate);
    const std::optional<RecordWrite> comment =
        comment_record_write(comments, 2, comment_record_of("NEW"));
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->offset, comment_offset(2));
    EXPECT_TRUE(comment->before.empty());
    // One entry holds the writes to both files, so they are later decided together. Neither write
    // is carried out.
    ASSERT_EQ(log.begin(ChangeAction::corrected, {*again, *comment}), 2u);
  }
  ParsedChangeLog parsed = year.log();
  EXPECT_TRUE(parsed.findings.empty());
  // Baseline, entry 1, its completion and entry 2. A second baseline from the repeated call would
  // have made five.
  ASSERT_EQ(parsed.records.size(), 4u);
  const auto& digests = std::get<BaselineEntry>(parsed.records[0].body).files;
  // Index 3 is the journal in the order of the data file letters. The digest must be of the
  // journal before entry 1 changed it. Index 0 was never created.
  EXPECT_EQ(digests[3].sha256, sha256_of(journal_bytes(receipt(10000, 1, 5))));
  EXPECT_FALSE(digests[0].present);
  // The torn start of a third entry, as a stop in the middle of its append.
  auto bytes = testing::read_bytes(year.path('L'));
  const std::size_t whole = bytes.size();
  // The bytes read as length 90, type 2 for a change entry, and the low two bytes of sequence 3.
  // That is just how the next entry would begin, which is why it may be cut.
  bytes.insert(bytes.end(), {90, 0, 0, 0, 2, 0, 3, 0});
  year.write('L', bytes);
  {
    ChangeLogWriter log;
    ASSERT_TRUE(log.open(year.drives, change_log_name(year.prefix), year.identity));
    // Exactly the torn tail goes: eight bytes were added and eight are cut.
    EXPECT_EQ(log.bytes_cut(), 8);
    std::optional<RecoveredEntry> recovered;
    // The journal still holds the amount from entry 1 and the comment record does not exist, so
    // both writes of entry 2 match their before-images and the outcome is not applied.
    ASSERT_TRUE(log.recover_unfinished(year_record_reader(year.drives, year.prefix), recovered));
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->sequence, 2u);
    EXPECT_EQ(recovered->decision.outcome, ChangeOutcome::not_applied);
    // The first call wrote a completion for entry 2, so a second one succeeds and clears the
    // optional.
    ASSERT_TRUE(log.recover_unfinished(year_record_reader(year.drives, year.prefix), recovered));
    EXPECT_FALSE(recovered);  // nothing waits any more
    // The torn record used up no number: the next entry is 3.
    EXPECT_EQ(log.begin(ChangeAction::deleted, {}), 3u);
  }
  parsed = year.log();
  EXPECT_TRUE(parsed.findings.empty());
  // The recovery's completion stands where the torn bytes began, so the cut was made before
  // anything was appended.
  EXPECT_EQ(parsed.records[4].offset, static_cast<int64_t>(whole));
  EXPECT_EQ(parsed.outcomes.at(2), static_cast<uint8_t>(ChangeOutcome::not_applied));
}

// A log of a baseline and eight applied entries on disk, and the bytes of
// the ninth entry as the writer would append it.
struct NineRecordLog {
  DiskYear year;
  std::vector<uint8_t> bytes;
  // Encoded but not part of the file. The tests append pieces of it to imitate an append that was
  // cut short.
  std::vector<uint8_t> next_entry;

  // Builds nine records through the writer: a baseline, then four entries that are each followed
  // by their completion. Records counted from 1 therefore hold entry n at 2n and its completion at
  // 2n + 1.
  NineRecordLog() {
    ChangeLogWriter log;
    EXPECT_TRUE(log.open(year.drives, change_log_name(year.prefix), year.identity));
    EXPECT_TRUE(log.ensure_baseline(1991, {}));
    for (uint32_t n = 1; n <= 4; ++n) {
      const RecordWrite write{'J', n, journal_offset(n), {}, journal_bytes(receipt(100 * n, 1, 5))};
      // The journal itself is not written, since these tests look at the log alone.
      const std::optional<uint64_t> sequence = log.begin(ChangeAction::entered, {write});
      EXPECT_TRUE(sequence && log.complete(*sequence, ChangeOutcome::applied));
    }
    ChangeEntry entry;
    entry.sequence = 5;
    entry.action = static_cast<uint16_t>(ChangeAction::entered);
    entry.user = "clerk";
    entry.writes = {{'J', 5, journal_offset(5), {}, journal_bytes(receipt(500, 1, 5))}};
    // Chained on the hash of the last record in the log, so these bytes would be a valid tenth
    // record if they were written whole.
    next_entry = encode_log_record(entry, log.contents().last_hash).value();
    // The writer is closed before the file is read back, and before a test opens another writer on
    // it.
    log.close();
    bytes = testing::read_bytes(year.path('L'));
  }
  // The log's record `n` (from 1) begins here.
  std::size_t offset_of(std::size_t n) const {
    return static_cast<std::size_t>(parse_change_log(bytes).records.at(n - 1).offset);
  }
};

// Only the start of a record the writer appends is cut at the opening; a
// length that damage changed, or bytes that are no record, keep the log
// whole, with the record that cannot be read named.
TEST(ChangeLogWriter, OnlyATornAppendIsEverCut) {
  // Needed just for the size of the next entry, which the list of cut points uses; each round then
  // builds its own log.
  const NineRecordLog base;
  // The cuts fall inside the length (3), after the type (6), after the sequence (14), within the
  // body (40) and one byte short of the end.
  for (const std::size_t kept : {std::size_t{3}, std::size_t{6}, std::size_t{14}, std::size_t{40},
                                 base.next_entry.size() - 1}) {
    NineRecordLog torn;
    auto bytes = torn.bytes;
    bytes.insert(bytes.end(), torn.next_entry.begin(),
                 torn.next_entry.begin() + static_cast<std::ptrdiff_t>(kept));
    torn.year.write('L', bytes);
    ChangeLogWriter log;
    EXPECT_TRUE(log.open(torn.year.drives, change_log_name(torn.year.prefix), torn.year.identity))
        << kept;
    EXPECT_EQ(log.bytes_cut(), static_cast<int64_t>(kept));
    EXPECT_EQ(testing::read_bytes(torn.year.path('L')), torn.bytes) << kept;
  }

  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&, const NineRecordLog&)> apply;
    // Counts the records of the log from 1, completions included, and is not an entry's sequence.
    // A 10 means the place after the nine records.
    std::size_t entry;
  };
  const std::vector<Damage> damages = {
      {"a bit of entry 5's length flipped",
       [](auto& b, const NineRecordLog& l) { b[l.offset_of(5) + 2] ^= 0x01; }, 5},
      {"the first record's length 0xFFFFFFFF",
       [](auto& b, const NineRecordLog&) { std::fill(b.begin(), b.begin() + 4, uint8_t{0xFF}); },
       1},
      {"a length below any record's",
       [](auto& b, const NineRecordLog& l) { b[l.offset_of(7)] = 10; }, 7},
      {"the next entry torn with a sequence it would never have",
       [](auto& b, const NineRecordLog& l) {
         auto entry = l.next_entry;
         // Byte 6 is the low byte of the sequence, after four bytes of length and two of type. The
         // tail now says 9 where the next entry must be 5, and 30 bytes are enough to show it.
         entry[6] = 9;
         b.insert(b.end(), entry.begin(), entry.begin() + 30);
       },
       10},
      {"bytes that are no record after the last",
       [](auto& b, const NineRecordLog&) {
         // A length of 65,535 and type 7. The length runs past the end like that of a torn record,
         // but the type is not one the writer would append next.
         b.insert(b.end(), {0xFF, 0xFF, 0, 0, 7, 0, 1, 2});
       },
       10},
  };
  for (const Damage& damage : damages) {
    NineRecordLog damaged;
    auto bytes = damaged.bytes;
    damage.apply(bytes, damaged);
    damaged.year.write('L', bytes);
    ChangeLogWriter log;
    EXPECT_FALSE(
        log.open(damaged.year.drives, change_log_name(damaged.year.prefix), damaged.year.identity))
        << damage.what;
    // Asserted before use, as the next line reads through the optional.
    ASSERT_TRUE(log.damage()) << damage.what;
    EXPECT_EQ(log.damage()->entry, damage.entry) << damage.what;
    EXPECT_EQ(testing::read_bytes(damaged.year.path('L')), bytes)
        << damage.what << ": every byte kept";
  }
}

// The way on from a damaged log: it is set aside whole, and the new log's
// baseline records its size, digest and the name it was kept under.
TEST(ChangeLogWriter, ADamagedLogIsSetAsideAndANewOneRecordsIt) {
  NineRecordLog damaged;
  auto bytes = damaged.bytes;
  bytes[damaged.offset_of(5) + 2] ^= 0x01;
  damaged.year.write('L', bytes);
  DiskYear& year = damaged.year;
  // Takes the first name that a damaged log would be kept under, so the code has to look further
  // and choose the one ending in 2.
  std::filesystem::copy_file(year.path('L'), year.dir.path() / "D" / "MVN1991L.damaged-1");
  ChangeLogWriter log;
  ASSERT_FALSE(log.open(year.drives, change_log_name(year.prefix), year.identity));
  // Uses the same writer whose open() has just failed; on success it holds the new log and can
  // take entries.
  ASSERT_TRUE(
      begin_log_again(log, year.drives, year.prefix, 1991, year.identity, LogBreakKind::damaged));
  EXPECT_EQ(testing::read_bytes(year.dir.path() / "D" / "MVN1991L.damaged-2"), bytes)
      << "kept whole under the first free name";
  const ParsedChangeLog fresh = year.log();
  EXPECT_TRUE(fresh.findings.empty());
  ASSERT_EQ(fresh.records.size(), 1u);
  const auto& baseline = std::get<BaselineEntry>(fresh.records[0].body);
  ASSERT_TRUE(baseline.replaces);
  // The new baseline says that the old log was damaged, how large it was, what its digest is, and
  // that the kept copy has number 2. The old file can be checked against this later.
  EXPECT_EQ(*baseline.replaces, (LogBreak{static_cast<uint8_t>(LogBreakKind::damaged), bytes.size(),
                                          bytes.size(), sha256_of(bytes), 2}));
  // Numbering starts again at 1 in the new log.
  EXPECT_EQ(log.begin(ChangeAction::deleted, {}), 1u);
}

// A link, a FIFO or a directory at the log's name is refused, and nothing
// is written anywhere: not to the file a link names.
TEST(ChangeLogWriter, OnlyARegularFileOfItsOwnNameIsOpened) {
  struct Planted {
    const char* what;
    // Creates the obstacle at the log's path. The victim is a file outside the year whose contents
    // must survive.
    std::function<void(const std::filesystem::path& log, const std::filesystem::path& victim)>
        plant;
    const char* reason;
  };
  const std::vector<Planted> cases = {
      {"a link to a file",
       [](auto& log, auto& victim) { std::filesystem::create_symlink(victim, log); },
       "Is a Symbolic Link"},
      {"a link to nothing",
       [](auto& log, auto& victim) {
         // Creating a file through a link whose target is missing would create that target. The
         // check for the .new file at the end of the loop looks for exactly this.
         std::filesystem::create_symlink(victim.string() + ".new", log);
       },
       "Is a Symbolic Link"},
      {"a FIFO", [](auto& log, auto&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); },
       "Not a Regular File"},
      {"a directory", [](auto& log, auto&) { std::filesystem::create_directory(log); },
       "Not a Regular File"},
  };
  for (const Planted& planted : cases) {
    DiskYear year;
    const std::filesystem::path victim = year.dir.path() / "victim.txt";
    const std::string text = "someone else's text, not a change log\n";
    std::ofstream(victim) << text;
    // Done before the writer exists, so open() meets the obstacle at its first look. With the
    // FIFO, an ordinary open for reading could wait for a writer and hang the test.
    planted.plant(year.path('L'), victim);
    ChangeLogWriter log;
    EXPECT_FALSE(log.open(year.drives, change_log_name(year.prefix), year.identity))
        << planted.what;
    EXPECT_EQ(log.failure().reason, planted.reason) << planted.what;
    // A refused name is a failure but not damage, so a caller is not led to set aside something
    // that is no log.
    EXPECT_FALSE(log.damage());
    EXPECT_EQ(testing::read_bytes(victim), std::vector<uint8_t>(text.begin(), text.end()))
        << planted.what;
    EXPECT_FALSE(std::filesystem::exists(victim.string() + ".new")) << planted.what;
  }
}

// A log far larger than any year's history (a sparse file of 64 GiB) is
// refused with a reason at once: never read into memory.
TEST(ChangeLogWriter, AHugeLogIsRefusedUnread) {
  DiskYear year;
  year.write('L', {});
  // Extending the file leaves a hole that takes up hardly any disk space. The shift is done in 64
  // bits because 64 << 30 does not fit in an int.
  std::filesystem::resize_file(year.path('L'), uint64_t{64} << 30);
  ChangeLogWriter log;
  EXPECT_FALSE(log.open(year.drives, change_log_name(year.prefix), year.identity));
  // Unlike a link or a FIFO, a log that is too large does count as damage.
  ASSERT_TRUE(log.damage());
  EXPECT_TRUE(log.damage()->too_large);
  EXPECT_EQ(log.failure().reason, "it is larger than 256 MiB");
}

TEST(ChangeLogWriter, AFailedWriteIsReturnedAndLeavesTheLogAsItWas) {
  DiskYear year;
  ChangeLogWriter log;
  ASSERT_TRUE(log.open(year.drives, change_log_name(year.prefix), year.identity));
  ASSERT_TRUE(log.ensure_baseline(1991, {}));
  // The size after the baseline is what each failed append has to leave behind.
  const auto size = std::filesystem::file_size(year.path('L'));
  // The next write to the log fails once, so begin() gives no sequence and the caller knows not to
  // touch the data file.
  year.drives.fail_write("MVN1991L", 1);
  EXPECT_FALSE(log.begin(ChangeAction::entered, {{'J', 1, 0, {}, bytes_of({1, 2})}}));
  EXPECT_EQ(log.failure().file_name, "D:\\MVN1991L");
  EXPECT_EQ(std::filesystem::file_size(year.path('L')), size);
  // Here the bytes are written and making them durable fails. The record must be taken back, or
  // the log would hold an entry whose caller was told it failed.
  year.drives.fail_commit("MVN1991L", 1);
  EXPECT_FALSE(log.begin(ChangeAction::entered, {}));
  EXPECT_EQ(std::filesystem::file_size(year.path('L')), size);
  EXPECT_EQ(log.begin(ChangeAction::entered, {}), 1u);  // the sequence not used up
  year.drives.fail_write("MVN1991L", 1);
  EXPECT_FALSE(log.complete(1, ChangeOutcome::applied));
  // The failed completion left no partial record. Entry 1 is merely unfinished, and that is not a
  // finding.
  EXPECT_TRUE(year.log().findings.empty());
  // A log that cannot be opened is named too.
  year.drives.deny_access_to("MVN1992L", Drives::Denied::writing);
  // Copied with the real path and not through the drives, so the refusal set up above does not
  // affect it.
  std::filesystem::copy_file(year.path('L'), year.dir.path() / "D" / "MVN1992L");
  ChangeLogWriter denied;
  EXPECT_FALSE(denied.open(year.drives, "D:\\MVN1992L", year.identity));
  EXPECT_EQ(denied.failure().file_name, "D:\\MVN1992L");
}

// Lists with the few names the description tests expect. They are blanked first, so each item not
// named here reads as an empty one.
ListState named_lists() {
  ListState lists;
  for (ListImage& image : lists.images) make_blank_list(image);
  auto name = [&](ListKind kind, int item, const std::string& text) {
    // Writes the text over the start of the item's record and leaves the blank rest. The length is
    // not checked, so a name must fit in its record.
    std::copy(text.begin(), text.end(), lists.of(kind).begin() + item_record_offset(item));
  };
  name(kPropertyList, 7, "OAK AVENUE");
  name(kPropertyList, 9, "ELM STREET");
  name(kPayorPayeeList, 4, "SMITH & SONS");
  name(kPayorPayeeList, 5, "JONES");
  name(kAccountList, 1, "RENT");
  // Statement 2 of bank 1 ends on 31 March, which the cleared-statement text shows as 3/31.
  set_statement_date(lists.of(kAccountList), 1, 2, {3, 31});
  return lists;
}

std::vector<uint8_t> comment_bytes(const std::string& text) {
  const CommentRecord record = comment_record_of(text);
  return {record.text.begin(), record.text.end()};
}

// One share of a divided transaction. `next` is the breakdown record that follows in the chain,
// with 0 for the last.
std::vector<uint8_t> breakdown_bytes(uint16_t next, uint8_t property, int32_t amount) {
  const BreakdownBytes bytes = encode(BreakdownRecord{next, property, 0, amount});
  return {bytes.begin(), bytes.end()};
}

TEST(ChangeDescription, ACorrectionShowsEachChangedFieldAsTheScreensDo) {
  const ListState lists = named_lists();
  JournalRecord before = receipt(10000, 1, 5);
  before.comment_link = 2;
  JournalRecord after = before;
  after.amount = 125050;
  after.day = 6;
  after.payor_payee = 5;
  after.check_number = 1234;
  after.cleared_statements = 2;  // bank 1, statement 2
  // A property number from kAllocationBase upwards is a link and not a property: this one points
  // to breakdown record 3. Records 3 and 4 share out 1,000.00 and 250.50, which together are the
  // new amount.
  after.property = kAllocationBase + 3;
  // The breakdown and comment records come from the entry's own writes, as no reader for other
  // records is set in the context yet.
  const ChangeEntry entry =
      change(2, ChangeAction::corrected,
             {{'J', 12, journal_offset(12), journal_bytes(before), journal_bytes(after)},
              {'B', 3, breakdown_offset(3), {}, breakdown_bytes(4, 7, 100000)},
              {'B', 4, breakdown_offset(4), {}, breakdown_bytes(0, 9, 25050)},
              {'C', 2, comment_offset(2), comment_bytes("FIRST"), comment_bytes("LATE FEE")}});
  DescribeContext context;
  context.lists = &lists;
  // A journal record keeps just month and day, so the year in the dates has to come from the
  // context.
  context.year_two_digits = "91";
  // The account did not change and so is not listed. Before the correction the whole 100.00
  // belonged to property 7, which is why a single share is shown.
  const std::vector<FieldChange> expected = {
      {12, "amount", "100.00", "1,250.50"},
      {12, "date", "1/5/91", "1/6/91"},
      {12, "check number", "", "1234"},
      {12, "payor/payee", "4 SMITH & SONS", "5 JONES"},
      {12, "property shares", "7 OAK AVENUE 100.00", "7 OAK AVENUE 1,000.00; 9 ELM STREET 250.50"},
      {12, "comment", "FIRST", "LATE FEE"},
      {12, "cleared statements", "Not Clrd Bk#1", "Clrd Bk#1 3/31"},
  };
  EXPECT_EQ(describe_change(entry, context), expected);
  // Day first, and a record the entry did not write read as it stood.
  context.month_first = false;
  // Must outlive the calls to describe_change(), since the reader below returns a view of these
  // bytes.
  const std::vector<uint8_t> kept = comment_bytes("KEPT");
  // Both versions of the journal record link to comment 2, which this entry did not write. It is
  // read here, is the same before and after, and so gives no field.
  context.record = [&kept](char file, uint32_t record) -> std::optional<std::span<const uint8_t>> {
    if (file == 'C' && record == 2) return std::span<const uint8_t>(kept);
    return std::nullopt;
  };
  JournalRecord deleted = before;
  deleted.flags |= kDeletedBit;
  deleted.month = 2;
  // Offset 264 is record 12: eleven records of 24 bytes stand before it.
  const ChangeEntry deletion = change(
      3, ChangeAction::deleted, {{'J', 12, 264, journal_bytes(before), journal_bytes(deleted)}});
  EXPECT_EQ(
      describe_change(deletion, context),
      (std::vector<FieldChange>{{12, "date", "5/1/91", "5/2/91"}, {12, "deleted", "no", "yes"}}));
  // A new transaction: every field it has, from nothing.
  const ChangeEntry entered =
      change(1, ChangeAction::entered, {{'J', 13, 288, {}, journal_bytes(receipt(500, 2, 1))}});
  const std::vector<FieldChange> fields = describe_change(entered, context);
  ASSERT_EQ(fields.size(), 7u);
  EXPECT_EQ(fields[0], (FieldChange{13, "bank", "", "Receipt, Bank 1"}));
  EXPECT_EQ(fields[1], (FieldChange{13, "amount", "", "5.00"}));
  EXPECT_EQ(utc_time_text(1'700'000'000), "2023-11-14 22:13:20 UTC");
  // The start of the day is 80,000 seconds, or 22:13:20, before the time above. Impossible dates
  // such as 29 February 2023 and other date forms give no value.
  EXPECT_EQ(utc_day_start("2023-11-14"), 1'699'920'000);
  EXPECT_FALSE(utc_day_start("2023-02-29"));
  EXPECT_FALSE(utc_day_start("14/11/2023"));
}

struct ToolLogRun {
  TempDir dir;
  std::string out;
  std::string err;
  // Each call builds its own drives and streams and replaces `out` and `err`, so a test sees just
  // the last run and must check it before running again.
  int run(const std::vector<std::string>& args) {
    Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
    std::ostringstream out_stream;
    std::ostringstream err_stream;
    const int status = run_tool(args, drives, Settings{}, out_stream, err_stream);
    out = out_stream.str();
    err = err_stream.str();
    return status;
  }
};

TEST(ToolLog, HistoryFiltersAndChecksOfAYearOnDisk) {
  ToolLogRun tool;
  testing::write_tool_year(tool.dir.path(), {1991, 'C', 20, 10, 3});
  // A year without a change log is reported in the output and is not an error.
  EXPECT_EQ(tool.run({"log", "--year", "1991"}), kToolDone) << tool.err;
  EXPECT_NE(tool.out.find("No change log for 1991"), std::string::npos) << tool.out;
  const std::filesystem::path journal_path = tool.dir.path() / "C" / "MVN1991J";
  {
    // The block closes the log and the journal before the tool opens the same files.
    Drives drives(tool.dir.path().string(), [](const std::string&) { return std::nullopt; });
    ChangeLogWriter log;
    ASSERT_TRUE(log.open(drives, "C:\\MVN1991L", {"clerk", [] { return int64_t{1'700'000'000}; }}));
    std::array<std::optional<std::vector<uint8_t>>, 8> images;
    LogFailure failure;
    ASSERT_TRUE(read_year_images(drives, "C:\\MVN1991", images, failure));
    ASSERT_TRUE(log.ensure_baseline(1991, images));
    File journal = drives.open("C:\\MVN1991J", OpenMode::read_write);
    for (uint32_t n : {3u, 5u}) {
      auto bytes = *bytes_at(journal, journal_offset(n), kJournalRecordSize);
      JournalRecord record = decode_journal_record(
          std::span<const uint8_t, kJournalRecordSize>(bytes.data(), kJournalRecordSize));
      // The numbers are 4003 for transaction 3 and 4005 for transaction 5, so each can be looked
      // for in the output without confusion.
      record.check_number = static_cast<uint16_t>(4000 + n);
      const auto after = journal_bytes(record);
      // record_write() reads the bytes still in the journal as the before-image, so it runs before
      // write_at().
      const auto sequence = log.begin(ChangeAction::check_number_set,
                                      {*record_write(journal, 'J', n, journal_offset(n), after)});
      ASSERT_TRUE(sequence);
      ASSERT_TRUE(journal.write_at(journal_offset(n), after.data(), after.size()));
      ASSERT_TRUE(log.complete(*sequence, ChangeOutcome::applied));
    }
  }
  ASSERT_EQ(tool.run({"log", "--year", "1991"}), kToolDone) << tool.err;
  EXPECT_NE(tool.out.find("Baseline  2023-11-14 22:13:20 UTC  clerk"), std::string::npos);
  const std::string entry_1 =
      "Entry 1  2023-11-14 22:13:20 UTC  clerk  check number set  (applied)\n"
      "  Transaction 3\n";
  EXPECT_NE(tool.out.find(entry_1), std::string::npos) << tool.out;
  EXPECT_NE(tool.out.find(" -> 4003\n"), std::string::npos) << tool.out;
  EXPECT_LT(tool.out.find("Entry 1 "), tool.out.find("Entry 2 "));
  ASSERT_EQ(tool.run({"--year", "1991", "log", "--transaction", "5", "--json"}), kToolDone);
  // Entry 1 wrote transaction 3 and must be filtered out; entry 2 wrote transaction 5 and stays.
  EXPECT_EQ(tool.out.find("\"sequence\": 1"), std::string::npos) << tool.out;
  EXPECT_NE(tool.out.find("\"field\": \"check number\""), std::string::npos) << tool.out;
  EXPECT_NE(tool.out.find("\"after\": \"4005\""), std::string::npos) << tool.out;
  // The baseline and both entries are from the 14th, so a start on the 15th leaves nothing to
  // print, and that is still a success.
  ASSERT_EQ(tool.run({"log", "--year", "1991", "--since", "2023-11-15"}), kToolDone);
  EXPECT_EQ(tool.out, "");
  EXPECT_EQ(tool.run({"log", "--since", "yesterday"}), kToolFailed);
  // A byte of the journal changed outside the program.
  auto journal = testing::read_bytes(journal_path);
  // Byte 20 of record 5 is changed. Entry 2 was the last to write that record, so it is the entry
  // named in the message.
  journal[static_cast<std::size_t>(journal_offset(5)) + 20] ^= 1;
  std::ofstream(journal_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(journal.data()),
             static_cast<std::streamsize>(journal.size()));
  EXPECT_EQ(tool.run({"log", "--year", "1991"}), kToolFoundFaults);
  EXPECT_NE(tool.err.find("MVN1991J: file J record 5 does not hold what entry 2"),
            std::string::npos)
      << tool.err;
}

// A year on disk with its baseline and entries 1-2 (check numbers set on
// transactions 3 and 5), written through the writer as the program does.
struct LoggedToolYear : ToolLogRun {
  // Each entry goes through begin, write and complete, so the year passes both check and log until
  // a test alters it. The writer and the journal are closed when the constructor ends.
  LoggedToolYear() {
    testing::write_tool_year(dir.path(), {1991, 'C', 20, 10, 3});
    Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
    ChangeLogWriter log;
    EXPECT_TRUE(log.open(drives, "C:\\MVN1991L", {"clerk", [] { return int64_t{1'700'000'000}; }}));
    std::array<std::optional<std::vector<uint8_t>>, 8> images;
    LogFailure failure;
    EXPECT_TRUE(read_year_images(drives, "C:\\MVN1991", images, failure));
    EXPECT_TRUE(log.ensure_baseline(1991, images));
    File journal = drives.open("C:\\MVN1991J", OpenMode::read_write);
    for (uint32_t n : {3u, 5u}) {
      // The record is read from disk and one byte is set, which leaves the rest of the record as
      // the generated year has it.
      std::vector<uint8_t> after = record(n);
      after[18] = static_cast<uint8_t>(n);  // the check number's low byte
      const auto sequence = log.begin(ChangeAction::check_number_set,
                                      {*record_write(journal, 'J', n, journal_offset(n), after)});
      EXPECT_TRUE(sequence);
      EXPECT_TRUE(journal.write_at(journal_offset(n), after.data(), after.size()));
      EXPECT_TRUE(log.complete(*sequence, ChangeOutcome::applied));
    }
  }
  std::filesystem::path path(char letter) const {
    return dir.path() / "C" / ("MVN1991" + std::string(1, letter));
  }
  std::vector<uint8_t> bytes(char letter) const { return testing::read_bytes(path(letter)); }
  void write(char letter, const std::vector<uint8_t>& bytes) const {
    std::ofstream(path(letter), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // Record n, counted from 1, as it is on disk now. The bytes are copied into the result before
  // the local journal goes away.
  std::vector<uint8_t> record(uint32_t n) const {
    const std::vector<uint8_t> journal = bytes('J');
    const auto at = journal.begin() + journal_offset(n);
    return {at, at + kJournalRecordSize};
  }
  // Appends a record to the log, chained on its last.
  void append_to_log(const LogBody& body) const {
    std::vector<uint8_t> log = bytes('L');
    const ParsedChangeLog parsed = parse_change_log(log);
    const auto record = encode_log_record(body, parsed.last_hash);
    ASSERT_TRUE(record);
    log.insert(log.end(), record->begin(), record->end());
    write('L', log);
  }
};

// Puts the little-endian amount together in unsigned arithmetic, as shifting a byte of 128 or more
// by 24 in a signed int could overflow; the cast at the end restores the sign.
int32_t amount_at(const std::vector<uint8_t>& journal, uint32_t n) {
  const auto at = static_cast<std::size_t>(journal_offset(n)) + kJournalAmountAt;
  return static_cast<int32_t>(uint32_t{journal[at]} | uint32_t{journal[at + 1]} << 8 |
                              uint32_t{journal[at + 2]} << 16 | uint32_t{journal[at + 3]} << 24);
}

TEST(ToolCheck, AnAmountMovedBetweenTwoUnloggedRecordsIsFoundByItsRecords) {
  LoggedToolYear year;
  ASSERT_EQ(year.run({"check", "--year", "1991"}), kToolDone) << year.out;
  EXPECT_NE(year.out.find("Change log: chain verified (5 records); replay verified against the "
                          "baseline of 2023-11-14 22:13:20 UTC; anchor not checked (no anchor "
                          "known on this machine)\n"),
            std::string::npos)
      << year.out;
  // One cent taken from record 10 and put on record 13: the totals agree,
  // and neither record was ever written by an entry.
  std::vector<uint8_t> journal = year.bytes('J');
  // Guards the test's own method: taking 1 from a low byte of 0, or adding 1 to one of 255, would
  // wrap round and change the amount by 255 cents instead of one.
  ASSERT_EQ(amount_at(journal, 10) % 256 > 0 && amount_at(journal, 13) % 256 < 255, true);
  journal[static_cast<std::size_t>(journal_offset(10)) + kJournalAmountAt] -= 1;
  journal[static_cast<std::size_t>(journal_offset(13)) + kJournalAmountAt] += 1;
  year.write('J', journal);
  EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolFoundFaults);
  for (const char* record : {"file J record 10 ", "file J record 13 "}) {
    EXPECT_NE(year.out.find(std::string("MVN1991J: ") + record +
                            "is not what the baseline found there, and no entry of the log "
                            "accounts for it: changed by something that did not log it\n"),
              std::string::npos)
        << record << year.out;
  }
  // Record 5 differs from the baseline too, but entry 2 accounts for it, so it must not be named.
  EXPECT_EQ(year.out.find("record 5"), std::string::npos) << year.out;
  EXPECT_EQ(year.out.find("No inconsistencies"), std::string::npos) << year.out;
  EXPECT_NE(year.out.find("replay against the baseline of 2023-11-14 22:13:20 UTC not verified"),
            std::string::npos)
      << year.out;
  // The log command makes the same replay but reports on the error stream, while check puts it in
  // its output.
  EXPECT_EQ(year.run({"log", "--year", "1991"}), kToolFoundFaults);
  EXPECT_NE(year.err.find("file J record 13 is not what"), std::string::npos) << year.err;
}

TEST(ToolCheck, ChangesOutsideTheLogAreFoundInEveryFileAndNamedByRecord) {
  struct Case {
    const char* what;
    char file;
    // Each offset is the start of the named record plus a few bytes. For the display order, byte 3
    // lies before the first item, which is reported as record 0.
    std::size_t offset;  // of the byte changed
    std::string named;
  };
  const std::vector<Case> cases = {
      {"a list name edited outside any logged span", 'I',
       static_cast<std::size_t>(item_record_offset(4)) + 2, "file I record 4 "},
      {"the display order", 'P', 3, "file P record 0 "},
      {"a comment", 'C', static_cast<std::size_t>(comment_offset(2)) + 5, "file C record 2 "},
      {"a breakdown record", 'B', static_cast<std::size_t>(breakdown_offset(1)) + 1,
       "file B record 1 "},
      {"the address index", 'E', static_cast<std::size_t>(address_slot_offset(2)) + 7,
       "file E record 2 "},
  };
  for (const Case& c : cases) {
    // A fresh year for each case, so one change on disk is the cause of one finding.
    LoggedToolYear year;
    std::vector<uint8_t> bytes = year.bytes(c.file);
    bytes[c.offset] ^= 0x20;
    year.write(c.file, bytes);
    EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolFoundFaults) << c.what;
    EXPECT_NE(year.out.find(c.named + "is not what the baseline found there"), std::string::npos)
        << c.what << "\n"
        << year.out;
  }
  // A record appended outside the log.
  LoggedToolYear year;
  std::vector<uint8_t> journal = year.bytes('J');
  const auto records = static_cast<uint32_t>(journal.size() / kJournalRecordSize);
  // The last record is repeated byte for byte. It is well formed, so what gives it away is that
  // the baseline counted fewer records.
  const std::vector<uint8_t> last = year.record(records);
  journal.insert(journal.end(), last.begin(), last.end());
  year.write('J', journal);
  EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolFoundFaults);
  EXPECT_NE(year.out.find("file J record " + std::to_string(records + 1) +
                          " was not there at the baseline"),
            std::string::npos)
      << year.out;
}

TEST(ToolCheck, AnUnfinishedEntrysTornWriteIsNamedByTheEntry) {
  LoggedToolYear year;
  // Entry 3 rewrites record 7's check number and stops part-way through
  // the write: its first 19 bytes are new, the rest as they were, and no
  // completion.
  const std::vector<uint8_t> before = year.record(7);
  std::vector<uint8_t> after = before;
  // XOR with a value that is not zero makes both bytes differ from the old ones, whatever check
  // number the record had.
  for (std::size_t n : {18u, 19u}) after[n] = static_cast<uint8_t>(after[n] ^ 0x5A);
  year.append_to_log(
      change(3, ChangeAction::corrected, {{'J', 7, journal_offset(7), before, after}}));
  std::vector<uint8_t> journal = year.bytes('J');
  // Bytes 0-18 are copied: byte 18 is new and byte 19 is still old. The record therefore equals
  // neither image, which is how the replay knows a cut write.
  std::copy(after.begin(), after.begin() + 19, journal.begin() + journal_offset(7));
  year.write('J', journal);
  EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolFoundFaults);
  EXPECT_NE(year.out.find("MVN1991J: file J record 7 holds part of what entry 3 wrote there and "
                          "part of what it found: the entry's write was cut short (unfinished)\n"),
            std::string::npos)
      << year.out;
  // The damage is explained by the entry, so it must not also be blamed on a change outside the
  // log.
  EXPECT_EQ(year.out.find("did not log it"), std::string::npos) << year.out;
  // Whole, either image is accepted while it waits for the next opening.
  std::copy(before.begin(), before.end(), journal.begin() + journal_offset(7));
  year.write('J', journal);
  EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolDone) << year.out;
  std::copy(after.begin(), after.end(), journal.begin() + journal_offset(7));
  year.write('J', journal);
  EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolDone) << year.out;
  // Applied at the recovery counts as applied.
  year.append_to_log(
      CompletionEntry{3, 1'700'000'200, static_cast<uint8_t>(ChangeOutcome::applied_at_recovery)});
  EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolDone) << year.out;
  std::copy(before.begin(), before.end(), journal.begin() + journal_offset(7));
  year.write('J', journal);
  EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolFoundFaults) << year.out;
  EXPECT_NE(year.out.find("file J record 7 does not hold what entry 3"), std::string::npos)
      << year.out;
}

TEST(ToolCheck, ABaselineWithoutRecordDigestsIsReplayedByWholeFiles) {
  LoggedToolYear year;
  // The log as a baseline of the first layout wrote it: no record digests.
  ParsedChangeLog parsed = parse_change_log(year.bytes('L'));
  LogBytes old;
  for (const LogRecord& record : parsed.records) {
    LogBody body = record.body;
    // Clearing the digests changes the baseline's bytes and so its hash. Each later record
    // therefore has to be encoded again in order, and this is why the loop goes through add() and
    // does not patch the file.
    if (auto* baseline = std::get_if<BaselineEntry>(&body)) baseline->records.clear();
    old.add(body);
  }
  year.write('L', old.bytes);
  EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolDone) << year.out;
  EXPECT_NE(year.out.find("replay verified against the baseline of 2023-11-14 22:13:20 UTC (whole "
                          "files: the baseline keeps no record digests"),
            std::string::npos)
      << year.out;
  std::vector<uint8_t> journal = year.bytes('J');
  journal[static_cast<std::size_t>(journal_offset(10)) + kJournalAmountAt] ^= 1;
  year.write('J', journal);
  EXPECT_EQ(year.run({"check", "--year", "1991"}), kToolFoundFaults);
  // Without record digests the replay undoes the entries in memory and compares the whole file
  // with its digest. It can tell that the journal differs but not in which record.
  EXPECT_NE(year.out.find("MVN1991J: file J is not what the baseline found once the log's entries "
                          "are undone"),
            std::string::npos)
      << year.out;
}

// Whether `text` is well-formed UTF-8 (no overlong forms or surrogates
// are checked for: only the shape of each sequence).
bool valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    // Zero marks a byte that cannot start a sequence, such as a bare 0x9B. Leaving here also keeps
    // the loop from standing still, and the second test stops a sequence running past the end.
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t n = 1; n < length; ++n) {
      if ((static_cast<uint8_t>(text[at + n]) >> 6) != 2) return false;
    }
    at += length;
  }
  return true;
}

TEST(ToolLog, BytesFromTheLogReachTheTerminalOnlyAsPrintableText) {
  LoggedToolYear year;
  // A crafted log: the baseline's letters and a write's letter made ESC
  // and 0x9B (a terminal's control sequence introducers), and a time far
  // past year 9999.
  ParsedChangeLog parsed = parse_change_log(year.bytes('L'));
  // The altered records are chained anew, so the log reads as intact and the odd bytes reach the
  // code that prints them.
  LogBytes crafted;
  for (const LogRecord& record : parsed.records) {
    LogBody body = record.body;
    if (auto* baseline = std::get_if<BaselineEntry>(&body)) {
      baseline->files[0].file = '\x1b';
      baseline->files[1].file = '\x9b';
    }
    crafted.add(body);
  }
  ChangeEntry entry =
      change(3, ChangeAction::corrected,
             {{'\x9b', 1, 0, {}, bytes_of({1})}, {'\x1b', 1, 0, {}, bytes_of({1})}});
  entry.time = int64_t{700'000'000'000};
  // The literal is in two pieces because a hex escape takes in every hex digit after it: \x9b
  // followed directly by 31 would be read as one number too large for a char.
  entry.user =
      "\x1b[2J\x9b"
      "31m";
  crafted.add(entry);
  crafted.add(CompletionEntry{3, 1'700'000'200, uint8_t{1}});
  year.write('L', crafted.bytes);
  // All three ways of printing are tried, and both streams of each, as a letter from the log can
  // turn up in either.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "--year", "1991"},
                                               {"log", "--year", "1991"},
                                               {"log", "--year", "1991", "--json"}}) {
    EXPECT_EQ(year.run(args), kToolFoundFaults) << args[0];
    for (const std::string* text : {&year.out, &year.err}) {
      EXPECT_EQ(text->find('\x1b'), std::string::npos) << args[0] << *text;
      EXPECT_TRUE(valid_utf8(*text)) << args[0] << *text;
      // C2 9B is the valid UTF-8 form of the same control character, so the check for well-formed
      // text would let it through.
      EXPECT_EQ(text->find("\xc2\x9b"), std::string::npos) << args[0] << *text;
    }
  }
  ASSERT_EQ(year.run({"log", "--year", "1991"}), kToolFoundFaults);
  EXPECT_NE(year.out.find("Entry 3  24152-02-12 20:26:40 UTC"), std::string::npos) << year.out;
  // The byte is shown as the character it stands for in the old screens' character set: C2 A2 is
  // the UTF-8 of the cent sign.
  EXPECT_NE(year.out.find("  \xc2\xa2  "), std::string::npos) << year.out;  // 0x9B shows as a cent
  EXPECT_NE(year.err.find("file \xc2\xa2, which is not one of the year's files"), std::string::npos)
      << year.err;
}

TEST(ChangeDescription, TimesOfAnyYearAreShownAsWhatTheyAre) {
  // The cases sit on the edges of the calendar sums: seconds before 1970 must round down to the
  // day before, 2000 is a leap year, years may have more than four digits or be negative, and the
  // two ends of int64_t must not overflow on the way.
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {951'782'400, "2000-02-29T00:00:00Z"},
      {253'402'300'799, "9999-12-31T23:59:59Z"},
      {253'402'300'800, "10000-01-01T00:00:00Z"},
      {700'000'000'000, "24152-02-12T20:26:40Z"},
      {-62'167'219'200, "0000-01-01T00:00:00Z"},
      {-62'167'219'201, "-0001-12-31T23:59:59Z"},
      {std::numeric_limits<int64_t>::max(), "292277026596-12-04T15:30:07Z"},
      {std::numeric_limits<int64_t>::min(), "-292277022657-01-27T08:29:52Z"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(iso_utc_time(seconds), text) << seconds;
  EXPECT_EQ(utc_time_text(253'402'300'800), "10000-01-01 00:00:00 UTC");
}

}  // namespace
}  // namespace morvane
