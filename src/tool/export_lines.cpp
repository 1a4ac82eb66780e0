#include "tool/export_lines.h"

#include <algorithm>
#include <cstdio>

#include "journal/dates.h"
#include "journal/money.h"
#include "journal/transaction_names.h"
#include "platform/cp437.h"
#include "tool/year_transactions.h"

namespace morvane {
namespace {

constexpr std::size_t kJournalAccountWidth = 36;

// The digits of |cents| with a point before the last two and commas
// between thousands, for the totals too wide for the 13-character column.
std::string wide_amount_text(int64_t cents) {
  const uint64_t size =
      cents < 0 ? uint64_t{0} - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string units = std::to_string(size / 100);
  for (auto at = static_cast<std::ptrdiff_t>(units.size()) - 3; at > 0; at -= 3) {
    units.insert(static_cast<std::size_t>(at), ",");
  }
  char fraction[4];
  std::snprintf(fraction, sizeof fraction, ".%02u", static_cast<unsigned>(size % 100));
  return (cents < 0 ? "-" : "") + units + fraction;
}

const char* kind_name(TransactionKind kind) {
  switch (kind) {
    case TransactionKind::receipt:
      return "receipt";
    case TransactionKind::disbursement:
      return "disbursement";
    case TransactionKind::transfer:
      return "transfer";
    case TransactionKind::damaged:
      break;
  }
  return "damaged";
}

// "4 SMITH", or the number alone for an entry without a name.
std::string numbered(int number, const std::string& name) {
  return name.empty() ? std::to_string(number) : std::to_string(number) + " " + name;
}

// One transaction, everything the formats need.
struct Exported {
  uint32_t number = 0;
  JournalRecord record;
  BankSides sides;
  std::string date;
  std::string payor_payee;
  std::string account;
  std::string comment;
  std::vector<Share> shares;
  std::vector<std::string> property_names;  // of each share
  int64_t unallocated = 0;
};

std::string money(const Settings& settings, int64_t cents) {
  return utf8_of(settings.currency) + amount_text(cents);
}

void journal_line(std::string& out, std::string_view text) {
  out += "    ";
  out += text;
  out += '\n';
}

void journal_tag(std::string& out, std::string_view tag, const std::string& value) {
  out += "    ; ";
  out += tag;
  out += ": ";
  out += journal_name(value);
  out += '\n';
}

void journal_posting(std::string& out, bool cleared, const std::string& account, int64_t cents,
                     const Settings& settings) {
  std::string line = cleared ? "* " + account : account;
  line.resize(std::max(line.size() + 2, kJournalAccountWidth), ' ');
  line += money(settings, cents);
  journal_line(out, line);
}

std::string bank_account(int bank) {
  return "assets:bank" + std::to_string(bank);
}

}  // namespace

std::optional<ExportFormat> export_format_named(std::string_view name) {
  if (name == "hledger") return ExportFormat::hledger;
  if (name == "ledger") return ExportFormat::ledger;
  if (name == "csv") return ExportFormat::csv;
  if (name == "json") return ExportFormat::json;
  return std::nullopt;
}

std::string iso_date(int year, bool leap_year, uint8_t month, uint8_t day) {
  if (day < 1 || day > days_in_month(month, leap_year)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, unsigned{month}, unsigned{day});
  return text;
}

std::string amount_text(int64_t cents) {
  std::string text = format_total(cents);
  if (text.find('*') != std::string::npos) return wide_amount_text(cents);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string plain_amount_text(int64_t cents) {
  std::string text = amount_text(cents);
  std::erase(text, ',');
  return text;
}

std::string utf8_text(std::string_view text, bool keep_line_feeds) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto code = static_cast<uint8_t>(ch);
    if (ch == '\n' && keep_line_feeds) {
      out += ch;
    } else if (code < 32 || code == 127) {
      out += ' ';
    } else if (code < 128) {
      out += ch;
    } else {
      out += utf8_of(code);
    }
  }
  return out;
}

std::string journal_name(std::string_view text) {
  std::string out;
  for (char ch : utf8_text(text)) {
    if (ch == ':' || ch == ',' || ch == ';') ch = ' ';
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += ch;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<uint8_t>(ch) < 32) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned{static_cast<uint8_t>(ch)});
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

YearExport::YearExport(const YearData& data, ExportFormat format, const Settings& settings)
    : data_(data),
      format_(format),
      settings_(settings),
      breakdown_(std::vector<uint8_t>(data.of(DataFile::breakdown))) {}

