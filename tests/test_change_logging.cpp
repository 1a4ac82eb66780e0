// The change log as the program keeps it: every change described before
// its writes and completed after them, the year's first opening giving it
// its baseline, the backup copying it, and morvane-tool reading and
// checking it. The writes a transaction will make are known by rehearsing
// them on the files (File::begin_rehearsal).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "changelog/change_log.h"
#include "changelog/change_log_writer.h"
#include "journal/records.h"
#include "platform/files.h"
#include "support/harness.h"
#include "support/program_run.h"
#include "support/year_check.h"
#include "support/year_data.h"
#include "tool/tool_commands.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A rehearsal writes nothing to disk and counts no write point, yet every
// read sees what it wrote, over the file's bytes; once it ends the file is
// the disk's again.
TEST(FileRehearsal, WritesStayInMemoryAndReadsSeeThem) {
  testing::TempDir dir;
  Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
  File file = drives.open("C:\\F", OpenMode::create_truncate);
  ASSERT_TRUE(file.is_open());
  ASSERT_TRUE(file.write_at(0, "abcdefgh", 8));
  const long points = drives.write_points();
  drives.fail_commit("F", 1);

  ASSERT_TRUE(file.begin_rehearsal());
  EXPECT_TRUE(file.write_at(2, "XY", 2));
  EXPECT_TRUE(file.write_at(4, "Z", 1));    // touches the run before it: merged
  EXPECT_TRUE(file.write_at(10, "QQ", 2));  // past the end: a gap of zeros before it
  EXPECT_TRUE(file.commit());
  EXPECT_EQ(file.length(), 12);
  std::vector<uint8_t> seen(12);
  ASSERT_TRUE(file.read_at(0, seen.data(), seen.size()));
  EXPECT_EQ(seen, (std::vector<uint8_t>{'a', 'b', 'X', 'Y', 'Z', 'f', 'g', 'h', 0, 0, 'Q', 'Q'}));
  // A sequential read goes on from where the last one ended.
  ASSERT_TRUE(file.seek(3));
  char two[2];
  EXPECT_EQ(file.read(two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "YZ");
  EXPECT_TRUE(file.truncate(5));
  EXPECT_EQ(file.length(), 5);
  EXPECT_FALSE(file.read_at(0, seen.data(), 6)) << "the truncated length is read";
  EXPECT_TRUE(file.write_at(7, "W", 1));
  ASSERT_TRUE(file.read_at(0, seen.data(), 8));
  EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.begin() + 8),
            (std::vector<uint8_t>{'a', 'b', 'X', 'Y', 'Z', 0, 0, 'W'}))
      << "the disk's bytes past a cut are not seen again";

  const File::RehearsedBytes written = file.end_rehearsal();
  EXPECT_EQ(written.length, 8);
  ASSERT_EQ(written.runs.size(), 2u);
  EXPECT_EQ(written.runs.at(2), bytes_of("XYZ"));
  EXPECT_EQ(written.runs.at(7), bytes_of("W"));
  EXPECT_EQ(drives.write_points(), points) << "no write point";
  EXPECT_EQ(drives.faults_waiting(), 1) << "the commit counted nothing";
  EXPECT_EQ(file.length(), 8);
  ASSERT_TRUE(file.read_at(0, seen.data(), 8));
  EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.begin() + 8), bytes_of("abcdefgh"));
  EXPECT_EQ(testing::read_bytes(dir.path() / "C" / "F"), bytes_of("abcdefgh"));
}

// The populated 1993 on drive C: a world the whole program runs on.
struct LoggedWorld {
  LoggedWorld() { testing::write_populated_year(world); }
  ProgramRun run(const std::string& keys, const std::function<void(Drives&)>& prepare = {}) {
    return testing::run_program_on(world, "x" + keys, {}, prepare);
  }
  // morvane-tool with `args` on the world: its status, what it printed.
  int tool(const std::vector<std::string>& args, std::string& out) {
    Drives drives(world.string(), [](const std::string&) { return std::nullopt; });
    std::ostringstream printed;
    std::ostringstream errors;
    const int status = run_tool(args, drives, Settings{}, printed, errors);
    out = printed.str() + errors.str();
    return status;
  }
  testing::YearFilesOnDisk year() const {
    return testing::read_year_files(world / "C", testing::kPopulatedYear, world / "MVND");
  }
  fs::path log_path() const { return world / "C" / "MVN1993L"; }

