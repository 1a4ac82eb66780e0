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

// Appended in place: the returned place follows the last byte written.
char* put_text(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}
constexpr std::size_t kNumberRoom = 24;
char* put_number(char* at, int64_t value) {
  return std::to_chars(at, at + kNumberRoom, value).ptr;
}
constexpr std::size_t kAmountRoom = 40;
// Written forwards: the sign, the whole units (in groups of three with
// the commas), then the cents.
char* put_amount(char* at, int64_t cents, bool commas) {
  const uint64_t size =
      cents < 0 ? uint64_t{0} - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  if (cents < 0) *at++ = '-';
  const uint64_t whole = size / 100;
  const auto fraction = static_cast<unsigned>(size % 100);
  if (!commas || whole < 1000) {
    at = std::to_chars(at, at + kNumberRoom, whole).ptr;
  } else {
    char digits[kNumberRoom];
    const char* const end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    const std::size_t lead = count % 3 == 0 ? 3 : count % 3;
    at = put_text(at, {digits, lead});
    for (const char* group = digits + lead; group != end; group += 3) {
      *at++ = ',';
      at = put_text(at, {group, 3});
    }
  }
  *at++ = '.';
  *at++ = static_cast<char>('0' + fraction / 10);
  *at++ = static_cast<char>('0' + fraction % 10);
  return at;
}

// A share and its signed form: the share's text written once and copied,
// a '-' taken off or put on when the sign turns it; `between` separates them.
char* put_share_and_signed(char* at, int64_t share, int sign, std::string_view between) {
  char* const share_at = at;
  at = put_amount(at, share, false);
  const std::string_view text(share_at, static_cast<std::size_t>(at - share_at));
  at = put_text(at, between);
  if (sign > 0 || share == 0) return put_text(at, text);
  if (share < 0) return put_text(at, text.substr(1));
  *at++ = '-';
  return put_text(at, text);
}

// The same appended to a string.
void append_number(std::string& out, int64_t value) {
  char digits[kNumberRoom];
  out.append(digits, put_number(digits, value));
}
void append_amount(std::string& out, int64_t cents, bool commas) {
  char text[kAmountRoom];
  out.append(text, put_amount(text, cents, commas));
}

void append_utf8(std::string& out, std::string_view text, bool keep_line_feeds = false) {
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
}

void append_csv_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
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
  out += '"';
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

// The forms `format` writes of a list entry or a special payor/payee (the
// others stay empty): made once an entry, and for each special name.
EntryNames entry_names(int number, const std::string& name, bool property, ExportFormat format) {
  EntryNames names;
  switch (format) {
    case ExportFormat::hledger:
    case ExportFormat::ledger:
      names.journal = journal_name(name);
      names.tag = numbered(number, names.journal);
      if (property) names.journal_tag_line = "    ; property: " + names.tag + "\n";
      break;
    case ExportFormat::csv:
      names.csv = csv_field(utf8_text(name));
      if (property) {
        names.csv_columns = (number != 0 ? std::to_string(number) : "") + "," + names.csv + ",";
      }
      break;
    case ExportFormat::json:
      names.json = json_string(utf8_text(name));
      if (property) {
        names.json_members = "\"property_number\": " + std::to_string(number) +
                             ", \"property\": " + names.json + ", ";
      }
      break;
  }
  return names;
}

// A posting up to its amount: "    [* ]<prefix><account>   <currency>",
// the amount to follow from column 40 or two blanks after a longer account
// name.
void posting_head(std::string& text, bool cleared, std::string_view prefix,
                  std::string_view account, const std::string& currency) {
  text.assign("    ");
  if (cleared) text += "* ";
  text += prefix;
  text += account;
  text.resize(std::max(text.size() + 2, 4 + kJournalAccountWidth), ' ');
  text += currency;
}

// One transaction, everything the formats need.
struct Exported {
  uint32_t number = 0;
  JournalRecord record;
  BankSides sides;
  std::string_view date;
  const EntryNames* payor_payee = nullptr;
  const EntryNames* account = nullptr;
  EntryNames special;  // the names of a special payor/payee
  std::string_view comment;
  std::span<const Share> shares;
  std::span<const EntryNames* const> property_names;  // of each share
  int64_t unallocated = 0;
};

