#include "tool/export_lines.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>

#include "journal/dates.h"
#include "journal/money.h"
#include "journal/transaction_names.h"
#include "platform/cp437.h"
#include "tool/year_transactions.h"

namespace morvane {
namespace {

constexpr std::size_t kJournalAccountWidth = 36;

// A whole number appended in place, with no string made for it.
void append_number(std::string& out, int64_t value) {
  char digits[24];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// The exact amount appended in place, as the screens show it without the
// blanks and however wide: "-1,234.56", or "-1234.56" without the commas.
void append_amount(std::string& out, int64_t cents, bool commas) {
  char text[40];
  char* const end = text + sizeof text;
  char* at = end;
  uint64_t rest =
      cents < 0 ? uint64_t{0} - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  for (int placed = 0; placed < 3 || rest > 0; ++placed) {
    if (placed == 2) {
      *--at = '.';
    } else if (commas && placed > 2 && (placed - 2) % 3 == 0) {
      *--at = ',';
    }
    *--at = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  if (cents < 0) *--at = '-';
  out.append(at, end);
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

using EntryNames = YearExport::EntryNames;

EntryNames entry_names(int number, const std::string& name, bool property = false) {
  const std::string exact = utf8_text(name);
  const std::string journal = journal_name(name);
  EntryNames names;
  names.journal = journal;
  names.tag = numbered(number, journal);
  names.csv = csv_field(exact);
  names.json = json_string(exact);
  if (!property) return names;
  names.csv_columns = (number != 0 ? std::to_string(number) : "") + "," + names.csv + ",";
  names.json_members =
      "\"property_number\": " + std::to_string(number) + ", \"property\": " + names.json + ", ";
  names.journal_tag_line = "    ; property: " + names.tag + "\n";
  return names;
}

// One transaction, everything the formats need.
struct Exported {
  uint32_t number = 0;
  JournalRecord record;
  BankSides sides;
  std::string date;
  const EntryNames* payor_payee = nullptr;
  const EntryNames* account = nullptr;
  EntryNames special;  // the names of a special payor/payee
  std::string comment;
  std::span<const Share> shares;
  std::span<const EntryNames* const> property_names;  // of each share
  int64_t unallocated = 0;
};

void journal_line(std::string& out, std::string_view text) {
  out += "    ";
  out += text;
  out += '\n';
}

// A tag whose value is in journal form already.
void journal_tag(std::string& out, std::string_view tag, std::string_view value) {
  out += "    ; ";
  out += tag;
  out += ": ";
  out += value;
  out += '\n';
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
  std::string text = "0000-00-00";
  for (int at = 3, rest = year; at >= 0; --at, rest /= 10) {
    text[static_cast<std::size_t>(at)] = static_cast<char>('0' + rest % 10);
  }
  text[5] = static_cast<char>('0' + month / 10);
  text[6] = static_cast<char>('0' + month % 10);
  text[8] = static_cast<char>('0' + day / 10);
  text[9] = static_cast<char>('0' + day % 10);
  return text;
}

std::string amount_text(int64_t cents) {
  std::string text;
  append_amount(text, cents, true);
  return text;
}

std::string plain_amount_text(int64_t cents) {
  std::string text;
  append_amount(text, cents, false);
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
      currency_(utf8_of(settings.currency)),
      breakdown_(std::vector<uint8_t>(data.of(DataFile::breakdown))) {
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    for (int n = 1; n <= kListItemCount; ++n) {
      names_[kind][n] = entry_names(n, list_entry_name(data.lists, kind, n), kind == kPropertyList);
    }
  }
  // Entry 0 stands for none (a transfer's payor/payee and account, a share
  // without a property): an empty name in each form, a JSON string too.
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    names_[kind][0] = entry_names(0, "", kind == kPropertyList);
  }
  // An account without a name still needs one in the journal's account names.
  for (int n = 0; n <= kListItemCount; ++n) {
    std::string& journal = names_[kAccountList][n].journal;
    if (journal.empty()) journal = n == 0 ? "no account" : "account " + std::to_string(n);
  }
}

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

// "    [* ]<prefix><account>   <currency><amount>", the amount from column 40
// or two blanks after a longer account name.
void journal_posting(std::string& out, bool cleared, std::string_view prefix,
                     std::string_view account, int64_t cents, const std::string& currency) {
  out += "    ";
  const std::size_t start = out.size();
  if (cleared) out += "* ";
  out += prefix;
  out += account;
  out.resize(std::max(out.size() + 2, start + kJournalAccountWidth), ' ');
  out += currency;
  append_amount(out, cents, true);
  out += '\n';
}

void add_journal_transaction(std::string& out, const Exported& t, ExportFormat format,
                             const std::string& currency) {
  const JournalRecord& r = t.record;
  const std::size_t date_at = out.size();
  out += t.date;
  if (format == ExportFormat::ledger) {
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(date_at), out.end(), '-', '/');
  }
  out += " (";
  append_number(out, t.number);
  out += ") ";
  const bool transfer = t.sides.kind == TransactionKind::transfer;
  const bool receipt = t.sides.kind != TransactionKind::disbursement;
  if (transfer) {
    out += "Transfer from bank " + std::to_string(t.sides.from_bank) + " to bank " +
           std::to_string(t.sides.bank);
  } else if (!t.payor_payee->journal.empty()) {
    out += t.payor_payee->journal;
  } else {
    out += receipt ? "Receipt" : "Disbursement";
  }
  out += '\n';
  if (!transfer) {
    if (r.payor_payee != 0) journal_tag(out, "payor-payee", t.payor_payee->tag);
    if (r.account != 0) journal_tag(out, "account", t.account->tag);
  }
  if (r.check_number != 0) journal_tag(out, "check", std::to_string(r.check_number));
  if (!t.comment.empty()) journal_line(out, "; " + utf8_text(t.comment));
  journal_posting(out, r.cleared_statement(t.sides.bank) != 0, bank_account(t.sides.bank), "",
                  receipt ? int64_t{r.amount} : -int64_t{r.amount}, currency);
  if (transfer) {
    journal_posting(out, r.cleared_statement(t.sides.from_bank) != 0,
                    bank_account(t.sides.from_bank), "", -int64_t{r.amount}, currency);
    out += '\n';
    return;
  }
  // Every share's posting begins alike: made once, its amount appended.
  std::string posting;
  journal_posting(posting, false, receipt ? "income:" : "expenses:", t.account->journal, 0,
                  currency);
  posting.resize(posting.size() - 5);  // without "0.00\n"
  const int sign = receipt ? -1 : 1;
  auto share_posting = [&](int64_t cents) {
    out += posting;
    append_amount(out, cents, true);
    out += '\n';
  };
  for (std::size_t i = 0; i < t.shares.size(); ++i) {
    const Share& share = t.shares[i];
    share_posting(sign * int64_t{share.amount});
    if (share.property != 0) out += t.property_names[i]->journal_tag_line;
  }
  if (t.unallocated != 0) share_posting(sign * t.unallocated);
  out += '\n';
}

// One row of the spreadsheet and script forms.
struct Row {
  int property = 0;
  const EntryNames* property_names = nullptr;
  int64_t share = 0;
};

template <typename Add>
void for_each_row(const Exported& t, const EntryNames& none, Add add) {
  if (t.sides.kind == TransactionKind::transfer) return add(Row{0, &none, t.record.amount});
  for (std::size_t i = 0; i < t.shares.size(); ++i) {
    add(Row{t.shares[i].property, t.property_names[i], t.shares[i].amount});
  }
  if (t.unallocated != 0) add(Row{0, &none, t.unallocated});
}

// What a row shows of the record: no payor/payee or account for a
// transfer, which carries none.
struct Listed {
  const EntryNames* payor_payee_names;
  const EntryNames* account_names;
  int payor_payee;
  int account;
};
Listed listed(const Exported& t, const EntryNames& none) {
  if (t.sides.kind == TransactionKind::transfer) return {&none, &none, 0, 0};
  return {t.payor_payee, t.account, t.record.payor_payee, t.record.account};
}

void csv_number(std::string& out, int number) {
  if (number != 0) append_number(out, number);
  out += ',';
}

void csv_amount(std::string& out, int64_t cents) {
  append_amount(out, cents, false);
  out += ',';
}

void csv_text(std::string& out, std::string_view text) {
  out += text;
  out += ',';
}

void add_csv_rows(std::string& out, const Exported& t, const EntryNames& none) {
  const Listed r = listed(t, none);
  const int sign = t.sides.kind == TransactionKind::disbursement ? -1 : 1;
  // What every row of the transaction holds before its property, between
  // it and its share, and after the shares.
  std::string head;
  csv_number(head, static_cast<int>(t.number));
  csv_text(head, t.date);
  csv_text(head, kind_name(t.sides.kind));
  csv_number(head, t.sides.bank);
  csv_number(head, t.sides.from_bank);
  csv_number(head, t.record.check_number);
  csv_number(head, r.payor_payee);
  csv_text(head, r.payor_payee_names->csv);
  std::string middle;
  csv_number(middle, r.account);
  csv_text(middle, r.account_names->csv);
  csv_amount(middle, t.record.amount);
  const std::string tail = csv_field(utf8_text(t.comment)) + "\r\n";
  std::string shares;
  for_each_row(t, none, [&](const Row& row) {
    shares.clear();
    csv_amount(shares, row.share);
    csv_amount(shares, sign * row.share);
    out.append(head)
        .append(row.property_names->csv_columns)
        .append(middle)
        .append(shares)
        .append(tail);
  });
}

void add_json_rows(std::string& out, const Exported& t, const EntryNames& none, bool& first_row) {
  const Listed r = listed(t, none);
  const int sign = t.sides.kind == TransactionKind::disbursement ? -1 : 1;
  auto number = [](std::string& text, std::string_view key, int64_t value) {
    text += key;
    append_number(text, value);
    text += ", ";
  };
  // What every row of the transaction holds before its property, between
  // it and its share, and after its signed share.
  std::string head = "{";
  number(head, "\"number\": ", t.number);
  head += "\"date\": " + json_string(t.date) +
          ", \"kind\": " + json_string(kind_name(t.sides.kind)) + ", ";
  number(head, "\"bank\": ", t.sides.bank);
  number(head, "\"from_bank\": ", t.sides.from_bank);
  number(head, "\"check\": ", t.record.check_number);
  number(head, "\"payor_payee_number\": ", r.payor_payee);
  head += "\"payor_payee\": " + r.payor_payee_names->json + ", ";
  std::string middle;
  number(middle, "\"account_number\": ", r.account);
  middle += "\"account\": " + r.account_names->json + ", \"amount\": ";
  append_amount(middle, t.record.amount, false);
  middle += ", \"share\": ";
  const std::string tail = ", \"comment\": " + json_string(utf8_text(t.comment)) + "}";
  for_each_row(t, none, [&](const Row& row) {
    out += first_row ? "\n" : ",\n";
    first_row = false;
    out += head;
    out += row.property_names->json_members;
    out += middle;
    append_amount(out, row.share, false);
    out += ", \"signed_share\": ";
    append_amount(out, sign * row.share, false);
    out += tail;
  });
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
  const EntryNames& none = names_[kPropertyList][0];
  if (t.sides.kind != TransactionKind::transfer) {
    if (record->payor_payee == kSpecialPayorPayee) {
      t.special = entry_names(kSpecialPayorPayee, special_name_of(data_, *record));
      t.payor_payee = &t.special;
    } else {
      t.payor_payee = record->payor_payee <= kListItemCount
                          ? &names_[kPayorPayeeList][record->payor_payee]
                          : &none;
    }
    t.account = &names_[kAccountList][record->account <= kListItemCount ? record->account : 0];
    shares_into(*record, breakdown_, shares_);
    property_names_.clear();
    for (const Share& share : shares_) {
      property_names_.push_back(&names_[kPropertyList][share.property]);
    }
    t.shares = shares_;
    t.property_names = property_names_;
    t.unallocated = unallocated_amount(*record, shares_);
  }
  t.comment = comment_of(data_, *record);
  switch (format_) {
    case ExportFormat::hledger:
    case ExportFormat::ledger:
      add_journal_transaction(out, t, format_, currency_);
      break;
    case ExportFormat::csv:
      add_csv_rows(out, t, none);
      break;
    case ExportFormat::json:
      add_json_rows(out, t, none, first_row_);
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
