/*
 * Turns one journal transaction into the text lines of a printed check. decide_check comes first
 * and gives either the amount to print or a refusal, which refusal_message and refused_check_pages
 * turn into screen text. For a check that prints, check_texts takes the decided amount and
 * prepares the text of the items once; check_lines then walks the format's rows, asks item_text
 * for each row's text and places it on its line. Nothing is kept between calls, so the caller
 * carries each result to the next step.
 */
#include "checks/check_lines.h"

#include <algorithm>

#include "checks/amount_words.h"
#include "journal/listing_block.h"
#include "journal/money.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

constexpr std::size_t kNameWidth = kItemNameSize;
// Counts characters, not only digits: 99,999.99, the largest amount a check may have, fills all
// nine.
constexpr std::size_t kNumeralDigits = 9;
constexpr char kAllocatedProperty[] = "Allocated to Several Properties";

// Only widens: a longer text stays whole, so transaction 12345 keeps its five digits in a field of
// four.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// The sum is the same whichever bank has which effect, so one comparison with kTransferSum covers
// every order of the three.
int bank_effect_sum(const JournalRecord& record) {
  return record.bank_effect(1) + record.bank_effect(2) + record.bank_effect(3);
}

bool has_effect(const JournalRecord& record, uint8_t code) {
  return record.bank_effect(1) == code || record.bank_effect(2) == code ||
         record.bank_effect(3) == code;
}

// One bank receives, one disburses, one is not used.
constexpr int kTransferSum = kReceipt + kDisbursement + kNotUsed;

// A number outside the list looks nothing up and gives blanks of full name width, so text after it
// on the line does not shift.
std::string list_name(const ListState& lists, ListKind kind, int number) {
  if (number < 1 || number > kListItemCount) return std::string(kNameWidth, ' ');
  return printable_field(item_name_text(lists.of(kind), number), kNameWidth);
}

}  // namespace

CheckDecision decide_check(const JournalRecord& record) {
  // Wide enough to turn the most negative amount.
  const int64_t amount = record.amount;
  const bool transfer = bank_effect_sum(record) == kTransferSum;
  const bool receipt = !transfer && has_effect(record, kReceipt);
  const int64_t printed = receipt && amount < 0 ? -amount : amount;
  // Tested before the kind of transaction, so a transfer above the limit is reported as too large.
  // The turned amount is compared because a receipt of -150,000.00 would pass an upper limit as it
  // stands.
  if (record.deleted() || printed > kLargestCheckAmount)
    return {CheckRefusal::deleted_or_too_large, 0};
  if (transfer) return {CheckRefusal::transfer, 0};
  // A receipt of -25.00 goes on as 25.00, one of 25.00 is refused, and 0 passes.
  if (receipt) {
    if (amount > 0) return {CheckRefusal::positive_receipt, 0};
    return {CheckRefusal::none, static_cast<int32_t>(printed)};
  }
  if (has_effect(record, kDisbursement) && amount < 0)
    return {CheckRefusal::negative_disbursement, 0};
  return {CheckRefusal::none, record.amount};
}

std::string refusal_message(CheckRefusal refusal, uint32_t number, uint8_t currency) {
  const std::string start = "Not Printing No. " + std::to_string(number) + " Because Is ";
  switch (refusal) {
    case CheckRefusal::deleted_or_too_large:
      return start + "Either Deleted or more than " + static_cast<char>(currency) + "99,999.99";
    case CheckRefusal::transfer:
      return start + "a Bank Transfer";
    case CheckRefusal::positive_receipt:
      return start + "A Receipt in A Positive Amount";
    case CheckRefusal::negative_disbursement:
      return start + "A Disbursement in a Negative Amount";
    case CheckRefusal::none:
      break;
  }
  return "";
}

std::vector<std::vector<std::string>> refused_check_pages(const std::vector<RefusedCheck>& refused,
                                                          uint8_t currency, std::size_t rows) {
  std::vector<std::vector<std::string>> pages;
  // Without this the remainder below would divide by zero.
  if (rows == 0) return pages;
  for (std::size_t at = 0; at < refused.size(); ++at) {
    // With 15 rows, entries 0 and 15 each open a page, so 16 refusals make pages of 15 and 1.
    if (at % rows == 0) pages.emplace_back();
    pages.back().push_back(refusal_message(refused[at].refusal, refused[at].number, currency));
  }
  return pages;
}

