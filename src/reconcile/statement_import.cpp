/*
 * Turns a bank's statement file into dated, signed amounts in cents and pairs them with the
 * journal items of the working set. The CSV reader stops at the first bad row with an error text,
 * so an account is handed over only when every row was understood. Matching then runs in two
 * passes over the same candidates, check numbers first and nearest dates second, and marks each
 * item it uses so that no two lines claim one. Nothing here writes to the journal: the match
 * returns the numbers of the items to clear, and the last functions turn its counts and leftover
 * lines into text rows.
 */
#include "reconcile/statement_import.h"

#include <csv.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "journal/dates.h"
#include "journal/money.h"

namespace morvane {
namespace {

// 9,999,999.99 either way. Parsed amounts beyond it are refused, and matching skips such lines,
// which also bounds the product used as the check index's key.
constexpr int64_t kLargestStatementCents = 999'999'999;
// The window a journal item may lie in around the posting date.
constexpr int64_t kDaysBefore = 10;
// Both ends count: a line posted on the 20th can match items dated from the 10th to the 23rd.
constexpr int64_t kDaysAfter = 3;

// Returns a view into the caller's text, so that text must outlive the result. Text of blanks
// alone gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Changes only A to Z; other bytes, accented letters included, pass through as they are.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Digits only, at most `most` of them.
std::optional<int> number_of(std::string_view text, std::size_t most) {
  // Empty text and signs are refused too. The length limit is also what keeps `value` from
  // overflowing, so `most` must stay at 9 or less.
  if (text.empty() || text.size() > most) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Empty parts are kept, so the count of parts is one more than the separators: "3//91" gives "3",
// "" and "91", and number_of then refuses the empty one. The parts are views into `text`.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (true) {
    const auto at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? text.npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

std::string date_text(const CivilDay& date, bool month_first) {
  const int first = month_first ? date.month : date.day;
  const int second = month_first ? date.day : date.month;
  return std::to_string(first) + "/" + std::to_string(second) + "/" + std::to_string(date.year);
}

// Widens only; text already longer than `width` is left whole and pushes the rest of its row to
// the right.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

// The parser's rows as texts.
struct CsvRows {
  std::vector<std::vector<std::string>> rows;
  // The row being built: on_field adds to it, and on_row moves it into `rows`.
  std::vector<std::string> row;
};

// Called by libcsv for each field. The bytes are copied because the parser reuses its buffer for
// the next field.
void on_field(void* data, std::size_t size, void* context) {
  auto& rows = *static_cast<CsvRows*>(context);
  rows.row.emplace_back(static_cast<const char*>(data), size);
}

void on_row(int, void* context) {
  auto& rows = *static_cast<CsvRows*>(context);
  rows.rows.push_back(std::move(rows.row));
  // A moved-from vector has no promised contents, so it is cleared before the next row's fields
  // arrive.
  rows.row.clear();
}

// A negative column (not in the header) and a row too short to reach the column both give empty
// text, so callers need not check either.
std::string field(const std::vector<std::string>& row, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return {};
  return std::string(trimmed(row[static_cast<std::size_t>(column)]));
}

}  // namespace

// Takes year-month-day with dashes, whatever `month_first` says, or two parts and a year with
// slashes in the order it gives. With the month first "3/5/91" is March 5, 1991, otherwise May 3.
std::optional<CivilDay> parse_statement_date(std::string_view text, bool month_first) {
  text = trimmed(text);
  CivilDay date;
  if (text.find('-') != std::string_view::npos) {
    const auto parts = split(text, '-');
    // The four-digit year must come first, so "03-05-1991" is refused rather than read in a
    // guessed order.
    if (parts.size() != 3 || parts[0].size() != 4) return std::nullopt;
    const auto year = number_of(parts[0], 4);
    const auto month = number_of(parts[1], 2);
    const auto day = number_of(parts[2], 2);
    if (!year || !month || !day) return std::nullopt;
    date = {*year, *month, *day};
  } else {
    const auto parts = split(text, '/');
    if (parts.size() != 3 || (parts[2].size() != 2 && parts[2].size() != 4)) return std::nullopt;
    const auto first = number_of(parts[0], 2);
    const auto second = number_of(parts[1], 2);
    auto year = number_of(parts[2], 4);
    if (!first || !second || !year) return std::nullopt;
    // Two-digit years below 50 fall in the 2000s: "49" gives 2049 and "50" gives 1950. Four digits
    // are taken as they stand.
    if (parts[2].size() == 2) *year += *year < 50 ? 2000 : 1900;
    date = {*year, month_first ? *first : *second, month_first ? *second : *first};
  }
  // The month is tested first, so days_in_month is asked only about months 1 to 12. February 29
  // passes in leap years alone.
  if (date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > days_in_month(date.month, is_leap_year(date.year)))
    return std::nullopt;
  return date;
}

// The sign may be a leading "-" or "+" or a pair of parentheses, but not both. "(1,234.5)" loses
// its parentheses, collects 12345 with one decimal, is scaled to 123450 and comes back as -123450
// cents.
std::optional<int64_t> parse_statement_amount(std::string_view text) {
  text = trimmed(text);
  bool negative = false;
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    negative = true;
    text = trimmed(text.substr(1, text.size() - 2));
  }
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    if (negative) return std::nullopt;
    negative = text.front() == '-';
    text = trimmed(text.substr(1));
  }
  // The sign is taken off before the currency sign, so "-$5" is read but "$-5" is refused at its
  // dash.
  if (!text.empty() && text.front() == '$') text = trimmed(text.substr(1));
  int64_t units = 0;
  // -1 until a point is seen, then the number of digits after it. Commas are skipped only while it
  // is -1, and a second point falls through to the refusal below.
  int decimals = -1;
  int digits = 0;
  for (char c : text) {
    if (c == ',' && decimals < 0) continue;
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    // Twelve digits at most, leading zeros included, keeps `units` far inside int64 even after the
    // scaling below.
    if (c < '0' || c > '9' || decimals == 2 || digits == 12) return std::nullopt;
    units = units * 10 + (c - '0');
    ++digits;
    if (decimals >= 0) ++decimals;
  }
  if (digits == 0) return std::nullopt;
  // Brings the number to cents: "12" is multiplied by 100, "12.5" by 10, and "12.50" is left
  // alone.
  for (int d = std::max(decimals, 0); d < 2; ++d) units *= 10;
  if (units > kLargestStatementCents) return std::nullopt;
  return negative ? -units : units;
}

