/*
 * Answers the questions about statement dates that need no screen: how a date is written, what
 * Enter and F1 do on a row, how far the cursor may go and where a return resumes. The functions
 * keep no state and work on the account list or journal bytes handed to them. A month of 0 means
 * no date throughout. Most of the table's rules count from last_statement, so a change there moves
 * entry, F1, the starting row and the Down key together.
 */
#include "reconcile/statement_dates.h"

#include <algorithm>

#include "journal/dates.h"
#include "journal/records.h"

namespace morvane {
namespace {

// A part right-aligned in two characters; blank for 0. A damaged byte of
// three digits keeps its last two, so the text keeps its width.
std::string part_text(int value) {
  if (value == 0) return "  ";
  std::string digits = std::to_string(value);
  // 105 becomes "05", while 5 is padded to " 5" below.
  if (digits.size() > 2) digits.erase(0, digits.size() - 2);
  return std::string(2 - digits.size(), ' ') + digits;
}

struct DateParts {
  int first = 0;
  int second = 0;
};

DateParts parts_of(StatementDate date, bool month_first) {
  // Without a month the day is not looked at, so both parts come out blank.
  if (date.month == 0) return {};
  return month_first ? DateParts{date.month, date.day} : DateParts{date.day, date.month};
}

bool valid_bank(int bank) {
  return bank >= 1 && bank <= kBankCount;
}

bool valid_statement(int statement) {
  return statement >= 1 && statement <= kStatementsPerBank;
}

// Calls `cleared` with the statement of each listed item of the bank.
template <typename Visit>
void for_each_cleared_mark(std::span<const uint8_t> journal, int bank, Visit&& visit) {
  // The division drops an incomplete record at the end, so no read runs past the bytes.
  const std::size_t count = journal.size() / kJournalRecordSize;
  for (std::size_t n = 0; n < count; ++n) {
    const uint8_t* bytes = journal.data() + n * kJournalRecordSize;
    const uint8_t flags = bytes[kJournalFlagsAt];
    if ((flags & kDeletedBit) != 0) continue;
    const uint8_t effect = bank_effect_in(flags, bank);
    if (effect != kReceipt && effect != kDisbursement) continue;
    const int statement = statement_in(get_u16(bytes + kJournalStatementsAt), bank);
    // The walk stops as soon as the visitor returns true; an item with mark 0 is not cleared and
    // is never passed on.
    if (statement != 0 && visit(statement)) return;
  }
}

}  // namespace

std::string statement_date_text(StatementDate date, bool month_first) {
  const DateParts parts = parts_of(date, month_first);
  std::string text = part_text(parts.first) + "/";
  if (parts.second == 0) return text + "  ";
  // Unlike the table's form, the second part is left-aligned: March 5 gives " 3/5 ", always five
  // characters. The remainder keeps a damaged value to two digits.
  const std::string second = std::to_string(parts.second % 100);
  return text + second + (second.size() == 1 ? " " : "");
}

std::string compact_date_text(StatementDate date, bool month_first) {
  std::string text = statement_date_text(date, month_first);
  // A statement without a date comes out as just "/".
  std::erase(text, ' ');
  return text;
}

std::string statement_table_date(StatementDate date, bool month_first,
                                 std::string_view year_two_digits) {
  const DateParts parts = parts_of(date, month_first);
  return part_text(parts.first) + "/" + part_text(parts.second) + "/" +
         std::string(year_two_digits);
}

int last_statement(const ListImage& accounts, int bank) {
  if (!valid_bank(bank)) return 0;
  // Searched from the end, so a gap does not matter: dates on 1, 2 and 5 give 5.
  for (int statement = kStatementsPerBank; statement >= 1; --statement) {
    if (statement_date(accounts, bank, statement).month != 0) return statement;
  }
  return 0;
}

bool statement_has_date(const ListImage& accounts, int bank, int statement) {
  // The range checks come first, so the list is never asked for a statement outside the table.
  return valid_bank(bank) && valid_statement(statement) &&
         statement_date(accounts, bank, statement).month != 0;
}

bool statement_has_cleared_items(std::span<const uint8_t> journal, int bank, int statement) {
  if (!valid_bank(bank)) return false;
  bool found = false;
  // The assignment is also the visitor's answer, so the first hit ends the walk.
  for_each_cleared_mark(journal, bank, [&](int cleared) { return found = cleared == statement; });
  return found;
}

bool bank_has_cleared_items(std::span<const uint8_t> journal, int bank) {
  if (!valid_bank(bank)) return false;
  bool found = false;
  for_each_cleared_mark(journal, bank,
                        [&](int cleared) { return found = valid_statement(cleared); });
  return found;
}

StatementEntryResult statement_entry(const StatementField& field) {
  if (!field.in_second_part) {
    if (field.first == 0) {
      // With statement 4 the last used, a blank is accepted on 4 and 5 and refused on 3, where it
      // would open a gap among the dates.
      const bool at_the_end =
          field.statement == field.last_used || field.statement == field.last_used + 1;
      if (!at_the_end) return {StatementEntry::refuse_blank, {}};
      if (field.has_cleared_items) return {StatementEntry::refuse_erase, {}};
      return {StatementEntry::erase, {}};
    }
    // Only a rough check, as the other part is not known yet: with the day first, 31 passes here
    // even if the month turns out shorter.
    const int highest = field.month_first ? 12 : 31;
    if (field.first > highest) return {StatementEntry::ignored, {}};
    return {StatementEntry::to_second_part, {}};
  }
  const int month = field.month_first ? field.first : field.second;
  const int day = field.month_first ? field.second : field.first;
  // The month's range is tested before days_in_month is asked about it. A blank second part is 0
  // and so ignored, and February 29 passes only in a leap year.
  if (day < 1 || month < 1 || month > 12 || day > days_in_month(month, field.leap_year))
    return {StatementEntry::ignored, {}};
  return {StatementEntry::store, {static_cast<uint8_t>(month), static_cast<uint8_t>(day)}};
}

int statement_chosen_by_f1(const ListImage& accounts, int bank, int row_statement) {
  int chosen = row_statement;
  // With 4 the last used, F1 on row 5 takes statement 4. On row 1 of an empty table there is
  // nothing above, and the result is 0.
  if (row_statement == last_statement(accounts, bank) + 1 && row_statement != 1) --chosen;
  return statement_has_date(accounts, bank, chosen) ? chosen : 0;
}

int starting_statement(const ListImage& accounts, int bank, int chosen) {
  if (valid_statement(chosen)) return chosen;
  // With all 14 in use the first free row would be 15, so the cursor goes to 14.
  return std::min(last_statement(accounts, bank) + 1, kStatementsPerBank);
}

bool can_move_down(const ListImage& accounts, int bank, int statement) {
  // With 3 the last used, the cursor may go from 3 to 4 but not on to 5; in an empty table it
  // stays on row 1.
  return statement < kStatementsPerBank && statement <= last_statement(accounts, bank);
}

ResumeStep resume_step(const ReconcileState& state, const ListImage& accounts) {
  // The bank is settled first, because the statement's date can only be looked up under a good
  // one.
  if (!valid_bank(state.bank)) return ResumeStep::bank_choice;
  const auto kind = static_cast<int>(state.list);
  if (!statement_has_date(accounts, state.bank, state.statement) || kind < 1 || kind > 4)
    return ResumeStep::statement_dates;
  return ResumeStep::list;
}

std::string bank_display_name(const ListImage& payors, int bank) {
  // A name never typed holds NULs: shown and printed as blanks.
  std::string name = bank_name(payors, bank);
  for (char& ch : name) {
    // Compared unsigned, so that characters above 127 are not taken for negative ones and blanked.
    if (static_cast<uint8_t>(ch) < ' ') ch = ' ';
  }
  // For a name of blanks alone the search gives npos, and adding 1 wraps it to 0, so the whole
  // text goes.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

std::string bank_heading(const ListImage& payors, int bank) {
  return "Bank Account No. " + std::to_string(bank) + " - " + bank_display_name(payors, bank);
}

}  // namespace morvane
