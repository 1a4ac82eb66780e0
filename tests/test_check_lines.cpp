// One check as printer lines: which transactions print, the items' texts and
// the lines a format lays them out in.
#include <gtest/gtest.h>

#include <limits>

#include "checks/check_lines.h"
#include "lists/list_file.h"
#include "test_journal_fixture.h"

namespace morvane {
namespace {

using namespace check_item;

// The resize pads short text with blanks and also cuts text longer than `width`, so expected
// strings built with it have exactly `width` characters.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Rows go in from the first slot on, and the slots after them keep what a default CheckFormat
// holds. The list must not be longer than `format.rows`, because `std::copy` does not check for
// the end of the array.
CheckFormat user_format(uint8_t lines, std::initializer_list<CheckRow> rows) {
  CheckFormat format;
  format.in_use = kUserFormatInUse;
  format.lines = lines;
  std::copy(rows.begin(), rows.end(), format.rows.begin());
  return format;
}

// A disbursement of 123456 cents whose payee, property and account numbers match the list entries
// named here. Each test builds its own and changes fields before calling `texts()`, which reads
// the members afresh at every call.
struct CheckWorld {
  CheckWorld() {
    // The images are blanked before any name is set, since blanking them afterwards would wipe the
    // names.
    for (auto& image : lists.images) make_blank_list(image);
    set_item_name(lists.of(kPayorPayeeList), 4, "SMITH REALTY");
    set_item_name(lists.of(kPropertyList), 12, "ELM STREET");
    set_item_name(lists.of(kAccountList), 9, "REPAIRS");
    current.record = testing::journal_record(123456, kDisbursement);
    current.record.month = 3;
    current.record.day = 5;
    current.record.payor_payee = 4;
    current.record.property = 12;
    current.record.account = 9;
    current.record.check_number = 1017;
    current.comment = "ROOF";
    // The address is three lines of 40 characters with no separators, so the padding puts "SUITE
    // 4" at offset 40 and "SPRINGFIELD" at 80. The last line is left unpadded so that NULs follow
    // it directly once the buffer grows to the slot size.
    const std::string lines = padded("12 MAIN ST", 40) + padded("SUITE 4", 40) + "SPRINGFIELD";
    address.assign(lines.begin(), lines.end());
    address.resize(kAddressSlotSize, 0);
  }
  // The amount is passed apart from the record, so `texts(99)` prints 0.99 while the record still
  // holds 123456. The "93" is where the year in the printed date comes from.
  CheckTexts texts(int32_t amount = 123456) const {
    return check_texts(current, 7, amount, lists, address, {true, '$', "93"});
  }