// 0 stands for no check number and is also the answer for text that is not a number from 1 to
// 65535. More than five characters are refused even when they are leading zeros, as in "000123".
uint16_t statement_check_number(std::string_view text) {
  const auto value = number_of(trimmed(text), 5);
  if (!value || *value < 1 || *value > 65535) return 0;
  return static_cast<uint16_t>(*value);
}

// Rounds to the nearest cent, since a product such as 19.99 * 100 can land just under the whole
// number and truncation would lose a cent. Infinity and NaN give 0.
int64_t cents_of(double amount) {
  // Far past any amount the journal holds, and never past what int64 takes.
  constexpr double kBeyond = 1e13;
  if (!std::isfinite(amount)) return 0;
  return std::llround(std::clamp(amount * 100.0, -kBeyond, kBeyond));
}

// Names are compared whole, without case or outer blanks. Where several names could serve, the
// lowest rank wins wherever it stands: with "Date" in column 0 and "Posting Date" in column 1, the
// date comes from column 1.
CsvColumns recognise_csv_columns(const std::vector<std::string>& header) {
  CsvColumns columns;
  int date_rank = 99;
  int description_rank = 99;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = lower(trimmed(header[i]));
    const int at = static_cast<int>(i);
    // For names of equal standing the first column found is kept; a negative index means not found
    // yet.
    auto take = [&](int& column) {
      if (column < 0) column = at;
    };
    auto ranked = [&](int& column, int& rank, int this_rank) {
      if (this_rank < rank) {
        column = at;
        rank = this_rank;
      }
    };
    if (name == "posting date") ranked(columns.date, date_rank, 0);
    if (name == "date") ranked(columns.date, date_rank, 1);
    if (name == "transaction date") ranked(columns.date, date_rank, 2);
    if (name == "amount") take(columns.amount);
    if (name == "debit" || name == "withdrawal" || name == "withdrawals") take(columns.money_out);
    if (name == "credit" || name == "deposit" || name == "deposits") take(columns.money_in);
    if (name == "check number" || name == "check #" || name == "check or slip #" || name == "num" ||
        name == "check")
      take(columns.check);
    if (name == "description") ranked(columns.description, description_rank, 0);
    if (name == "payee") ranked(columns.description, description_rank, 1);
    if (name == "memo") ranked(columns.description, description_rank, 2);
  }
  return columns;
}