  testing::TempDir dir;
  fs::path world = dir.path() / "world";
};

// A receipt of 100.00 from payor/payee 4 to property 12, account 9.
constexpr char kReceipt[] =
    "a{Enter}{Up}{Enter}3{Enter}15{Enter}100{Enter}{Enter}4{Enter}12{Enter}9{Enter}rent{Enter}"
    "{F10}";
// Transaction 4's amount to 125.50.
constexpr char kCorrection[] =
    "b4{Enter}{Enter}{Enter}{Enter}{F6}125.5{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F10}";
constexpr char kDeleteAndRestore[] = "d4{Enter}{Enter}+{F10}d4{Enter}{Enter}-{F10}";

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ChangeLogging, AReceiptEnteredCorrectedDeletedAndRestoredOnScreen) {
  LoggedWorld w;
  const ProgramRun run = w.run(std::string(kReceipt) + kCorrection + kDeleteAndRestore);
  EXPECT_TRUE(run.failures_shown.empty()) << run.screen;
  const std::vector<testing::LoggedChange> changes = testing::logged_changes(w.year());
  ASSERT_EQ(changes.size(), 4u);
  const ChangeAction actions[] = {ChangeAction::entered, ChangeAction::corrected,
                                  ChangeAction::deleted, ChangeAction::restored};
  for (std::size_t at = 0; at < changes.size(); ++at) {
    EXPECT_EQ(changes[at].action, static_cast<uint16_t>(actions[at])) << at;
    EXPECT_EQ(changes[at].outcome, static_cast<uint8_t>(ChangeOutcome::applied)) << at;
  }

  std::string history;
  EXPECT_EQ(w.tool({"log", "--year", "1993"}, history), kToolDone) << history;
  EXPECT_EQ(count_of(history, "\nEntry "), 4u) << history;
  for (const char* part :
       {"entered  (applied)\n  Transaction 4\n", "    amount: (none) -> 100.00\n",
        "    payor/payee: (none) -> 4 SMITH REALTY\n",
        "corrected  (applied)\n  Transaction 4\n    amount: 100.00 -> 125.50\n",
        "deleted  (applied)\n  Transaction 4\n    deleted: no -> yes\n",
        "restored  (applied)\n  Transaction 4\n    deleted: yes -> no\n"}) {
    EXPECT_NE(history.find(part), std::string::npos) << part << " in\n" << history;
  }
  // Only the entry that changed the amount names it.
  EXPECT_EQ(count_of(history, "amount:"), 2u) << history;
  std::string only;
  EXPECT_EQ(w.tool({"log", "--year", "1993", "--transaction", "4"}, only), kToolDone);
  EXPECT_EQ(count_of("\n" + only, "\nEntry "), 4u) << only;
}