  ListState lists;
  CurrentTransaction current;
  std::vector<uint8_t> address;
};

TEST(CheckTexts, EveryItem) {
  CheckWorld w;
  const CheckTexts texts = w.texts();
  // Short dates are filled to eight characters, the length of a date such as 12/31/93.
  EXPECT_EQ(texts.date, "3/5/93  ");
  EXPECT_EQ(texts.comment, "Comment: ROOF");
  EXPECT_EQ(texts.words, "ONE THOUSAND TWO HUNDRED THIRTY FOUR DOLLARS AND 56 CENTS");
  // The number is right-aligned in nine characters after the currency sign: " 1,234.56" here and "
  // 0.99" for 99 cents. Nine characters are just enough for 99,999.99, the largest amount a check
  // may have.
  EXPECT_EQ(texts.numeral, "$ 1,234.56");
  EXPECT_EQ(texts.payee, padded("SMITH REALTY", 40));
  EXPECT_EQ(texts.transaction, "Transaction No. 7   ");
  EXPECT_EQ(texts.check_number, "Check No. 1017");
  EXPECT_EQ(texts.address[0], padded("12 MAIN ST", 40));
  EXPECT_EQ(texts.address[2], padded("SPRINGFIELD", 40));  // NULs after the text
  EXPECT_EQ(texts.account_name, "Account - " + padded("REPAIRS", 40));
  EXPECT_EQ(texts.account_number, "Account No. 9  ");
  EXPECT_EQ(texts.property_name, padded("ELM STREET", 40));
  EXPECT_EQ(texts.property_number, "Property No. 12 ");
  // An item without text and a number that is no item both give an empty string, not an error.
  EXPECT_EQ(item_text(texts, kBankMagnetic), "");
  EXPECT_EQ(item_text(texts, 200), "");
  // No text may be longer than the width declared for its item. The unary plus makes a failure
  // print the item as a number instead of a character.
  for (uint8_t item = 1; item <= kLastOffered; ++item)
    EXPECT_LE(static_cast<int>(item_text(texts, item).size()), check_item_width(item)) << +item;
}

TEST(CheckTexts, SpecialPayeeAllocationNoCheckNumberNoComment) {
  CheckWorld w;
  w.current.record.payor_payee = kSpecialPayorPayee;
  w.current.special_name = "JOHN DOE";
  // A property number above the allocation base stands for a split over several properties, so
  // fixed wording replaces the list name. "Multi Properties" has 16 characters, the same as
  // "Property No. 12 ", so the item keeps its width.
  w.current.record.property = kAllocationBase + 1;
  w.current.record.check_number = 0;
  w.current.comment.clear();
  const CheckTexts texts = w.texts(99);
  EXPECT_EQ(texts.payee, padded("JOHN DOE", 40));
  EXPECT_EQ(texts.address[0], "");  // a special payor/payee has no address
  EXPECT_EQ(texts.property_name, padded("Allocated to Several Properties", 40));
  EXPECT_EQ(texts.property_number, "Multi Properties");
  EXPECT_EQ(texts.check_number, "");
  EXPECT_EQ(texts.comment, "");
  EXPECT_EQ(texts.numeral, "$     0.99");
  // The address buffer has no bytes at all here and the payee is still the special one, so the
  // address line must come out empty without anything to read.
  EXPECT_EQ(check_texts(w.current, 7, 0, w.lists, {}, {true, '$', "93"}).address[1], "");
}

TEST(CheckTexts, NoNulOrControlCharacterReachesThePrinter) {
  CheckWorld w;
  std::string name = "AB";
  // The NUL is appended as a single character because a string literal would end at it. The name
  // is cut there, so "CD" and the line end after it must not show up in the payee.
  name += '\0';
  name += "CD\r\n";
  set_item_name(w.lists.of(kPayorPayeeList), 4, name);
  w.address[0] = 'X';
  // A form feed inside the text becomes a blank, while the NUL after it ends the line. "X", form
  // feed, NUL, "Y" therefore prints as "X " and blanks up to 40, and the "Y" is dropped.
  w.address[1] = '\f';
  w.address[2] = 0;
  w.address[3] = 'Y';
  const CheckTexts texts = w.texts();
  EXPECT_EQ(texts.payee, padded("AB", 40));
  EXPECT_EQ(texts.address[0], padded("X ", 40));
  // A name that names no list entry prints blanks.
  w.current.record.payor_payee = 0;
  w.current.record.account = 251;
  EXPECT_EQ(w.texts().payee, std::string(40, ' '));
  EXPECT_EQ(w.texts().account_name, "Account - " + std::string(40, ' '));
}

TEST(CheckLines, TheStandardFormat) {
  CheckWorld w;
  const CheckTexts texts = w.texts();
  const auto lines = check_lines(standard_check_format(), texts);
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[0], std::string(9, ' ') + texts.payee);
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], " " + texts.property_name);
  // The date starts at column 1, the transaction number at 46 and ends at 66, and the numeral
  // starts at 69 and ends at 79, one short of the 80-column limit.
  EXPECT_EQ(lines[6], padded(" 3/5/93  ", 46) + "Transaction No. 7   " + "   $ 1,234.56");
  EXPECT_EQ(lines[16], " " + texts.words);
  EXPECT_EQ(lines[19], padded("", 52) + "3/5/93           $ 1,234.56");
  EXPECT_EQ(lines[25], " " + texts.property_name);
  for (std::size_t line = 26; line < 42; ++line) EXPECT_EQ(lines[line], "") << line;
}

TEST(CheckLines, LayoutRules) {
  CheckWorld w;
  const CheckTexts texts = w.texts();
  struct Case {
    const char* what;
    CheckFormat format;
    std::vector<std::string> lines;
  };
  const std::string payee = texts.payee;
  // Each row is given as line, column, item. In the first case the payee fills columns 0 to 39, so
  // the date asked for at column 20 lands at 40 instead of overwriting it. An empty row ends the
  // format, even with filled rows behind it. A 40-character payee at column 70 is cut to its first
  // 10 characters.
  const Case cases[] = {
      {"a row past its column starts after the text before it",
       user_format(2, {{1, 0, kPayeeName}, {1, 20, kDate}, {2, 3, kCheckNumber}}),
       {payee + "3/5/93  ", "   Check No. 1017"}},
      {"one line", user_format(1, {{1, 2, kDate}}), {"  3/5/93  "}},
      {"rows after an empty row print nothing",
       user_format(3, {{1, 0, kDate}, {}, {2, 0, kDate}}),
       {"3/5/93  ", "", ""}},
      // A format stored with a row past its last line still prints the
      // check's own number of lines.
      {"a row past the last line",
       user_format(3, {{2, 0, kDate}, {5, 0, kDate}}),
       {"", "3/5/93  ", ""}},
      {"never past column 80",
       user_format(1, {{1, 70, kPayeeName}}),
       {padded("", 70) + payee.substr(0, 10)}},
      {"a zero column", user_format(1, {{1, 0, kTransactionNumber}}), {"Transaction No. 7   "}},
  };
  for (const Case& c : cases) EXPECT_EQ(check_lines(c.format, texts), c.lines) << c.what;

  CheckFormat eighty = user_format(80, {{1, 0, kDate}});
  // `row()` counts from 1, so this is the row after the one in the initializer. The date's eight
  // characters from column 72 end exactly at 80 and are printed whole, on the last line.
  eighty.row(2) = {80, 72, kDate};
  const auto lines = check_lines(eighty, texts);
  ASSERT_EQ(lines.size(), 80u);
  EXPECT_EQ(lines[79], padded("", 72) + "3/5/93  ");
}