// The content decides first, within the first 4096 bytes; the name's ending counts only when
// neither mark is found there.
bool looks_like_ofx(std::span<const uint8_t> bytes, std::string_view name) {
  const std::string start = lower(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                   std::min<std::size_t>(bytes.size(), 4096)));
  if (start.find("ofxheader") != std::string::npos || start.find("<ofx>") != std::string::npos)
    return true;
  // A name shorter than four characters is taken whole; subtracting 4 from its size would wrap
  // around.
  const std::string ending = lower(name.substr(name.size() >= 4 ? name.size() - 4 : 0));
  return ending == ".ofx" || ending == ".qfx";
}

// A file cut short lacks the closing tag. Trailing blanks, line ends and NULs are passed over
// first; the explicit length 5 is what brings the NUL into the set.
bool ofx_is_whole(std::span<const uint8_t> bytes) {
  std::size_t end = bytes.size();
  while (end > 0 && std::string_view(" \t\r\n\0", 5).find(static_cast<char>(bytes[end - 1])) !=
                        std::string_view::npos)
    --end;
  if (end < 6) return false;
  return lower(std::string_view(reinterpret_cast<const char*>(bytes.data()) + end - 6, 6)) ==
         "</ofx>";
}

StatementFile read_statement_csv(std::span<const uint8_t> bytes, bool month_first) {
  StatementFile file;
  CsvRows rows;
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    file.error = "Not Enough Memory to Read the File";
    return file;
  }
  // A byte-order mark before the header is not part of its first name.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    bytes = bytes.subspan(3);
  // csv_parse returns fewer bytes than it was given when it stops at an error. csv_fini then
  // delivers a last row that has no line end, and in strict mode fails on a quote left open.
  const bool parsed =
      csv_parse(&parser, bytes.data(), bytes.size(), on_field, on_row, &rows) == bytes.size() &&
      csv_fini(&parser, on_field, on_row, &rows) == 0;
  // The reason has to be fetched before csv_free releases the parser.
  const std::string reason = csv_strerror(csv_error(&parser));
  csv_free(&parser);
  if (!parsed) {
    file.error = "Not a CSV File: " + reason;
    return file;
  }
  if (rows.rows.empty()) {
    file.error = "The File Is Empty";
    return file;
  }
  const CsvColumns columns = recognise_csv_columns(rows.rows.front());
  // A single amount column is enough; otherwise both the money-out and the money-in column are
  // needed.
  const bool has_amount = columns.amount >= 0 || (columns.money_out >= 0 && columns.money_in >= 0);
  if (columns.date < 0 || !has_amount) {
    file.error = std::string("No Date and Amount Columns in the Header Row. ") + kCsvColumnsWanted;
    return file;
  }
  StatementAccount account;
  for (std::size_t r = 1; r < rows.rows.size(); ++r) {
    const auto& row = rows.rows[r];
    if (std::all_of(row.begin(), row.end(),
                    [](const std::string& f) { return trimmed(f).empty(); }))
      continue;
    // Rows are counted from 1 with the header as the first, so r = 1 is reported as "Row 2".
    const std::string where = "Row " + std::to_string(r + 1) + ": ";
    const std::string date_field = field(row, columns.date);
    const auto posted = parse_statement_date(date_field, month_first);
    if (!posted) {
      file.error = where + "Not a Date: \"" + date_field.substr(0, 20) + "\"";
      return file;
    }
    std::optional<int64_t> cents;
    std::string amount_field;
    if (columns.amount >= 0) {
      amount_field = field(row, columns.amount);
      cents = parse_statement_amount(amount_field);
    } else {
      const std::string out = field(row, columns.money_out);
      const std::string in = field(row, columns.money_in);
      const auto out_cents = out.empty() ? std::optional<int64_t>(0) : parse_statement_amount(out);
      const auto in_cents = in.empty() ? std::optional<int64_t>(0) : parse_statement_amount(in);
      amount_field = out.empty() ? in : out;
      // Signs inside the two columns are dropped, because banks write withdrawals either way:
      // 50.00 and -50.00 in the money-out column both give -5000. One empty column counts as 0,
      // but two empty ones leave no amount and the row is refused.
      if (out_cents && in_cents && !(out.empty() && in.empty()))
        cents = std::llabs(*in_cents) - std::llabs(*out_cents);
    }
    if (!cents) {
      file.error = where + "Not an Amount: \"" + amount_field.substr(0, 20) + "\"";
      return file;
    }
    account.lines.push_back({*posted, *cents, statement_check_number(field(row, columns.check)),
                             field(row, columns.description)});
  }
  file.accounts.push_back(std::move(account));
  return file;
}

