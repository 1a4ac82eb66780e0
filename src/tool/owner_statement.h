// Owner statements: for each property, what came in, what went out and what
// is left over a period of the year, from one pass over the journal and its
// allocation chains with 64-bit sums; and the statement laid out as
// fixed-column text rows (for the text form and the PDF pages) and as CSV.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/dates.h"
#include "journal/records.h"
#include "platform/settings.h"
#include "years/year_data.h"

namespace morvane {

// The dates a statement covers, both included. The whole year reaches past
// any date a record can hold, so that its closing balance is the property's
// balance whatever dates the journal holds.
struct StatementPeriod {
  MonthDay from{0, 0};
  MonthDay to{255, 255};
  bool whole_year() const { return from == MonthDay{0, 0} && to == MonthDay{255, 255}; }
};

// One transaction, or one share of an allocated transaction, of a property.
struct OwnerStatementLine {
  uint32_t transaction = 0;
  JournalRecord record;
  bool is_receipt = false;
  int64_t receipt = 0;       // the property's part of a receipt
  int64_t disbursement = 0;  // the property's part of a disbursement
  int64_t balance = 0;       // the running balance after the line
};

struct AccountTotal {
  int account = 0;  // 0 for a record naming no account 1-250
  int64_t receipts = 0;
  int64_t disbursements = 0;
};

struct OwnerStatement {
  int property = 0;
  int64_t opening = 0;                    // from every transaction before the period
  std::vector<OwnerStatementLine> lines;  // in date order, then journal order
  std::vector<AccountTotal> accounts;     // in account order, those with lines
  int64_t receipts = 0;
  int64_t disbursements = 0;
  int64_t closing = 0;
  // Receipts and disbursements of each month 1-12 of the whole year.
  std::array<int64_t, 13> month_receipts{};
  std::array<int64_t, 13> month_disbursements{};
};

// Every property's statement (index 0 unused, then 1-250), from one pass.
// Deleted records and transfers are left out; a receipt adds its share, a
// disbursement subtracts it, as the property balance pass counts them.
std::vector<OwnerStatement> owner_statements(const YearData& data, const StatementPeriod& period);

// The properties `all` writes: those with a name or a line in the period,
// in number order.
std::vector<int> statement_properties(const YearData& data,
                                      const std::vector<OwnerStatement>& statements);

// A statement as fixed-column rows, in the PC character set (one byte a
// column): the heading, the table's header (repeated on each page), the
// table's rows, and the closing part (totals by account, closing balance).
struct StatementRows {
  std::vector<std::string> heading;
  std::string table_header;
  std::vector<std::string> table;
  std::vector<std::string> closing;
};
inline constexpr std::size_t kStatementWidth = 127;

struct StatementLayout {
  const YearData& data;
  const Settings& settings;
  StatementPeriod period;
  std::string title;  // in the PC character set
};
StatementRows statement_rows(const StatementLayout& layout, const OwnerStatement& statement);

// The default title: the first bank's name.
std::string first_bank_name(const YearData& data);

// "1/31/1991", or "31/1/1991" day first.
std::string statement_date_text(const Settings& settings, int year, MonthDay date);
// The period's first and last date as shown.
MonthDay period_start(const StatementPeriod& period);
MonthDay period_end(const StatementPeriod& period);

// The statement as text (UTF-8): the rows one a line.
std::string statement_text(const StatementRows& rows);

// CSV rows (UTF-8) of one statement: an opening row, a row a line, a row an
// account's totals, a closing row; the header line comes from
// statement_csv_header.
std::string statement_csv_header();
std::string statement_csv(const StatementLayout& layout, const OwnerStatement& statement);

// A file name for a property's statement: "004-OAK-AVENUE-NORTH.pdf", the
// name's letters and digits kept, every other run of characters one '-'.
std::string statement_file_name(const YearData& data, int property, std::string_view extension);

}  // namespace morvane