std::string printable_field(std::string_view bytes, std::size_t width) {
  std::string text(bytes.substr(0, bytes.find('\0')));
  // The cast keeps characters above 127, which a signed char holds as negative values and so below
  // 32.
  std::replace_if(
      text.begin(), text.end(), [](char ch) { return static_cast<uint8_t>(ch) < 32; }, ' ');
  text.resize(width, ' ');
  return text;
}

CheckTexts check_texts(const CurrentTransaction& transaction, uint32_t number, int32_t amount,
                       const ListState& lists, std::span<const uint8_t> address,
                       const CheckSettings& settings) {
  const JournalRecord& record = transaction.record;
  const std::string currency(1, static_cast<char>(settings.currency));
  CheckTexts texts;
  texts.date = padded(
      listing_date(record.month, record.day, settings.month_first, settings.year_two_digits), 8);
  // Without a comment the text stays empty, so the label does not print alone.
  if (!transaction.comment.empty())
    texts.comment = "Comment: " + printable_field(transaction.comment, transaction.comment.size());
  texts.words = amount_in_words(amount, settings.currency);
  texts.numeral = currency + format_amount(amount).substr(kAmountWidth - kNumeralDigits);
  texts.payee = record.payor_payee == kSpecialPayorPayee
                    ? printable_field(transaction.special_name, kNameWidth)
                    : list_name(lists, kPayorPayeeList, record.payor_payee);
  texts.transaction = "Transaction No. " + padded(std::to_string(number), 4);
  if (record.check_number != 0)
    texts.check_number = padded("Check No. " + std::to_string(record.check_number), 14);
  // The slices below need a full slot; an address of another size leaves the three lines empty.
  if (address.size() == kAddressSlotSize && record.payor_payee != kSpecialPayorPayee) {
    const std::string_view bytes(reinterpret_cast<const char*>(address.data()), address.size());
    for (std::size_t line = 0; line < texts.address.size(); ++line) {
      texts.address[line] =
          printable_field(bytes.substr(line * kAddressLineSize, kAddressLineSize), kNameWidth);
    }
  }
  texts.account_name = "Account - " + list_name(lists, kAccountList, record.account);
  texts.account_number = "Account No. " + padded(std::to_string(record.account), 3);
  if (record.allocated()) {
    texts.property_name = padded(kAllocatedProperty, kNameWidth);
    texts.property_number = "Multi Properties";
  } else {
    texts.property_name = list_name(lists, kPropertyList, record.property);
    texts.property_number = "Property No. " + padded(std::to_string(record.property), 3);
  }
  return texts;
}

// The view points into `texts` and is valid only while that object lives unchanged.
std::string_view item_text(const CheckTexts& texts, uint8_t item) {
  using namespace check_item;
  switch (item) {
    case kDate:
      return texts.date;
    case kComment:
      return texts.comment;
    case kAlphaDollars:
      return texts.words;
    case kNumeralDollars:
      return texts.numeral;
    case kPayeeName:
      return texts.payee;
    case kTransactionNumber:
      return texts.transaction;
    case kCheckNumber:
      return texts.check_number;
    case kAddressLine1:
    case kAddressLine2:
    case kAddressLine3:
      // Relies on the three address codes being consecutive: kAddressLine2 gives 9 - 8 = 1.
      return texts.address[item - kAddressLine1];
    case kAccountName:
      return texts.account_name;
    case kPropertyName:
      return texts.property_name;
    case kAccountNumber:
      return texts.account_number;
    case kPropertyNumber:
      return texts.property_number;
    default:
      return {};
  }
}

std::vector<std::string> check_lines(const CheckFormat& format, const CheckTexts& texts) {
  const int last_line = format.lines;
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(last_line));
  std::string line;
  int current = 1;
  // One row past the format's last stands for the end of the rows.
  for (int k = 1; k <= kCheckRows + 1; ++k) {
    const CheckRow row = k <= kCheckRows ? format.row(k) : CheckRow{};
    const int target = row.filled() && row.line <= last_line ? row.line : last_line + 1;
    for (; current < target; ++current) {
      line.resize(std::min<std::size_t>(line.size(), kCheckColumns));
      lines.push_back(std::move(line));
      // A moved-from string has no guaranteed content, so it is emptied before the next line is
      // built.
      line.clear();
    }
    if (current > last_line) break;
    // For column 10, a line of 6 characters gets 4 blanks, while one of 12 is left alone and the
    // item starts at 12. Blanks that pad an earlier item count as its text here.
    if (line.size() < row.column) line.resize(row.column, ' ');
    line += item_text(texts, row.item);
  }
  return lines;
}

}  // namespace morvane