// Pairs each line with at most one item of the same signed amount. Every line ends up in exactly
// one count: to clear, already cleared, after the statement, ambiguous or unmatched.
StatementMatch match_statement(const std::vector<StatementLine>& lines,
                               std::span<const WorkingEntry> entries, int year, int bank,
                               int statement, const CivilDay& statement_day) {
  struct Candidate {
    int64_t day = 0;
    int64_t cents = 0;
    uint16_t number = 0;
    uint16_t check = 0;
    bool cleared_here = false;
    bool used = false;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(entries.size());
  for (const WorkingEntry& entry : entries) {
    const JournalRecord& record = entry.record;
    if (record.deleted()) continue;
    const uint8_t effect = record.bank_effect(bank);
    if (effect != kReceipt && effect != kDisbursement) continue;
    const int mark = record.cleared_statement(bank);
    // Items cleared on another statement are out of reach. Those cleared on this one stay in, so
    // importing the same file again finds them as already cleared instead of clearing look-alikes.
    if (mark != 0 && mark != statement) continue;
    // Receipts are positive and disbursements negative, the signs the statement lines carry.
    const int64_t cents = effect == kReceipt ? int64_t{record.amount} : -int64_t{record.amount};
    candidates.push_back({civil_day_number({year, record.month, record.day}), cents, entry.number,
                          record.check_number, mark == statement, false});
  }
  // By amount, each list in date order; by check number and amount.
  std::unordered_map<int64_t, std::vector<uint32_t>> by_amount;
  std::unordered_map<int64_t, std::vector<uint32_t>> by_check;
  by_amount.reserve(candidates.size());
  for (uint32_t i = 0; i < candidates.size(); ++i) {
    by_amount[candidates[i].cents].push_back(i);
    // The check number fills the low 16 bits, so each pair of amount and check has its own key,
    // for negative amounts too: -5000 cents with check 101 gives -327,679,899.
    if (candidates[i].check != 0)
      by_check[candidates[i].cents * 65536 + candidates[i].check].push_back(i);
  }
  // The second pass finds its window by binary search, which needs the dates in order. The check
  // lists stay unsorted because they are scanned whole.
  for (auto& [cents, list] : by_amount)
    std::stable_sort(list.begin(), list.end(),
                     [&](uint32_t a, uint32_t b) { return candidates[a].day < candidates[b].day; });

  StatementMatch match;
  match.lines.resize(lines.size());
  const int64_t last_day = civil_day_number(statement_day);
  // Settles line `l` with item `c`. Only items not yet cleared go into `to_clear` and its signed
  // total.
  auto take = [&](std::size_t l, uint32_t c) {
    Candidate& candidate = candidates[c];
    candidate.used = true;
    LineOutcome& outcome = match.lines[l];
    outcome.number = candidate.number;
    if (candidate.cleared_here) {
      outcome.match = LineMatch::already_cleared;
      ++match.already_cleared;
    } else {
      outcome.match = LineMatch::to_clear;
      match.to_clear.push_back(candidate.number);
      match.to_clear_cents += candidate.cents;
    }
  };
  std::vector<bool> settled(lines.size(), false);
  // First pass. Checks go before plain amounts so that a line without a number cannot use up the
  // item a numbered check belongs to.
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // An amount no journal item can have matches nothing (and keeps the
    // check index's key in range).
    if (std::llabs(lines[l].cents) > kLargestStatementCents) {
      settled[l] = true;
      ++match.unmatched;
      continue;
    }
    if (civil_day_number(lines[l].posted) > last_day) {
      match.lines[l].match = LineMatch::after_statement;
      settled[l] = true;
      ++match.after_statement;
      continue;
    }
    if (lines[l].check_number == 0) continue;
    const auto found = by_check.find(lines[l].cents * 65536 + lines[l].check_number);
    if (found == by_check.end()) continue;
    const int64_t day = civil_day_number(lines[l].posted);
    std::optional<uint32_t> best;
    // No date window here: a check may reach the bank long after it was written. Among items with
    // the same check and amount the nearest date wins, and on a tie the one earlier in the working
    // set.
    for (uint32_t c : found->second) {
      if (candidates[c].used) continue;
      if (!best || std::llabs(candidates[c].day - day) < std::llabs(candidates[*best].day - day))
        best = c;
    }
    if (!best) continue;
    take(l, *best);
    settled[l] = true;
  }
  // Second pass, by amount and date. It also takes lines whose check number found no free item.
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (settled[l]) continue;
    LineOutcome& outcome = match.lines[l];
    const auto found = by_amount.find(lines[l].cents);
    const int64_t day = civil_day_number(lines[l].posted);
    // The free items at the smallest distance so far: a nearer one replaces the list, an equal one
    // joins it. For a line of the 10th, items of the 8th and 12th are both two days away and make
    // it ambiguous.
    std::vector<uint32_t> nearest;
    int64_t distance = 0;
    if (found != by_amount.end()) {
      const auto& list = found->second;
      auto at = std::lower_bound(list.begin(), list.end(), day - kDaysBefore,
                                 [&](uint32_t c, int64_t d) { return candidates[c].day < d; });
      for (; at != list.end() && candidates[*at].day <= day + kDaysAfter; ++at) {
        if (candidates[*at].used) continue;
        const int64_t away = std::llabs(candidates[*at].day - day);
        if (nearest.empty() || away < distance) {
          nearest.assign(1, *at);
          distance = away;
        } else if (away == distance) {
          nearest.push_back(*at);
        }
      }
    }
    if (nearest.size() == 1) {
      take(l, nearest.front());
    } else if (nearest.empty()) {
      outcome.match = LineMatch::unmatched;
      ++match.unmatched;
    } else {
      outcome.match = LineMatch::ambiguous;
      // An ambiguous line takes no item, so all of these stay free for the lines after it.
      for (uint32_t c : nearest) outcome.equally_near.push_back(candidates[c].number);
      ++match.ambiguous;
    }
  }
  return match;
}

