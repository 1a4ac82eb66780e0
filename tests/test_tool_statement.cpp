// morvane-tool statement: owner statements checked against sums made here
// straight from a generated year's journal and breakdown files, the PDF
// read back with poppler's tools, and the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "journal/records.h"
#include "lists/list_file.h"
#include "support/harness.h"
#include "support/tool_year.h"
#include "tool/owner_statement.h"
#include "tool/tool_commands.h"
#include "years/data_file_names.h"
#include "years/year_list.h"

namespace morvane {
namespace {

using testing::TempDir;

// Runs the statement command in process against a temporary directory that stands in for the
// drives. The directory and setup last over several runs, so a second run sees the files the first
// one left; out, err and write_points are overwritten by each run, so a test that needs them later
// must copy them first.
struct StatementRun {
  TempDir dir;
  std::string out;
  std::string err;
  std::function<void(Drives&)> setup;  // faults to set on the run's drives
  long write_points = 0;               // the last run's

  // Takes the arguments by value, so putting the command's name in front leaves the caller's list
  // alone and the same list can be run again. A new Drives is made for each run, so neither faults
  // nor the count of write points carry over from an earlier one.
  int run(std::vector<std::string> args, const Settings& settings = {}) {
    args.insert(args.begin(), "statement");
    Drives drives(dir.path().string(), [](const std::string&) { return std::nullopt; });
    // Faults have to be set before run_tool starts. An empty function, as after setup = nullptr,
    // tests false and sets none.
    if (setup) setup(drives);
    std::ostringstream out_stream;
    std::ostringstream err_stream;
    const int status = run_tool(args, drives, settings, out_stream, err_stream);
    out = out_stream.str();
    err = err_stream.str();
    write_points = drives.write_points();
    return status;
  }
  // The first three characters of the name are cut off and the folder C under the temporary
  // directory takes their place. Year and drive are fixed here, so a test that uses this must have
  // generated 1991 on drive C.
  std::filesystem::path file(DataFile file) const {
    const DataFileNames names = data_file_names(1991, 'C');
    return dir.path() / "C" / names.names[static_cast<int>(file)].substr(3);
  }
};

// One line as the files give it.
struct Expected {
  uint8_t month = 0;
  uint8_t day = 0;
  // The record's position in the journal counted from 1, deleted records included.
  uint32_t transaction = 0;
  // In cents, above zero for a receipt and below zero for a disbursement, so a running balance is
  // a plain sum.
  int64_t signed_share = 0;
  bool allocated = false;
  bool receipt = false;
};

// Every property's lines, read here from the files: a record is a receipt
// when a bank code says Receipt and none Disbursement, the other way a
// disbursement; deleted records and transfers count for nothing; an
// allocated record's shares are found by following the chain's links.
std::map<int, std::vector<Expected>> lines_from_files(const StatementRun& run) {
  const std::vector<uint8_t> journal = testing::read_bytes(run.file(DataFile::journal));
  const std::vector<uint8_t> breakdown = testing::read_bytes(run.file(DataFile::breakdown));
  std::map<int, std::vector<Expected>> lines;
  // Records are 24 bytes long. The bound is checked before a record is read, so an empty journal
  // gives no lines and a tail shorter than a record is ignored.
  for (std::size_t at = 0; at + 24 <= journal.size(); at += 24) {
    const uint8_t* r = journal.data() + at;
    if ((r[0] & kDeletedBit) != 0) continue;
    bool in = false;
    bool out = false;
    for (int bank = 1; bank <= 3; ++bank) {
      // Byte 0 holds a two-bit code for each bank: bits 2-3 for bank 1, bits 4-5 for bank 2 and
      // bits 6-7 for bank 3. kReceipt and kDisbursement are the journal's codes here, since the
      // enum of the same names is declared further down.
      const int code = (r[0] >> (2 * bank)) & 3;
      in = in || code == kReceipt;
      out = out || code == kDisbursement;
    }
    // Equal flags mean either no receipt or disbursement at all, or both at once as in a transfer;
    // neither belongs in an owner's lines.
    if (in == out) continue;
    const int sign = in ? 1 : -1;
    const auto word = [&](std::size_t offset) { return r[offset] | (r[offset + 1] << 8); };
    // Four bytes, lowest first. The top byte is widened to unsigned before the shift, because
    // shifting an int by 24 could run into its sign bit; the cast then gives back a negative
    // amount where there is one.
    const int32_t amount =
        static_cast<int32_t>(r[4] | (r[5] << 8) | (r[6] << 16) | (uint32_t{r[7]} << 24));
    // One field serves two uses: 1 to 250 is a property number, 0 means no property, and anything
    // above 250 is 250 plus the first link of a breakdown chain. For example 253 starts at link 3,
    // which is byte 24 of the breakdown file.
    const int property = word(8);
    // The number comes from the offset and not from a counter, so skipped records still take up a
    // number: the record at byte 48 is transaction 3 even when the first two are deleted.
    Expected line{r[10], r[11], static_cast<uint32_t>(at / 24 + 1), 0, false, in};
    if (property <= 250) {
      if (property == 0) continue;
      line.signed_share = sign * int64_t{amount};
      lines[property].push_back(line);
      continue;
    }
    line.allocated = true;
    // A breakdown entry is 8 bytes: the next link in bytes 0-1, the property in byte 2 and the
    // share in bytes 4-7. A next link of 0 ends the chain. The line is copied for each entry, so a
    // property named twice in one chain gets two lines with the same transaction number.
    for (std::size_t link = static_cast<std::size_t>(property - 250); link != 0;) {
      const uint8_t* share = breakdown.data() + link * 8;
      line.signed_share =
          sign * int64_t{static_cast<int32_t>(share[4] | (share[5] << 8) | (share[6] << 16) |
                                              (uint32_t{share[7]} << 24))};
      lines[share[2]].push_back(line);
      link = share[0] | (share[1] << 8);
    }
  }
  return lines;
}

// Splits CSV text just well enough for these tests. A quote switches quoting on or off and is not
// kept, so commas between quotes stay in the field, while a doubled quote inside a field vanishes.
// Rows are cut at line ends before quotes are looked at, so a field must not hold a line break.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Starting with one empty field and adding one per comma keeps empty columns in place: "a,,b"
    // gives three fields and "a," gives two. Without that the column numbers below would not hold.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char ch : line) {
      if (ch == '"') {
        quoted = !quoted;
      } else if (ch == ',' && !quoted) {
        fields.emplace_back();
      } else if (ch != '\r') {
        fields.back() += ch;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

// Drops the point and reads the rest as a whole number: "12.34" gives 1234, "-0.05" gives -5 and
// an empty column gives 0. The text needs exactly two decimals and no thousands commas, as reading
// stops at a comma.
int64_t cents(std::string text) {
  if (text.empty()) return 0;
  std::erase(text, '.');
  return std::stoll(text);
}

// The columns of statement_csv.
enum Column { kKind = 2, kDate = 3, kNumber = 4, kReceipt = 11, kDisbursement = 12, kBalance = 13 };

TEST(ToolStatement, DatesOfTheYearAndFileNames) {
  struct Case {
    const char* text;
    bool month_first;
    bool leap;
    std::optional<MonthDay> date;
  };
  // The same text can be right in one order and wrong in the other: "31/1" is 31 January day
  // first, but has no month 31 month first. "2/29" depends on the leap flag alone, and a missing
  // part, a third part or a letter gives no date.
  const Case cases[] = {
      {"1/31", true, false, MonthDay{1, 31}},  {"31/1", false, false, MonthDay{1, 31}},
      {"2/29", true, true, MonthDay{2, 29}},   {"2/29", true, false, std::nullopt},
      {"4/31", true, false, std::nullopt},     {"13/1", true, false, std::nullopt},
      {"31/1", true, false, std::nullopt},     {"1/", true, false, std::nullopt},
      {"1/2/1991", true, false, std::nullopt}, {"x/1", true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_month_day(c.text, c.month_first, c.leap), c.date) << c.text;
  }
  StatementRun run;
  testing::write_tool_year(run.dir.path(), {1991, 'C', 40, 0, 3});
  ListImage properties{};
  const std::vector<uint8_t> bytes = testing::read_bytes(run.file(DataFile::property_list));
  std::copy(bytes.begin(), bytes.end(), properties.begin());
  // Each run of characters that cannot stand in a file name becomes a single dash and a leading
  // run becomes nothing: "../" vanishes, the byte 82 with the space after it gives one dash, and
  // so do ": " and "/". With the number padded to three digits that makes 004-CAF-NI-O-7-B.
  set_item_name(properties, 4, "../CAF\x82 NI\xA4O: 7/B");
  testing::write_bytes(run.file(DataFile::property_list), {properties.begin(), properties.end()});
  // The directory "out" is not there beforehand, so this also shows that the command makes it.
  ASSERT_EQ(run.run({"--property", "all", "--output", (run.dir.path() / "out").string()}),
            kToolDone)
      << run.err;
  EXPECT_TRUE(std::filesystem::exists(run.dir.path() / "out" / "004-CAF-NI-O-7-B.txt"));
  EXPECT_TRUE(std::filesystem::exists(run.dir.path() / "out" / "007-70-MAIN-ST-UNIT-8.txt"));
}

// The statement's opening balance, each line and the closing balance,
// against the files, for a property with allocations and one without, over
// the whole year and over a period inside it.
TEST(ToolStatement, LinesAndBalancesAgreeWithTheFiles) {
  StatementRun run;
  testing::write_tool_year(run.dir.path(), {1991, 'C', 400, 600, 5});
  const std::map<int, std::vector<Expected>> lines = lines_from_files(run);
  int allocated = 0;
  int plain = 0;
  for (const auto& [property, property_lines] : lines) {
    const auto shares = std::count_if(property_lines.begin(), property_lines.end(),
                                      [](const Expected& line) { return line.allocated; });
    // Takes the lowest-numbered property that fits each kind. One needs at least three allocated
    // shares and the other none, so they cannot be the same property. Zero stands for not found,
    // which the assertions below turn into a failure.
    if (allocated == 0 && shares >= 3) allocated = property;
    if (plain == 0 && shares == 0 && property_lines.size() >= 3) plain = property;
  }
  ASSERT_NE(allocated, 0);
  ASSERT_NE(plain, 0);
  ASSERT_EQ(run.run({"--year", "1991", "--property", "all", "--format", "csv"}), kToolDone);
  // Copied now, because the runs in the loop below overwrite run.out.
  const std::string all = run.out;
  EXPECT_NE(std::string(kToolUsage).find("statement --property"), std::string::npos);

  struct Period {
    std::vector<std::string> args;
    MonthDay from;
    MonthDay to;
  };
  const Period periods[] = {{{}, {1, 1}, {12, 31}},
                            {{"--from", "3/10", "--to", "8/20"}, {3, 10}, {8, 20}}};
  for (int property : {allocated, plain}) {
    std::vector<Expected> expected = lines.at(property);
    // Lines come by date, and those of one date keep their journal order. A plain sort could swap
    // them, and then the running balances would differ from the statement's.
    std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
      return MonthDay{a.month, a.day} < MonthDay{b.month, b.day};
    });
    for (const Period& period : periods) {
      SCOPED_TRACE("property " + std::to_string(property) +
                   (period.args.empty() ? " whole year" : " 3/10-8/20"));
      std::vector<std::string> args = {"--property", std::to_string(property), "--format", "csv"};
      args.insert(args.end(), period.args.begin(), period.args.end());
      ASSERT_EQ(run.run(args), kToolDone) << run.err;
      const auto rows = csv_rows(run.out);
      ASSERT_GE(rows.size(), 3u);
      EXPECT_EQ(rows[0][kKind], "kind");
      int64_t balance = 0;
      std::vector<const Expected*> inside;
      for (const Expected& line : expected) {
        const MonthDay date{line.month, line.day};
        // Lines before the period go into the opening balance, and those after it count for
        // nothing. With a period from 3/10 a line of 3/9 is in the opening balance, while one of
        // 3/10 is listed.
        if (date < period.from) {
          balance += line.signed_share;
        } else if (date <= period.to) {
          inside.push_back(&line);
        }
      }
      EXPECT_EQ(rows[1][kKind], "opening");
      EXPECT_EQ(cents(rows[1][kBalance]), balance);
      std::size_t row = 2;
      int64_t receipts = 0;
      int64_t disbursements = 0;
      for (const Expected* line : inside) {
        ASSERT_LT(row, rows.size());
        const auto& fields = rows[row++];
        ASSERT_EQ(fields.size(), 14u);
        EXPECT_EQ(fields[kKind], "line");
        EXPECT_EQ(fields[kNumber], std::to_string(line->transaction));
        char date[16];
        std::snprintf(date, sizeof date, "1991-%02d-%02d", line->month, line->day);
        EXPECT_EQ(fields[kDate], date);
        balance += line->signed_share;
        (line->receipt ? receipts : disbursements) +=
            line->receipt ? line->signed_share : -line->signed_share;
        // The other column must be truly empty and not "0.00"; cents gives 0 for both, so the
        // check below would not tell them apart.
        EXPECT_EQ(fields[line->receipt ? kDisbursement : kReceipt], "");
        EXPECT_EQ(cents(fields[kReceipt]) - cents(fields[kDisbursement]), line->signed_share);
        EXPECT_EQ(cents(fields[kBalance]), balance);
      }
      // The totals by account add up to the period's.
      int64_t account_receipts = 0;
      int64_t account_disbursements = 0;
      // Goes on at the row where the lines ended. The loop stops at the first row that is no
      // account total, which must be the closing row and the last one.
      for (; row < rows.size() && rows[row][kKind] == "account"; ++row) {
        account_receipts += cents(rows[row][kReceipt]);
        account_disbursements += cents(rows[row][kDisbursement]);
      }
      EXPECT_EQ(account_receipts, receipts);
      EXPECT_EQ(account_disbursements, disbursements);
      ASSERT_EQ(row + 1, rows.size());
      EXPECT_EQ(rows[row][kKind], "closing");
      EXPECT_EQ(cents(rows[row][kBalance]), balance);
      EXPECT_EQ(cents(rows[row][kReceipt]), receipts);
      EXPECT_EQ(cents(rows[row][kDisbursement]), disbursements);
      if (period.args.empty()) {
        // The whole year's statement is the same within the all-property
        // output, and its closing balance is the balance `balances` gives.
        std::string own;
        // Starts at 1 to leave out the header. Both sides are joined from parsed fields, so
        // whatever csv_rows drops is dropped from both alike.
        for (std::size_t i = 1; i < rows.size(); ++i) {
          for (std::size_t f = 0; f < rows[i].size(); ++f) own += (f ? "," : "") + rows[i][f];
          own += "\n";
        }
        std::string in_all;
        for (const auto& fields : csv_rows(all)) {
          // The first column is the property number, so this passes over the other properties and
          // the header row too.
          if (fields[0] != std::to_string(property)) continue;
          for (std::size_t f = 0; f < fields.size(); ++f) in_all += (f ? "," : "") + fields[f];
          in_all += "\n";
        }
        EXPECT_EQ(in_all, own);
        const std::vector<std::string> balances = {"balances", "--json"};
        // Run by hand, because StatementRun::run would put "statement" in front of the command.
        Drives drives(run.dir.path().string(), [](const std::string&) { return std::nullopt; });
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(run_tool(balances, drives, Settings{}, out, err), kToolDone) << err.str();
        const std::string json = out.str();
        // The comma after the number is part of the key, so that property 12 is not found in the
        // entry of property 120.
        const std::string key = "{\"property\": " + std::to_string(property) + ", ";
        const std::size_t at = json.find(key);
        ASSERT_NE(at, std::string::npos);
        // 11 is the length of the key with its quotes, colon and space. The figure is read up to
        // the closing brace, so balance has to be the last value of the property's entry.
        const std::size_t value = json.find("\"balance\": ", at) + 11;
        EXPECT_EQ(cents(json.substr(value, json.find('}', value) - value)), balance);
      }
    }
  }
}

// Runs a shell command; its exit status.
int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opened in binary so that bytes, form feeds among them, arrive unchanged. A file that cannot be
// opened reads as empty text, so a missing output shows up as a failed comparison.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A name of the data files' code page: "CAFé NIñO" with é and ñ as the PC
// set holds them.
void name_property(const StatementRun& run, int property, const std::string& name) {
  // The whole list is read, changed in memory and written back at the size of a ListImage, so the
  // other names stay as they were. The file must not be larger than the image.
  ListImage properties{};
  const std::vector<uint8_t> bytes = testing::read_bytes(run.file(DataFile::property_list));
  std::copy(bytes.begin(), bytes.end(), properties.begin());
  set_item_name(properties, property, name);
  testing::write_bytes(run.file(DataFile::property_list), {properties.begin(), properties.end()});
}

// The PDF read back by poppler: the same figures as the text form, the
// table's header on every page, the code-page name in Unicode, and page 1
// rendered.
TEST(ToolStatement, ThePdfReadsBackWithTheSameFigures) {
  if (shell("command -v pdftotext >/dev/null && command -v pdftoppm >/dev/null") != 0) {
    GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are not installed: skipped";
  }
  StatementRun run;
  // About a hundred lines a property: two pages and more.
  testing::write_tool_year(run.dir.path(), {1991, 'C', 2000, 24000, 7});
  name_property(run, 12, "CAF\x82 NI\xA4O");
  const std::filesystem::path pdf = run.dir.path() / "twelve.pdf";
  // The title is given in UTF-8 as typed on a command line, while the property's name lies in the
  // list as code-page bytes. Both must come out of the PDF as the same kind of text.
  ASSERT_EQ(run.run({"--property", "12", "--format", "pdf", "--output", pdf.string(), "--title",
                     "Señor Estates"}),
            kToolDone)
      << run.err;
  // The CSV of the same statement supplies the figures that are looked for in the PDF.
  ASSERT_EQ(run.run({"--property", "12", "--format", "csv"}), kToolDone) << run.err;
  const auto rows = csv_rows(run.out);
  const std::filesystem::path text = run.dir.path() / "twelve.txt";
  ASSERT_EQ(shell("pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'"), 0);
  const std::string read = read_text(text);

  std::vector<std::string> pages;
  std::size_t start = 0;
  // pdftotext puts a form feed at the end of every page, so each one closes a page and the number
  // of pieces is the page count that "Page 1 of N" is checked against.
  for (std::size_t end; (end = read.find('\f', start)) != std::string::npos; start = end + 1) {
    pages.push_back(read.substr(start, end - start));
  }
  ASSERT_GE(pages.size(), 2u) << read;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    EXPECT_NE(pages[page].find("Señor Estates"), std::string::npos);
    EXPECT_NE(pages[page].find("Payor/Payee"), std::string::npos);
    EXPECT_NE(pages[page].find("Disbursement"), std::string::npos);
    EXPECT_NE(pages[page].find("Page " + std::to_string(page + 1) + " of " +
                               std::to_string(pages.size())),
              std::string::npos);
  }
  EXPECT_NE(pages[0].find("CAFé NIñO"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("Receipts and disbursements by month"), std::string::npos);
  // Each line's figures in order: its number, its share and its balance.
  std::size_t at = 0;
  // Turns a CSV amount into the form printed in the PDF: "1234567.89" becomes "$1,234,567.89" and
  // "-0.05" becomes "$-0.05".
  const auto money = [](const std::string& plain) {
    const int64_t value = cents(plain);
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Pads to at least three digits, so that 5 cents becomes "005" and then "0.05". Without it the
    // point would have no digit before it, or no valid place at all.
    digits.insert(0, digits.size() < 3 ? 3 - digits.size() : 0, '0');
    digits.insert(digits.size() - 2, ".");
    // The first comma goes three digits before the point, the next ones three further left. The
    // index is unsigned: below zero it wraps to a huge value, and the test against the size ends
    // the loop. For "1234567.89" it takes 4, then 1, then wraps.
    for (std::size_t comma = digits.size() - 6; comma > 0 && comma < digits.size(); comma -= 3) {
      digits.insert(comma, ",");
    }
    return std::string("$") + (value < 0 ? "-" : "") + digits;
  };
  std::size_t checked = 0;
  for (const auto& fields : rows) {
    if (fields[kKind] != "line" && fields[kKind] != "closing" && fields[kKind] != "opening") {
      continue;
    }
    for (int column : {kReceipt, kDisbursement, kBalance}) {
      if (fields[static_cast<std::size_t>(column)].empty()) continue;
      const std::string figure = money(fields[static_cast<std::size_t>(column)]);
      // Each search starts behind the last figure found, so the figures must appear in the
      // statement's order and one printed figure cannot satisfy two expected ones.
      const std::size_t found = read.find(figure, at);
      ASSERT_NE(found, std::string::npos) << figure << " after " << at;
      at = found + figure.size();
      ++checked;
    }
  }
  // Guards against a loop that passes because it had hardly anything to compare.
  EXPECT_GT(checked, 100u);
  EXPECT_EQ(shell("pdftoppm -r 40 -f 1 -l 1 -png '" + pdf.string() + "' '" +
                  (run.dir.path() / "page").string() + "'"),
            0);
  bool rendered = false;
  for (const auto& entry : std::filesystem::directory_iterator(run.dir.path())) {
    // pdftoppm adds the page number and the ending to the name it is given, so the picture is
    // looked for by its prefix. The size limit rules out an empty file.
    rendered = rendered || (entry.path().filename().string().starts_with("page") &&
                            std::filesystem::file_size(entry.path()) > 1000);
  }
  EXPECT_TRUE(rendered);

  // Every statement in one PDF, each from a new page.
  const std::filesystem::path all = run.dir.path() / "all.pdf";
  ASSERT_EQ(run.run({"--property", "all", "--format", "pdf", "--output", all.string()}), kToolDone)
      << run.err;
  ASSERT_EQ(shell("pdftotext -layout -f 1 -l 200 '" + all.string() + "' '" + text.string() + "'"),
            0);
  const std::string every = read_text(text);
  // The form feed straight before the heading shows that property 2 begins a page of its own. The
  // two spaces after the number keep it from matching properties 20 to 29.
  EXPECT_NE(every.find("\fFIRST NATIONAL\nOwner Statement: Property 2  "), std::string::npos);
}

// --from and --to are read in the date order of the setting: the same
// period typed either way gives the same statement, whose CSV dates are ISO
// whatever the order; a date the year lacks in that order is refused with
// the order named.
TEST(ToolStatement, PeriodDatesAreReadInTheSettingsOrder) {
  StatementRun run;
  testing::write_tool_year(run.dir.path(), {1991, 'C', 200, 300, 3});
  struct Case {
    bool month_first;
    std::vector<std::string> dates;
    const char* opening;  // the opening row's date; nullptr when refused
    const char* closing;  // the closing row's date, or what the refusal says
  };
  // The first two rows spell one period in both orders. "1/2" is a valid date either way, so its
  // expected 1 February shows which order was used. The refused rows are dates that would be good
  // in the other order, which must not be tried as a fallback.
  const Case cases[] = {
      {true, {"--from", "3/10", "--to", "8/20"}, "1991-03-10", "1991-08-20"},
      {false, {"--from", "10/3", "--to", "20/8"}, "1991-03-10", "1991-08-20"},
      {false, {"--from", "1/2", "--to", "28/2"}, "1991-02-01", "1991-02-28"},
      {false, {"--from=13/1", "--to=31/12"}, "1991-01-13", "1991-12-31"},
      {false, {"--to", "2/28"}, nullptr, "--to 2/28: 1991 has no such date (D/M)"},
      {false, {"--from", "29/2"}, nullptr, "--from 29/2: 1991 has no such date (D/M)"},
      {true, {"--from", "28/2"}, nullptr, "--from 28/2: 1991 has no such date (M/D)"},
  };
  std::map<std::string, std::string> by_period;  // the CSV of each period
  for (const Case& c : cases) {
    Settings settings;
    settings.month_first = c.month_first;
    std::vector<std::string> args{"--property", "1", "--format", "csv"};
    args.insert(args.end(), c.dates.begin(), c.dates.end());
    const std::string what = (c.month_first ? "M/D" : "D/M") + std::string(" ") + c.dates[1];
    const int status = run.run(args, settings);
    if (c.opening == nullptr) {
      EXPECT_EQ(status, kToolFailed) << what;
      EXPECT_NE(run.err.find(c.closing), std::string::npos) << what << ": " << run.err;
      EXPECT_EQ(run.out, "") << what;
      continue;
    }
    ASSERT_EQ(status, kToolDone) << what << ": " << run.err;
    const auto rows = csv_rows(run.out);
    ASSERT_GE(rows.size(), 3u) << what;
    EXPECT_EQ(rows[1][kKind], "opening") << what;
    EXPECT_EQ(rows[1][kDate], c.opening) << what;
    EXPECT_EQ(rows.back()[kKind], "closing") << what;
    EXPECT_EQ(rows.back()[kDate], c.closing) << what;
    const std::string period = std::string(c.opening) + " " + c.closing;
    // The first output for a period is kept, and emplace leaves it alone when the key is there
    // already, so a later run of the same period is compared with it byte for byte.
    const auto [kept, first] = by_period.emplace(period, run.out);
    if (!first) {
      EXPECT_EQ(run.out, kept->second) << what;
    }
  }
}

// Wrong arguments, dates the year lacks and outputs that cannot be written
// are refused with exit status 2, the output's path named.
TEST(ToolStatement, RefusalsExitWithTwo) {
  StatementRun run;
  testing::write_tool_year(run.dir.path(), {1991, 'C', 40, 0, 3});
  // Two levels of directories are missing here. The command makes the last directory of an output
  // for all properties, but not the parents above it.
  const std::string missing = (run.dir.path() / "no" / "such" / "out.txt").string();
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{}, "needs --property"},
      {{"--property", "0"}, "from 1 to 250"},
      {{"--property", "251"}, "from 1 to 250"},
      {{"--property", "x"}, "from 1 to 250"},
      {{"--property", "1", "--from", "2/29"}, "--from 2/29: 1991 has no such date"},
      {{"--property", "1", "--to", "4/31"}, "--to 4/31: 1991 has no such date"},
      {{"--property", "1", "--from", "5/1", "--to", "4/1"}, "--from is after --to"},
      {{"--property", "1", "--format", "pdf"}, "needs --output"},
      {{"--property", "1", "--format", "xml"}, "one of pdf, text, csv"},
      {{"--property", "1", "--output", missing}, missing.c_str()},
      {{"--property", "all", "--output", missing}, "no/such"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run.run(c.args), kToolFailed) << c.said;
    // Each message must name what was wrong, because the exit status is the same for all of these
    // cases.
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // A file written whole, none left half made.
  const std::filesystem::path out = run.dir.path() / "one.csv";
  ASSERT_EQ(run.run({"--property", "1", "--format", "csv", "--output", out.string()}), kToolDone);
  EXPECT_TRUE(read_text(out).starts_with(statement_csv_header()));
  EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));
}

