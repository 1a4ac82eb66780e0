// The statement dates of a bank as the reconciliation works with them: the
// texts they are shown by, the rules of the date table's entry field, the
// choice of a statement, and where a return to the reconciliation resumes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lists/list_file.h"
#include "reconcile/reconcile_state.h"

namespace morvane {

// A statement's date as the lists show it in their cleared column: the
// first part right-aligned in two characters, "/", the second part and a
// space when it has one digit; "  /  " for a statement without a date. The
// parts follow the date order.
std::string statement_date_text(StatementDate date, bool month_first);
// The same without its spaces, as titles show it: "3/5".
std::string compact_date_text(StatementDate date, bool month_first);
// The table's form: both parts right-aligned in two columns and the year's
// last two digits, " 3/ 5/91"; "  /  /91" for a statement without a date.
std::string statement_table_date(StatementDate date, bool month_first,
                                 std::string_view year_two_digits);

// The last statement (1-14) of the bank that has a month, 0 when none has.
int last_statement(const ListImage& accounts, int bank);
// True for a statement 1-14 of bank 1-3 that has a month.
bool statement_has_date(const ListImage& accounts, int bank, int statement);

// Whether any transaction of the bank that the lists show (receipt or
// disbursement there, not deleted) is cleared on `statement` (journal
// records from number 1, whole records only).
bool statement_has_cleared_items(std::span<const uint8_t> journal, int bank, int statement);
// The same for any statement 1-14 of the bank.
bool bank_has_cleared_items(std::span<const uint8_t> journal, int bank);

// What Enter does on the date table's field.
enum class StatementEntry : uint8_t {
  ignored,         // nothing happens
  to_second_part,  // the first part is good: on to the second
  store,           // the row takes the date
  erase,           // the row's date is removed
  refuse_blank,    // "Will Not Enter" / "a Blank Month" / "on This Row"
  refuse_erase,    // "Will Not Erase" / "Items Cleared" / "on This Stmt"
};
struct StatementField {
  bool in_second_part = false;
  int first = 0;  // the two parts as typed, blanks giving 0
  int second = 0;
  bool month_first = true;
  bool leap_year = false;
  int statement = 1;               // the row's statement, 1-14
  int last_used = 0;               // last_statement of the bank
  bool has_cleared_items = false;  // on the row's statement
};
struct StatementEntryResult {
  StatementEntry outcome = StatementEntry::ignored;
  StatementDate date;  // for store
};
// A first part of 0 removes the date only on the last statement or on the
// first free row, and never while items are cleared on the statement; a
// first part in range (month 1-12, or day 1-31 with the day first) moves on;
// the second part stores a real date of the year.
StatementEntryResult statement_entry(const StatementField& field);

inline constexpr int kRefusalColumn = 61;
inline constexpr int kFirstRefusalRow = 10;
inline constexpr std::array<const char*, 3> kBlankMonthRefusal = {"Will Not Enter", "a Blank Month",
                                                                  "on This Row"};
inline constexpr std::array<const char*, 3> kClearedItemsRefusal = {
    "Will Not Erase", "Items Cleared", "on This Stmt"};
inline constexpr std::array<const char*, 3> kClearedBankRefusal = {
    "Will Not Erase", "Items Cleared", "With This Bank"};

// F1 on a row: the row's statement, but the last used one when the row is
// the first free row below statements. 0 when that statement has no date.
int statement_chosen_by_f1(const ListImage& accounts, int bank, int row_statement);

// The statement the table's cursor starts on: the chosen one, else the
// first free row, but never past statement 14.
int starting_statement(const ListImage& accounts, int bank, int chosen);
// Whether ↓ may leave `statement`: not past 14 nor past the first free row.
bool can_move_down(const ListImage& accounts, int bank, int statement);

// Where a return from a transaction screen picks the chain up.
enum class ResumeStep : uint8_t { bank_choice, statement_dates, list };
// The list when bank, statement (with a date) and list kind are all good;
// the date table when the bank is but the rest is not; else the bank choice.
ResumeStep resume_step(const ReconcileState& state, const ListImage& accounts);

// The bank's name without trailing blanks (NULs taken as blanks).
std::string bank_display_name(const ListImage& payors, int bank);
// "Bank Account No. 2 - FIRST NATIONAL": the bank's name without trailing blanks.
std::string bank_heading(const ListImage& payors, int bank);

}  // namespace morvane