// `cleared_after` is the cleared balance as it would stand with the matched items cleared; the
// caller works it out.
std::vector<std::string> import_summary_lines(const StatementAccount& account,
                                              const StatementMatch& match, int64_t cleared_after,
                                              uint8_t currency) {
  const std::string symbol(1, static_cast<char>(currency));
  auto count_row = [](std::string label, std::size_t count) {
    return padded(std::move(label), 40) + std::to_string(count);
  };
  auto money_row = [&](std::string label, int64_t cents) {
    return padded(std::move(label), 40) + symbol + format_total(cents);
  };
  std::vector<std::string> rows;
  rows.push_back(count_row("Statement Lines Read", account.lines.size()));
  rows.push_back(count_row("  Dated After the Statement (Left Out)",
                           static_cast<std::size_t>(match.after_statement)));
  // The one row with two values: the count at column 40 and the money at column 50.
  rows.push_back(padded(count_row("To Be Cleared Now", match.to_clear.size()), 50) + symbol +
                 format_total(match.to_clear_cents));
  rows.push_back(count_row("Already Cleared on This Statement",
                           static_cast<std::size_t>(match.already_cleared)));
  rows.push_back(count_row("Ambiguous (Left to You)", static_cast<std::size_t>(match.ambiguous)));
  rows.push_back(count_row("No Match in the Journal", static_cast<std::size_t>(match.unmatched)));
  if (account.ending_balance) {
    rows.push_back(money_row("Statement Ending Balance", *account.ending_balance));
  } else {
    rows.push_back(padded("Statement Ending Balance", 40) + "Not Given");
  }
  rows.push_back(money_row("Cleared Balance After Clearing", cleared_after));
  // Statement less journal: an ending balance of 1,000.00 against 990.00 cleared leaves 10.00, and
  // 0 means the two agree. Without an ending balance there is nothing to compare, so the row is
  // left out.
  if (account.ending_balance)
    rows.push_back(money_row("Difference", *account.ending_balance - cleared_after));
  return rows;
}

