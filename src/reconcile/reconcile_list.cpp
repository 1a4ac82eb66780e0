/*
 * Decides which journal records belong on a bank's reconciliation list and turns them into text
 * lines, pages and headings. The functions keep no state of their own: what they need comes in as
 * arguments, and the running sum and a record's clearing word are changed through references.
 * Paging works on positions counted from 1 and asks the caller's predicate about each, so paging
 * back retraces paging forward while the predicate's answers stay the same.
 */
#include "reconcile/reconcile_list.h"

#include <algorithm>

#include "journal/money.h"

namespace morvane {
namespace {

// Gives exactly `width` characters: short text is padded and longer text is cut, so the columns
// after it keep their places.
std::string left_aligned(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

bool is_transfer_record(const JournalRecord& record) {
  return record.bank_effect(1) + record.bank_effect(2) + record.bank_effect(3) == 6;
}

std::string date_text(const JournalRecord& record, bool month_first) {
  const int first = month_first ? record.month : record.day;
  const int second = month_first ? record.day : record.month;
  return std::to_string(first) + "/" + std::to_string(second);
}

}  // namespace

bool on_reconcile_list(const JournalRecord& record, int bank, int statement, ReconcileList kind) {
  // The range test comes first, so the record is asked about banks 1 to kBankCount and no others.
  if (bank < 1 || bank > kBankCount || record.deleted()) return false;
  const uint8_t effect = record.bank_effect(bank);
  if (effect != kReceipt && effect != kDisbursement) return false;
  const int mark = record.cleared_statement(bank);
  switch (kind) {
    case ReconcileList::uncleared:
      return mark == 0;
    case ReconcileList::this_statement:
      return mark == statement;
    case ReconcileList::both:
      return mark == 0 || mark == statement;
    case ReconcileList::all:
      return true;
    case ReconcileList::none:
      break;
  }
  return false;
}

TransferBanks transfer_banks(const JournalRecord& record) {
  TransferBanks banks;
  // A later bank overwrites an earlier one with the same effect, and 0 stays where no bank has it.
  for (int bank = 1; bank <= kBankCount; ++bank) {
    if (record.bank_effect(bank) == kDisbursement) banks.from = bank;
    if (record.bank_effect(bank) == kReceipt) banks.to = bank;
  }
  return banks;
}

std::string reconcile_line(const JournalRecord& record, uint32_t number, int bank,
                           std::string_view cleared_text, std::string_view name, bool month_first) {
  std::string line = left_aligned(std::to_string(number), 6) + date_text(record, month_first);
  // Six columns of number and up to five of date: "12/31" fills them, while "3/1" is padded to the
  // same width.
  line = left_aligned(line, 11);
  line += format_amount(record.amount);
  line += record.bank_effect(bank) == kReceipt ? "r  " : "   ";
  line += left_aligned(record.check_number == 0 ? "    " : std::to_string(record.check_number), 6);
  // Both choices are five characters wide, so the name starts in the same column either way.
  line += record.cleared_statement(bank) != 0 ? left_aligned(std::string(cleared_text), 5)
                                              : std::string(kNotClearedText);
  line += "  ";
  if (is_transfer_record(record)) {
    const TransferBanks banks = transfer_banks(record);
    line += "*** Transfer from Bank " + std::to_string(banks.from) + " to Bank " +
            std::to_string(banks.to) + " ***";
  } else {
    std::string shown = left_aligned(std::string(name.substr(0, kItemNameSize)), kItemNameSize);
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    line += shown;
  }
  return line;
}

std::string reconcile_heading(uint8_t currency) {
  std::string heading = "TRNS# DATE       AMOUNT$   CHK#  CLRD?           PAYEE OR PAYOR";
  // Index 23 is where the "$" stands in the text above; the two must change together.
  heading[23] = static_cast<char>(currency);
  return heading;
}

std::string reconcile_title(const std::string& bank_heading_name, int bank, int statement,
                            std::string_view compact_date, std::string_view year_two_digits) {
  return "Bank Account " + std::to_string(bank) + " - " + bank_heading_name + " - Statement " +
         std::to_string(statement) + " - " + std::string(compact_date) + "/" +
         std::string(year_two_digits);
}

ListPage reconcile_page(uint32_t start, uint32_t count, const ListedAt& listed) {
  ListPage page;
  // A start of 0 counts as 1. A page filled by the last position gets count + 1 as its next
  // position, which has_next_page turns down.
  for (uint32_t position = std::max<uint32_t>(start, 1); position <= count; ++position) {
    if (!listed(position)) continue;
    page.positions.push_back(position);
    if (page.positions.size() == kListPageRows) {
      page.next_position = position + 1;
      break;
    }
  }
  return page;
}

uint32_t previous_page_start(uint32_t start, const ListedAt& listed) {
  std::size_t found = 0;
  // Going on to the 17th listed position, not the 16th, gives the start that reconcile_page handed
  // out going forward. With every position listed and a start of 33, the 17th back is 16 and the
  // result is 17, a page of 17 to 32. Starts of 0 and 1 end the loop at once.
  for (uint32_t position = start; position-- > 1;) {
    if (listed(position) && ++found == kListPageRows + 1) return position + 1;
  }
  return 1;
}

void start_running_sum(RunningSum& sum, uint16_t number, int32_t amount) {
  if (sum.on) return;
  sum.on = true;
  sum.cents = amount;
  sum.last_added = number;
}

void add_row_to_sum(RunningSum& sum, uint16_t number, int32_t amount) {
  // Remembering the latest number is enough to keep a row from being added twice while the cursor
  // stays on it.
  if (!sum.on || number == sum.last_added) return;
  sum.cents += amount;
  sum.last_added = number;
}

uint16_t with_cleared_statement(uint16_t cleared_statements, int bank, int statement) {
  const int shift = 4 * (bank - 1);
  // Each bank has four bits. Setting bank 2 to statement 3 in 0x0051 shifts by 4, keeps 0x0001 and
  // gives 0x0031; statement 0 just empties the bank's bits.
  const auto kept = static_cast<uint16_t>(cleared_statements & ~(0x0F << shift));
  return static_cast<uint16_t>(kept | ((statement & 0x0F) << shift));
}

bool clear_on_statement(JournalRecord& record, int bank, int statement) {
  if (record.cleared_statement(bank) != 0) return false;
  record.cleared_statements = with_cleared_statement(record.cleared_statements, bank, statement);
  return true;
}

std::string reconcile_print_heading(const std::string& year_text, const std::string& title,
                                    ReconcileList kind, uint8_t currency) {
  static constexpr std::array<const char*, 4> kKindLines = {
      "              LIST OF TRANSACTIONS WITH THIS BANK NOT YET CLEARED",
      "                LIST OF TRANSACTIONS CLEARED ON THIS STATEMENT",
      "     LIST OF TRANSACTIONS CLEARED ON THIS STATEMENT AND THOSE NOT YET CLEARED",
      "                    LIST OF ALL TRANSACTIONS WITH THIS BANK",
  };
  std::string text = "YEAR " + year_text + "\r\n";
  text += "                            RECONCILE BANK STATEMENTS\r\n";
  const std::string title_line = title + "\r\n";
  // The line break counts in the length: a 50-character title gives 52, half of that is 26, and
  // the indent is 14. Titles too long to centre start at the left edge.
  const auto indent =
      std::max<std::ptrdiff_t>(0, 40 - static_cast<std::ptrdiff_t>(title_line.size()) / 2);
  text += std::string(static_cast<std::size_t>(indent), ' ') + title_line;
  // Kinds 1 to 4 become indexes 0 to 3; the clamp keeps any other value inside the table.
  const auto at = std::clamp(static_cast<int>(kind), 1, 4) - 1;
  text += std::string(kKindLines[static_cast<std::size_t>(at)]) + "\n\r\n";
  text += reconcile_heading(currency) + "\r\n";
  return text;
}

}  // namespace morvane
