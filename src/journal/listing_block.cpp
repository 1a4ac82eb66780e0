/*
 * Turns one transaction into the text of a listing. listing_block works out the kind from the bank
 * codes, then fills a first line, body lines, clearing texts and a comment line, all in fixed
 * columns. append_printed_listing joins such a block into printer text; it leaves the clearing
 * texts out. The helpers append to a string the caller owns, and columns are kept by noting the
 * size before a part and padding from there.
 */
#include "journal/listing_block.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "journal/money.h"
#include "journal/records.h"
#include "journal/transaction_names.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

// Each line is built by appending to its own string: the full journal is
// printed a block at a time, so no line is made of temporaries.
constexpr std::size_t kBodyWidth = 65;

// Only lengthens: text already wider than the column stays whole and pushes what follows to the
// right. From start 12, a one-digit number with width 6 ends at size 18.
void pad_to(std::string& text, std::size_t start, std::size_t width) {
  if (text.size() < start + width) text.resize(start + width, ' ');
}

void append_number(std::string& out, uint32_t number) {
  // Ten digits hold the largest 32-bit number, 4294967295, so the conversion cannot run out of
  // room. to_chars writes no terminator; the end pointer gives the length.
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

// The number padded with blanks to `width`.
void append_number_column(std::string& out, uint32_t number, std::size_t width) {
  const std::size_t start = out.size();
  append_number(out, number);
  pad_to(out, start, width);
}

bool is_control(char ch) {
  // The cast matters where char is signed: a character above 127 would be negative and be blanked
  // as a control byte.
  return static_cast<uint8_t>(ch) < 32;
}

// Stored text as it may be shown and printed: at most `width` characters,
// control bytes blanked.
void append_printable(std::string& out, const std::string& text, std::size_t width) {
  // Marks where the new text begins, so that blanking leaves what the line already held alone.
  const std::size_t start = out.size();
  out.append(text, 0, width);
  std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), is_control, ' ');
}

// A list entry's name as list_entry_name gives it: trailing blanks (and
// NULs) cut, control bytes blanked; nothing for a number that names nothing.
void append_entry_name(std::string& out, const ListState& lists, ListKind kind, int number) {
  // Has to come before item_name, which is asked only for places the list has.
  if (number < 1 || number > kListItemCount) return;
  const ItemName name = item_name(lists.of(kind), number);
  // The name fills a fixed-size field, so its length is found from the back: "Rent" followed by
  // blanks gives 4, and a name of blanks alone gives 0.
  std::size_t length = name.size();
  while (length > 0 && name[length - 1] <= 32) --length;
  const std::size_t start = out.size();
  out.append(reinterpret_cast<const char*>(name.data()), length);
  std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), is_control, ' ');
}

// The banks of the block: the first bank with each effect, 0 when none has it.
struct Banks {
  int receiving = 0;
  int disbursing = 0;
  // A count of unused banks, not a bank number like the other two.
  int unused = 0;
};

Banks banks_of(const JournalRecord& record) {
  Banks banks;
  // Runs downward so that the lowest bank is written last and wins: disbursements in banks 1 and 3
  // give 1.
  for (int bank = 3; bank >= 1; --bank) {
    uint8_t code = record.bank_effect(bank);
    if (code == kReceipt) banks.receiving = bank;
    if (code == kDisbursement) banks.disbursing = bank;
    if (code == kNotUsed) ++banks.unused;
  }
  return banks;
}

// One unused bank means two are in use, which is taken as a transfer. A single receipt leaves two
// unused and a receiving bank. Whatever remains counts as a disbursement, also when no bank is
// used, and `disbursing` is then 0.
ListingKind kind_of(const Banks& banks) {
  if (banks.unused == 1) return ListingKind::transfer;
  if (banks.receiving != 0 && banks.disbursing == 0) return ListingKind::receipt;
  return ListingKind::disbursement;
}

int statement_of(const JournalRecord& record, int bank) {
  // Bank 0, meaning no bank has the effect, gives statement 0 and so reads as not cleared.
  return bank >= 1 && bank <= kBankCount ? record.cleared_statement(bank) : 0;
}

// "Transaction 7     ": the number padded to six.
void append_transaction_label(std::string& out, uint32_t number) {
  out += "Transaction ";
  append_number_column(out, number, 6);
}

