/*
 * Sums a year's journal into one statement per property, then lays a statement out as fixed-column
 * rows, plain text or CSV. owner_statements goes through the journal once, spreads a transaction's
 * shares over the properties, and afterwards sorts the lines by date and works out running
 * balances and account totals. statement_rows and statement_csv take one finished OwnerStatement,
 * look names up in the year's lists and do no sums of their own. Rows stay in the one-byte PC
 * character set until statement_text converts them, because columns are counted in bytes.
 */
#include "tool/owner_statement.h"

#include <algorithm>

#include "balances/property_balances.h"
#include "journal/breakdown_chain.h"
#include "journal/dates.h"
#include "journal/plain_texts.h"
#include "journal/transaction_names.h"
#include "journal/year_transactions.h"
#include "lists/list_file.h"
#include "platform/cp437.h"

namespace morvane {
namespace {

// The columns of a table row: where each ends (one past its last column).
constexpr std::size_t kDateEnd = 10;
constexpr std::size_t kNumberEnd = 15;
constexpr std::size_t kCheckEnd = 21;
// The payor fills columns 22-39, the account 41-56 and the comment 58-83, with one blank column
// between them. The amounts end at 98, 112 and 127, which leaves them 14, 14 and 15 columns,
// currency sign included. Widening one column means moving those to its right as well.
constexpr std::size_t kPayorAt = 22;
constexpr std::size_t kPayorWidth = 18;
constexpr std::size_t kAccountAt = 41;
constexpr std::size_t kAccountWidth = 16;
constexpr std::size_t kCommentAt = 58;
constexpr std::size_t kCommentWidth = 26;
constexpr std::size_t kReceiptEnd = 98;
constexpr std::size_t kDisbursementEnd = 112;
constexpr std::size_t kBalanceEnd = kStatementWidth;

// `text` put into `row` from column `at`, at most `width` columns.
void put_left(std::string& row, std::size_t at, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  // replace needs `at` to lie within the string, so a short row is first filled with blanks. As
  // many characters go in as come out, so columns further right keep their place.
  if (row.size() < at + text.size()) row.resize(at + text.size(), ' ');
  row.replace(at, text.size(), text);
}

// `text` put into `row` so that it ends before column `end`; a text wider
// than the room left pushes the row out rather than losing digits.
void put_right(std::string& row, std::size_t end, std::string_view text) {
  // "Check" with `end` 21 starts at column 16. A text longer than `end` starts at column 0, since
  // the unsigned subtraction would otherwise wrap to a huge position.
  const std::size_t at = end >= text.size() ? end - text.size() : 0;
  if (row.size() < at + text.size()) row.resize(at + text.size(), ' ');
  row.replace(at, text.size(), text);
}

// The currency sign is a single byte and so takes one column; it becomes UTF-8 together with the
// rest of the row in statement_text.
std::string money(const Settings& settings, int64_t cents) {
  return static_cast<char>(settings.currency) + amount_text(cents);
}

// `text` in pieces of at most `width` columns, broken after a blank where
// there is one.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> pieces;
  while (text.size() > width) {
    // Looking at one column more than fits lets a word that ends exactly at the width stay whole:
    // at width 5, "abcde fg" has its blank at 5 and gives "abcde" and "fg".
    std::size_t cut = text.substr(0, width + 1).rfind(' ');
    // A word longer than the width is cut hard. A blank found at 0 counts as none, since cutting
    // there would add an empty piece.
    if (cut == std::string_view::npos || cut == 0) cut = width;
    pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  // An empty text still gives one empty piece, so statement_rows can take comment[0] without a
  // test.
  if (!text.empty() || pieces.empty()) pieces.emplace_back(text);
  return pieces;
}

std::string payor_payee_of(const YearData& data, const JournalRecord& record) {
  // This one code is no list entry: the name has to come from the record itself.
  if (record.payor_payee == kSpecialPayorPayee) return special_name_of(data, record);
  return list_entry_name(data.lists, kPayorPayeeList, record.payor_payee);
}

// The comment with, for an allocation, "(Allocation of $total)".
std::string comment_column(const YearData& data, const Settings& settings,
                           const JournalRecord& record) {
  std::string comment = comment_of(data, record);
  if (record.allocated()) {
    if (!comment.empty()) comment += ' ';
    // record.amount is the whole transaction, while the line's own amount is the property's share.
    // Showing both tells the reader why they differ.
    comment += "(Allocation of " + money(settings, record.amount) + ")";
  }
  return comment;
}

std::string month_day_text(const Settings& settings, MonthDay date) {
  const std::string month = std::to_string(date.month);
  const std::string day = std::to_string(date.day);
  return settings.month_first ? month + "/" + day : day + "/" + month;
}

std::string number_text(int64_t number) {
  // Zero means there is no number, and its column or CSV field is left blank.
  return number == 0 ? "" : std::to_string(number);
}

}  // namespace

std::vector<OwnerStatement> owner_statements(const YearData& data, const StatementPeriod& period) {
  // The property number is the index, so there is one slot more than there are list items and slot
  // 0 stays without lines.
  std::vector<OwnerStatement> statements(kListItemCount + 1);
  for (int property = 0; property <= kListItemCount; ++property) {
    statements[static_cast<std::size_t>(property)].property = property;
  }
  const BreakdownImage breakdown(std::vector<uint8_t>(data.of(DataFile::breakdown)));
  std::vector<Share> shares;
  const uint32_t records = journal_records(data);
  for (uint32_t n = 1; n <= records; ++n) {
    const JournalRecord record = *journal_record_at(data, n);
    // The sign says which way the money goes: above zero is a receipt, below zero a disbursement.
    // Zero concerns no property balance and is skipped before its shares are looked up.
    const int direction = property_direction(record.flags);
    if (direction == 0) continue;
    shares_into(record, breakdown, shares);
    const MonthDay date{record.month, record.day};
    const bool before = date < period.from;
    const bool inside = !before && date <= period.to;
    // The month arrays have slots 0-12, so a record whose month lies outside 1-12 must not index
    // them. Such a record can still count towards the opening balance or become a line.
    const bool charted = record.month >= 1 && record.month <= 12;
    for (const Share& share : shares) {
      if (share.property == 0) continue;
      OwnerStatement& statement = statements[static_cast<std::size_t>(share.property)];
      const int64_t amount = share.amount;
      // The monthly sums ignore the period, so the chart covers the whole year even when the
      // statement covers a single quarter.
      if (charted) {
        (direction > 0 ? statement.month_receipts : statement.month_disbursements)[record.month] +=
            amount;
      }
      // A share dated before the period changes the opening balance and gets no line; one dated
      // after it reaches the monthly sums alone.
      if (before) {
        statement.opening += direction * amount;
      } else if (inside) {
        OwnerStatementLine line;
        line.transaction = n;
        line.record = record;
        line.is_receipt = direction > 0;
        (direction > 0 ? line.receipt : line.disbursement) = amount;
        statement.lines.push_back(line);
      }
    }
  }
  // Both vectors are scratch space indexed by account number and shared by the statements, so they
  // are cleared before each property's sums.
  std::vector<AccountTotal> accounts(kListItemCount + 1);
  std::vector<bool> used(kListItemCount + 1);
  for (OwnerStatement& statement : statements) {
    // Lines were appended in journal order, and a stable sort keeps that order among equal dates.
    // It must come before the running balance, which depends on the order of the lines.
    std::stable_sort(
        statement.lines.begin(), statement.lines.end(),
        [](const OwnerStatementLine& a, const OwnerStatementLine& b) {
          return MonthDay{a.record.month, a.record.day} < MonthDay{b.record.month, b.record.day};
        });
    std::fill(accounts.begin(), accounts.end(), AccountTotal{});
    std::fill(used.begin(), used.end(), false);
    int64_t balance = statement.opening;
    for (OwnerStatementLine& line : statement.lines) {
      // One of the two amounts is zero on each line. An opening balance of 1000 with a receipt of
      // 500 and then a disbursement of 200 gives balances 1500 and 1300, and closes at 1300.
      balance += line.receipt - line.disbursement;
      line.balance = balance;
      statement.receipts += line.receipt;
      statement.disbursements += line.disbursement;
      // An account number beyond the list is counted under 0, the same slot as a record without an
      // account, which also keeps the index within the vector.
      const int account = line.record.account <= kListItemCount ? line.record.account : 0;
      AccountTotal& total = accounts[static_cast<std::size_t>(account)];
      total.account = account;
      used[static_cast<std::size_t>(account)] = true;
      total.receipts += line.receipt;
      total.disbursements += line.disbursement;
    }
    // Without lines in the period this is the opening balance unchanged.
    statement.closing = balance;
    for (std::size_t account = 0; account < accounts.size(); ++account) {
      // The flag, not the sums, decides: an account whose lines add up to zero is still listed.
      // Going by index gives account order with 0 first.
      if (used[account]) statement.accounts.push_back(accounts[account]);
    }
  }
  return statements;
}

std::vector<int> statement_properties(const YearData& data,
                                      const std::vector<OwnerStatement>& statements) {
  std::vector<int> properties;
  const ListImage& list = data.lists.of(kPropertyList);
  for (int property = 1; property <= kListItemCount; ++property) {
    // A property whose name was removed from the list still gets a statement while it has lines,
    // so its amounts do not drop out. `statements` is indexed by property number and must be the
    // full vector from owner_statements.
    if (item_in_use(list, property) ||
        !statements[static_cast<std::size_t>(property)].lines.empty()) {
      properties.push_back(property);
    }
  }
  return properties;
}

std::string first_bank_name(const YearData& data) {
  std::string name = bank_name(data.lists.of(kPayorPayeeList), 1);
  // The text ends at the first NUL; without one, find gives npos and the smaller value, the full
  // size, leaves the name as it is. This comes before the blanks are trimmed, as they may stand in
  // front of the NUL.
  name.resize(std::min(name.find('\0'), name.size()));
  // For a name of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // name is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

std::string statement_date_text(const Settings& settings, int year, MonthDay date) {
  return month_day_text(settings, date) + "/" + std::to_string(year);
}

MonthDay period_start(const StatementPeriod& period) {
  // The open start {0, 0} is a marker for comparisons and no calendar date, so January 1 is shown
  // in its place; period_end does the same with December 31. The sums keep using the period
  // itself.
  return period.from == MonthDay{0, 0} ? MonthDay{1, 1} : period.from;
}

MonthDay period_end(const StatementPeriod& period) {
  return period.to == MonthDay{255, 255} ? MonthDay{12, 31} : period.to;
}

StatementRows statement_rows(const StatementLayout& layout, const OwnerStatement& statement) {
  const YearData& data = layout.data;
  const Settings& settings = layout.settings;
  StatementRows rows;
  // The order of the heading rows matters: StatementPdf::add takes row 0 as the title and row 1 as
  // the property, which it repeats on later pages.
  rows.heading.push_back(layout.title);
  std::string property = "Owner Statement: Property " + std::to_string(statement.property);
  const std::string name = list_entry_name(data.lists, kPropertyList, statement.property);
  if (!name.empty()) property += "  " + name;
  rows.heading.push_back(property);
  rows.heading.push_back(
      "Period " + statement_date_text(settings, data.year, period_start(layout.period)) + " to " +
      statement_date_text(settings, data.year, period_end(layout.period)));
  rows.heading.emplace_back();
  std::string opening = "Opening Balance";
  put_right(opening, kBalanceEnd, money(settings, statement.opening));
  rows.heading.push_back(opening);

  std::string& header = rows.table_header;
  put_left(header, 0, "Date", kDateEnd);
  put_right(header, kNumberEnd, "No.");
  put_right(header, kCheckEnd, "Check");
  put_left(header, kPayorAt, "Payor/Payee", kPayorWidth);
  put_left(header, kAccountAt, "Account", kAccountWidth);
  put_left(header, kCommentAt, "Comment", kCommentWidth);
  put_right(header, kReceiptEnd, "Receipt");
  put_right(header, kDisbursementEnd, "Disbursement");
  put_right(header, kBalanceEnd, "Balance");

  rows.table.reserve(statement.lines.size());
  for (const OwnerStatementLine& line : statement.lines) {
    const JournalRecord& r = line.record;
    std::string row;
    row.reserve(kStatementWidth);
    put_left(row, 0, statement_date_text(settings, data.year, {r.month, r.day}), kDateEnd);
    put_right(row, kNumberEnd, std::to_string(line.transaction));
    put_right(row, kCheckEnd, number_text(r.check_number));
    put_left(row, kPayorAt, payor_payee_of(data, r), kPayorWidth);
    put_left(row, kAccountAt, list_entry_name(data.lists, kAccountList, r.account), kAccountWidth);
    const std::vector<std::string> comment =
        wrapped(comment_column(data, settings, r), kCommentWidth);
    put_left(row, kCommentAt, comment[0], kCommentWidth);
    // The kind of line picks the column, not the amount, so a share of zero still shows in the
    // column it belongs to.
    if (line.is_receipt) {
      put_right(row, kReceiptEnd, money(settings, line.receipt));
    } else {
      put_right(row, kDisbursementEnd, money(settings, line.disbursement));
    }
    put_right(row, kBalanceEnd, money(settings, line.balance));
    rows.table.push_back(std::move(row));
    // The rest of a long comment goes on rows of its own with the other columns empty, so the
    // table can have more rows than the statement has lines.
    for (std::size_t i = 1; i < comment.size(); ++i) {
      std::string more;
      put_left(more, kCommentAt, comment[i], kCommentWidth);
      rows.table.push_back(std::move(more));
    }
  }

  rows.closing.emplace_back();
  rows.closing.push_back("Totals by Account");
  for (const AccountTotal& total : statement.accounts) {
    std::string row =
        "  " + (total.account == 0 ? std::string("No account")
                                   : std::to_string(total.account) + "  " +
                                         list_entry_name(data.lists, kAccountList, total.account));
    // Cutting the name at column 83 keeps 15 columns free for the receipts total. The min matters
    // because resize would otherwise fill a shorter row with NUL characters instead of blanks.
    row.resize(std::min(row.size(), kReceiptEnd - 15));
    put_right(row, kReceiptEnd, money(settings, total.receipts));
    put_right(row, kDisbursementEnd, money(settings, total.disbursements));
    rows.closing.push_back(std::move(row));
  }
  std::string totals = "Total Receipts and Disbursements";
  put_right(totals, kReceiptEnd, money(settings, statement.receipts));
  put_right(totals, kDisbursementEnd, money(settings, statement.disbursements));
  rows.closing.push_back(std::move(totals));
  rows.closing.emplace_back();
  std::string closing = "Closing Balance";
  put_right(closing, kBalanceEnd, money(settings, statement.closing));
  rows.closing.push_back(std::move(closing));
  return rows;
}

std::string statement_text(const StatementRows& rows) {
  std::string out;
  auto line = [&](const std::string& row) {
    // Converting comes last: a character that takes one byte in the PC set can take several in
    // UTF-8, which would upset the column positions used until now.
    out += utf8_text(row);
    out += '\n';
  };
  for (const std::string& row : rows.heading) line(row);
  out += '\n';
  line(rows.table_header);
  out.append(kStatementWidth, '-');
  out += '\n';
  for (const std::string& row : rows.table) line(row);
  for (const std::string& row : rows.closing) line(row);
  return out;
}

std::string statement_csv_header() {
  // There are 14 fields, and the rows built in statement_csv must match them by count and order;
  // their runs of commas stand for the fields a kind of row leaves empty.
  return "property,property_name,kind,date,transaction,check,payor_payee,account_number,account,"
         "comment,allocation_total,receipt,disbursement,balance\r\n";
}

std::string statement_csv(const StatementLayout& layout, const OwnerStatement& statement) {
  const YearData& data = layout.data;
  const std::string head =
      std::to_string(statement.property) + "," +
      csv_field(utf8_text(list_entry_name(data.lists, kPropertyList, statement.property))) + ",";
  auto date_of = [&](MonthDay date) {
    const std::string iso = iso_date(data.year, data.leap_year, date.month, date.day);
    // When iso_date gives nothing for a date, the plain month and day are written, month first
    // whatever the settings say, so the record's values are not lost.
    return iso.empty() ? std::to_string(date.month) + "/" + std::to_string(date.day) : iso;
  };
  // The date is field 4 and the balance field 14, hence ten commas between them.
  std::string out = head + "opening," + date_of(period_start(layout.period)) + ",,,,,,,,,," +
                    plain_amount_text(statement.opening) + "\r\n";
  for (const OwnerStatementLine& line : statement.lines) {
    const JournalRecord& r = line.record;
    // The same rule as in owner_statements, so a line carries the account number under which its
    // total appears; 0 becomes an empty field.
    const int account = r.account <= kListItemCount ? r.account : 0;
    out += head + "line," + date_of({r.month, r.day}) + "," + std::to_string(line.transaction) +
           "," + number_text(r.check_number) + "," + csv_field(utf8_text(payor_payee_of(data, r))) +
           "," + number_text(account) + "," +
           csv_field(utf8_text(list_entry_name(data.lists, kAccountList, account))) + "," +
           csv_field(utf8_text(comment_of(data, r))) + "," +
           (r.allocated() ? plain_amount_text(r.amount) : "") + "," +
           (line.is_receipt ? plain_amount_text(line.receipt) : "") + "," +
           (line.is_receipt ? "" : plain_amount_text(line.disbursement)) + "," +
           plain_amount_text(line.balance) + "\r\n";
  }
  for (const AccountTotal& total : statement.accounts) {
    // Account totals have no date and no running balance: five commas lead to the account number
    // in field 8, and the last comma leaves field 14 empty.
    out += head + "account,,,,," + number_text(total.account) + "," +
           csv_field(utf8_text(list_entry_name(data.lists, kAccountList, total.account))) + ",,," +
           plain_amount_text(total.receipts) + "," + plain_amount_text(total.disbursements) +
           ",\r\n";
  }
  out += head + "closing," + date_of(period_end(layout.period)) + ",,,,,,,," +
         plain_amount_text(statement.receipts) + "," + plain_amount_text(statement.disbursements) +
         "," + plain_amount_text(statement.closing) + "\r\n";
  return out;
}

std::string statement_file_name(const YearData& data, int property, std::string_view extension) {
  std::string name = std::to_string(property);
  // Pads to three digits: "4" gets two zeros and becomes "004". The min keeps the unsigned
  // subtraction from wrapping for a number of more than three digits.
  name.insert(0, 3 - std::min<std::size_t>(name.size(), 3), '0');
  // Starting with a gap puts a '-' between the number and the name. A dash is written just before
  // a kept character, so trailing characters leave none: property 12 named "12 Elm St." gives
  // "012-12-Elm-St.pdf", and one without a name "012.pdf".
  bool gap = true;
  for (char ch : list_entry_name(data.lists, kPropertyList, property)) {
    const bool kept =
        (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap) name += '-';
    name += ch;
    gap = false;
  }
  name += '.';
  name += extension;
  return name;
}

}  // namespace morvane
