// morvane-tool carry-forward: a generated year's closing balances opened in
// the next year's empty journal, its refusals, and stops at every write.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "changelog/change_log_writer.h"
#include "journal/records.h"
#include "journal/storage.h"
#include "support/harness.h"
#include "support/tool_year.h"
#include "tool/balance_report.h"
#include "tool/carry_forward.h"
#include "tool/tool_commands.h"
#include "tool/tool_files.h"
#include "years/data_file_names.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using Bytes = std::vector<uint8_t>;
using Snapshot = std::map<std::string, Bytes>;

// The whole file is read in binary. A file that cannot be opened gives an empty vector, so a
// missing file and an empty one look alike to the comparisons below.
Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so the bytes given become the entire file. The folder has to exist already,
// because an ofstream makes none.
void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Packs one two-bit code per bank, bank n at bits 2n and 2n+1, leaving the lowest two bits zero.
// Bank 0 matches no bank, so it stands for no bank on that side. flags_of(2, 1), a transfer, puts
// kDisbursement at bit 2, kReceipt at bit 4 and kNotUsed at bit 6.
uint8_t flags_of(int receiving, int paying) {
  uint8_t flags = 0;
  for (int bank = 1; bank <= 3; ++bank) {
    // The receiving side is tested first, so a bank given on both sides would be coded as a
    // receipt.
    const int code = bank == receiving ? kReceipt : bank == paying ? kDisbursement : kNotUsed;
    flags = static_cast<uint8_t>(flags | (code << (2 * bank)));
  }
  return flags;
}

