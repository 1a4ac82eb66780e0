// morvane-tool: its plain functions on years built in memory, and its
// commands on years written to disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "journal/records.h"
#include "journal/year_transactions.h"
#include "lists/list_file.h"
#include "support/harness.h"
#include "support/tool_year.h"
#include "tool/balance_report.h"
#include "tool/export_lines.h"
#include "tool/integrity_check.h"
#include "tool/tool_commands.h"
#include "tool/tool_files.h"

namespace morvane {
namespace {

using testing::TempDir;

// Packs one two-bit code per bank into bits 2 to 7 and leaves bits 0 and 1 clear; tests that need
// a deleted record OR kDeletedBit in afterwards. With receipt as 1 and not used as 3, a receipt
// into bank 1 is 4 + 48 + 192 = 244.
uint8_t flags_of(uint8_t bank1, uint8_t bank2, uint8_t bank3) {
  return static_cast<uint8_t>((bank1 << 2) | (bank2 << 4) | (bank3 << 6));
}

// A year in memory: blank lists with a few names, files named by their letter.
struct MemoryYear {
  // The journal bytes are not filled by the constructor, so the first record added is transaction
  // 1 and the numbers in the expected texts follow the order of the add calls.
  YearData data;

  MemoryYear() {
    data.year = 1991;
    // A finding is printed with the name of its file, so these one-letter names are why the
    // expected lines below start with "S:", "J:" or "B:" where a year on disk shows a full path.
    for (int at = 0; at < 8; ++at) data.names[at] = std::string(1, kDataFileLetters[at]);
    for (DataFile list :
         {DataFile::property_list, DataFile::account_list, DataFile::payor_payee_list}) {
      ListImage image{};
      make_blank_list(image);
      data.of(list).assign(image.begin(), image.end());
    }
    // One blank record opens the special, comment and breakdown files. Special and comment records
    // count from 1, so the first text a test appends is record 2; breakdown records count from 0,
    // so the first share appended is record 1.
    data.of(DataFile::special).assign(kSpecialRecordSize, ' ');
    data.of(DataFile::comment).assign(kCommentRecordSize, ' ');
    data.of(DataFile::address).assign(kBlankAddressFileSize, 0);
    data.of(DataFile::breakdown).assign(kBreakdownRecordSize, ' ');
    name(DataFile::property_list, 7, "OAK AVENUE, NORTH");
    name(DataFile::property_list, 9, "ELM: 9");
    name(DataFile::account_list, 1, "RENT");
    name(DataFile::account_list, 2, "REPAIRS");
    name(DataFile::payor_payee_list, 4, "SMITH & SONS");
    // name() changes only bytes, so the lists must be loaded from them once all the names are in.
    sync();
  }
  // Overwrites the start of the item's record and neither checks the length nor blanks what was
  // there: the text has to fit the name field, and a shorter second name would keep the tail of
  // the first. Call sync() afterwards, or data.lists still holds the old names.
  void name(DataFile list, int item, const std::string& text) {
    std::copy(text.begin(), text.end(), data.of(list).begin() + item_record_offset(item));
  }
  // Brings the recorded sizes and the loaded lists back in line with the bytes. Whatever edits
  // data.of(...) directly must call this before checking; equally, it undoes sizes or list changes
  // a test has set by hand, so those have to come after the last add, chain or text.
  void sync() {
    for (int at = 0; at < 8; ++at) data.sizes[at] = static_cast<int64_t>(data.bytes[at].size());
    load_year_lists(data);
  }
  // Appends at the end, so a transaction's number is its place in the order of calls, deleted ones
  // included.
  void add(const JournalRecord& record) {
    const JournalBytes bytes = encode(record);
    data.of(DataFile::journal).insert(data.of(DataFile::journal).end(), bytes.begin(), bytes.end());
    sync();
  }
  // Appends a chain of (property, amount) shares; returns the record's property field.
  uint16_t chain(std::initializer_list<std::pair<uint8_t, int32_t>> shares) {
    std::vector<uint8_t>& file = data.of(DataFile::breakdown);
    // Records count from 0, so the present count is the number of the first new record: 1 when the
    // file holds only its blank record.
    const auto first = static_cast<uint32_t>(file.size() / kBreakdownRecordSize);
    uint32_t r = first;
    for (const auto& [property, amount] : shares) {
      // Each share links to the record after it and the last one links to 0, which ends the chain.
      // Two shares from record 1 give record 1 a link of 2, and record 2, where 2 + 1 equals 1 +
      // 2, a link of 0.
      const bool last = r + 1 == first + shares.size();
      const BreakdownBytes bytes =
          encode(BreakdownRecord{static_cast<uint16_t>(last ? 0 : r + 1), property, 0, amount});
      file.insert(file.end(), bytes.begin(), bytes.end());
      ++r;
    }
    sync();
    // A property field above kAllocationBase names the head of a chain instead of a property. An
    // empty list of shares appends nothing, and the field returned then names a record that is not
    // there yet.
    return static_cast<uint16_t>(kAllocationBase + first);
  }
  // Appends one fixed-width record, padding the value with blanks or cutting it to `size`, and
  // returns the number a journal link needs. `size` has to be the record size of that file, or the
  // records after it no longer line up.
  uint16_t text(DataFile file, int size, const std::string& value) {
    std::vector<uint8_t>& bytes = data.of(file);
    std::string record = value;
    record.resize(static_cast<std::size_t>(size), ' ');
    bytes.insert(bytes.end(), record.begin(), record.end());
    sync();
    // The count after appending is the new record's number, since these files count from 1: a
    // 70-byte blank comment and one more make 140 / 70 = 2.
    return static_cast<uint16_t>(bytes.size() / static_cast<std::size_t>(size));
  }
};

// A receipt into bank 1 from payor/payee 4 for account 1, both of which MemoryYear names, so that
// a check finds nothing wrong with them. `property` takes a plain property number or the value
// chain() returns.
JournalRecord receipt(int32_t amount, uint16_t property, uint8_t month = 1, uint8_t day = 5) {
  JournalRecord record;
  record.flags = flags_of(kReceipt, kNotUsed, kNotUsed);
  record.amount = amount;
  record.property = property;
  record.month = month;
  record.day = day;
  record.payor_payee = 4;
  record.account = 1;
  return record;
}

// A drive may be given in either case, with or without its colon and backslash; naming the MVN
// folder as well selects a different code for the same drive.
TEST(ToolValues, DriveNamesAmountsAndDates) {
  EXPECT_EQ(drive_code_named("D"), uint8_t{'D'});
  EXPECT_EQ(drive_code_named("d:"), uint8_t{'D'});
  EXPECT_EQ(drive_code_named("D:\\"), uint8_t{'D'});
  EXPECT_EQ(drive_code_named("d:\\mvn"), uint8_t{32});  // Alt+D
  EXPECT_EQ(drive_code_named("D:/MVN/"), uint8_t{32});
  // Refused are an empty name, a digit, a folder other than MVN, two letters, and the MVN folder
  // without a slash after the colon.
  for (const char* wrong : {"", "1", "D:\\X", "DD", "D:MVN"}) {
    EXPECT_EQ(drive_code_named(wrong), std::nullopt) << wrong;
  }
  // Amounts are in cents. -5 shows that the sign is kept when the whole part is 0, and the lowest
  // 32-bit and 64-bit values are there because their positive counterparts do not fit the same
  // type.
  const std::pair<int64_t, const char*> amounts[] = {
      {0, "0.00"},
      {-5, "-0.05"},
      {100'000, "1,000.00"},
      {-999'999'999, "-9,999,999.99"},
      {INT32_MIN, "-21,474,836.48"},
      {int64_t{1} << 40, "10,995,116,277.76"},
      // Either side of the widest amount written in 32 bits, and the ends of 64.
      {4'294'967'295, "42,949,672.95"},
      {4'294'967'296, "42,949,672.96"},
      {-100'000'000, "-1,000,000.00"},
      {INT64_MAX, "92,233,720,368,547,758.07"},
      {INT64_MIN, "-92,233,720,368,547,758.08"},
  };
  for (const auto& [cents, text] : amounts) EXPECT_EQ(amount_text(cents), text) << cents;
  // The plain form has no thousands separators, which lets the CSV and JSON carry amounts as bare
  // numbers.
  EXPECT_EQ(plain_amount_text(INT32_MIN), "-21474836.48");
  EXPECT_EQ(plain_amount_text(INT64_MIN), "-92233720368547758.08");
  EXPECT_EQ(plain_amount_text(1'000), "10.00");
  // The second argument is true for 1992, which has a 2/29, and false for 1991, where the same
  // date comes back empty below.
  EXPECT_EQ(iso_date(1991, false, 2, 28), "1991-02-28");
  EXPECT_EQ(iso_date(1992, true, 2, 29), "1992-02-29");
  // A date that does not exist gives an empty string: 2/29 outside a leap year, months 13 and 0,
  // 4/31 and day 0.
  for (auto [month, day] : {std::pair{2, 29}, {13, 1}, {0, 1}, {4, 31}, {1, 0}}) {
    EXPECT_EQ(iso_date(1991, false, static_cast<uint8_t>(month), static_cast<uint8_t>(day)), "");
  }
}

// Names in the journal formats lose the comma, colon and semicolon: each turns into a blank, runs
// of blanks shrink to one and the ends are trimmed. The full stop after INC stays.
TEST(ToolValues, NamesAreQuotedForEachFormat) {
  EXPECT_EQ(journal_name("A & B,  INC.: X;Y "), "A & B INC. X Y");
  EXPECT_EQ(journal_name("CAF\x82\x01"), "CAF\xC3\xA9");         // é, a control byte blanked
  EXPECT_EQ(journal_name(" \x7f:\x01 A\t\xff "), "A \xC2\xA0");  // NBSP is no blank
  EXPECT_EQ(csv_field("PLAIN"), "PLAIN");
  // A field is quoted only when it needs it, here for its comma and quotes, and a quote inside is
  // doubled.
  EXPECT_EQ(csv_field("A, \"B\""), "\"A, \"\"B\"\"\"");
  EXPECT_EQ(json_string("A \"B\" \\ \x01"), "\"A \\\"B\\\" \\\\ \\u0001\"");
}

// A kind needs exactly one receipt, one disbursement, or one of each in different banks. Two
// receipts, no bank in use, or a code of 0 beside a good receipt all count as damaged.
TEST(ToolTransactions, KindsFromTheBankCodes) {
  struct Case {
    uint8_t flags;
    TransactionKind kind;
    // For a transfer this is the bank that receives; a damaged record has 0.
    int bank;
    // Set only for a transfer, to the bank the money leaves: with bank 1 disbursing and bank 3
    // receiving, bank is 3 and from_bank is 1.
    int from_bank;
  } cases[] = {
      {flags_of(kReceipt, kNotUsed, kNotUsed), TransactionKind::receipt, 1, 0},
      {flags_of(kNotUsed, kNotUsed, kDisbursement), TransactionKind::disbursement, 3, 0},
      {flags_of(kDisbursement, kNotUsed, kReceipt), TransactionKind::transfer, 3, 1},
      {flags_of(kReceipt, kReceipt, kNotUsed), TransactionKind::damaged, 0, 0},
      {flags_of(kNotUsed, kNotUsed, kNotUsed), TransactionKind::damaged, 0, 0},
      {flags_of(0, kNotUsed, kReceipt), TransactionKind::damaged, 0, 0},
  };
  for (const Case& c : cases) {
    JournalRecord record;
    record.flags = c.flags;
    const BankSides sides = bank_sides(record);
    EXPECT_EQ(sides.kind, c.kind) << int{c.flags};
    EXPECT_EQ(sides.bank, c.bank) << int{c.flags};
    EXPECT_EQ(sides.from_bank, c.from_bank) << int{c.flags};
  }
}

TEST(ToolTransactions, SharesAsTheAllocationIsLoaded) {
  MemoryYear year;
  // Property 7 twice (the later counts), property 0 and 251 count for none.
  const uint16_t head = year.chain({{9, 300}, {7, 100}, {0, 5}, {7, 250}});
  year.chain({{251, 1}});
  const BreakdownImage breakdown(year.data.of(DataFile::breakdown));
  const std::vector<Share> shares = shares_of(receipt(555, head), breakdown);
  // Four records come down to two shares, ordered by property and not by place in the chain: 7
  // with its later 250, then 9 with 300.
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0].property, 7);
  EXPECT_EQ(shares[0].amount, 250);
  EXPECT_EQ(shares[1].property, 9);
  EXPECT_EQ(shares[1].amount, 300);
  // 555 - 250 - 300 = 5: neither the first amount of property 7 nor the share of property 0 is
  // counted as allocated.
  EXPECT_EQ(unallocated_amount(receipt(555, head), shares), 5);
  // A chain that rises for a while before a lower property comes, and one
  // that rises throughout, past a property that counts for none.
  const auto properties_and_amounts = [&](uint16_t first) {
    std::vector<std::pair<int, int32_t>> got;
    // Made inside the call because chain() has appended records since `breakdown` was built; the
    // chain passed as the argument is already in the file by the time this runs.
    const BreakdownImage image(year.data.of(DataFile::breakdown));
    for (const Share& share : shares_of(receipt(100, first), image)) {
      got.emplace_back(share.property, share.amount);
    }
    return got;
  };
  using Got = std::vector<std::pair<int, int32_t>>;
  EXPECT_EQ(properties_and_amounts(year.chain({{2, 10}, {5, 20}, {3, 30}})),
            (Got{{2, 10}, {3, 30}, {5, 20}}));
  // Property 0 in the middle is dropped without disturbing the order of the shares around it.
  EXPECT_EQ(properties_and_amounts(year.chain({{1, 5}, {0, 7}, {4, 6}})), (Got{{1, 5}, {4, 6}}));
  // A single property, none, and a chain past the end.
  EXPECT_EQ(shares_of(receipt(10, 7), breakdown)[0].amount, 10);
  // Outside a chain, property 0 does give a share, unlike property 0 within one; a head past the
  // end of the file gives no shares at all.
  EXPECT_EQ(shares_of(receipt(10, 0), breakdown)[0].property, 0);
  EXPECT_TRUE(shares_of(receipt(10, 900), breakdown).empty());
}

// Five transactions, of which three are exported, one is dropped silently as deleted and one is
// reported as skipped. The same year then goes through each format.
TEST(ToolExport, JournalFormsOfEachKind) {
  MemoryYear year;
  JournalRecord first = receipt(100'000, year.chain({{7, 60'000}, {9, 40'000}}));
  first.check_number = 12;
  first.comment_link = year.text(DataFile::comment, kCommentRecordSize, "PAID, IN FULL");
  // A cleared mark puts the "*" before the bank posting of transaction 1; the payment and the
  // transfer set none and have no star.
  first.cleared_statements = 3;
  year.add(first);
  JournalRecord payment = receipt(5'005, 9, 2, 28);
  payment.flags = flags_of(kNotUsed, kDisbursement, kNotUsed);
  payment.account = 2;
  payment.payor_payee = kSpecialPayorPayee;
  // With the special payor/payee the name comes from this record and not from the list, while the
  // number is still exported, as 251.
  payment.special_link = year.text(DataFile::special, kSpecialRecordSize, "ONE-OFF; VISITOR");
  year.add(payment);
  JournalRecord transfer = receipt(1'000, 0, 3, 1);
  transfer.flags = flags_of(kDisbursement, kReceipt, kNotUsed);
  // The transfer has neither payor/payee nor property, so its entry shows only the two banks and
  // its CSV row leaves those columns empty.
  transfer.payor_payee = 0;
  year.add(transfer);
  JournalRecord deleted = receipt(777, 7);
  deleted.flags |= kDeletedBit;
  year.add(deleted);
  year.add(receipt(1, 7, 2, 30));  // no such date: left out

  std::vector<ExportSkip> skipped;
  const std::string hledger = export_year(year.data, ExportFormat::hledger, Settings{}, &skipped);
  // Receipts credit income and payments debit expenses, so that each entry sums to zero: 1,000.00
  // - 600.00 - 400.00 for the first. The shares get a posting each, with the property below it,
  // and names appear without their commas and colons.
  EXPECT_EQ(hledger,
            "1991-01-05 (1) SMITH & SONS\n"
            "    ; payor-payee: 4 SMITH & SONS\n"
            "    ; account: 1 RENT\n"
            "    ; check: 12\n"
            "    ; PAID, IN FULL\n"
            "    * assets:bank1                      $1,000.00\n"
            "    income:RENT                         $-600.00\n"
            "    ; property: 7 OAK AVENUE NORTH\n"
            "    income:RENT                         $-400.00\n"
            "    ; property: 9 ELM 9\n"
            "\n"
            "1991-02-28 (2) ONE-OFF VISITOR\n"
            "    ; payor-payee: 251 ONE-OFF VISITOR\n"
            "    ; account: 2 REPAIRS\n"
            "    assets:bank2                        $-50.05\n"
            "    expenses:REPAIRS                    $50.05\n"
            "    ; property: 9 ELM 9\n"
            "\n"
            "1991-03-01 (3) Transfer from bank 1 to bank 2\n"
            "    assets:bank2                        $10.00\n"
            "    assets:bank1                        $-10.00\n"
            "\n");
  // Only the impossible date is reported. Its number is 5 because the deleted transaction 4 still
  // takes a number.
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].transaction, 5u);
  EXPECT_EQ(skipped[0].reason, "its date 2/30 does not exist");

  const std::string ledger = export_year(year.data, ExportFormat::ledger, Settings{});
  // The ledger form writes its dates with slashes where hledger has dashes.
  EXPECT_EQ(ledger.substr(0, 11), "1991/01/05 ");

  // CSV has a row for each share, so transaction 1 takes two rows, each with the full amount of
  // 1000.00 beside its own share. The line break at the front of the text searched for pins it to
  // the start of a row.
  const std::string csv = export_year(year.data, ExportFormat::csv, Settings{});
  EXPECT_NE(csv.find("\r\n1,1991-01-05,receipt,1,,12,4,SMITH & SONS,7,\"OAK AVENUE, NORTH\",1,"
                     "RENT,1000.00,600.00,600.00,\"PAID, IN FULL\"\r\n"),
            std::string::npos)
      << csv;
  // Names keep their own punctuation here, and the last amount is the share with its sign: -50.05,
  // as money leaves bank 2.
  EXPECT_NE(csv.find("\r\n2,1991-02-28,disbursement,2,,,251,ONE-OFF; VISITOR,9,ELM: 9,2,REPAIRS,"
                     "50.05,50.05,-50.05,\r\n"),
            std::string::npos)
      << csv;
  // A transfer is one row, signed as the receiving bank sees it. Anyone adding up banks has to
  // subtract it from the other bank, as the CSV test further down does.
  EXPECT_NE(csv.find("\r\n3,1991-03-01,transfer,2,1,,,,,,,,10.00,10.00,10.00,\r\n"),
            std::string::npos)
      << csv;

  const std::string json = export_year(year.data, ExportFormat::json, Settings{});
  EXPECT_EQ(json.substr(0, 2), "[\n");
  EXPECT_EQ(json.substr(json.size() - 4), "}\n]\n");
  EXPECT_NE(json.find("\"property\": \"ELM: 9\", \"account_number\": 2, \"account\": \"REPAIRS\", "
                      "\"amount\": 50.05, \"share\": 50.05, \"signed_share\": -50.05"),
            std::string::npos)
      << json;
  // A year without transactions is still a valid, empty JSON array.
  EXPECT_EQ(export_year(MemoryYear().data, ExportFormat::json, Settings{}), "[\n]\n");
}

// 6.00 of 10.00 is allocated. The missing 4.00 gets a posting of its own without a property line,
// since otherwise the entry would not sum to zero; the blank line in the expected text shows that
// nothing follows it.
TEST(ToolExport, AnAllocationShortOfItsAmountStillBalances) {
  MemoryYear year;
  year.add(receipt(1'000, year.chain({{7, 600}})));
  const std::string hledger = export_year(year.data, ExportFormat::hledger, Settings{});
  EXPECT_NE(hledger.find("    income:RENT                         $-6.00\n"
                         "    ; property: 7 OAK AVENUE NORTH\n"
                         "    income:RENT                         $-4.00\n\n"),
            std::string::npos)
      << hledger;
}

TEST(ToolBalances, BanksStatementsAndPropertiesAsTheScreensShowThem) {
  MemoryYear year;
  JournalRecord first = receipt(100'000, year.chain({{7, 60'000}, {9, 40'000}}));
  // Marked as cleared on statement 1, which is why that statement shows 1,000.00 and not the
  // current balance.
  first.cleared_statements = 1;
  year.add(first);
  JournalRecord payment = receipt(5'005, 9);
  payment.flags = flags_of(kNotUsed, kDisbursement, kNotUsed);
  year.add(payment);
  JournalRecord transfer = receipt(1'000, 0);
  transfer.flags = flags_of(kDisbursement, kReceipt, kNotUsed);
  year.add(transfer);
  // Left out of every total: property 7 stays at 600.00, not 607.77.
  JournalRecord deleted = receipt(777, 7);
  deleted.flags |= kDeletedBit;
  year.add(deleted);
  // A negative receipt brings property 9 to 400.00 - 50.05 - 700.00 = -350.05, which calls for the
  // closing line about a negative balance.
  year.add(receipt(-70'000, 9));
  // These changes go into the loaded lists and not the file bytes, so they come after the last
  // add(), whose sync() loads the lists again. Statement dates sit in the account list and bank
  // names in the payor/payee list.
  ListImage& accounts = year.data.lists.of(kAccountList);
  set_statement_date(accounts, 1, 1, {1, 31});
  set_bank_name(year.data.lists.of(kPayorPayeeList), 1, "FIRST NATIONAL");
  const YearBalances balances = year_balances(year.data);
  // Bank 1 is 1,000.00 - 10.00 - 700.00 = 290.00 and bank 2 is 10.00 - 50.05 = -40.05. The
  // transfer cancels out over all banks, so the total of 249.95 equals the two property balances,
  // 600.00 - 350.05.
  EXPECT_EQ(balances_text(year.data, balances, Settings{}),
            "YEAR 1991\n"
            "\n"
            "Bank Account 1  FIRST NATIONAL\n"
            "  Current Balance           $       290.00\n"
            "  Statement 1   1/31/91   $     1,000.00\n"
            "\n"
            "Bank Account 2\n"
            "  Current Balance           $       -40.05\n"
            "\n"
            "Bank Account 3\n"
            "  Current Balance           $         0.00\n"
            "\n"
            "Balance of All Receipts Less All Disbursements $       249.95\n"
            "\n"
            "Property                                      Balance\n"
            "7    OAK AVENUE, NORTH                        $       600.00\n"
            "9    ELM: 9                                   $      -350.05\n"
            "\n"
            "There is a Property With a Negative Balance\n");
  const std::string json = balances_json(year.data, balances);
  EXPECT_NE(json.find("{\"bank\": 1, \"name\": \"FIRST NATIONAL\", \"balance\": 290.00, "
                      "\"statements\": [{\"statement\": 1, \"date\": \"1991-01-31\", "
                      "\"cleared\": 1000.00}]}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"properties\": {\"all\": 249.95, \"each\": [\n"
                      "  {\"property\": 7, \"name\": \"OAK AVENUE, NORTH\", \"balance\": 600.00},\n"
                      "  {\"property\": 9, \"name\": \"ELM: 9\", \"balance\": -350.05}]}"),
            std::string::npos)
      << json;
}

// The baseline for the tests that follow: shares of 600 and 400 match the amount of 1,000, and the
// other receipt names one property that has a name.
TEST(ToolCheck, SoundYearHasNoFindings) {
  MemoryYear year;
  year.add(receipt(1'000, year.chain({{7, 600}, {9, 400}})));
  year.add(receipt(1'000, 7));
  EXPECT_EQ(check_year(year.data), std::vector<Finding>{});
}

TEST(ToolCheck, EveryKindOfInconsistencyWithItsPlace) {
  MemoryYear year;
  const uint16_t head = year.chain({{7, 600}, {9, 300}});  // records 1, 2
  year.add(receipt(1'000, head));                          // 1: adds up to 900
  // The amount matches the 900 of the chain, so the only thing wrong here is that the chain
  // belongs to transaction 1 already. That is reported once, at the first record shared.
  year.add(receipt(900, head));                            // 2: shares records 1, 2
  JournalRecord codes = receipt(5, 7);
  codes.flags = flags_of(kReceipt, kReceipt, kNotUsed);
  year.add(codes);                      // 3
  year.add(receipt(5, 7, 2, 29));       // 4
  JournalRecord links = receipt(5, 8);  // 5: property 8 unnamed
  // The comment file holds just its blank record, so link 9 points past it. Together with the
  // unnamed property, transaction 5 yields two findings.
  links.comment_link = 9;
  year.add(links);
  // The shares add up to the amount, 2 + 3 = 5, so that the backward link is the one finding for
  // this transaction.
  const uint16_t looping = year.chain({{7, 2}, {9, 3}});            // records 3, 4
  year.data.of(DataFile::breakdown)[4 * kBreakdownRecordSize] = 3;  // 4 links back to 3
  year.add(receipt(5, looping));                                    // 6
  year.data.of(DataFile::property_list)[5] = 4;                     // item 5 takes item 4's place
  year.data.of(DataFile::address)[3] = 200;                         // slot past the end
  year.data.of(DataFile::special).push_back(' ');                   // a part record
  // The bytes above were edited directly; without this the special file would still count as 40
  // bytes and the old display order would stay loaded.
  year.sync();
  // The order matters, as the whole vector is compared: file sizes first, then the display order,
  // then the transactions by number, then the address slots.
  const std::vector<std::string> expected = {
      "S: size 41 is not a whole number of 40-byte records",
      "I: items 4 and 5 share display place 4, so the display order is not a permutation",
      "J: record 1: allocation adds up to 9.00, not its amount 10.00",
      "B: record 1 (transaction 2): is in the chain of transaction 1 too",
      "J: record 3: bank codes 1 1 3 make no receipt, disbursement or transfer",
      "J: record 4: date 2/29 does not exist in 1991",
      "J: record 5: comment link 9 is past the end of its file (1 records)",
      "J: record 5: property 8 is an entry without a name",
      "B: record 4 (transaction 6): links back to record 3, so the chain does not rise",
      "E: payor/payee 3: address slot 200 is past the end of the file (3 slots)",
  };
  std::vector<std::string> lines;
  for (const Finding& finding : check_year(year.data)) {
    lines.push_back(finding_line(year.data, finding));
  }
  EXPECT_EQ(lines, expected);
}

// A record two transactions link is written over by either one's
// correction; a file longer than a 16-bit link can name has records no
// transaction can reach (and once had next numbers that wrapped).
TEST(ToolCheck, RecordsTwoTransactionsLinkAndFilesBeyondTheirLinks) {
  MemoryYear year;
  const uint16_t comment = year.text(DataFile::comment, kCommentRecordSize, "RENT");  // 2
  const uint16_t special = year.text(DataFile::special, kSpecialRecordSize, "ACME");  // 2
  const uint16_t head = year.chain({{7, 600}, {9, 400}});                             // 1, 2
  JournalRecord first = receipt(1'000, head);
  first.comment_link = comment;
  year.add(first);  // 1
  JournalRecord named = receipt(5, 7);
  named.payor_payee = kSpecialPayorPayee;
  named.special_link = special;
  year.add(named);  // 2
  // Deleted, and a special link kept from an earlier special payor/payee:
  // a restore and a correction back to special write over both records.
  JournalRecord both = named;
  both.flags |= kDeletedBit;
  both.payor_payee = 4;
  both.comment_link = comment;
  year.add(both);  // 3
  // Enters the chain at its second record. Its amount of 400 equals that record's share, so only
  // the sharing is found, not a wrong sum.
  JournalRecord inside = receipt(400, static_cast<uint16_t>(head + 1));
  year.add(inside);  // 4: its chain is the rest of transaction 1's
  const std::vector<std::string> sound = {
      "C: record 2 (transaction 3): is the comment of transaction 1 too",
      "S: record 2 (transaction 3): is the special payor/payee of transaction 2 too",
      "B: record 2 (transaction 4): is in the chain of transaction 1 too",
  };
  // Checks the year anew on each call, as the sizes are changed between calls.
  auto lines = [&] {
    std::vector<std::string> all;
    for (const Finding& finding : check_year(year.data)) {
      all.push_back(finding_line(year.data, finding));
    }
    return all;
  };
  EXPECT_EQ(lines(), sound);

  // Sizes as on disk, past what the bytes read hold.
  year.data.sizes[static_cast<int>(DataFile::special)] = 65'536 * kSpecialRecordSize;
  // Rounded down to whole records so that no part record is reported as well: 4,294,967,296 / 70
  // gives 61,356,675. The size is too large for 32 bits, so a count kept in 32 bits would wrap.
  year.data.sizes[static_cast<int>(DataFile::comment)] = (int64_t{1} << 32) / 70 * 70;
  year.data.sizes[static_cast<int>(DataFile::breakdown)] = 65'537 * kBreakdownRecordSize;
  std::vector<std::string> expected = {
      "S: holds 65536 records; a link reaches record 65,535 at most",
      "C: holds 61356675 records; a link reaches record 65,535 at most",
      "B: holds 65537 records; a link reaches record 65,535 at most",
  };
  // Oversized files do not stop the rest of the check: the three shared records are still found,
  // after the sizes.
  expected.insert(expected.end(), sound.begin(), sound.end());
  EXPECT_EQ(lines(), expected);
  // The most each file's links can name is no finding.
  year.data.sizes[static_cast<int>(DataFile::special)] = 65'535 * kSpecialRecordSize;
  // Special and comment records count from 1, so link 65,535 reaches the last of 65,535 records.
  // Breakdown records count from 0, so the same link allows 65,536 of them.
  year.data.sizes[static_cast<int>(DataFile::comment)] = 65'535 * kCommentRecordSize;
  year.data.sizes[static_cast<int>(DataFile::breakdown)] = 65'536 * kBreakdownRecordSize;
  EXPECT_EQ(lines(), sound);
}

// Commands on a year on disk.
struct ToolRun {
  TempDir dir;
  // The only variables the tool's drive lookup sees. A drive with no entry here falls back to the
  // folder of its letter under `dir`.
  std::map<std::string, std::string> environment;
  std::string out;
  std::string err;

  // Builds new Drives for each run, so a change to `environment` or to the files takes effect at
  // the next call. `out` and `err` are replaced, so read them before running again.
  int run(const std::vector<std::string>& args) {
    Drives drives(dir.path().string(), [this](const std::string& name) {
      auto found = environment.find(name);
      return found == environment.end() ? std::nullopt : std::optional(found->second);
    });
    std::ostringstream out_stream;
    std::ostringstream err_stream;
    const int status = run_tool(args, drives, Settings{}, out_stream, err_stream);
    out = out_stream.str();
    err = err_stream.str();
    return status;
  }
};

// 400 is the number of transactions: at 24 bytes each the journal is 9,600 bytes, which the test
// of damaged files relies on.
constexpr testing::ToolYearShape kSmallYear{1991, 'C', 400, 1'500, 5};

TEST(ToolCommands, BalancesAgreeWithTheExportedShares) {
  ToolRun tool;
  testing::write_tool_year(tool.dir.path(), kSmallYear);
  ASSERT_EQ(tool.run({"export", "--format=csv"}), kToolDone) << tool.err;
  // Sum each bank's signed rows from the CSV: a transfer's row counts for
  // both banks, any other row once for its bank.
  std::array<int64_t, 4> banks{};
  std::istringstream csv(tool.out);
  std::string line;
  // The header row is read and dropped.
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    std::vector<std::string> fields;
    bool quoted = false;
    fields.emplace_back();
    // Commas count as separators only outside quotes. The quotes themselves are dropped, and so is
    // the carriage return that getline leaves at the end of the row.
    for (char ch : line) {
      if (ch == '"')
        quoted = !quoted;
      else if (ch == ',' && !quoted)
        fields.emplace_back();
      else if (ch != '\r')
        fields.back() += ch;
    }
    ASSERT_EQ(fields.size(), 16u) << line;
    // Amounts have two decimals and no separators, so removing the point gives cents: "-50.05"
    // becomes -5005.
    auto cents = [](std::string text) {
      std::erase(text, '.');
      return std::stoll(text);
    };
    // Field 14 is the signed share. The full amount would be counted once for every share of an
    // allocated transaction.
    banks[std::stoul(fields[3])] += cents(fields[14]);
    if (fields[2] == "transfer") banks[std::stoul(fields[4])] -= cents(fields[14]);
  }
  ASSERT_EQ(tool.run({"balances", "--json", "--year", "1991"}), kToolDone) << tool.err;
  for (int bank = 1; bank <= 3; ++bank) {
    const std::string key = "{\"bank\": " + std::to_string(bank) + ", ";
    const std::size_t at = tool.out.find(key);
    ASSERT_NE(at, std::string::npos) << tool.out;
    // The search starts at this bank's entry, so it finds that bank's balance; 11 is the length of
    // the key with its colon and blank, which leaves the position at the first character of the
    // number.
    const std::size_t balance = tool.out.find("\"balance\": ", at) + 11;
    const std::string text = tool.out.substr(balance, tool.out.find(',', balance) - balance);
    EXPECT_EQ(std::stoll(std::string(text).erase(text.find('.'), 1)), banks[bank]) << bank;
  }
  // The generated year has no change log, which the check mentions without counting it as a fault.
  ASSERT_EQ(tool.run({"check"}), kToolDone) << tool.out;
  EXPECT_EQ(tool.out,
            "No inconsistencies in the files of 1991\n"
            "Change log: none yet (the program starts one when it next opens the year); chain, "
            "replay and anchor not checked\n");
}

TEST(ToolCommands, TheYearIsFoundThroughTheDriveVariableAndDriveOption) {
  ToolRun tool;
  TempDir elsewhere;
  testing::write_tool_year(elsewhere.path(), kSmallYear);
  // MVND names drive C for 1991; drive C is elsewhere/C.
  std::filesystem::copy_file(elsewhere.path() / "MVND", tool.dir.path() / "MVND");
  tool.environment["MORVANE_DRIVE_C"] = (elsewhere.path() / "C").string();
  EXPECT_EQ(tool.run({"check"}), kToolDone) << tool.err;
  // Drive C now leads to a folder that does not exist under the tool's own directory, so the next
  // run can only succeed through --drive.
  tool.environment.clear();
  tool.environment["MORVANE_DRIVE_X"] = (elsewhere.path() / "C").string();
  EXPECT_EQ(tool.run({"check", "--drive", "x:", "--year", "1991"}), kToolDone) << tool.err;
  // Without --drive the year has to be designated in MVND, and only 1991 is.
  EXPECT_EQ(tool.run({"check", "--year", "1992"}), kToolFailed);
  EXPECT_NE(tool.err.find("no drive is designated for 1992"), std::string::npos) << tool.err;
}

TEST(ToolCommands, RefusalsNameTheFileAndExitWithTwo) {
  ToolRun tool;
  testing::write_tool_year(tool.dir.path(), kSmallYear);
  const std::filesystem::path journal = tool.dir.path() / "C" / "MVN1991J";
  {
    // The program holds the year open.
    Drives drives(tool.dir.path().string(), [](const std::string&) { return std::nullopt; });
    File program = drives.open("C:\\MVN1991J", OpenMode::read_write);
    // The holder and the tool share this process, so the lock has to conflict between two opens of
    // one file. It goes with `program` at the end of the block, and the same command then
    // succeeds.
    ASSERT_TRUE(program.try_lock_exclusive());
    EXPECT_EQ(tool.run({"balances"}), kToolFailed);
    EXPECT_EQ(tool.out, "");
    EXPECT_NE(tool.err.find(journal.string() + ": the year is open in the program"),
              std::string::npos)
        << tool.err;
  }
  EXPECT_EQ(tool.run({"balances"}), kToolDone) << tool.err;
  // One missing file of the year is enough to refuse the export, and the message names it.
  std::filesystem::remove(tool.dir.path() / "C" / "MVN1991S");
  EXPECT_EQ(tool.run({"export"}), kToolFailed);
  EXPECT_NE(tool.err.find("MVN1991S: No Such File"), std::string::npos) << tool.err;
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{},
                                                {"frobnicate"},
                                                {"export", "--format", "xml"},
                                                {"check", "--year"},
                                                {"check", "--year", "19x1"},
                                                {"check", "extra", "words"}}) {
    // The empty argument list has no first word to print.
    EXPECT_EQ(tool.run(wrong), kToolFailed) << (wrong.empty() ? "" : wrong[0]);
    EXPECT_NE(tool.err.find("--help"), std::string::npos);
  }
  EXPECT_EQ(tool.run({"--help"}), kToolDone);
  EXPECT_EQ(tool.out, kToolUsage);
}

// Every command reads the line one way: an option's value given after it or
// after '=', the command word wherever it stands among the options, the
// shared options' refusals in the same words, and another command's option
// refused as an unexpected argument.
TEST(ToolCommands, EveryCommandReadsItsArgumentsTheSameWay) {
  ToolRun tool;
  testing::write_tool_year(tool.dir.path(), kSmallYear);
  struct Case {
    // The command word may stand anywhere in the list; run_tool gets the arguments without a
    // program name.
    std::vector<std::string> args;
    int status;
    const char* said;  // the start of standard output when done, else in standard error
  };
  // The cases pair up: the same request in both spellings and orders, then missing or malformed
  // values, then options and words the command does not take. carry-forward has no usage text of
  // its own, so its --help prints the general one.
  const Case cases[] = {
      {{"log", "--year=1991", "--json"}, kToolDone, "[]\n"},
      {{"--year", "1991", "--json", "log"}, kToolDone, "[]\n"},
      {{"statement", "--property=1", "--format=csv"}, kToolDone, "property,property_name,"},
      {{"--property", "1", "--format", "csv", "statement"}, kToolDone, "property,property_name,"},
      {{"--drive=C", "balances"}, kToolDone, "YEAR 1991\n"},
      {{"statement", "--help"}, kToolDone, "Usage: morvane-tool statement"},
      {{"-h", "log"}, kToolDone, "Usage: morvane-tool log"},
      {{"carry-forward", "--help"}, kToolDone, "Usage: morvane-tool COMMAND"},
      {{"export", "--drive"}, kToolFailed, "--drive needs a drive such as D"},
      {{"log", "--drive"}, kToolFailed, "--drive needs a drive such as D"},
      {{"statement", "--property", "1", "--drive"}, kToolFailed, "--drive needs a drive such as D"},
      {{"log", "--year", "19x1"}, kToolFailed, "--year needs a year such as 1991"},
      {{"statement", "--year=", "--property", "1"}, kToolFailed, "--year needs a year"},
      {{"carry-forward", "--year", "1991"}, kToolFailed, "unexpected argument --year"},
      {{"export", "--property", "1"}, kToolFailed, "unexpected argument --property"},
      {{"log", "--since=2026-01-31", "--title", "x"}, kToolFailed, "unexpected argument --title"},
      {{"statement", "--property", "1", "--json"}, kToolFailed, "unexpected argument --json"},
      {{"log", "log"}, kToolFailed, "unexpected argument log"},
      {{"balances", "export"}, kToolFailed, "unexpected argument export"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += arg + " ";
    EXPECT_EQ(tool.run(c.args), c.status) << what << tool.err;
    if (c.status == kToolDone) {
      EXPECT_TRUE(tool.out.starts_with(c.said)) << what << tool.out.substr(0, 80);
    } else {
      EXPECT_NE(tool.err.find(c.said), std::string::npos) << what << tool.err;
      // A refused command line writes nothing to standard output, so a caller that redirects it
      // gets no partial result.
      EXPECT_EQ(tool.out, "") << what;
    }
  }
}

TEST(ToolCommands, DamagedFilesMakeExitOne) {
  ToolRun tool;
  testing::write_tool_year(tool.dir.path(), kSmallYear);
  const std::filesystem::path journal = tool.dir.path() / "C" / "MVN1991J";
  std::vector<uint8_t> bytes = testing::read_bytes(journal);
  // Byte 10 of a record is the month; record 3 starts at 2 * 24 = 48, so this is byte 58. The day
  // is whatever the generator wrote, which is why the messages are matched only up to "13/".
  bytes[journal_offset(3) + 10] = 13;  // month 13 in transaction 3
  // One byte too many makes the size 9,601. The 400 whole records before it are still read and
  // checked.
  bytes.push_back(0);
  testing::write_bytes(journal, bytes);
  EXPECT_EQ(tool.run({"check"}), kToolFoundFaults);
  EXPECT_NE(tool.out.find(journal.string() + ": size 9601 is not a whole number"),
            std::string::npos)
      << tool.out;
  EXPECT_NE(tool.out.find(journal.string() + ": record 3: date 13/"), std::string::npos);
  // The export goes on without the bad transaction, names it in standard error and says so again
  // in its status, so that a script notices the gap.
  EXPECT_EQ(tool.run({"export"}), kToolFoundFaults);
  EXPECT_NE(tool.err.find(journal.string() + ": record 3 left out: its date 13/"),
            std::string::npos)
      << tool.err;
  EXPECT_EQ(tool.out.find("(3)"), std::string::npos);
}

// The year on disk: a comment given to a second transaction and a comment
// file stretched (sparse) to 65,537 records are found, not passed as sound.
TEST(ToolCommands, ASharedCommentAndAFileBeyondItsLinksMakeExitOne) {
  ToolRun tool;
  testing::write_tool_year(tool.dir.path(), kSmallYear);
  const std::filesystem::path journal = tool.dir.path() / "C" / "MVN1991J";
  const std::filesystem::path comments = tool.dir.path() / "C" / "MVN1991C";
  std::vector<uint8_t> bytes = testing::read_bytes(journal);
  constexpr std::size_t kCommentLinkAt = 20;
  std::vector<uint32_t> commented;
  // Stops at two transactions that have a comment and looks only at whole records.
  for (uint32_t n = 1; n * kJournalRecordSize <= bytes.size() && commented.size() < 2; ++n) {
    if (get_u16(&bytes[journal_offset(n) + kCommentLinkAt]) != 0) commented.push_back(n);
  }
  ASSERT_EQ(commented.size(), 2u);
  const std::size_t first = static_cast<std::size_t>(journal_offset(commented[0])) + kCommentLinkAt;
  const std::size_t second =
      static_cast<std::size_t>(journal_offset(commented[1])) + kCommentLinkAt;
  // Copies the two bytes of the link, so the second transaction now names the first one's comment
  // while the rest of its record is unchanged.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(first), 2,
              bytes.begin() + static_cast<std::ptrdiff_t>(second));
  testing::write_bytes(journal, bytes);
  // The added part reads as zeros and takes the file one record further than the 65,536 that a
  // 16-bit number can tell apart.
  std::filesystem::resize_file(comments, 65'537u * kCommentRecordSize);
  EXPECT_EQ(tool.run({"check"}), kToolFoundFaults);
  EXPECT_NE(tool.out.find(comments.string() +
                          ": holds 65537 records; a link reaches record 65,535 at most"),
            std::string::npos)
      << tool.out;
  EXPECT_NE(
      tool.out.find(comments.string() + ": record " + std::to_string(get_u16(&bytes[first])) +
                    " (transaction " + std::to_string(commented[1]) +
                    "): is the comment of transaction " + std::to_string(commented[0]) + " too"),
      std::string::npos)
      << tool.out;
}

// A backup into the year's folder puts its files in place under the
// folder's exclusive hold: the tool reads under the shared one, and refuses
// the mix of two backups that a backup stopped part-way leaves.
TEST(ToolCommands, TheFolderIsHeldWhileReadAndAnUnfinishedSetIsRefused) {
  TempDir dir;
  testing::write_tool_year(dir.path(), kSmallYear);
  const std::filesystem::path folder = dir.path() / "C";
  // Whether a backup could take the folder's hold now, without waiting.
  auto backup_could_hold = [&] {
    // A flock belongs to the open file, so a descriptor opened here conflicts with the tool's own
    // hold even within one process. LOCK_NB returns at once where waiting would hang the test, and
    // close gives up a hold that was obtained.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
  };
  // Every file the tool opens looks its drive up: there the hold is tried.
  int held_while_read = 0;
  Drives drives(dir.path().string(), [&](const std::string& name) -> std::optional<std::string> {
    if (name != "MORVANE_DRIVE_C") return std::nullopt;
    // Runs in the middle of the tool's work: a hold that cannot be had at this moment means the
    // tool has the folder.
    if (!backup_could_hold()) ++held_while_read;
    return folder.string();
  });
  // Does the work of ToolRun::run with the Drives above, whose lookup has to try the lock and not
  // just return a folder.
  auto run = [&](std::string& err) {
    std::ostringstream out_stream;
    std::ostringstream err_stream;
    const int status = run_tool({"check"}, drives, Settings{}, out_stream, err_stream);
    err = err_stream.str();
    return status;
  };
  std::string err;
  ASSERT_EQ(run(err), kToolDone) << err;
  // At least 8, as the drive may be looked up for more than the eight files.
  EXPECT_GE(held_while_read, 8) << "each of the eight files read under the hold";
  EXPECT_TRUE(backup_could_hold()) << "given up at the end";

  const std::filesystem::path record = folder / kSetInstallRecord;
  // The year's files are untouched; the presence of this record, which lists a file still to be
  // put in place, is what makes the tool refuse.
  testing::write_bytes(record, {'M', 'V', 'N', '1', '9', '9', '1', 'J', '\n'});
  EXPECT_EQ(run(err), kToolFailed);
  EXPECT_NE(err.find(record.string() + ": a backup into this folder stopped before all its files"),
            std::string::npos)
      << err;
  std::filesystem::remove(record);
  // Nothing else keeps the refusal alive: once the record is gone the same year is read again.
  EXPECT_EQ(run(err), kToolDone) << err;
}

}  // namespace
}  // namespace morvane