// One row for each line that the match left open, ambiguous or without a match, in the statement's
// order. `match` must come from this same account, since the two are paired by index.
std::vector<std::string> follow_up_lines(const StatementAccount& account,
                                         const StatementMatch& match, bool month_first) {
  std::vector<std::string> rows;
  for (std::size_t l = 0; l < match.lines.size() && l < account.lines.size(); ++l) {
    const LineOutcome& outcome = match.lines[l];
    if (outcome.match != LineMatch::ambiguous && outcome.match != LineMatch::unmatched) continue;
    const StatementLine& line = account.lines[l];
    std::string row = outcome.match == LineMatch::ambiguous ? "AMBIGUOUS " : "NO MATCH  ";
    row += padded(date_text(line.posted, month_first), 11);
    row += format_total(line.cents);
    row += "  " + padded(line.check_number == 0 ? "" : std::to_string(line.check_number), 6);
    std::string description = line.description.substr(0, 30);
    // A quoted CSV field may hold line breaks or tabs, which would break the row. The cast keeps
    // bytes above 127 from counting as negative and being blanked as well.
    for (char& c : description)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    row += description;
    if (!outcome.equally_near.empty()) {
      row += "  TRNS#";
      for (uint16_t number : outcome.equally_near) row += " " + std::to_string(number);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The last row labels the columns of follow_up_lines: "WHAT" and its blanks take ten characters,
// as "AMBIGUOUS " does there, so a width changed in one must be changed in the other.
std::vector<std::string> follow_up_heading(const std::string& title, const std::string& source) {
  return {"STATEMENT LINES TO FOLLOW UP - " + title, "From " + source,
          "WHAT      DATE              AMOUNT  CHK#  DESCRIPTION"};
}

}  // namespace morvane