// The names in a directory, sorted.
std::vector<std::string> entries_of(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Follows symbolic links, so for a link this is the mode of the file it leads to.
std::filesystem::perms mode_of(const std::filesystem::path& file) {
  return std::filesystem::status(file).permissions();
}

// An output that is a symbolic link has the file it leads to replaced, which
// keeps its mode, and the link stays a link; so does one among the files
// of a directory of statements.
TEST(ToolStatement, AnOutputThroughALinkReplacesTheFileItLeadsToKeepingItsMode) {
  StatementRun run;
  testing::write_tool_year(run.dir.path(), {1991, 'C', 40, 0, 3});
  const TempDir elsewhere;
  using std::filesystem::perms;
  // Owner-only access, which a newly made file would not have under a usual umask. A replacement
  // that did not take over the old mode would therefore show.
  const perms private_mode = perms::owner_read | perms::owner_write;
  const std::filesystem::path target = elsewhere.path() / "private.txt";
  testing::write_bytes(target, {'o', 'l', 'd'});
  std::filesystem::permissions(target, private_mode);
  const std::filesystem::path link = run.dir.path() / "out.txt";
  std::filesystem::create_symlink(target, link);
  ASSERT_EQ(run.run({"--property", "2"}), kToolDone) << run.err;
  // Without --output the statement goes to standard output, and that text is what the file must
  // hold.
  const std::string expected = run.out;
  ASSERT_EQ(run.run({"--property", "2", "--output", link.string()}), kToolDone) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), target);
  EXPECT_EQ(read_text(target), expected);
  EXPECT_EQ(mode_of(target), private_mode);
  // A staged file left next to the link's target would show up here.
  EXPECT_EQ(entries_of(elsewhere.path()), std::vector<std::string>{"private.txt"});

  const std::filesystem::path statements = run.dir.path() / "statements";
  ASSERT_EQ(run.run({"--property", "all", "--output", statements.string()}), kToolDone) << run.err;
  const std::vector<std::string> names = entries_of(statements);
  ASSERT_FALSE(names.empty());
  const std::string linked_name = names.front();
  const std::string first = read_text(statements / linked_name);
  std::filesystem::remove(statements / linked_name);
  // The target still holds the earlier statement, so it is set back to "old"; otherwise it could
  // match without having been written.
  testing::write_bytes(target, {'o', 'l', 'd'});
  std::filesystem::create_symlink(target, statements / linked_name);
  ASSERT_EQ(run.run({"--property", "all", "--output", statements.string()}), kToolDone) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(statements / linked_name));
  EXPECT_EQ(read_text(target), first);
  EXPECT_EQ(mode_of(target), private_mode);
  EXPECT_EQ(entries_of(statements), names);
}