// Day and month carry no leading zero: month 3, day 7 and year "90" give "3/7/90", or "7/3/90"
// with the day first. The length varies, so first_line pads the date to 8.
void append_date(std::string& out, uint8_t month, uint8_t day, bool month_first,
                 const std::string& year_two_digits) {
  append_number(out, month_first ? month : day);
  out += '/';
  append_number(out, month_first ? day : month);
  out += '/';
  out += year_two_digits;
}

// Date, check label and check number take 8 + 5 + 6 = 19 columns. The texts of a transfer and a
// receipt add 31, so their amount starts after 50 characters; a disbursement adds 47 and starts
// after 66. A transfer's second amount follows the first by two blanks, which also makes 66 when
// the amount with its currency character is 14 wide. A change to one wording has to keep these
// sums.
std::string first_line(const CurrentTransaction& transaction, ListingKind kind, const Banks& banks,
                       int32_t amount, const ListingSettings& settings) {
  const JournalRecord& record = transaction.record;
  std::string line;
  line.reserve(96);
  append_date(line, record.month, record.day, settings.month_first, settings.year_two_digits);
  pad_to(line, 0, 8);
  line += "  Ck#";
  const std::size_t check_at = line.size();
  // Check number 0 means none and leaves the six columns blank.
  if (record.check_number != 0) append_number(line, record.check_number);
  pad_to(line, check_at, 6);
  std::string money(1, static_cast<char>(settings.currency));
  money += format_amount(amount);
  const std::string_view money_text = money;
  switch (kind) {
    case ListingKind::transfer:
      line += "Transfer Bank ";
      append_number(line, static_cast<uint32_t>(banks.disbursing));
      line += " to Bank  ";
      append_number(line, static_cast<uint32_t>(banks.receiving));
      line.append(5, ' ');
      line += money_text;
      line += "  ";
      line += money_text;
      break;
    case ListingKind::receipt:
      line += "Receive in Bank ";
      append_number(line, static_cast<uint32_t>(banks.receiving));
      line.append(8 + 6, ' ');
      line += money_text;
      line.append(16, ' ');
      break;
    default:
      line += "Disburse From Bank ";
      append_number(line, static_cast<uint32_t>(banks.disbursing));
      line.append(5 + 22, ' ');
      line += money_text;
      break;
  }
  return line;
}

std::string payor_payee_line(const CurrentTransaction& transaction, const ListState& lists,
                             uint32_t number) {
  const JournalRecord& record = transaction.record;
  std::string line;
  line.reserve(96);
  append_transaction_label(line, number);
  line += "   Payor/Payee: (";
  const std::size_t name_at = line.size();
  if (record.payor_payee == kSpecialPayorPayee) {
    // "SPC) " is five characters, as are a three-column number and ") ", so special and list names
    // start in the same column.
    line += "SPC) ";
    append_printable(line, transaction.special_name, kSpecialNameLength);
    pad_to(line, name_at + 5, kSpecialNameLength);
  } else {
    append_number_column(line, record.payor_payee, 3);
    line += ") ";
    const std::size_t list_name_at = line.size();
    append_entry_name(line, lists, kPayorPayeeList, record.payor_payee);
    pad_to(line, list_name_at, kItemNameSize);
  }
  return line;
}

}  // namespace

std::string listing_date(uint8_t month, uint8_t day, bool month_first,
                         const std::string& year_two_digits) {
  std::string date;
  append_date(date, month, day, month_first, year_two_digits);
  return date;
}

// Statement 0 is "not cleared" and is settled first. Bank and statement are then checked before
// statement_date looks them up; a number out of range, or a date with month 0, gives the text
// without a date. Bank 2 with a statement dated 3/31 gives "Clrd Bk#2 3/31".
std::string clearing_text(const ListImage& accounts, int bank, int statement) {
  const std::string bank_text = std::to_string(bank);
  if (statement == 0) return "Not Clrd Bk#" + bank_text;
  std::string text = "Clrd Bk#" + bank_text;
  if (bank < 1 || bank > kBankCount || statement < 1 || statement > kStatementsPerBank) return text;
  StatementDate date = statement_date(accounts, bank, statement);
  if (date.month == 0) return text;
  return text + " " + std::to_string(date.month) + "/" + std::to_string(date.day);
}