// Each CarryYears is generated from this one shape. The test that stops at every write compares
// files of separately built years, so it depends on the same shape giving the same balances each
// time.
constexpr testing::ToolYearShape kYear{1991, 'C', 400, 1'500, 5};
constexpr char kTo[] = "1992";

// 1991 generated on drive C, with money on property 0 and a property in
// debt added, and 1992's files as the program makes them: the lists copied,
// the journal files blank.
struct CarryYears {
  // Has to stay declared before drive, whose initializer calls dir.path().
  TempDir dir;
  fs::path drive = dir.path() / "C";

  CarryYears() {
    testing::write_tool_year(dir.path(), kYear);
    // The generated journal is read whole, extended in memory and written back, so the two added
    // records follow the generated ones and leave their numbers unchanged.
    Bytes journal = read_bytes(drive / "MVN1991J");
    auto add = [&](const JournalRecord& record) {
      const JournalBytes bytes = encode(record);
      journal.insert(journal.end(), bytes.begin(), bytes.end());
    };
    // Receipt of 1,234.56 into bank 2. Amounts are in hundredths, and the property is left at the
    // zero it was initialized to, which puts the money on property 0.
    JournalRecord unheld{};
    unheld.flags = flags_of(2, 0);
    unheld.amount = 123'456;
    unheld.month = 3;
    unheld.day = 4;
    add(unheld);
    // Payment of 987,654.32 out of bank 3 for property 5, large so that the property closes below
    // zero. The balance test asserts that some property is negative before it relies on this.
    JournalRecord debt{};
    debt.flags = flags_of(0, 3);
    debt.amount = 987'654'32;
    debt.property = 5;
    debt.month = 5;
    debt.day = 6;
    add(debt);
    write_bytes(drive / "MVN1991J", journal);
    // The new year needs lists of its own, since the carry-forward looks its account up among
    // those of 1992.
    for (DataFile kind : {DataFile::property_list, DataFile::account_list,
                          DataFile::payor_payee_list, DataFile::address}) {
      // The letters are indexed by the enumerator's value, so the order of DataFile and that of
      // kDataFileLetters must agree.
      const char letter = kDataFileLetters[static_cast<std::size_t>(kind)];
      fs::copy_file(drive / (std::string("MVN1991") + letter),
                    drive / (std::string("MVN1992") + letter));
    }
    // Blank does not have to mean zero length: the contents depend on the kind of file, and the
    // numbers of the next free records are later worked out from these lengths.
    for (DataFile kind :
         {DataFile::journal, DataFile::special, DataFile::comment, DataFile::breakdown}) {
      const char letter = kDataFileLetters[static_cast<std::size_t>(kind)];
      write_bytes(drive / (std::string("MVN1992") + letter), blank_journal_file_contents(kind));
    }
  }

  // Answers the lookup of settings by name. Only the kill variable can have a value, and only when
  // kill_at is given; other names read as unset, so the environment of the machine running the
  // tests has no effect. The lambda copies kill_at because it is used after this call has
  // returned.
  Drives drives(std::optional<long> kill_at = {}) {
    return Drives(dir.path().string(), [kill_at](const std::string& name) {
      if (kill_at && name == kKillAtWriteVariable) return std::optional(std::to_string(*kill_at));
      return std::optional<std::string>();
    });
  }

  // Runs one command in this process on a Drives of its own, so no open file or count of writes
  // passes from one command to the next. Either output pointer may be null.
  int run(const std::vector<std::string>& args, std::string* out = nullptr,
          std::string* err = nullptr, const Settings& settings = {}) {
    Drives files = drives();
    std::ostringstream out_stream;
    std::ostringstream err_stream;
    const int status = run_tool(args, files, settings, out_stream, err_stream);
    if (out) *out = out_stream.str();
    if (err) *err = err_stream.str();
    return status;
  }

  // The extra arguments go after the defaults. A case that adds "--account 25" therefore passes
  // --account twice and expects the later value to be the one used.
  static std::vector<std::string> carry(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"carry-forward", "--from", "1991",    "--to", kTo,
                                  "--account",     "3",      "--drive", "C"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Every file of 1992 in the folder (its eight files, its log, anything
  // a write left), by name.
  Snapshot year_files() const {
    Snapshot files;
    for (const auto& entry : fs::directory_iterator(drive)) {
      const std::string name = entry.path().filename().string();
      // Dot names are taken whatever their year, so a leftover temporary file makes two snapshots
      // differ. The files of 1991 are not covered.
      if (name.find("1992") != std::string::npos || name.starts_with(".")) {
        files[name] = read_bytes(entry.path());
      }
    }
    return files;
  }
  Snapshot data_files() const {
    Snapshot files;
    // Reads by fixed names instead of listing the folder: a missing file appears as an empty
    // entry, and leftover files do not appear at all. That suits comparing data between two
    // separate folders.
    for (char letter : kDataFileLetters) {
      const std::string name = std::string("MVN1992") + letter;
      files[name] = read_bytes(drive / name);
    }
    return files;
  }

  // A year that cannot be read is recorded as a test failure and comes back as an empty YearData,
  // so the caller never dereferences an empty optional.
  YearData year(int number) {
    Drives files = drives();
    OpenedYear opened = read_year(files, {number, std::string("C")});
    EXPECT_TRUE(opened.data) << opened.error;
    return opened.data ? std::move(*opened.data) : YearData{};
  }
};

// A closing year in memory: journal records and chains of shares.
struct ClosingYear {
  YearData data;
  ClosingYear() {
    data.year = 1991;
    // One blank record occupies breakdown number 0. The first share is thus number 1, which leaves
    // 0 free to mark the end of a chain.
    data.of(DataFile::breakdown).assign(kBreakdownRecordSize, ' ');
  }
  // Appends a journal record and, if there are shares, their chain in the breakdown file. In a new
  // ClosingYear two shares become breakdown records 1 and 2, record 1 pointing to 2 and record 2
  // to 0, and the journal's property field holds kAllocationBase + 1.
  void add(uint8_t flags, int32_t amount, std::vector<std::pair<uint8_t, int32_t>> shares = {}) {
    JournalRecord record{};
    record.flags = flags;
    record.amount = amount;
    record.month = 1;
    record.day = 2;
    std::vector<uint8_t>& breakdown = data.of(DataFile::breakdown);
    // Must be taken before the loop appends anything, since it is the number the first share is
    // about to receive.
    const auto first = static_cast<uint32_t>(breakdown.size() / kBreakdownRecordSize);
    for (std::size_t i = 0; i < shares.size(); ++i) {
      const auto next = static_cast<uint16_t>(i + 1 < shares.size() ? first + i + 1 : 0);
      const BreakdownBytes bytes =
          encode(BreakdownRecord{next, shares[i].first, 0, shares[i].second});
      breakdown.insert(breakdown.end(), bytes.begin(), bytes.end());
    }
    // Without shares the property field stays 0.
    if (!shares.empty()) record.property = static_cast<uint16_t>(kAllocationBase + first);
    const JournalBytes bytes = encode(record);
    data.of(DataFile::journal).insert(data.of(DataFile::journal).end(), bytes.begin(), bytes.end());
  }
  CarryForwardPlan plan() const {
    CarryForwardRequest request;
    request.to_year = 1992;
    request.account = 1;
    // Next free records in the order special, comment, breakdown. The final 1 is why the first
    // allocated receipt is expected at kAllocationBase + 1.
    request.next = {2, 2, 1};
    return plan_carry_forward(data, request);
  }
};

TEST(CarryForward, SharesThatCancelTransfersAloneAndFiguresPastTheLimit) {
  {
    // Bank 1: shares that cancel out, a receipt of nothing still carrying
    // them. Bank 2: money moved in by a transfer alone. Bank 3: nothing.
    ClosingYear year;
    // Property 4 gets 500 + 7,000 = 7,500 and property 9 gets -500, together 7,000 in bank 1. The
    // transfer then takes 2,500 from bank 1 to bank 2 without touching any property. The plan must
    // therefore open with a receipt of 7,000 into bank 1 followed by a transfer of 2,500.
    year.add(flags_of(1, 0), 0, {{4, 500}, {9, -500}});
    year.add(flags_of(1, 0), 7'000, {{4, 7'000}});
    year.add(flags_of(2, 1), 2'500);
    const CarryForwardPlan plan = year.plan();
    ASSERT_EQ(plan.refusal, "");
    ASSERT_EQ(plan.transactions.size(), 2u);
    const CurrentTransaction& receipt = plan.transactions[0];
    EXPECT_EQ(receipt.record.flags, flags_of(1, 0));
    EXPECT_EQ(receipt.record.amount, 7'000);
    EXPECT_EQ(receipt.record.property, kAllocationBase + 1);
    EXPECT_EQ(receipt.allocation[4].amount, 7'500);
    EXPECT_EQ(receipt.allocation[9].amount, -500);
    const CurrentTransaction& transfer = plan.transactions[1];
    EXPECT_EQ(transfer.record.flags, flags_of(2, 1));
    EXPECT_EQ(transfer.record.amount, 2'500);
    EXPECT_EQ(transfer.record.payor_payee, 0);
    EXPECT_EQ(transfer.record.property, 0);
  }
  {
    // Property 4 holds 12,000,000.00 in bank 1 while the bank holds nothing.
    ClosingYear year;
    // Both receipts are of zero, so the bank's total stays 0 while property 4 reaches 2 x
    // 600,000,000 = 1,200,000,000 hundredths. That sum still fits in an int32_t, so the refusal
    // has to come from the limit on a share and not from the bank's figure.
    year.add(flags_of(1, 0), 0, {{4, 600'000'000}, {9, -600'000'000}});
    year.add(flags_of(1, 0), 0, {{4, 600'000'000}, {9, -600'000'000}});
    const CarryForwardPlan plan = year.plan();
    EXPECT_TRUE(plan.transactions.empty());
    EXPECT_NE(plan.refusal.find("property 4 holds 12,000,000.00 in bank 1"), std::string::npos)
        << plan.refusal;
  }
  {
    // A receipt naming two banks cannot be split between them.
    ClosingYear year;
    // Built by hand because flags_of takes a single receiving bank.
    year.add(static_cast<uint8_t>(kReceipt << 2 | kReceipt << 4 | kNotUsed << 6), 100);
    EXPECT_NE(year.plan().refusal.find("cannot be split"), std::string::npos);
  }
}

TEST(CarryForward, OpensTheNewYearWithEveryClosingBalanceAsTheStorageWritesIt) {
  CarryYears years;
  const YearData closing = years.year(1991);
  const YearBalances before = year_balances(closing);
  // Conditions for the comparison further down: the closing year must be consistent and must
  // include a debt, or carrying negative balances would go untested.
  ASSERT_TRUE(before.breaches.empty());
  ASSERT_TRUE(before.properties.any_negative());
  const Snapshot blank = years.data_files();

  std::string out;
  std::string err;
  // The dry run has to come before the real one, which fills the journal; a journal that is not
  // empty is refused.
  ASSERT_EQ(years.run(CarryYears::carry({"--dry-run"}), &out, &err), kToolDone) << err;
  EXPECT_EQ(years.data_files(), blank);
  EXPECT_NE(out.find("receipt into bank 1  BALANCE FORWARD FROM 1991  account 3  allocated"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("property 0"), std::string::npos) << out;
  EXPECT_NE(out.find("transfer from bank"), std::string::npos) << out;
  EXPECT_NE(out.find("    property 5  -"), std::string::npos) << out;

  ASSERT_EQ(years.run(CarryYears::carry(), &out, &err), kToolDone) << err;
  const YearData opening = years.year(1992);
  const YearBalances after = year_balances(opening);
  EXPECT_TRUE(after.breaches.empty());
  EXPECT_EQ(after.banks.current, before.banks.current);
  EXPECT_EQ(after.properties.entries, before.properties.entries);
  ASSERT_EQ(years.run({"check", "--year", kTo, "--drive", "C"}, &out, &err), kToolDone) << out;
  // The new year's log verified from its baseline through the carry's entry.
  EXPECT_TRUE(
      out.starts_with("No inconsistencies in the files of 1992\nChange log: chain verified "
                      "(3 records); replay verified against the baseline of "))
      << out;
  EXPECT_TRUE(out.ends_with("; anchor not checked (no anchor known on this machine)\n")) << out;
  ASSERT_EQ(years.run({"log", "--year", kTo, "--drive", "C"}, &out, &err), kToolDone) << err;
  EXPECT_NE(out.find("year carried forward"), std::string::npos) << out;
  // Nothing cleared; receipts on the special name and the account.
  for (uint32_t n = 1; n * kJournalRecordSize <= opening.of(DataFile::journal).size(); ++n) {
    const JournalRecord record = decode_journal_record(std::span<const uint8_t, kJournalRecordSize>(
        opening.of(DataFile::journal).data() + journal_offset(n), kJournalRecordSize));
    EXPECT_EQ(record.cleared_statements, 0) << n;
    // No --date was given, so the transactions carry January 1.
    EXPECT_EQ(record.month, 1);
    EXPECT_EQ(record.day, 1);
  }

  // The same transactions through the storage's own write, on the blank
  // files, give the same bytes.
  TempDir stored;
  // These copies sit directly in the temporary directory, which is why the names opened below have
  // no drive letter.
  for (const auto& [name, bytes] : blank) write_bytes(stored.path() / name, bytes);
  Drives drives(stored.path().string(), [](const std::string&) { return std::nullopt; });
  DataFileSet files;
  files.journal = drives.open("MVN1992J", OpenMode::read_write);
  files.special = drives.open("MVN1992S", OpenMode::read_write);
  files.comment = drives.open("MVN1992C", OpenMode::read_write);
  files.breakdown = drives.open("MVN1992B", OpenMode::read_write);
  files.next_journal = 1;
  files.next_special = next_special_record(files.special.length());
  files.next_comment = next_comment_record(files.comment.length());
  files.next_breakdown = next_breakdown_record(files.breakdown.length());
  CarryForwardRequest request;
  request.to_year = 1992;
  request.account = 3;
  // The plan and the storage must start from the same free record numbers. The plan writes them
  // into the records as references, so a different start would give different bytes.
  request.next = {files.next_special, files.next_comment, files.next_breakdown};
  CarryForwardPlan plan = plan_carry_forward(closing, request);
  ASSERT_EQ(plan.refusal, "");
  for (std::size_t i = 0; i < plan.transactions.size(); ++i) {
    ASSERT_EQ(
        write_transaction_to(files, plan.transactions[i], static_cast<uint32_t>(i + 1)).failure,
        WriteFailure::none);
  }
  for (char letter : {'J', 'S', 'C', 'B'}) {
    const std::string name = std::string("MVN1992") + letter;
    EXPECT_EQ(read_bytes(stored.path() / name), read_bytes(years.drive / name)) << name;
  }
}

TEST(CarryForward, RefusalsLeaveTheNewYearByteForByte) {
  CarryYears years;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(CarryYears&)> prepare;
    const char* reason;
  };
  // A null prepare leaves the std::function empty, and the loop tests for that before calling it.
  const std::vector<Case> cases = {
      {"journal not empty", CarryYears::carry(),
       [](CarryYears& y) { write_bytes(y.drive / "MVN1992J", Bytes(kJournalRecordSize, 0)); },
       "is not empty"},
      {"disbursements only", CarryYears::carry({"--account", "25"}), nullptr, "disbursements only"},
      {"no such account", CarryYears::carry({"--account", "60"}), nullptr, "no account of 1992"},
      {"no such day", CarryYears::carry({"--date", "2/30"}), nullptr, "not a day of 1992"},
      {"files missing", CarryYears::carry(),
       [](CarryYears& y) { fs::remove(y.drive / "MVN1992B"); }, "No Such File"},
      // Read through the link by the snapshot: the file it names is left as it was.
      {"a link at the log's name", CarryYears::carry(),
       [](CarryYears& y) {
         write_bytes(y.dir.path() / "notes.txt", Bytes(28, 'n'));
         fs::create_symlink(y.dir.path() / "notes.txt", y.drive / "MVN1992L");
       },
       "(Is a Symbolic Link); nothing was written"},
  };
  for (const Case& c : cases) {
    CarryYears fresh;
    if (c.prepare) c.prepare(fresh);
    // Taken after prepare, so the damage the case itself does is not counted as a change made by
    // the tool.
    const Snapshot before = fresh.year_files();
    std::string out;
    std::string err;
    EXPECT_EQ(fresh.run(c.args, &out, &err), kToolFailed) << c.what;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(fresh.year_files(), before) << c.what;
  }
  // The year open in the program.
  const Snapshot before = years.year_files();
  Drives drives = years.drives();
  // Holds the journal's lock through a second Drives for as long as this variable lives, so it
  // must outlive the run below.
  File program = drives.open("C:\\MVN1992J", OpenMode::read_write);
  ASSERT_TRUE(program.try_lock_exclusive());
  std::string err;
  EXPECT_EQ(years.run(CarryYears::carry(), nullptr, &err), kToolFailed);
  EXPECT_NE(err.find("open in the program or another tool"), std::string::npos) << err;
  EXPECT_EQ(years.year_files(), before);
}

// --date is read in the date order of the setting, as every date of the
// tool is: the opening transactions carry the day it names, and a day the
// year lacks in that order is refused with the order named.
TEST(CarryForward, TheDateIsReadInTheSettingsOrder) {
  struct Case {
    bool month_first;
    std::optional<std::string> date;  // nothing: --date not given
    std::optional<MonthDay> written;  // nothing: refused
  };
  // "1/2" is January 2 or February 1 depending on the setting. 1992 is a leap year, so "29/2" is
  // accepted day first, while "2/28" is refused there because it would need a month 28.
  const Case cases[] = {
      {true, "1/2", MonthDay{1, 2}},         {false, "1/2", MonthDay{2, 1}},
      {false, "13/12", MonthDay{12, 13}},    {true, "13/12", std::nullopt},
      {false, "29/2", MonthDay{2, 29}},      {false, "2/28", std::nullopt},
      {false, "31/4", std::nullopt},         {true, "2/30", std::nullopt},
      {false, std::nullopt, MonthDay{1, 1}},
  };
  for (const Case& c : cases) {
    const std::string what = (c.month_first ? "M/D " : "D/M ") + c.date.value_or("none");
    CarryYears years;
    const Snapshot before = years.year_files();
    Settings settings;
    settings.month_first = c.month_first;
    std::string err;
    const int status =
        years.run(c.date ? CarryYears::carry({"--date", *c.date}) : CarryYears::carry(), nullptr,
                  &err, settings);
    if (!c.written) {
      EXPECT_EQ(status, kToolFailed) << what;
      // Dereferences the date, so a case that expects a refusal has to give one.
      const std::string reason =
          "--date " + *c.date + ": not a day of 1992 (" + (c.month_first ? "M/D" : "D/M") + ")";
      EXPECT_NE(err.find(reason), std::string::npos) << what << ": " << err;
      EXPECT_EQ(years.year_files(), before) << what;
      continue;
    }
    ASSERT_EQ(status, kToolDone) << what << ": " << err;
    const Bytes journal = read_bytes(years.drive / "MVN1992J");
    // Without at least one record the loop below would pass having compared nothing.
    ASSERT_GE(journal.size(), std::size_t{kJournalRecordSize}) << what;
    for (std::size_t at = 0; at + kJournalRecordSize <= journal.size(); at += kJournalRecordSize) {
      EXPECT_EQ(journal[at + kJournalMonthAt], c.written->month) << what << " at " << at;
      EXPECT_EQ(journal[at + kJournalDayAt], c.written->day) << what << " at " << at;
    }
  }
}

// Killed before each of its write points in turn, the carry-forward leaves
// 1992 as it was or complete once the year's next opening has finished a
// set put in place part-way.
TEST(CarryForward, AStopAtAnyWriteLeavesTheYearAsItWasOrComplete) {
  CarryYears reference;
  const Snapshot blank = reference.data_files();
  long points = 0;
  {
    Drives drives = reference.drives();
    std::ostringstream out;
    std::ostringstream err;
    // Calls run_tool directly instead of run(), because the count of write points is read from the
    // Drives the command used.
    ASSERT_EQ(run_tool(CarryYears::carry(), drives, Settings{}, out, err), kToolDone);
    points = drives.write_points();
  }
  const Snapshot complete = reference.data_files();
  ASSERT_NE(complete, blank);

  bool finished = false;
  int completes = 0;
  ASSERT_GT(points, 0);
  // Goes one past the count: the last run is given a stop it never reaches, so it must end
  // normally.
  for (long kill_at = 1; kill_at <= points + 1; ++kill_at) {
    CarryYears years;
    // The stop ends the whole process, so the command runs in a child. The child leaves through
    // _exit, which skips the exit handlers and the stream buffers inherited from the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Drives drives = years.drives(kill_at);
      std::ostringstream out;
      std::ostringstream err;
      ::_exit(run_tool(CarryYears::carry(), drives, Settings{}, out, err));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False when a signal ended the child, which is how a stop shows here. After the loop it holds
    // the result of the last run.
    finished = WIFEXITED(status);
    if (finished) {
      EXPECT_EQ(WEXITSTATUS(status), kToolDone) << kill_at;
    }
    Drives drives = years.drives();
    {
      // The hold and the log live only in this block. They are released at its end, log first,
      // before the check command opens the same year.
      DirectoryHold hold = drives.hold_directory("C:\\");
      // The record is there only if the stop fell while a set was being put in place. Otherwise
      // there is nothing to finish.
      if (drives.exists(std::string("C:\\") + kSetInstallRecord)) {
        ASSERT_TRUE(drives.finish_interrupted_set("C:\\")) << kill_at;
      }
      // And its log's unfinished entry decided from what the files hold.
      ChangeLogWriter log;
      ASSERT_TRUE(open_year_change_log(log, drives, "C:\\MVN1992", 1992, process_log_identity()))
          << kill_at;
    }
    const Snapshot after = years.data_files();
    EXPECT_TRUE(after == blank || after == complete) << "killed at write point " << kill_at;
    if (after == complete) ++completes;
    // The log agrees with the files either way.
    std::string out;
    EXPECT_EQ(years.run({"check", "--year", kTo, "--drive", "C"}, &out), kToolDone)
        << kill_at << ": " << out;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(completes, 0);
}

}  // namespace
}  // namespace morvane