// A tag whose value is in journal form already.
void journal_tag(ExportOutput& out, std::string_view tag, std::string_view value) {
  char* at = out.room(tag.size() + value.size() + 9);
  at = put_text(at, "    ; ");
  at = put_text(at, tag);
  at = put_text(at, ": ");
  at = put_text(at, value);
  *at++ = '\n';
  out.advance(at);
}

char* put_bank_account(char* at, int bank) {
  return put_number(put_text(at, "assets:bank"), bank);
}

}  // namespace

ExportOutput::ExportOutput(Sink sink, std::size_t capacity)
    : sink_(std::move(sink)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity)),
      capacity_(capacity),
      at_(buffer_.get()),
      end_(buffer_.get() + capacity) {}

void ExportOutput::flush() {
  if (at_ != buffer_.get()) sink_({buffer_.get(), static_cast<std::size_t>(at_ - buffer_.get())});
  at_ = buffer_.get();
}

void ExportOutput::make_room(std::size_t n) {
  flush();
  if (n <= capacity_) return;
  capacity_ = std::max(n, 2 * capacity_);
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
  at_ = buffer_.get();
  end_ = buffer_.get() + capacity_;
}

namespace {}  // namespace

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
  append_utf8(out, text, keep_line_feeds);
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
  std::string out;
  append_csv_field(out, text);
  return out;
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

YearExport::YearExport(const YearData& data, ExportFormat format, const Settings& settings)
    : data_(data),
      format_(format),
      settings_(settings),
      breakdown_(BreakdownImage::viewing(data.of(DataFile::breakdown))) {
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    for (int n = 1; n <= kListItemCount; ++n) {
      names_[kind][n] =
          entry_names(n, list_entry_name(data.lists, kind, n), kind == kPropertyList, format);
    }
  }
  // Entry 0 stands for none (a transfer's payor/payee and account, a share
  // without a property): an empty name in each form, a JSON string too.
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    names_[kind][0] = entry_names(0, "", kind == kPropertyList, format);
  }
  if (format != ExportFormat::hledger && format != ExportFormat::ledger) return;
  const std::string currency = utf8_of(settings.currency);
  // An account without a name still needs one in the journal's account names.
  for (int n = 0; n <= kListItemCount; ++n) {
    EntryNames& account = names_[kAccountList][n];
    if (account.journal.empty()) {
      account.journal = n == 0 ? "no account" : "account " + std::to_string(n);
    }
    posting_head(account.share_heads[0], false, "expenses:", account.journal, currency);
    posting_head(account.share_heads[1], false, "income:", account.journal, currency);
  }
  for (int bank = 1; bank <= kBankCount; ++bank) {
    char name[kNumberRoom + 16];
    const std::string_view account(name, put_bank_account(name, bank));
    for (int cleared = 0; cleared <= 1; ++cleared) {
      posting_head(bank_heads_[bank][cleared], cleared != 0, account, "", currency);
    }
  }
}

void YearExport::begin(ExportOutput& out) const {
  if (format_ == ExportFormat::csv) {
    out.append(
        "number,date,kind,bank,from_bank,check,payor_payee_number,payor_payee,property_number,"
        "property,account_number,account,amount,share,signed_share,comment\r\n");
  } else if (format_ == ExportFormat::json) {
    out.append("[");
  }
}

void YearExport::end(ExportOutput& out) const {
  if (format_ == ExportFormat::json) out.append("\n]\n");
}