ListingBlock listing_block(const CurrentTransaction& transaction, uint32_t number,
                           const ListState& lists, const ListingSettings& settings) {
  const JournalRecord& record = transaction.record;
  ListingBlock block;
  // A deleted transaction fills just its kind and first line. With show_deleted set it is listed
  // like any other.
  if (record.deleted() && !settings.show_deleted) {
    block.kind = ListingKind::deleted;
    block.first_line = "Transaction ";
    append_number(block.first_line, number);
    block.first_line += "    Has Been Deleted";
    return block;
  }
  const Banks banks = banks_of(record);
  block.kind = kind_of(banks);
  const ListImage& accounts = lists.of(kAccountList);

  // The report's entry already holds the selected property's share; the
  // allocation table may hold any chain read last, so it is not used.
  const int selected = settings.selected_property;
  // Takes both an allocated transaction and a selected property within the list; otherwise an
  // allocated one shows the general allocation name.
  const bool share_of_selected = record.allocated() && selected >= 1 && selected <= kListItemCount;
  block.first_line = first_line(transaction, block.kind, banks, record.amount, settings);

  if (block.kind == ListingKind::transfer) {
    append_transaction_label(block.body[0], number);
    pad_to(block.body[0], 0, kBodyWidth);
    // A transfer has no property or account: the second line is blank and the third stays empty,
    // which append_printed_listing allows for.
    block.body[1].assign(kBodyWidth, ' ');
    block.clearing[0] =
        clearing_text(accounts, banks.disbursing, statement_of(record, banks.disbursing));
    block.clearing[1] =
        clearing_text(accounts, banks.receiving, statement_of(record, banks.receiving));
  } else {
    block.body[0] = payor_payee_line(transaction, lists, number);
    std::string& property = block.body[1];
    property.reserve(kBodyWidth + 16);
    property += "Property: (";
    if (record.allocated()) {
      property += "*  ";
    } else {
      append_number_column(property, record.property, 3);
    }
    property += ") ";
    if (share_of_selected) {
      append_entry_name(property, lists, kPropertyList, selected);
    } else if (record.allocated()) {
      property += kListingAllocatedName;
    } else {
      append_entry_name(property, lists, kPropertyList, record.property);
    }
    // Padding comes before the allocation note, so the note starts at the same column whatever the
    // name's length.
    pad_to(property, 0, kBodyWidth);
    if (share_of_selected) property += "  (Allocation)";
    std::string& account = block.body[2];
    account.reserve(kBodyWidth);
    account += "Account: (";
    append_number_column(account, record.account, 3);
    account += ") ";
    append_entry_name(account, lists, kAccountList, record.account);
    pad_to(account, 0, kBodyWidth);
    // A receipt looks up clearing at the bank that received, a disbursement at the one that paid.
    int bank = block.kind == ListingKind::receipt ? banks.receiving : banks.disbursing;
    int statement = statement_of(record, bank);
    block.clearing[2] = (statement == 0 ? "  " : "") + clearing_text(accounts, bank, statement);
  }
  block.comment_line.reserve(9 + kCommentLength);
  block.comment_line += "Comment: ";
  append_printable(block.comment_line, transaction.comment, kCommentLength);
  return block;
}

std::string printed_listing(const ListingBlock& block) {
  std::string text;
  append_printed_listing(block, text);
  return text;
}

// The line ends are chosen so that each kind feeds the same six lines. A receipt or disbursement
// has its first line, three body lines, comment and dotted line. A transfer prints two body lines,
// the second ending in an extra line feed. A deleted one has a blank line, its text with four line
// feeds, and the dotted line.
void append_printed_listing(const ListingBlock& block, std::string& out) {
  auto line = [&](const std::string& text, std::string_view end = "\r\n") {
    out += text;
    out += end;
  };
  if (block.kind == ListingKind::deleted) {
    out += "\r\n";
    line(block.first_line, "\n\n\n\r\n");
  } else {
    line(block.first_line);
    if (block.kind == ListingKind::transfer) {
      line(block.body[0]);
      line(block.body[1], "\n\r\n");
    } else {
      for (const std::string& body : block.body) line(body);
    }
    line(block.comment_line);
  }
  out += kDottedLine;
  out += "\r\n";
}

}  // namespace morvane
