// A bank's statement file in the reconciliation: its lines read from CSV
// (OFX comes read by the platform), matched to the bank's items of the
// journal and summed up before anything is cleared.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/dates.h"
#include "reports/working_set.h"

namespace morvane {

struct StatementLine {
  CivilDay posted;
  int64_t cents = 0;          // the bank's view: positive into the account
  uint16_t check_number = 0;  // 0: none
  std::string description;
};

struct StatementAccount {
  std::string id;
  std::optional<int64_t> ending_balance;  // the statement's own (OFX LEDGERBAL)
  std::vector<StatementLine> lines;
};

// What a statement file gave: its accounts, or why it could not be read.
struct StatementFile {
  std::vector<StatementAccount> accounts;
  std::string error;  // empty when read
};

// M/D/YYYY, M/D/YY (D/M/... when `month_first` is false) or YYYY-MM-DD;
// a two-digit year below 50 is 20YY, else 19YY. Nothing for any other text
// or a day the month does not have.
std::optional<CivilDay> parse_statement_date(std::string_view text, bool month_first);
// "1,234.56", "$1234.5", "-12", "(12.00)", "+3.00": cents, at most two
// decimals and 9,999,999.99 either way; nothing for any other text.
std::optional<int64_t> parse_statement_amount(std::string_view text);
// A check number: digits only (blanks around them), 1-65535; else 0.
uint16_t statement_check_number(std::string_view text);
// Cents from a bank's decimal amount.
int64_t cents_of(double amount);

// The columns a CSV header names (positions from 0, -1 for none).
struct CsvColumns {
  int date = -1;
  int amount = -1;
  int money_out = -1;  // Debit or Withdrawal
  int money_in = -1;   // Credit or Deposit
  int check = -1;
  int description = -1;
};
// Recognised regardless of case and surrounding blanks: Posting Date, Date
// or Transaction Date; Amount, or Debit and Credit, or Withdrawal(s) and
// Deposit(s); Check Number, Check #, Check or Slip #, Num or Check;
// Description, Payee or Memo.
CsvColumns recognise_csv_columns(const std::vector<std::string>& header);
inline constexpr char kCsvColumnsWanted[] =
    "Wanted: Date, and Amount (or Debit and Credit, or Withdrawal and Deposit)";

// Whether a statement file is OFX (or QFX): its header or <OFX> within its
// first bytes, or a name ending in .ofx or .qfx; anything else is read as CSV.
bool looks_like_ofx(std::span<const uint8_t> bytes, std::string_view name);

// Whether an OFX file ends with its closing </OFX> (blanks after it
// allowed): a download cut short does not.
bool ofx_is_whole(std::span<const uint8_t> bytes);

// A CSV statement: a header row, then a line a row (empty rows skipped).
StatementFile read_statement_csv(std::span<const uint8_t> bytes, bool month_first);

enum class LineMatch : uint8_t { to_clear, already_cleared, ambiguous, unmatched, after_statement };
struct LineOutcome {
  LineMatch match = LineMatch::unmatched;
  uint16_t number = 0;                 // the journal item matched
  std::vector<uint16_t> equally_near;  // an ambiguous line's candidates
};

struct StatementMatch {
  std::vector<LineOutcome> lines;  // one per statement line, in its order
  std::vector<uint16_t> to_clear;  // journal numbers to clear, in line order
  int64_t to_clear_cents = 0;      // their sum in the bank's view
  int already_cleared = 0;
  int ambiguous = 0;
  int unmatched = 0;
  int after_statement = 0;
};

// Matches the lines dated on or before `statement_day` to bank `bank`'s
// items of `entries` (journal records dated in `year`) that are not deleted
// and not cleared with the bank on another statement than `statement`:
// first by check number and amount (the nearest date among several), then
// by amount with the item dated from 10 days before to 3 days after the
// posting, the nearest taken and two equally near left as ambiguous. Each
// item and each line is used once. An item cleared on `statement` already
// matches as already cleared. Items are found through indexes by amount,
// so the work grows as lines plus items, not their product.
StatementMatch match_statement(const std::vector<StatementLine>& lines,
                               std::span<const WorkingEntry> entries, int year, int bank,
                               int statement, const CivilDay& statement_day);

// The summary's rows: lines read, to clear now with their sum, already
// cleared, ambiguous, unmatched, the statement's ending balance beside the
// cleared balance after clearing and their difference.
std::vector<std::string> import_summary_lines(const StatementAccount& account,
                                              const StatementMatch& match, int64_t cleared_after,
                                              uint8_t currency);

// The ambiguous and unmatched lines for the user to follow up, one a row:
// what became of it, date, amount, check number, description, and an
// ambiguous line's candidates.
std::vector<std::string> follow_up_lines(const StatementAccount& account,
                                         const StatementMatch& match, bool month_first);
std::vector<std::string> follow_up_heading(const std::string& title, const std::string& source);

}  // namespace morvane