namespace {

// A posting: its head, then the amount and the line's end.
void journal_posting(ExportOutput& out, std::string_view head, int64_t cents) {
  char* at = out.room(head.size() + kAmountRoom + 1);
  at = put_text(at, head);
  at = put_amount(at, cents, true);
  *at++ = '\n';
  out.advance(at);
}

void add_journal_transaction(ExportOutput& out, const Exported& t, ExportFormat format,
                             const YearExport::BankHeads& bank_heads, std::string& comment) {
  const JournalRecord& r = t.record;
  const bool transfer = t.sides.kind == TransactionKind::transfer;
  const bool receipt = t.sides.kind != TransactionKind::disbursement;
  {
    char* at = out.room(t.date.size() + kNumberRoom + 4);
    char* const date_at = at;
    at = put_text(at, t.date);
    if (format == ExportFormat::ledger) std::replace(date_at, at, '-', '/');
    at = put_text(at, " (");
    at = put_number(at, t.number);
    out.advance(put_text(at, ") "));
  }
  if (transfer) {
    char* at = out.room(2 * kNumberRoom + 30);
    at = put_text(at, "Transfer from bank ");
    at = put_number(at, t.sides.from_bank);
    at = put_text(at, " to bank ");
    out.advance(put_number(at, t.sides.bank));
  } else if (!t.payor_payee->journal.empty()) {
    out.append(t.payor_payee->journal);
  } else {
    out.append(receipt ? "Receipt" : "Disbursement");
  }
  out.put('\n');
  if (!transfer) {
    if (r.payor_payee != 0) journal_tag(out, "payor-payee", t.payor_payee->tag);
    if (r.account != 0) journal_tag(out, "account", t.account->tag);
  }
  if (r.check_number != 0) {
    char number[kNumberRoom];
    journal_tag(out, "check", {number, put_number(number, r.check_number)});
  }
  if (!t.comment.empty()) {
    comment.assign("    ; ");
    append_utf8(comment, t.comment);
    comment += '\n';
    out.append(comment);
  }
  const auto bank_head = [&](int bank) -> const std::string& {
    return bank_heads[static_cast<std::size_t>(bank)][r.cleared_statement(bank) != 0 ? 1 : 0];
  };
  journal_posting(out, bank_head(t.sides.bank), receipt ? int64_t{r.amount} : -int64_t{r.amount});
  if (transfer) {
    journal_posting(out, bank_head(t.sides.from_bank), -int64_t{r.amount});
    out.put('\n');
    return;
  }
  const std::string& head = t.account->share_heads[receipt ? 1 : 0];
  const int sign = receipt ? -1 : 1;
  for (std::size_t i = 0; i < t.shares.size(); ++i) {
    const Share& share = t.shares[i];
    journal_posting(out, head, sign * int64_t{share.amount});
    if (share.property != 0) out.append(t.property_names[i]->journal_tag_line);
  }
  if (t.unallocated != 0) journal_posting(out, head, sign * t.unallocated);
  out.put('\n');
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

// The parts every row of a transaction shares, made once per transaction
// in strings kept for their memory.
struct RowParts {
  std::string& head;    // before the property
  std::string& middle;  // between it and the share
  std::string& tail;    // after the shares
};

void add_csv_rows(ExportOutput& out, const Exported& t, const EntryNames& none, RowParts parts,
                  std::string& comment) {
  const Listed r = listed(t, none);
  const int sign = t.sides.kind == TransactionKind::disbursement ? -1 : 1;
  std::string& head = parts.head;
  head.clear();
  csv_number(head, static_cast<int>(t.number));
  csv_text(head, t.date);
  csv_text(head, kind_name(t.sides.kind));
  csv_number(head, t.sides.bank);
  csv_number(head, t.sides.from_bank);
  csv_number(head, t.record.check_number);
  csv_number(head, r.payor_payee);
  csv_text(head, r.payor_payee_names->csv);
  std::string& middle = parts.middle;
  middle.clear();
  csv_number(middle, r.account);
  csv_text(middle, r.account_names->csv);
  csv_amount(middle, t.record.amount);
  comment.clear();
  append_utf8(comment, t.comment);
  std::string& tail = parts.tail;
  tail.clear();
  append_csv_field(tail, comment);
  tail += "\r\n";
  for_each_row(t, none, [&](const Row& row) {
    const std::string& columns = row.property_names->csv_columns;
    char* at =
        out.room(head.size() + columns.size() + middle.size() + 2 * kAmountRoom + 2 + tail.size());
    at = put_text(at, head);
    at = put_text(at, columns);
    at = put_text(at, middle);
    at = put_share_and_signed(at, row.share, sign, ",");
    *at++ = ',';
    out.advance(put_text(at, tail));
  });
}

void add_json_rows(ExportOutput& out, const Exported& t, const EntryNames& none, RowParts parts,
                   std::string& comment, bool& first_row) {
  const Listed r = listed(t, none);
  const int sign = t.sides.kind == TransactionKind::disbursement ? -1 : 1;
  auto number = [](std::string& text, std::string_view key, int64_t value) {
    text += key;
    append_number(text, value);
    text += ", ";
  };
  std::string& head = parts.head;
  head.assign("{");
  number(head, "\"number\": ", t.number);
  head += "\"date\": ";
  append_json_string(head, t.date);
  head += ", \"kind\": ";
  append_json_string(head, kind_name(t.sides.kind));
  head += ", ";
  number(head, "\"bank\": ", t.sides.bank);
  number(head, "\"from_bank\": ", t.sides.from_bank);
  number(head, "\"check\": ", t.record.check_number);
  number(head, "\"payor_payee_number\": ", r.payor_payee);
  head += "\"payor_payee\": ";
  head += r.payor_payee_names->json;
  head += ", ";
  std::string& middle = parts.middle;
  middle.clear();
  number(middle, "\"account_number\": ", r.account);
  middle += "\"account\": ";
  middle += r.account_names->json;
  middle += ", \"amount\": ";
  append_amount(middle, t.record.amount, false);
  middle += ", \"share\": ";
  comment.clear();
  append_utf8(comment, t.comment);
  std::string& tail = parts.tail;
  tail.assign(", \"comment\": ");
  append_json_string(tail, comment);
  tail += '}';
  constexpr std::string_view kSignedShare = ", \"signed_share\": ";
  for_each_row(t, none, [&](const Row& row) {
    const std::string& members = row.property_names->json_members;
    char* at = out.room(2 + head.size() + members.size() + middle.size() + 2 * kAmountRoom +
                        kSignedShare.size() + tail.size());
    at = put_text(at, first_row ? "\n" : ",\n");
    first_row = false;
    at = put_text(at, head);
    at = put_text(at, members);
    at = put_text(at, middle);
    at = put_share_and_signed(at, row.share, sign, kSignedShare);
    out.advance(put_text(at, tail));
  });
}

}  // namespace

bool YearExport::add(ExportOutput& out, uint32_t n, std::string* reason) {
  const std::optional<JournalRecord> record = journal_record_at(data_, n);
  if (!record || record->deleted()) return true;
  Exported t;
  t.number = n;
  t.record = *record;
  t.sides = bank_sides(*record);
  const std::string date = iso_date(data_.year, data_.leap_year, record->month, record->day);
  t.date = date;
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
      t.special = entry_names(kSpecialPayorPayee, special_name_of(data_, *record), false, format_);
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
    // The amount the shares leave, as unallocated_amount finds it for a
    // record that is no transfer.
    t.unallocated = record->amount;
    for (const Share& share : shares_) t.unallocated -= share.amount;
  }
  t.comment = comment_text_of(data_, *record);
  const RowParts parts{head_, middle_, tail_};
  switch (format_) {
    case ExportFormat::hledger:
    case ExportFormat::ledger:
      add_journal_transaction(out, t, format_, bank_heads_, comment_);
      break;
    case ExportFormat::csv:
      add_csv_rows(out, t, none, parts, comment_);
      break;
    case ExportFormat::json:
      add_json_rows(out, t, none, parts, comment_, first_row_);
      break;
  }
  return true;
}

std::string export_year(const YearData& data, ExportFormat format, const Settings& settings,
                        std::vector<ExportSkip>* skipped) {
  std::string text;
  ExportOutput out([&text](std::string_view piece) { text += piece; });
  YearExport exporter(data, format, settings);
  exporter.begin(out);
  for (uint32_t n = 1; n <= journal_records(data); ++n) {
    std::string reason;
    if (!exporter.add(out, n, &reason) && skipped != nullptr) skipped->push_back({n, reason});
  }
  exporter.end(out);
  out.flush();
  return text;
}

}  // namespace morvane