TEST(CheckDecision, WhatPrints) {
  using testing::journal_record;
  struct Case {
    const char* what;
    JournalRecord record;
    CheckDecision decision;
  };
  JournalRecord deleted = journal_record(100, kDisbursement);
  deleted.flags |= kDeletedBit;
  // This value has no positive counterpart in 32 bits, so it must be refused before a receipt's
  // sign is turned round.
  const int32_t most_negative = std::numeric_limits<int32_t>::min();
  // Amounts are in cents, and a receipt's negative amount comes back positive. The order of the
  // tests shows in the transfers: 50000000 is refused for its size, but -50000000 as a transfer,
  // so the size limit is applied to the signed amount first. Every refusal carries the amount 0.
  const Case cases[] = {
      {"disbursement", journal_record(100, kDisbursement), {CheckRefusal::none, 100}},
      {"zero disbursement", journal_record(0, kNotUsed, kDisbursement), {CheckRefusal::none, 0}},
      {"99,999.99", journal_record(9999999, kDisbursement), {CheckRefusal::none, 9999999}},
      {"100,000.00",
       journal_record(10000000, kDisbursement),
       {CheckRefusal::deleted_or_too_large, 0}},
      {"deleted", deleted, {CheckRefusal::deleted_or_too_large, 0}},
      {"negative receipt", journal_record(-2500, kReceipt), {CheckRefusal::none, 2500}},
      {"zero receipt", journal_record(0, kNotUsed, kNotUsed, kReceipt), {CheckRefusal::none, 0}},
      {"positive receipt", journal_record(1, kReceipt), {CheckRefusal::positive_receipt, 0}},
      {"receipt of -99,999.99", journal_record(-9999999, kReceipt), {CheckRefusal::none, 9999999}},
      {"receipt of -100,000.00",
       journal_record(-10000000, kReceipt),
       {CheckRefusal::deleted_or_too_large, 0}},
      {"most negative receipt",
       journal_record(most_negative, kReceipt),
       {CheckRefusal::deleted_or_too_large, 0}},
      {"negative disbursement",
       journal_record(-1, kDisbursement),
       {CheckRefusal::negative_disbursement, 0}},
      {"most negative disbursement",
       journal_record(most_negative, kDisbursement),
       {CheckRefusal::negative_disbursement, 0}},
      {"transfer", journal_record(500, kDisbursement, kReceipt), {CheckRefusal::transfer, 0}},
      {"negative transfer",
       journal_record(-50000000, kReceipt, kDisbursement),
       {CheckRefusal::transfer, 0}},
      {"large transfer",
       journal_record(50000000, kReceipt, kDisbursement),
       {CheckRefusal::deleted_or_too_large, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(decide_check(c.record), c.decision) << c.what;
}

TEST(CheckDecision, Messages) {
  // The currency sign passed in appears only in this message, which quotes the limit; the other
  // three do not use it.
  EXPECT_EQ(refusal_message(CheckRefusal::deleted_or_too_large, 12, '$'),
            "Not Printing No. 12 Because Is Either Deleted or more than $99,999.99");
  EXPECT_EQ(refusal_message(CheckRefusal::transfer, 3, '$'),
            "Not Printing No. 3 Because Is a Bank Transfer");
  EXPECT_EQ(refusal_message(CheckRefusal::positive_receipt, 4, '$'),
            "Not Printing No. 4 Because Is A Receipt in A Positive Amount");
  EXPECT_EQ(refusal_message(CheckRefusal::negative_disbursement, 5, '$'),
            "Not Printing No. 5 Because Is A Disbursement in a Negative Amount");
}

}  // namespace
}  // namespace morvane