// What check reports once the files or the log are changed outside the
// program, each on a world that was sound before.
TEST(ChangeLogging, CheckReportsWhatWasChangedOutsideTheProgram) {
  struct Case {
    const char* name;
    void (*change)(LoggedWorld&);
    const char* reported;
  } cases[] = {
      {"a journal byte changed",
       [](LoggedWorld& w) {
         std::vector<uint8_t> journal = testing::read_bytes(w.world / "C" / "MVN1993J");
         journal[journal_offset(4) + 4] ^= 0x01;  // transaction 4's amount
         testing::write_bytes(w.world / "C" / "MVN1993J", journal);
       },
       "file J record 4"},
      {"a log entry removed",
       [](LoggedWorld& w) {
         std::vector<uint8_t> log = testing::read_bytes(w.log_path());
         const ParsedChangeLog parsed = parse_change_log(log);
         ASSERT_GE(parsed.records.size(), 3u);
         const LogRecord& entry = parsed.records[1];  // the receipt's entry
         log.erase(log.begin() + entry.offset, log.begin() + entry.offset + entry.length);
         testing::write_bytes(w.log_path(), log);
       },
       "MVN1993L"},
      {"the log cut part-way through an entry",
       [](LoggedWorld& w) {
         std::vector<uint8_t> log = testing::read_bytes(w.log_path());
         const ParsedChangeLog parsed = parse_change_log(log);
         const LogRecord& last = parsed.records.back();
         log.resize(static_cast<std::size_t>(last.offset + last.length / 2));
         testing::write_bytes(w.log_path(), log);
       },
       "MVN1993L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedWorld w;
    w.run(std::string(kReceipt) + kCorrection);
    std::string report;
    ASSERT_EQ(w.tool({"check", "--year", "1993"}, report), kToolDone) << report;
    c.change(w);
    EXPECT_EQ(w.tool({"check", "--year", "1993"}, report), kToolFoundFaults) << report;
    EXPECT_NE(report.find(c.reported), std::string::npos) << report;
  }
}

// A year kept before the log (its eight files alone) opens, gets its
// baseline with the digest of each file as it was, and verifies.
TEST(ChangeLogging, AYearWithOnlyItsEightFilesGetsItsBaseline) {
  LoggedWorld w;
  const testing::YearFilesOnDisk before = w.year();
  ASSERT_FALSE(before.change_log);
  const ProgramRun run = w.run("");
  EXPECT_NE(run.screen.find("MAIN MENU"), std::string::npos) << run.screen;
  const testing::YearFilesOnDisk after = w.year();
  EXPECT_EQ(after.files, before.files) << "the data files are not touched";
  ASSERT_TRUE(after.change_log);
  const ParsedChangeLog log = parse_change_log(*after.change_log);
  EXPECT_TRUE(log.findings.empty());
  ASSERT_EQ(log.records.size(), 1u);
  const auto* baseline = std::get_if<BaselineEntry>(&log.records[0].body);
  ASSERT_NE(baseline, nullptr);
  EXPECT_EQ(baseline->year, testing::kPopulatedYear);
  ASSERT_EQ(baseline->files.size(), 8u);
  for (const FileDigest& digest : baseline->files) {
    SCOPED_TRACE(digest.file);
    ASSERT_TRUE(before.has(digest.file));
    EXPECT_TRUE(digest.present);
    EXPECT_EQ(digest.size, before[digest.file].size());
    EXPECT_EQ(digest.sha256, sha256_of(before[digest.file]));
  }
  std::string report;
  EXPECT_EQ(w.tool({"check", "--year", "1993"}, report), kToolDone) << report;
  // Opened again: nothing more is appended.
  w.run("");
  EXPECT_EQ(w.year().change_log, after.change_log);
}

// The backup copies the log in the same set: the copy, restored elsewhere,
// verifies, and the program opening it there goes on from its last entry.
TEST(ChangeLogging, ABackupRestoredElsewhereVerifies) {
  LoggedWorld w;
  const ProgramRun run = w.run(std::string(kReceipt) + kCorrection + "oa{Enter}{Enter}");
  EXPECT_TRUE(run.failures_shown.empty()) << run.screen;
  ASSERT_TRUE(fs::exists(w.world / "A" / "MVN1993L"));
  EXPECT_EQ(testing::read_bytes(w.world / "A" / "MVN1993L"), testing::read_bytes(w.log_path()));

  // Restored onto drive C of another world.
  LoggedWorld elsewhere;
  for (const auto& entry : fs::directory_iterator(w.world / "A")) {
    if (entry.path().filename() == "MVND") continue;
    fs::copy_file(entry.path(), elsewhere.world / "C" / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
  std::string report;
  EXPECT_EQ(elsewhere.tool({"check", "--year", "1993"}, report), kToolDone) << report;
  EXPECT_EQ(testing::logged_changes(elsewhere.year()).size(), 2u);
  elsewhere.run(kDeleteAndRestore);
  EXPECT_EQ(elsewhere.tool({"check", "--year", "1993"}, report), kToolDone) << report;
  EXPECT_EQ(testing::logged_changes(elsewhere.year()).size(), 4u);
}

// Whole-file saves and address stores are logged too: one entry each, the
// bytes that differ as one write of the list, the address file's writes by
// slot; the log verifies after each. A list amend that only erased entries
// is logged as erasing.
TEST(ChangeLogging, ListSavesAndAddressesAreLogged) {
  struct Case {
    const char* keys;
    ChangeAction action;
    char file;
    bool erases_used = false;  // the check then finds transactions naming no entry
  } cases[] = {
      {"m{F8}oak row{Enter}{Esc}{F10}", ChangeAction::list_entry_amended, 'I'},
      // F6 on 12 ELM STREET, which transactions use: an erase alone, then
      // an erase after a name was typed.
      {"m{F8}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{F6}y{Esc}{F10}",
       ChangeAction::list_entry_erased, 'I', true},
      {"m{F8}oak row{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{F6}y{Esc}"
       "{F10}",
       ChangeAction::list_entry_amended, 'I', true},
      {"l{F9}{PgDn}{PgDn}{PgDn}{Enter}12 main st{Enter}springfield{Enter}il{Enter}{F10}",
       ChangeAction::address_stored, 'E'},
      {"h{F8}1CITY TRUST{Enter}{F10}", ChangeAction::bank_name_set, 'P'},
      {"e{F9}{Down}{Enter}{F10}", ChangeAction::check_format_saved, 'I'},
      {"k{Enter}12{Enter}31{Enter}{F10}", ChangeAction::statement_date_set, 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    LoggedWorld w;
    w.run("");
    const testing::YearFilesOnDisk before = w.year();
    const ProgramRun run = w.run(c.keys);
    EXPECT_TRUE(run.failures_shown.empty()) << run.screen;
    const testing::YearFilesOnDisk after = w.year();
    const ParsedChangeLog log = parse_change_log(*after.change_log);
    ASSERT_EQ(log.records.size(), 3u) << "the baseline, one entry and its completion";
    const auto* entry = std::get_if<ChangeEntry>(&log.records[1].body);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->action, static_cast<uint16_t>(c.action));
    ASSERT_FALSE(entry->writes.empty());
    for (const RecordWrite& write : entry->writes) {
      EXPECT_EQ(write.file, c.file);
      const std::vector<uint8_t>& was = before[c.file];
      const std::vector<uint8_t>& now = after[c.file];
      const auto at = static_cast<std::size_t>(write.offset);
      EXPECT_TRUE(std::equal(write.before.begin(), write.before.end(), was.begin() + at));
      EXPECT_TRUE(std::equal(write.after.begin(), write.after.end(), now.begin() + at));
      EXPECT_NE(write.before, write.after);
      if (c.file == 'E') {
        EXPECT_EQ(write.record, write.offset / 120) << "its slot";
      }
    }
    std::string report;
    EXPECT_EQ(w.tool({"check", "--year", "1993"}, report),
              c.erases_used ? kToolFoundFaults : kToolDone)
        << report;
    EXPECT_EQ(report.find("MVN1993L"), std::string::npos) << report;
  }
}

// An address erased (F6 in the address editor) is logged as erased, its
// index byte cleared, and morvane-tool log says so in words.
TEST(ChangeLogging, AnAddressErasedIsLoggedAsErased) {
  LoggedWorld w;
  const ProgramRun run = w.run(
      "l{F9}{PgDn}{PgDn}{PgDn}{Enter}12 main st{Enter}springfield{Enter}il{Enter}{PgUp}{Enter}{F6}"
      "{F10}");
  EXPECT_TRUE(run.failures_shown.empty()) << run.screen;
  const std::vector<testing::LoggedChange> changes = testing::logged_changes(w.year());
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].action, static_cast<uint16_t>(ChangeAction::address_stored));
  EXPECT_EQ(changes[1].action, static_cast<uint16_t>(ChangeAction::address_erased));
  const ParsedChangeLog log = parse_change_log(*w.year().change_log);
  const auto& erased = std::get<ChangeEntry>(log.records.at(3).body);
  ASSERT_EQ(erased.writes.size(), 1u);
  EXPECT_EQ(erased.writes[0].file, 'E');
  EXPECT_EQ(erased.writes[0].record, 0u) << "the index";
  std::string history;
  EXPECT_EQ(w.tool({"log", "--year", "1993"}, history), kToolDone) << history;
  EXPECT_NE(history.find("  address stored  (applied)\n"), std::string::npos) << history;
  EXPECT_NE(history.find("  address erased  (applied)\n"), std::string::npos) << history;
  std::string report;
  EXPECT_EQ(w.tool({"check", "--year", "1993"}, report), kToolDone) << report;
}

// A whole-file save logs the bytes that differ, so two saves of one list
// cover different bytes of it: each is held to what the one before left on
// the bytes they share, and a byte only the first wrote, changed outside the
// program, is still found.
TEST(ChangeLogging, SavesOfOneListCoveringDifferentBytesVerify) {
  LoggedWorld w;
  EXPECT_TRUE(w.run("m{F8}oak row{Enter}{Esc}{F10}").failures_shown.empty());
  EXPECT_TRUE(w.run("m{F8}{Down}{Down}{Down}elm{Enter}{Esc}{F10}").failures_shown.empty());
  std::string report;
  EXPECT_EQ(w.tool({"check", "--year", "1993"}, report), kToolDone) << report;
  const ParsedChangeLog log = parse_change_log(*w.year().change_log);
  ASSERT_EQ(log.records.size(), 5u);
  const auto& first = std::get<ChangeEntry>(log.records[1].body).writes.at(0);
  const auto& second = std::get<ChangeEntry>(log.records[3].body).writes.at(0);
  ASSERT_EQ(first.file, 'I');
  ASSERT_LT(first.offset + static_cast<int64_t>(first.after.size()), second.offset);
  std::vector<uint8_t> list = testing::read_bytes(w.world / "C" / "MVN1993I");
  list[static_cast<std::size_t>(first.offset)] ^= 0x01;
  testing::write_bytes(w.world / "C" / "MVN1993I", list);
  EXPECT_EQ(w.tool({"check", "--year", "1993"}, report), kToolFoundFaults);
  EXPECT_NE(report.find("does not hold what entry 1 of the log left there"), std::string::npos)
      << report;
}

// morvane-tool log tells a list's change by the entry it lies in, with what
// the entry held before and after, not as the list's record 0; a change
// reaching over several entries (a reorder) is still told by its bytes.
TEST(ChangeLogging, TheLogTellsAListChangeByItsEntry) {
  LoggedWorld w;
  for (const char* keys :
       {"m{F8}oak row{Enter}{Esc}{F10}", "m{F8}x{Enter}{Esc}{F10}",
        "l{F8}{Down}{Down}{Down}{Enter}7{Enter}12{Enter}{Esc}{F10}", "m{F2}{F9}{Esc}{F10}"}) {
    EXPECT_TRUE(w.run(keys).failures_shown.empty()) << keys;
  }
  std::string history;
  EXPECT_EQ(w.tool({"log", "--year", "1993"}, history), kToolDone) << history;
  for (const char* part : {
           "list entry amended  (applied)\n  property list entry 1: (none) -> OAK ROW\n",
           "list entry amended  (applied)\n  property list entry 1: OAK ROW -> XOAK ROW\n",
           "list entry amended  (applied)\n  payor/payee list entry 4: SMITH REALTY -> SMITH "
           "REALTY (account 7, property 12)\n",
           "list reordered  (applied)\n  property list display order: 2 bytes -> 2 bytes\n",
       }) {
    EXPECT_NE(history.find(part), std::string::npos) << part << " in\n" << history;
  }
  EXPECT_EQ(history.find("record 0"), std::string::npos) << history;
  std::string json;
  EXPECT_EQ(w.tool({"log", "--year", "1993", "--json"}, json), kToolDone) << json;
  EXPECT_EQ(count_of(json,
                     "\"file\": \"I\", \"record\": 0, \"offset\": 495, "
                     "\"list_entry\": 1,"),
            2u)
      << json;
}

// A log that cannot be written stops the change with its name: the data
// files are not touched.
TEST(ChangeLogging, ALogThatCannotBeWrittenStopsTheChange) {
  LoggedWorld w;
  w.run("");  // the log made, with its baseline
  const testing::YearFilesOnDisk before = w.year();
  const ProgramRun run = w.run(kReceipt, [](Drives& drives) { drives.fail_writes_to("MVN1993L"); });
  const std::string message = "Error Writing C:\\MVN1993L - Transaction Not Recorded";
  ASSERT_EQ(run.failures_shown.size(), 1u) << run.screen;
  EXPECT_NE(run.failures_shown[0].find(message), std::string::npos) << run.failures_shown[0];
  const testing::YearFilesOnDisk after = w.year();
  EXPECT_EQ(after.files, before.files);
  EXPECT_EQ(after.change_log, before.change_log);
}

// A log that damage keeps from being appended to is never cut: the user is
// told at the opening and asked, every byte stays until the user sets it
// aside, and the new log's baseline records the old one.
TEST(ChangeLogging, ADamagedLogIsKeptWholeUntilTheUserSetsItAside) {
  LoggedWorld w;
  w.run(kReceipt);
  std::vector<uint8_t> damaged = testing::read_bytes(w.log_path());
  const ParsedChangeLog parsed = parse_change_log(damaged);
  ASSERT_GE(parsed.records.size(), 3u);
  damaged[static_cast<std::size_t>(parsed.records[1].offset) + 1] ^= 0x40;
  testing::write_bytes(w.log_path(), damaged);

  const std::string question =
      "The Change Log of 1993 Is Damaged at Entry 2 - Begin a New Log? (Y/N)";
  EXPECT_NE(w.run("").screen.find(question), std::string::npos);
  EXPECT_EQ(testing::read_bytes(w.log_path()), damaged);
  std::string out;
  EXPECT_EQ(w.tool({"check", "--year", "1993"}, out), kToolFoundFaults);
  EXPECT_NE(out.find("damaged at entry 2"), std::string::npos) << out;
  w.run("n");
  EXPECT_EQ(testing::read_bytes(w.log_path()), damaged) << "kept as it was";

  const ProgramRun set_aside = w.run("y");
  EXPECT_NE(set_aside.screen.find("The Old Log Is Kept as C:\\MVN1993L.damaged-1"),
            std::string::npos)
      << set_aside.screen;
  EXPECT_EQ(testing::read_bytes(w.world / "C" / "MVN1993L.damaged-1"), damaged);
  const ParsedChangeLog fresh = parse_change_log(testing::read_bytes(w.log_path()));
  ASSERT_EQ(fresh.records.size(), 1u);
  const auto& baseline = std::get<BaselineEntry>(fresh.records[0].body);
  ASSERT_TRUE(baseline.replaces);
  EXPECT_EQ(baseline.replaces->sha256, sha256_of(damaged));
  EXPECT_EQ(baseline.replaces->aside, 1);
  w.run(kReceipt);
  EXPECT_EQ(w.tool({"check", "--year", "1993"}, out), kToolDone) << out;
}

// A link at the log's name: the program says so and writes nothing
// anywhere, and the check reports it.
TEST(ChangeLogging, ALinkAtTheLogsNameIsRefusedAndNothingWritten) {
  LoggedWorld w;
  const fs::path victim = w.dir.path() / "notes.txt";
  testing::write_bytes(victim, bytes_of("a text file of the user's own\n"));
  fs::create_symlink(victim, w.log_path());
  const ProgramRun run = w.run("");
  EXPECT_NE(run.screen.find("Error Writing C:\\MVN1993L - Is a Symbolic Link"), std::string::npos)
      << run.screen;
  EXPECT_EQ(testing::read_bytes(victim), bytes_of("a text file of the user's own\n"));
  EXPECT_TRUE(fs::is_symlink(w.log_path()));
  std::string out;
  EXPECT_EQ(w.tool({"check", "--year", "1993"}, out), kToolFoundFaults);
  EXPECT_NE(out.find("Is a Symbolic Link"), std::string::npos) << out;
}

// A list file far longer than a list (a sparse tail of 64 MiB): a save logs
// only what the list reaches as its before-image, as the baseline keeps it.
TEST(ChangeLogging, AListsBeforeImageStopsWhereTheListEnds) {
  LoggedWorld w;
  w.run("");
  fs::resize_file(w.world / "C" / "MVN1993I", uint64_t{64} << 20);
  const auto log_before = fs::file_size(w.log_path());
  w.run("m{F8}oak row{Enter}{Esc}{F10}");
  EXPECT_LT(fs::file_size(w.log_path()) - log_before, 2u * kListFileSize);
  const ParsedChangeLog log = parse_change_log(testing::read_bytes(w.log_path()));
  const ChangeEntry* last = nullptr;
  for (const LogRecord& record : log.records) {
    if (const auto* entry = std::get_if<ChangeEntry>(&record.body)) last = entry;
  }
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->writes.size(), 1u);
  EXPECT_LE(last->writes[0].before.size(), std::size_t{kListFileSize});
}

}  // namespace
}  // namespace morvane