void YearExport::begin(std::string& out) const {
  if (format_ == ExportFormat::csv) {
    out +=
        "number,date,kind,bank,from_bank,check,payor_payee_number,payor_payee,property_number,"
        "property,account_number,account,amount,share,signed_share,comment\r\n";
  } else if (format_ == ExportFormat::json) {
    out += "[";
  }
}

void YearExport::end(std::string& out) const {
  if (format_ == ExportFormat::json) out += "\n]\n";
}

namespace {

void add_journal_transaction(std::string& out, const Exported& t, ExportFormat format,
                             const Settings& settings) {
  std::string date = t.date;
  if (format == ExportFormat::ledger) std::replace(date.begin(), date.end(), '-', '/');
  const JournalRecord& r = t.record;
  std::string description;
  if (t.sides.kind == TransactionKind::transfer) {
    description = "Transfer from bank " + std::to_string(t.sides.from_bank) + " to bank " +
                  std::to_string(t.sides.bank);
  } else {
    description = journal_name(t.payor_payee);
    if (description.empty()) {
      description = t.sides.kind == TransactionKind::receipt ? "Receipt" : "Disbursement";
    }
  }
  out += date + " (" + std::to_string(t.number) + ") " + description + "\n";
  if (t.sides.kind != TransactionKind::transfer) {
    if (r.payor_payee != 0) journal_tag(out, "payor-payee", numbered(r.payor_payee, t.payor_payee));
    if (r.account != 0) journal_tag(out, "account", numbered(r.account, t.account));
  }
  if (r.check_number != 0) journal_tag(out, "check", std::to_string(r.check_number));
  if (!t.comment.empty()) journal_line(out, "; " + utf8_text(t.comment));
  const bool receipt = t.sides.kind != TransactionKind::disbursement;
  journal_posting(out, r.cleared_statement(t.sides.bank) != 0, bank_account(t.sides.bank),
                  receipt ? int64_t{r.amount} : -int64_t{r.amount}, settings);
  if (t.sides.kind == TransactionKind::transfer) {
    journal_posting(out, r.cleared_statement(t.sides.from_bank) != 0,
                    bank_account(t.sides.from_bank), -int64_t{r.amount}, settings);
    out += '\n';
    return;
  }
  std::string account = journal_name(t.account);
  if (account.empty())
    account = r.account == 0 ? "no account" : "account " + std::to_string(r.account);
  account = (receipt ? "income:" : "expenses:") + account;
  const int sign = receipt ? -1 : 1;
  for (std::size_t i = 0; i < t.shares.size(); ++i) {
    const Share& share = t.shares[i];
    journal_posting(out, false, account, sign * int64_t{share.amount}, settings);
    if (share.property != 0) {
      journal_tag(out, "property", numbered(share.property, t.property_names[i]));
    }
  }
  if (t.unallocated != 0) journal_posting(out, false, account, sign * t.unallocated, settings);
  out += '\n';
}

// One row of the spreadsheet and script forms.
struct Row {
  int property = 0;
  std::string property_name;
  int64_t share = 0;
};

std::vector<Row> rows_of(const Exported& t) {
  std::vector<Row> rows;
  if (t.sides.kind == TransactionKind::transfer) return {Row{0, "", t.record.amount}};
  for (std::size_t i = 0; i < t.shares.size(); ++i) {
    rows.push_back({t.shares[i].property, t.property_names[i], t.shares[i].amount});
  }
  if (t.unallocated != 0) rows.push_back({0, "", t.unallocated});
  return rows;
}

// The list numbers a row shows: none for a transfer, which carries none.
struct Listed {
  int32_t amount;
  uint16_t check_number;
  int payor_payee;
  int account;
};
Listed listed(const Exported& t) {
  const bool transfer = t.sides.kind == TransactionKind::transfer;
  return {t.record.amount, t.record.check_number, transfer ? 0 : t.record.payor_payee,
          transfer ? 0 : t.record.account};
}

std::string number_or_blank(int number) {
  return number == 0 ? "" : std::to_string(number);
}

void add_csv_rows(std::string& out, const Exported& t) {
  const Listed r = listed(t);
  const int sign = t.sides.kind == TransactionKind::disbursement ? -1 : 1;
  for (const Row& row : rows_of(t)) {
    const std::string fields[] = {
        std::to_string(t.number),
        t.date,
        kind_name(t.sides.kind),
        std::to_string(t.sides.bank),
        number_or_blank(t.sides.from_bank),
        number_or_blank(r.check_number),
        number_or_blank(r.payor_payee),
        csv_field(utf8_text(t.payor_payee)),
        number_or_blank(row.property),
        csv_field(utf8_text(row.property_name)),
        number_or_blank(r.account),
        csv_field(utf8_text(t.account)),
        plain_amount_text(r.amount),
        plain_amount_text(row.share),
        plain_amount_text(sign * row.share),
        csv_field(utf8_text(t.comment)),
    };
    for (const std::string& field : fields) {
      out += field;
      out += ',';
    }
    out.back() = '\r';
    out += '\n';
  }
}

void add_json_rows(std::string& out, const Exported& t, bool& first_row) {
  const Listed r = listed(t);
  const int sign = t.sides.kind == TransactionKind::disbursement ? -1 : 1;
  auto number = [](std::string_view key, int value) {
    return "\"" + std::string(key) + "\": " + std::to_string(value);
  };
  auto text = [](std::string_view key, std::string_view value) {
    return "\"" + std::string(key) + "\": " + json_string(utf8_text(value));
  };
  auto amount = [](std::string_view key, int64_t cents) {
    return "\"" + std::string(key) + "\": " + plain_amount_text(cents);
  };
  for (const Row& row : rows_of(t)) {
    out += first_row ? "\n" : ",\n";
    first_row = false;
    const std::string fields[] = {
        number("number", static_cast<int>(t.number)),
        text("date", t.date),
        text("kind", kind_name(t.sides.kind)),
        number("bank", t.sides.bank),
        number("from_bank", t.sides.from_bank),
        number("check", r.check_number),
        number("payor_payee_number", r.payor_payee),
        text("payor_payee", t.payor_payee),
        number("property_number", row.property),
        text("property", row.property_name),
        number("account_number", r.account),
        text("account", t.account),
        amount("amount", r.amount),
        amount("share", row.share),
        amount("signed_share", sign * row.share),
        text("comment", t.comment),
    };
    out += "{";
    for (const std::string& field : fields) {
      out += field;
      out += ", ";
    }
    out.resize(out.size() - 2);
    out += "}";
  }
}

}  // namespace