// What is no regular file, and any of the nine files of a year the year
// list names, through whatever name, is refused with the reason before
// anything is written, and left as it was.
TEST(ToolStatement, OutputsThatAreNoPlainFileOrAYearsFileAreRefused) {
  StatementRun run;
  testing::write_tool_year(run.dir.path(), {1991, 'C', 40, 0, 3});
  // 1992 on drive D as well: its journal and change log are kept too; and
  // 1993, none of whose files is there yet, by their names.
  std::vector<uint8_t> year_list = testing::read_bytes(run.dir.path() / "MVND");
  // The year list has one byte for each year, holding its drive letter. Giving 1992 and 1993 a
  // drive is enough for their file names to count as data files.
  year_list[static_cast<std::size_t>(index_of_year(1992))] = 'D';
  year_list[static_cast<std::size_t>(index_of_year(1993))] = 'D';
  testing::write_bytes(run.dir.path() / "MVND", year_list);
  std::filesystem::create_directory(run.dir.path() / "D");
  testing::write_bytes(run.dir.path() / "D" / "MVN1992J", {1, 2, 3});
  testing::write_bytes(run.dir.path() / "D" / "MVN1992L", {4, 5});
  testing::write_bytes(run.dir.path() / "C" / "MVN1991L", {6});
  const std::filesystem::path folder = run.dir.path() / "C";
  ASSERT_EQ(::mkfifo((run.dir.path() / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(run.dir.path() / "folder");
  // A hard link has a path that says nothing about the year, so it can be recognised only by being
  // the same file as the journal.
  std::filesystem::create_hard_link(folder / "MVN1991J", run.dir.path() / "hard");
  std::filesystem::create_symlink(folder / "MVN1991B", run.dir.path() / "soft");
  // Leads to a file that does not exist yet, so there is no file to compare and the refusal must
  // rest on the name the link leads to. The lower-case mvn1993j below likewise has to be matched
  // without regard to case.
  std::filesystem::create_symlink(run.dir.path() / "D" / "MVN1993B", run.dir.path() / "ahead");
  struct Case {
    std::string output;
    std::string format;
    const char* said;
  };
  std::vector<Case> cases = {
      {(run.dir.path() / "fifo").string(), "text", "Is a FIFO"},
      {(run.dir.path() / "folder").string(), "csv", "Is a Directory"},
      {(folder / "MVN1991J").string(), "csv", "a file of 1991"},
      {(folder / "MVN1991L").string(), "text", "a file of 1991"},
      {(folder / "MVN1991S").string(), "pdf", "a file of 1991"},
      {(run.dir.path() / "hard").string(), "csv", "a file of 1991"},
      {(run.dir.path() / "soft").string(), "text", "a file of 1991"},
      {(run.dir.path() / "D" / "MVN1992J").string(), "csv", "a file of 1992"},
      {(run.dir.path() / "D" / "MVN1992L").string(), "text", "a file of 1992"},
      {(run.dir.path() / "MVND").string(), "text", "the year list"},
      {(run.dir.path() / "D" / "MVN1993L").string(), "csv", "a file of 1993"},
      {(run.dir.path() / "D" / "mvn1993j").string(), "csv", "a file of 1993"},
      {(run.dir.path() / "ahead").string(), "text", "a file of 1993"},
  };
  const TempDir devices;
  // Where no device can be had for the test, this case is left out and the others still run.
  if (const auto device = testing::device_to_name(devices)) {
    cases.push_back({device->string(), "text", "Is a Device"});
  }
  std::map<std::string, std::vector<uint8_t>> before;
  for (const std::filesystem::path& directory : {run.dir.path(), folder, run.dir.path() / "D"}) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      // Links to regular files pass this test too and are read through. The FIFO must stay out,
      // since reading it would wait for a writer that never comes.
      if (entry.is_regular_file()) before[entry.path()] = testing::read_bytes(entry.path());
    }
  }
  const std::vector<std::string> names_before = entries_of(run.dir.path());
  for (const Case& c : cases) {
    EXPECT_EQ(run.run({"--property", "2", "--format", c.format, "--output", c.output}), kToolFailed)
        << c.output;
    EXPECT_NE(run.err.find(c.output + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // Unchanged files alone could also mean written and put back; a count of zero shows that no
    // write was begun on the drives.
    EXPECT_EQ(run.write_points, 0) << c.output;
  }
  for (const auto& [path, bytes] : before) EXPECT_EQ(testing::read_bytes(path), bytes) << path;
  EXPECT_EQ(entries_of(run.dir.path()), names_before);
  EXPECT_EQ(entries_of(folder).size(), 9u);
  EXPECT_EQ(entries_of(run.dir.path() / "D"), (std::vector<std::string>{"MVN1992J", "MVN1992L"}));
  EXPECT_EQ(std::filesystem::status(run.dir.path() / "fifo").type(),
            std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_symlink(run.dir.path() / "soft"));

  // One statement of a directory's that may not be written: none is.
  const std::filesystem::path statements = run.dir.path() / "statements";
  std::filesystem::create_directory(statements);
  // Takes the name that property 7's statement will have. Property 2 comes before it, so checking
  // and writing one statement at a time would leave files behind; the directory must hold the FIFO
  // alone.
  ASSERT_EQ(::mkfifo((statements / "007-70-MAIN-ST-UNIT-8.txt").c_str(), 0644), 0);
  EXPECT_EQ(run.run({"--property", "all", "--output", statements.string()}), kToolFailed);
  EXPECT_NE(run.err.find("007-70-MAIN-ST-UNIT-8.txt: Is a FIFO"), std::string::npos) << run.err;
  EXPECT_EQ(run.write_points, 0);
  EXPECT_EQ(entries_of(statements), std::vector<std::string>{"007-70-MAIN-ST-UNIT-8.txt"});
}

// A name planted where the old fixed staging name was, or where the
// unique name's pattern is, is never written through, and a write or a
// commit that fails leaves the old output and no staged file behind.
TEST(ToolStatement, StagedOutputsAreFreshAndGoneAfterAFailure) {
  StatementRun run;
  testing::write_tool_year(run.dir.path(), {1991, 'C', 40, 0, 3});
  const TempDir elsewhere;
  const std::filesystem::path victim = elsewhere.path() / "victim";
  testing::write_bytes(victim, {'v'});
  const std::filesystem::path out = run.dir.path() / "out.txt";
  // Hard links share the victim's contents, so a write through either planted name would change
  // its "v". The FIFO below would instead hold up a run that opened it for writing.
  std::filesystem::create_hard_link(victim, out.string() + ".part");
  std::filesystem::create_hard_link(victim, out.string() + ".stage-XXXXXX");
  ASSERT_EQ(::mkfifo((out.string() + ".stage-000000").c_str(), 0644), 0);
  const std::filesystem::path statements = run.dir.path() / "statements";
  std::filesystem::create_directory(statements);
  ASSERT_EQ(run.run({"--property", "2", "--output", out.string()}), kToolDone) << run.err;
  EXPECT_EQ(read_text(victim), "v");
  const std::string written = read_text(out);
  EXPECT_TRUE(written.starts_with("FIRST NATIONAL")) << written;
  // Taken after the good run, so it holds the planted names and out.txt. After each fault the
  // directory must list exactly these again.
  const std::vector<std::string> names = entries_of(run.dir.path());

  struct Fault {
    const char* what;
    std::function<void(Drives&)> set;
    std::vector<std::string> args;
  };
  const Fault faults[] = {
      {"a short write", [](Drives& drives) { drives.fail_write("out.txt", 1); }, {}},
      {"a failed commit", [](Drives& drives) { drives.fail_commit("out.txt", 1); }, {}},
      {"a short write of a PDF",
       [](Drives& drives) { drives.fail_write("out.txt", 1); },
       {"--format", "pdf"}},
      {"one statement of many",
       [](Drives& drives) { drives.fail_write("007-70-MAIN-ST-UNIT-8.txt", 1); },
       {"--property", "all", "--output", statements.string()}},
  };
  for (const Fault& fault : faults) {
    run.setup = fault.set;
    std::vector<std::string> args = {"--property", "2", "--output", out.string()};
    args.insert(args.end(), fault.args.begin(), fault.args.end());
    EXPECT_EQ(run.run(args), kToolFailed) << fault.what;
    EXPECT_NE(run.err.find("cannot be written"), std::string::npos) << run.err;
    // The old statement must survive whole, whether the fault struck while writing or at the
    // commit.
    EXPECT_EQ(read_text(out), written) << fault.what;
    EXPECT_EQ(entries_of(run.dir.path()), names) << fault.what;
    // For the run over all properties this means that statements written without fault are not put
    // in place either once one of them fails.
    EXPECT_TRUE(entries_of(statements).empty()) << fault.what;
  }
  // setup stays in force from run to run, so it has to be cleared before a run that should
  // succeed.
  run.setup = nullptr;
  ASSERT_EQ(run.run({"--property", "all", "--output", statements.string()}), kToolDone) << run.err;
  for (const std::string& name : entries_of(statements)) {
    EXPECT_EQ(name.find(".stage-"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace morvane
