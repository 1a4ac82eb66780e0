#include "journal/listing_block.h"

#include <algorithm>

#include "journal/money.h"
#include "journal/records.h"
#include "journal/transaction_names.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

constexpr int kBodyWidth = 65;

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Stored text as it may be shown and printed: at most `width` characters,
// control bytes blanked.
std::string printable(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  std::replace_if(
      text.begin(), text.end(), [](char ch) { return static_cast<uint8_t>(ch) < 32; }, ' ');
  return text;
}

// The banks of the block: the first bank with each effect, 0 when none has it.
struct Banks {
  int receiving = 0;
  int disbursing = 0;
  int unused = 0;
};

Banks banks_of(const JournalRecord& record) {
  Banks banks;
  for (int bank = 3; bank >= 1; --bank) {
    uint8_t code = record.bank_effect(bank);
    if (code == kReceipt) banks.receiving = bank;
    if (code == kDisbursement) banks.disbursing = bank;
    if (code == kNotUsed) ++banks.unused;
  }
  return banks;
}

ListingKind kind_of(const Banks& banks) {
  if (banks.unused == 1) return ListingKind::transfer;
  if (banks.receiving != 0 && banks.disbursing == 0) return ListingKind::receipt;
  return ListingKind::disbursement;
}

int statement_of(const JournalRecord& record, int bank) {
  return bank >= 1 && bank <= kBankCount ? record.cleared_statement(bank) : 0;
}

std::string number_column(int number) {
  return padded(std::to_string(number), 3);
}

// "Transaction 7     ": the number padded to six.
std::string transaction_label(uint32_t number) {
  return "Transaction " + padded(std::to_string(number), 6);
}

std::string first_line(const CurrentTransaction& transaction, ListingKind kind, const Banks& banks,
                       int32_t amount, const ListingSettings& settings) {
  const JournalRecord& record = transaction.record;
  std::string line = padded(
      listing_date(record.month, record.day, settings.month_first, settings.year_two_digits), 8);
  line += "  Ck#";
  line += padded(record.check_number == 0 ? "    " : std::to_string(record.check_number), 6);
  const std::string money =
      std::string(1, static_cast<char>(settings.currency)) + format_amount(amount);
  switch (kind) {
    case ListingKind::transfer:
      line += "Transfer Bank " + std::to_string(banks.disbursing) + " to Bank  " +
              std::to_string(banks.receiving);
      line += std::string(5, ' ') + money + "  " + money;
      break;
    case ListingKind::receipt:
      line += "Receive in Bank " + std::to_string(banks.receiving) + std::string(8, ' ');
      line += std::string(6, ' ') + money + std::string(16, ' ');
      break;
    default:
      line += "Disburse From Bank " + std::to_string(banks.disbursing) + std::string(5, ' ');
      line += std::string(22, ' ') + money;
      break;
  }
  return line;
}

std::string payor_payee_line(const CurrentTransaction& transaction, const ListState& lists,
                             uint32_t number) {
  const JournalRecord& record = transaction.record;
  std::string line = transaction_label(number) + "   Payor/Payee: (";
  if (record.payor_payee == kSpecialPayorPayee) {
    line += "SPC) " +
            padded(printable(transaction.special_name, kSpecialNameLength), kSpecialNameLength);
  } else {
    line += number_column(record.payor_payee) + ") " +
            padded(list_entry_name(lists, kPayorPayeeList, record.payor_payee), kItemNameSize);
  }
  return line;
}

}  // namespace

std::string listing_date(uint8_t month, uint8_t day, bool month_first,
                         const std::string& year_two_digits) {
  int first = month_first ? month : day;
  int second = month_first ? day : month;
  return std::to_string(first) + "/" + std::to_string(second) + "/" + year_two_digits;
}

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
  if (record.deleted() && !settings.show_deleted) {
    block.kind = ListingKind::deleted;
    block.first_line = "Transaction " + std::to_string(number) + "    Has Been Deleted";
    return block;
  }
  const Banks banks = banks_of(record);
  block.kind = kind_of(banks);
  const ListImage& accounts = lists.of(kAccountList);

  // The report's entry already holds the selected property's share; the
  // allocation table may hold any chain read last, so it is not used.
  const int selected = settings.selected_property;
  const bool share_of_selected = record.allocated() && selected >= 1 && selected <= kListItemCount;
  block.first_line = first_line(transaction, block.kind, banks, record.amount, settings);

  if (block.kind == ListingKind::transfer) {
    block.body[0] = padded(transaction_label(number), kBodyWidth);
    block.body[1] = std::string(kBodyWidth, ' ');
    block.clearing[0] =
        clearing_text(accounts, banks.disbursing, statement_of(record, banks.disbursing));
    block.clearing[1] =
        clearing_text(accounts, banks.receiving, statement_of(record, banks.receiving));
  } else {
    block.body[0] = payor_payee_line(transaction, lists, number);
    std::string property = "Property: (" +
                           (record.allocated() ? padded("*", 3) : number_column(record.property)) +
                           ") ";
    if (share_of_selected) {
      property += list_entry_name(lists, kPropertyList, selected);
    } else if (record.allocated()) {
      property += kListingAllocatedName;
    } else {
      property += list_entry_name(lists, kPropertyList, record.property);
    }
    block.body[1] = padded(std::move(property), kBodyWidth);
    if (share_of_selected) block.body[1] += "  (Allocation)";
    block.body[2] = padded("Account: (" + number_column(record.account) + ") " +
                               list_entry_name(lists, kAccountList, record.account),
                           kBodyWidth);
    int bank = block.kind == ListingKind::receipt ? banks.receiving : banks.disbursing;
    int statement = statement_of(record, bank);
    block.clearing[2] = (statement == 0 ? "  " : "") + clearing_text(accounts, bank, statement);
  }
  block.comment_line = "Comment: " + printable(transaction.comment, kCommentLength);
  return block;
}

std::string printed_listing(const ListingBlock& block) {
  const std::string dotted = std::string(kDottedLine) + "\r\n";
  if (block.kind == ListingKind::deleted) return "\r\n" + block.first_line + "\n\n\n\r\n" + dotted;
  std::string text = block.first_line + "\r\n";
  if (block.kind == ListingKind::transfer) {
    text += block.body[0] + "\r\n" + block.body[1] + "\n\r\n";
  } else {
    for (const std::string& line : block.body) text += line + "\r\n";
  }
  return text + block.comment_line + "\r\n" + dotted;
}

}  // namespace morvane