bool YearExport::add(std::string& out, uint32_t n, std::string* reason) {
  const std::optional<JournalRecord> record = journal_record_at(data_, n);
  if (!record || record->deleted()) return true;
  Exported t;
  t.number = n;
  t.record = *record;
  t.sides = bank_sides(*record);
  t.date = iso_date(data_.year, data_.leap_year, record->month, record->day);
  if (t.sides.kind == TransactionKind::damaged || t.date.empty()) {
    if (reason != nullptr) {
      *reason = t.date.empty() ? "its date " + std::to_string(record->month) + "/" +
                                     std::to_string(record->day) + " does not exist"
                               : "its bank codes make no receipt, disbursement or transfer";
    }
    return false;
  }
  if (t.sides.kind != TransactionKind::transfer) {
    t.payor_payee = record->payor_payee == kSpecialPayorPayee
                        ? special_name_of(data_, *record)
                        : list_entry_name(data_.lists, kPayorPayeeList, record->payor_payee);
    t.account = list_entry_name(data_.lists, kAccountList, record->account);
    t.shares = shares_of(*record, breakdown_);
    for (const Share& share : t.shares) {
      t.property_names.push_back(list_entry_name(data_.lists, kPropertyList, share.property));
    }
    t.unallocated = unallocated_amount(*record, t.shares);
  }
  t.comment = comment_of(data_, *record);
  switch (format_) {
    case ExportFormat::hledger:
    case ExportFormat::ledger:
      add_journal_transaction(out, t, format_, settings_);
      break;
    case ExportFormat::csv:
      add_csv_rows(out, t);
      break;
    case ExportFormat::json:
      add_json_rows(out, t, first_row_);
      break;
  }
  return true;
}

std::string export_year(const YearData& data, ExportFormat format, const Settings& settings,
                        std::vector<ExportSkip>* skipped) {
  YearExport exporter(data, format, settings);
  std::string out;
  exporter.begin(out);
  for (uint32_t n = 1; n <= journal_records(data); ++n) {
    std::string reason;
    if (!exporter.add(out, n, &reason) && skipped != nullptr) skipped->push_back({n, reason});
  }
  exporter.end(out);
  return out;
}

}  // namespace morvane
