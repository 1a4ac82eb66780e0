// The listing block: its lines, the clearing texts, the printed form and the
// six screen rows it takes.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "journal/listing_block.h"
#include "journal/transaction_listing.h"
#include "lists/list_file.h"
#include "support/golden.h"
#include "support/harness.h"
#include "test_journal_fixture.h"

namespace morvane {
namespace {

using testing::golden;
using testing::Harness;

// `resize` also shortens, so a text longer than `width` is cut to it. Expected rows built from
// this helper therefore have exactly the given width.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Lists with a few names and statement dates, as the listing examples use them.
ListState sample_lists() {
  // The numbers given names here are the ones the tests put into their records: payor 4,
  // properties 12 and 30, accounts 2 and 9. The other numbers stay blank, which the tests use for
  // entries that print a number without a name.
  ListState lists;
  // Blanking has to come before the setters below, since it would wipe the names and dates they
  // write.
  for (auto& image : lists.images) make_blank_list(image);
  set_item_name(lists.of(kPayorPayeeList), 4, "SMITH REALTY");
  set_item_name(lists.of(kPropertyList), 12, "ELM STREET");
  set_item_name(lists.of(kPropertyList), 30, "OAK AVENUE");
  set_item_name(lists.of(kAccountList), 2, "RENT");
  set_item_name(lists.of(kAccountList), 9, "REPAIRS");
  // The arguments are bank, statement number and {month, day}. The dates are kept in the account
  // list, so bank 1's statement 3 reads 3/31, bank 2's statement 1 reads 1/15 and bank 3's
  // statement 14 reads 12/31.
  set_statement_date(lists.of(kAccountList), 1, 3, {3, 31});
  set_statement_date(lists.of(kAccountList), 2, 1, {1, 15});
  set_statement_date(lists.of(kAccountList), 3, 14, {12, 31});
  return lists;
}

// Only the year is set. Date order and currency keep the defaults of `ListingSettings`, and the
// expected lines beginning "3/5/92" with a "$" rely on those being month first and dollar.
ListingSettings settings_92() {
  ListingSettings settings;
  settings.year_two_digits = "92";
  return settings;
}

// The amount is in cents and each bank argument says what the transaction does to that bank. One
// bank in use makes a receipt or a disbursement; one receiving and one disbursing make a transfer.
// The date is 3/5, two different numbers, so a swapped date order shows.
CurrentTransaction transaction(int32_t amount, uint8_t bank1, uint8_t bank2 = kNotUsed,
                               uint8_t bank3 = kNotUsed) {
  CurrentTransaction current;
  current.record = testing::journal_record(amount, bank1, bank2, bank3);
  current.record.month = 3;
  current.record.day = 5;
  return current;
}

// Payor 4, property 12 and account 2 resolve through `sample_lists` to SMITH REALTY, ELM STREET
// and RENT; other lists would leave those names out of the expected lines.
CurrentTransaction receipt_in_bank_2() {
  CurrentTransaction current = transaction(123456, kNotUsed, kReceipt);
  current.record.payor_payee = 4;
  current.record.property = 12;
  current.record.account = 2;
  current.comment = "JANUARY RENT";
  return current;
}

TEST(ListingBlock, ReceiptLines) {
  ListState lists = sample_lists();
  ListingBlock block = listing_block(receipt_in_bank_2(), 7, lists, settings_92());
  EXPECT_EQ(block.kind, ListingKind::receipt);
  // The 80 cells divide into 50 of text, a "$" with a 13-character amount up to column 63, two
  // blanks, and 14 cells for the disbursement amount from column 66. A receipt leaves the last 16
  // blank.
  EXPECT_EQ(block.first_line, "3/5/92    Ck#      Receive in Bank 2              $     1,234.56" +
                                  std::string(16, ' '));
  EXPECT_EQ(block.first_line.find('$'), 50u);
  EXPECT_EQ(block.first_line.size(), 80u);
  // The payor text begins at column 21 whatever the length of the transaction number, and the name
  // at column 40, so a 40-character name ends the row at 80.
  EXPECT_EQ(block.body[0], "Transaction 7        Payor/Payee: (4  ) " + padded("SMITH REALTY", 40));
  // Body lines below the first stop at 65 characters, which leaves columns 65 to 79 for a clearing
  // text of up to 15, such as "Clrd Bk#3 12/31".
  EXPECT_EQ(block.body[1], padded("Property: (12 ) ELM STREET", 65));
  EXPECT_EQ(block.body[2], padded("Account: (2  ) RENT", 65));
  // "Not Clrd Bk#2" has 13 characters; the two leading blanks bring it to the full 15 of the
  // clearing column.
  EXPECT_EQ(block.clearing[2], "  Not Clrd Bk#2");
  EXPECT_EQ(block.comment_line, "Comment: JANUARY RENT");
}

TEST(ListingBlock, FirstLineOfEachKind) {
  // Carries just the two settings that vary between cases. The loop copies them over
  // `settings_92`, so the year stays 92 in all of them.
  struct Case {
    const char* what;
    CurrentTransaction transaction;
    Settings settings;
    std::string line;
  };
  // A disbursement is stored negative and printed with its sign: -5000 becomes "-50.00" in the
  // column at 66, after 22 more blanks than the 44 characters of text need.
  CurrentTransaction check = transaction(-5000, kDisbursement);
  check.record.check_number = 1234;
  check.record.month = 12;
  check.record.day = 25;
  // Bank 1 pays and bank 3 receives, so the line names bank 1 first and shows the same 1.00 in
  // both amount columns.
  CurrentTransaction transfer = transaction(100, kDisbursement, kNotUsed, kReceipt);
  const Case cases[] = {
      {"disbursement with a check",
       check,
       {},
       "12/25/92  Ck#1234  Disburse From Bank 1     " + std::string(22, ' ') + "$       -50.00"},
      {"day first",
       transaction(0, kReceipt),
       {false, '$'},
       "5/3/92    Ck#      Receive in Bank 1              $         0.00" + std::string(16, ' ')},
      {"pound sign",
       transaction(-1, kNotUsed, kNotUsed, kDisbursement),
       {true, kPoundSign},
       "3/5/92    Ck#      Disburse From Bank 3     " + std::string(22, ' ') + "\x9c        -0.01"},
      {"transfer from bank 1 to bank 3",
       transfer,
       {},
       "3/5/92    Ck#      Transfer Bank 1 to Bank  3     $         1.00  $         1.00"},
  };
  ListState lists = sample_lists();
  for (const Case& c : cases) {
    ListingSettings settings = settings_92();
    settings.month_first = c.settings.month_first;
    settings.currency = c.settings.currency;
    ListingBlock block = listing_block(c.transaction, 1, lists, settings);
    EXPECT_EQ(block.first_line, c.line) << c.what;
    EXPECT_EQ(block.first_line.size(), 80u) << c.what;
  }
}

TEST(ListingBlock, NamesSpecialAllocatedAndNumbersThatNameNothing) {
  ListState lists = sample_lists();
  CurrentTransaction special = transaction(100, kDisbursement);
  // The special payor's name comes from the transaction itself, not from the list, and "SPC" takes
  // the place of the number.
  special.record.payor_payee = kSpecialPayorPayee;
  special.record.special_link = 2;
  special.special_name = padded("ONE-OFF PLUMBER", 40);
  // A property number above `kAllocationBase` stands for a split transaction, so it prints as "*"
  // with a fixed text rather than being looked up.
  special.record.property = kAllocationBase + 1;
  // Account 255 has no name to find: the number is still printed, and the name part is blank.
  special.record.account = 255;
  ListingBlock block = listing_block(special, 12, lists, settings_92());
  EXPECT_EQ(block.body[0],
            "Transaction 12       Payor/Payee: (SPC) " + padded("ONE-OFF PLUMBER", 40));
  EXPECT_EQ(block.body[1], padded("Property: (*  ) Allocated to Several Properties", 65));
  EXPECT_EQ(block.body[2], padded("Account: (255) ", 65));
  EXPECT_EQ(block.comment_line, "Comment: ");

  // Covers numbers without a name in all three fields, 252 and the untouched 0. Transaction 9999
  // shows that a four-digit number does not push the payor text out of its column.
  CurrentTransaction nothing = transaction(100, kReceipt);
  nothing.record.payor_payee = 252;
  block = listing_block(nothing, 9999, lists, settings_92());
  EXPECT_EQ(block.body[0], "Transaction 9999     Payor/Payee: (252) " + std::string(40, ' '));
  EXPECT_EQ(block.body[1], padded("Property: (0  ) ", 65));
  EXPECT_EQ(block.body[2], padded("Account: (0  ) ", 65));
}

TEST(ListingBlock, ClearingTexts) {
  ListState lists = sample_lists();
  const ListImage& accounts = lists.of(kAccountList);
  struct Case {
    int bank;
    int statement;
    const char* text;
  };
  const Case cases[] = {
      {1, 0, "Not Clrd Bk#1"},    {1, 3, "Clrd Bk#1 3/31"},
      {3, 14, "Clrd Bk#3 12/31"}, {2, 1, "Clrd Bk#2 1/15"},  // month first whatever the date order
      {1, 2, "Clrd Bk#1"},                                   // a statement with month 0 has no date
      {1, 15, "Clrd Bk#1"},  // past the fourteen statements of the table
  };
  // Statement 0 means not cleared. A statement without a usable date still reads as cleared, just
  // with nothing after the bank.
  for (const Case& c : cases) {
    EXPECT_EQ(clearing_text(accounts, c.bank, c.statement), c.text) << c.bank << "/" << c.statement;
  }

  // A cleared receipt has no leading blanks; a transfer shows both banks, the disbursing first.
  CurrentTransaction receipt = transaction(100, kReceipt);
  // `cleared_statements` packs one statement number per bank in four bits, bank 1 lowest. The
  // value 3 is therefore bank 1's statement 3, dated 3/31 in the sample lists.
  receipt.record.cleared_statements = 3;
  ListingSettings day_first = settings_92();
  // The date order is turned round to show that it governs the transaction's date but leaves the
  // clearing date as month/day.
  day_first.month_first = false;
  EXPECT_EQ(listing_block(receipt, 1, lists, day_first).clearing[2], "Clrd Bk#1 3/31");
  CurrentTransaction transfer = transaction(100, kReceipt, kNotUsed, kDisbursement);
  // 0x0E00 holds 14 in the third group of four bits, so bank 3 cleared on statement 14 (12/31),
  // while bank 1's group is 0 and reads as not cleared.
  transfer.record.cleared_statements = 0x0E00;
  ListingBlock block = listing_block(transfer, 5, lists, settings_92());
  EXPECT_EQ(block.kind, ListingKind::transfer);
  // A transfer has no payor, property or account to show. Its first two body lines are filled to
  // 65 to carry the two clearing texts; the third is an empty string, not blanks.
  EXPECT_EQ(block.body[0], padded("Transaction 5", 65));
  EXPECT_EQ(block.body[1], std::string(65, ' '));
  EXPECT_EQ(block.clearing[0], "Clrd Bk#3 12/31");
  EXPECT_EQ(block.clearing[1], "Not Clrd Bk#1");
  EXPECT_EQ(block.body[2], "");
}

TEST(ListingBlock, DeletedUnlessDeleteRestore) {
  ListState lists = sample_lists();
  CurrentTransaction deleted = receipt_in_bank_2();
  // Or-ing in the bit keeps the other flags. The deleted state then outranks the receipt's own
  // kind unless `show_deleted` is set.
  deleted.record.flags |= kDeletedBit;
  ListingBlock block = listing_block(deleted, 7, lists, settings_92());
  EXPECT_EQ(block.kind, ListingKind::deleted);
  EXPECT_EQ(block.first_line, "Transaction 7    Has Been Deleted");
  ListingSettings full = settings_92();
  full.show_deleted = true;
  EXPECT_EQ(listing_block(deleted, 7, lists, full).kind, ListingKind::receipt);
}

// The report's entry holds the selected property's share as its amount; the
// allocation table holds whatever chain was read last and is never shown.
TEST(ListingBlock, SelectedPropertyKeepsTheEntrysShare) {
  ListState lists = sample_lists();
  // The entry's 7500 cents, the table's 2500 and its 1234 all differ, so the printed 75.00 can
  // have come from nowhere but the record.
  CurrentTransaction allocated = transaction(7500, kDisbursement);
  allocated.record.property = kAllocationBase + 4;
  allocated.allocation[12].amount = 2500;
  allocated.allocation[30].amount = 1234;
  ListingSettings settings = settings_92();
  // With a property selected, an allocated entry takes that property's name, OAK AVENUE for 30,
  // though its number still prints as "*". The "(Allocation)" mark follows the 65 characters, in
  // the place of a clearing text.
  settings.selected_property = 30;
  ListingBlock block = listing_block(allocated, 3, lists, settings);
  EXPECT_EQ(block.first_line.substr(66), "$        75.00");
  EXPECT_EQ(block.body[1], padded("Property: (*  ) OAK AVENUE", 65) + "  (Allocation)");
  // A property of its own is listed as it is.
  CurrentTransaction plain = receipt_in_bank_2();
  block = listing_block(plain, 3, lists, settings);
  EXPECT_EQ(block.body[1], padded("Property: (12 ) ELM STREET", 65));
  EXPECT_NE(block.first_line.find("1,234.56"), std::string::npos);
}

// Four blocks as Print Transactions puts them on paper: no clearing texts,
// a transfer's empty line, a deleted transaction in two lines.
TEST(ListingBlock, PrintedBlocksGolden) {
  ListState lists = sample_lists();
  CurrentTransaction receipt = receipt_in_bank_2();
  // 0x0010 clears bank 2 on statement 1. Without a cleared transaction in the set, the later
  // search for "Clrd" would prove nothing.
  receipt.record.cleared_statements = 0x0010;
  CurrentTransaction special = transaction(-9999999, kDisbursement);
  special.record.check_number = 77;
  special.record.payor_payee = kSpecialPayorPayee;
  special.special_name = padded("ONE-OFF PLUMBER", 40);
  special.record.property = kAllocationBase + 1;
  special.record.account = 9;
  special.comment = padded("PIPES", 70);
  CurrentTransaction transfer = transaction(500000, kReceipt, kDisbursement);
  CurrentTransaction deleted = receipt_in_bank_2();
  deleted.record.flags |= kDeletedBit;
  std::string printed;
  uint32_t number = 1;
  // The order matters: numbers run from 1, so the transfer is transaction 3 and the deleted one
  // transaction 4 in the searches below.
  for (const auto* current : {&receipt, &special, &transfer, &deleted}) {
    printed += printed_listing(listing_block(*current, number++, lists, settings_92()));
  }
  EXPECT_EQ(printed, golden("listing_blocks.prn", printed));
  EXPECT_EQ(printed.find("Clrd"), std::string::npos);
  const std::string dotted = std::string(kDottedLine) + "\r\n";
  // The transfer's blank 65-character line ends in a bare line feed, and the empty third body line
  // supplies the next CR LF. Its comment and dotted line thus stay as far down the paper as in a
  // full block.
  EXPECT_NE(printed.find("  $     5,000.00\r\nTransaction 3" + std::string(52, ' ') + "\r\n" +
                         std::string(65, ' ') + "\n\r\nComment: \r\n" + dotted),
            std::string::npos);
  // Three bare line feeds and a CR LF carry the paper four lines from the deleted notice to the
  // dotted line, the same distance as on the screen.
  EXPECT_NE(printed.find("\r\nTransaction 4    Has Been Deleted\n\n\n\r\n" + dotted),
            std::string::npos);
}

// The block on the screen, from the current row, in the program's own App.
struct ScreenBlock {
  // Gives the app the same lists and year that `sample_lists` and `settings_92` give the direct
  // calls, so screen and printer output can be compared with those blocks.
  ScreenBlock() {
    h.app.lists = sample_lists();
    h.app.years.files.year_two_digits = "92";
  }
  // The block is drawn from `journal.current` at the screen's current row, so both are set before
  // the call. The returned row is the one after the block: a top of 4 gives 10.
  int show(const CurrentTransaction& current, uint32_t number, int top) {
    h.app.journal.current = current;
    h.app.screen.current_row = static_cast<uint8_t>(top);
    EXPECT_TRUE(list_transaction_block(h.app, number, ListingMode::screen));
    return h.app.screen.current_row;
  }
  Harness h;
};

TEST(ListingBlockScreen, ReceiptRowsColumnsAndAttributes) {
  ScreenBlock s;
  CurrentTransaction receipt = receipt_in_bank_2();
  receipt.record.cleared_statements = 0x0010;
  EXPECT_EQ(s.show(receipt, 7, 4), 10);
  Harness& h = s.h;
  EXPECT_EQ(h.row(4).substr(0, 64),
            "3/5/92    Ck#      Receive in Bank 2              $     1,234.56");
  // "Clrd Bk#2 1/15" is one character short of the clearing column, hence the outer padding to 80.
  EXPECT_EQ(h.row(7), padded(padded("Account: (2  ) RENT", 65) + "Clrd Bk#2 1/15", 80));
  EXPECT_EQ(h.row(8), padded("Comment: JANUARY RENT", 80));
  EXPECT_EQ(h.row(9), kDottedLine);
  // Colours are checked cell by cell: reverse (0x70) covers the 14 amount cells and nothing beside
  // them, the rest of the block is 0x17, and the dotted line is plain 0x07.
  for (int col = 0; col < 80; ++col) {
    bool amount = col >= kReceiptColumn && col < kReceiptColumn + kAmountCells;
    EXPECT_EQ(h.attribute(4, col), amount ? 0x70 : 0x17) << col;
    EXPECT_EQ(h.attribute(8, col), 0x17) << col;
    EXPECT_EQ(h.attribute(9, col), 0x07) << col;
  }
  EXPECT_EQ(h.app.screen.current_attribute, 0x07);
}

TEST(ListingBlockScreen, DisbursementAmountAtColumn66) {
  ScreenBlock s;
  s.show(transaction(-250, kNotUsed, kDisbursement), 2, 3);
  EXPECT_EQ(s.h.text(3, kDisbursementColumn, kAmountCells), "$        -2.50");
  EXPECT_EQ(s.h.row(6), padded("Account: (0  ) ", 65) + "  Not Clrd Bk#2");
  for (int col = 0; col < 80; ++col) {
    // No upper bound is needed, since the 14 cells from column 66 run to the edge of the screen.
    bool amount = col >= kDisbursementColumn;
    EXPECT_EQ(s.h.attribute(3, col), amount ? 0x70 : 0x17) << col;
  }
}

// A transfer takes six rows like any other block: the row after it is left alone.
TEST(ListingBlockScreen, TransferTakesSixRows) {
  ScreenBlock s;
  Harness& h = s.h;
  // Row 10 is the first below a block drawn from row 4. The text is placed before the call so that
  // any seventh row written by the transfer would overwrite it.
  put_text(h.app.screen, "STATUS ROW STAYS", 10, 30);
  CurrentTransaction transfer = transaction(500000, kDisbursement, kReceipt);
  transfer.record.cleared_statements = 0x0003;
  transfer.comment = "MOVE";
  EXPECT_EQ(s.show(transfer, 12, 4), 10);
  // Thirty cells from column 50 take in both 14-cell amounts and the two blanks between them.
  EXPECT_EQ(h.text(4, 50, 30), "$     5,000.00  $     5,000.00");
  EXPECT_EQ(h.attribute(4, 50), 0x70);
  EXPECT_EQ(h.attribute(4, 79), 0x70);
  EXPECT_EQ(h.row(5), padded(padded("Transaction 12", 65) + "Clrd Bk#1 3/31", 80));
  EXPECT_EQ(h.row(6), padded(padded("", 65) + "Not Clrd Bk#2", 80));
  EXPECT_EQ(h.row(8), padded("Comment: MOVE", 80));
  EXPECT_EQ(h.row(9), kDottedLine);
  EXPECT_EQ(h.text(10, 30, 16), "STATUS ROW STAYS");
}

TEST(ListingBlockScreen, DeletedTransactionBetweenIntroductionBlocks) {
  ScreenBlock s;
  Harness& h = s.h;
  h.app.commands.running = menu::kEnterTransaction;
  CurrentTransaction deleted = receipt_in_bank_2();
  deleted.record.flags |= kDeletedBit;
  // The notice stands on the block's second row. The blank rows below it still belong to the block
  // and keep its 0x17, so six rows are used as for a full entry.
  EXPECT_EQ(s.show(deleted, 7, 2), 8);
  EXPECT_EQ(h.row(3), padded("Transaction 7    Has Been Deleted", 80));
  EXPECT_EQ(h.row(4), std::string(80, ' '));
  EXPECT_EQ(h.row(7), kDottedLine);
  EXPECT_EQ(h.attribute(6, 0), 0x17);

  h.app.commands.running = menu::kDeleteRestore;
  // The second block starts at row 8, where the first one ended, and again moves the row on by
  // six.
  EXPECT_EQ(s.show(deleted, 7, 8), 14);
  EXPECT_EQ(h.text(9, 0, 14), "Transaction 7 ");
}

TEST(ListingBlockPrint, PrinterAndPrintFile) {
  ScreenBlock s;
  Harness& h = s.h;
  h.app.journal.current = receipt_in_bank_2();
  ASSERT_TRUE(list_transaction_block(h.app, 7, ListingMode::printer));
  const std::string expected =
      printed_listing(listing_block(receipt_in_bank_2(), 7, h.app.lists, settings_92()));
  EXPECT_EQ(h.printer.output, expected);
  EXPECT_EQ(h.row(4), std::string(80, ' ')) << "nothing on the screen";

  EXPECT_FALSE(list_transaction_block(h.app, 7, ListingMode::print_file)) << "no file open";
  // The emulated drive C is a host directory, which has to exist before a file can be created on
  // it.
  std::filesystem::create_directories(h.file("C"));
  h.app.reports.print_file = h.drives.open("C:\\REPORT.PTO", OpenMode::create_truncate);
  ASSERT_TRUE(h.app.reports.print_file.is_open());
  EXPECT_TRUE(list_transaction_block(h.app, 7, ListingMode::print_file));
  // Closed before it is read back, so that the bytes written are all on disk.
  h.app.reports.print_file.close();
  auto bytes = testing::read_bytes(h.file("C") / "REPORT.PTO");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  // `expected` is a single block, so equality shows that writing the file added nothing to the
  // printer's output.
  EXPECT_EQ(h.printer.output, expected) << "the printer got nothing more";
}

}  // namespace
}  // namespace morvane
