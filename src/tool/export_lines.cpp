/*
 * Writes a year's transactions as an hledger or ledger journal, as CSV or as JSON. A YearExport
 * first prepares the texts that recur (list names, dates, posting heads) in the chosen format and
 * keeps them in a TextArena. For each record, add gathers views of those texts into an Exported,
 * and the format's writer copies them into an ExportOutput, which passes its buffer to a sink. The
 * order is begin, add for each record, end, then flush. An Exported is good only during its add
 * call, since the next record reuses the memory for special names and shares.
 */
#include "tool/export_lines.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <span>

#include "journal/dates.h"
#include "journal/money.h"
#include "journal/transaction_names.h"
#include "journal/year_transactions.h"
#include "platform/cp437.h"

namespace morvane {
namespace {

using namespace text_writing;

constexpr std::size_t kJournalAccountWidth = 36;

// A share and its signed form, `between` them. Each is written from its
// figure: copying the first's text, just written a byte or two at a time,
// would wait on those stores.
char* put_share_and_signed(char* at, int64_t share, int sign, std::string_view between) {
  at = put_text(put_amount(at, share, false), between);
  return put_amount(at, sign * share, false);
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

// A CSV field and its comma; a number 0 is an empty field.
char* put_csv_number(char* at, int number) {
  if (number != 0) at = put_number(at, number);
  *at++ = ',';
  return at;
}

// Escapes nothing, so a name must have gone through put_csv_utf8 before; the dates and kinds
// passed here need no quoting.
char* put_csv_text(char* at, std::string_view text) {
  at = put_text(at, text);
  *at++ = ',';
  return at;
}

// "4 SMITH", or the number alone for an entry without a name.
char* put_numbered(char* at, int number, std::string_view name) {
  at = put_number(at, number);
  if (name.empty()) return at;
  *at++ = ' ';
  return put_text(at, name);
}

using EntryNames = YearExport::EntryNames;

// The forms `format` writes of a list entry or a special payor/payee, kept
// in `texts`: made once an entry, and for each special name.
EntryNames entry_names(TextArena& texts, int number, std::string_view name, bool property,
                       ExportFormat format) {
  // The name is made first because the tag and the property part are built from its converted
  // form, whose length also sizes their room.
  EntryNames names;
  const std::size_t room = kUtf8Room * name.size() + 2;
  switch (format) {
    case ExportFormat::hledger:
    case ExportFormat::ledger:
      names.name = texts.keep(put_journal_name(texts.room(room), name));
      names.tag = texts.keep(
          put_numbered(texts.room(kNumberRoom + 1 + names.name.size()), number, names.name));
      if (property) {
        char* at = put_text(texts.room(names.tag.size() + 24), "    ; property: ");
        at = put_text(at, names.tag);
        *at++ = '\n';
        names.property_part = texts.keep(at);
      }
      break;
    case ExportFormat::csv:
      names.name = texts.keep(put_csv_utf8(texts.room(room), name));
      if (property) {
        char* const at = texts.room(kNumberRoom + names.name.size() + 2);
        names.property_part = texts.keep(put_csv_text(put_csv_number(at, number), names.name));
      }
      break;
    case ExportFormat::json:
      names.name = texts.keep(put_json_utf8(texts.room(room), name));
      if (property) {
        // The keys and separators come to 35 characters, within the 40. The part ends in a comma
        // and a blank because the account's members follow it in the row.
        char* at = texts.room(kNumberRoom + names.name.size() + 40);
        at = put_number(put_text(at, "\"property_number\": "), number);
        at = put_text(put_text(at, ", \"property\": "), names.name);
        names.property_part = texts.keep(put_text(at, ", "));
      }
      break;
  }
  return names;
}

// A posting up to its amount: "    [* ]<prefix><account>   <currency>",
// the amount to follow from column 40 or two blanks after a longer account
// name.
std::string_view posting_head(TextArena& texts, bool cleared, std::string_view prefix,
                              std::string_view account, std::string_view currency) {
  char* const start =
      texts.room(8 + prefix.size() + account.size() + kJournalAccountWidth + currency.size());
  char* at = put_text(start, "    ");
  if (cleared) at = put_text(at, "* ");
  at = put_text(put_text(at, prefix), account);
  const auto used = static_cast<std::size_t>(at - start);
  // Both journal formats end an account name at two blanks, since a name may hold single ones, so
  // two are kept even past column 40. "    expenses:REPAIRS" uses 20 characters and is filled up
  // to 40; a head that uses 39 gets two blanks and ends at 41.
  const std::size_t width = std::max(used + 2, 4 + kJournalAccountWidth);
  std::memset(at, ' ', width - used);
  return texts.keep(put_text(start + width, currency));
}

// One transaction, everything the formats need.
struct Exported {
  uint32_t number = 0;
  JournalRecord record;
  BankSides sides;
  std::string_view date;
  // This and `account` stay null for a transfer, so each use is behind a test for one.
  const EntryNames* payor_payee = nullptr;
  const EntryNames* account = nullptr;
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

// The same with a kept value.
void journal_tag_kept(ExportOutput& out, std::string_view tag, std::string_view value) {
  char* at = out.room(tag.size() + value.size() + 9);
  at = put_text(at, "    ; ");
  at = put_text(at, tag);
  at = put_text(at, ": ");
  at = put_kept(at, value);
  *at++ = '\n';
  out.advance(at);
}

// A kept text appended.
void append_kept(ExportOutput& out, std::string_view text) {
  out.advance(put_kept(out.room(text.size()), text));
}

char* put_bank_account(char* at, int bank) {
  return put_number(put_text(at, "assets:bank"), bank);
}

}  // namespace

ExportOutput::ExportOutput(Sink sink, std::size_t capacity)
    : sink_(std::move(sink)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity + kCopySlack)),
      capacity_(capacity),
      at_(buffer_.get()),
      end_(buffer_.get() + capacity) {}

// An empty buffer does not reach the sink. The sink gets a view of memory that is written over
// next, so it has to use or copy the bytes before it returns.
void ExportOutput::flush() {
  if (at_ != buffer_.get()) sink_({buffer_.get(), static_cast<std::size_t>(at_ - buffer_.get())});
  at_ = buffer_.get();
}

// Flushing first leaves nothing to move, so a larger buffer simply replaces the old one: at a
// capacity of 1000, a need of 1500 gives 2000 and a need of 3000 gives 3000. Pointers into the
// buffer from before this call must not be used after it.
void ExportOutput::make_room(std::size_t n) {
  flush();
  if (n <= capacity_) return;
  capacity_ = std::max(n, 2 * capacity_);
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_ + kCopySlack);
  at_ = buffer_.get();
  end_ = buffer_.get() + capacity_;
}

// Earlier blocks stay where they are, so texts kept in them remain valid; what was unused of the
// last one is given up. A text longer than kBlockBytes gets a block of its own size.
void TextArena::add_block(std::size_t n) {
  const std::size_t size = std::max(n, kBlockBytes);
  blocks_.push_back({std::make_unique_for_overwrite<char[]>(size + kCopySlack), size});
  at_ = blocks_.back().bytes.get();
  end_ = at_ + size;
}

// Keeps the newest block for reuse and ends the life of every text kept so far. The early return
// is needed because an arena without blocks has no last one to keep.
void TextArena::clear() {
  if (blocks_.empty()) return;
  blocks_.erase(blocks_.begin(), blocks_.end() - 1);
  at_ = blocks_.back().bytes.get();
  end_ = at_ + blocks_.back().size;
}

std::optional<ExportFormat> export_format_named(std::string_view name) {
  if (name == "hledger") return ExportFormat::hledger;
  if (name == "ledger") return ExportFormat::ledger;
  if (name == "csv") return ExportFormat::csv;
  if (name == "json") return ExportFormat::json;
  return std::nullopt;
}

// The texts that recur are written here once, so that add mostly copies. Posting heads are made
// last because they use the account names, and only for the two journal formats.
YearExport::YearExport(const YearData& data, ExportFormat format, const Settings& settings)
    : data_(data),
      format_(format),
      settings_(settings),
      breakdown_(BreakdownImage::viewing(data.of(DataFile::breakdown))) {
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    for (int n = 1; n <= kListItemCount; ++n) {
      names_[kind][n] = entry_names(texts_, n, list_entry_name(data.lists, kind, n),
                                    kind == kPropertyList, format);
    }
  }
  // Entry 0 stands for none (a transfer's payor/payee and account, a share
  // without a property): an empty name in each form, a JSON string too.
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    names_[kind][0] = entry_names(texts_, 0, "", kind == kPropertyList, format);
  }
  for (uint8_t month = 1; month <= kMonthsInYear; ++month) {
    for (uint8_t day = 1; day <= kLongestMonth; ++day) {
      std::string date = iso_date(data.year, data.leap_year, month, day);
      // The ledger form has slashes: 1991-03-05 becomes 1991/03/05.
      if (format == ExportFormat::ledger) std::replace(date.begin(), date.end(), '-', '/');
      dates_[date_index(month, day)] = texts_.keep(put_text(texts_.room(date.size()), date));
    }
  }
  if (format != ExportFormat::hledger && format != ExportFormat::ledger) return;
  const std::string currency = utf8_of(settings.currency);
  // An account without a name still needs one in the journal's account names.
  for (int n = 0; n <= kListItemCount; ++n) {
    EntryNames& account = names_[kAccountList][n];
    // Only the name changes; the tag made earlier keeps the bare number. An unnamed account 7 is
    // posted to "income:account 7" and tagged "7".
    if (account.name.empty()) {
      const std::string name = n == 0 ? "no account" : "account " + std::to_string(n);
      account.name = texts_.keep(put_text(texts_.room(name.size()), name));
    }
    account.share_heads[0] = posting_head(texts_, false, "expenses:", account.name, currency);
    account.share_heads[1] = posting_head(texts_, false, "income:", account.name, currency);
  }
  for (int bank = 1; bank <= kBankCount; ++bank) {
    char name[kNumberRoom + 16];
    const std::string_view account(name, put_bank_account(name, bank));
    for (int cleared = 0; cleared <= 1; ++cleared) {
      // posting_head copies the account into the arena, so the view of the local array need not
      // outlast this turn. Index 1 holds the head with the star.
      bank_heads_[bank][cleared] = posting_head(texts_, cleared != 0, account, "", currency);
    }
  }
}

// An empty result makes add refuse the record. The upper limits are tested first because the month
// and day come straight from the record and pick a place in the table.
std::string_view YearExport::date_of(uint8_t month, uint8_t day) const {
  if (month > kMonthsInYear || day > kLongestMonth) return {};
  return dates_[date_index(month, day)];
}

// The columns must stay in the order add_csv_rows writes them: its head ends with payor_payee, the
// property part gives the next two, and its middle ends with amount.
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
  // Without a row the output is "[" and "]" on two lines, still a valid empty array.
  if (format_ == ExportFormat::json) out.append("\n]\n");
}

namespace {

// A posting: its head, then the amount and the line's end.
void journal_posting(ExportOutput& out, std::string_view head, int64_t cents) {
  char* at = out.room(head.size() + kAmountRoom + 1);
  at = put_kept(at, head);
  at = put_amount(at, cents, true);
  *at++ = '\n';
  out.advance(at);
}

// A share's posting, and a property's tag line after it.
void share_posting(ExportOutput& out, std::string_view head, int64_t cents,
                   std::string_view tag_line) {
  char* at = out.room(head.size() + kAmountRoom + 1 + tag_line.size());
  at = put_amount(put_kept(at, head), cents, true);
  *at++ = '\n';
  out.advance(put_kept(at, tag_line));
}

// The postings of a transaction add up to zero, as double entry needs. A receipt of 100.00 with
// shares of 60.00 and 30.00 posts 100.00 to the bank and -60.00, -30.00 and -10.00 to the income
// account; a disbursement turns the signs round and uses the expenses account. A transfer posts
// the amount to the bank that takes it and its negative to the bank that gives it.
void add_journal_transaction(ExportOutput& out, const Exported& t,
                             const YearExport::BankHeads& bank_heads) {
  const JournalRecord& r = t.record;
  const bool transfer = t.sides.kind == TransactionKind::transfer;
  // True for a transfer as well, which makes the first bank posting positive for the bank that
  // takes the money.
  const bool receipt = t.sides.kind != TransactionKind::disbursement;
  {
    char* at = out.room(t.date.size() + kNumberRoom + 4);
    at = put_kept(at, t.date);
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
  } else if (!t.payor_payee->name.empty()) {
    append_kept(out, t.payor_payee->name);
  } else {
    out.append(receipt ? "Receipt" : "Disbursement");
  }
  out.put('\n');
  if (!transfer) {
    if (r.payor_payee != 0) journal_tag_kept(out, "payor-payee", t.payor_payee->tag);
    if (r.account != 0) journal_tag_kept(out, "account", t.account->tag);
  }
  if (r.check_number != 0) {
    char number[kNumberRoom];
    // The digits stand in a local array and not in kept memory, so they go through journal_tag and
    // not journal_tag_kept.
    journal_tag(out, "check", {number, put_number(number, r.check_number)});
  }
  if (!t.comment.empty()) {
    char* at = out.room(kUtf8Room * t.comment.size() + 7);
    at = put_utf8(put_text(at, "    ; "), t.comment);
    *at++ = '\n';
    out.advance(at);
  }
  const auto bank_head = [&](int bank) {
    // Each bank posting is starred by its own bank's statement, so a transfer may be cleared on
    // one side only.
    return bank_heads[static_cast<std::size_t>(bank)][r.cleared_statement(bank) != 0 ? 1 : 0];
  };
  journal_posting(out, bank_head(t.sides.bank), receipt ? int64_t{r.amount} : -int64_t{r.amount});
  if (transfer) {
    journal_posting(out, bank_head(t.sides.from_bank), -int64_t{r.amount});
    out.put('\n');
    return;
  }
  const std::string_view head = t.account->share_heads[receipt ? 1 : 0];
  const int sign = receipt ? -1 : 1;
  for (std::size_t i = 0; i < t.shares.size(); ++i) {
    const Share& share = t.shares[i];
    share_posting(out, head, sign * int64_t{share.amount},
                  share.property != 0 ? t.property_names[i]->property_part : std::string_view{});
  }
  // Posted under the same account without a property tag, so the transaction still balances when
  // the shares do not add up to the amount.
  if (t.unallocated != 0) journal_posting(out, head, sign * t.unallocated);
  out.put('\n');
}

// One row of the spreadsheet and script forms.
struct Row {
  int property = 0;
  const EntryNames* property_names = nullptr;
  int64_t share = 0;
};

// A transfer's one row, or a row for each share and one for an amount the
// shares leave; `add` is called from one place, so that it is made inline.
template <typename Add>
void for_each_row(const Exported& t, const EntryNames& none, Add add) {
  const bool transfer = t.sides.kind == TransactionKind::transfer;
  const std::size_t shares = transfer ? 0 : t.shares.size();
  // A receipt of 100.00 with shares of 60.00 and 30.00 gives three rows, the last with 10.00 and
  // no property. A transfer gives one row with its whole amount.
  const std::size_t rows = transfer ? 1 : shares + (t.unallocated != 0 ? 1 : 0);
  const int64_t rest = transfer ? int64_t{t.record.amount} : t.unallocated;
  for (std::size_t i = 0; i < rows; ++i) {
    add(i < shares ? Row{t.shares[i].property, t.property_names[i], t.shares[i].amount}
                   : Row{0, &none, rest});
  }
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
  // A transfer's own name pointers are null, so the empty entry takes their place.
  if (t.sides.kind == TransactionKind::transfer) return {&none, &none, 0, 0};
  return {t.payor_payee, t.account, t.record.payor_payee, t.record.account};
}

// The parts every row of a transaction shares, written once per transaction
// into memory kept from one transaction to the next: the head before the
// property, the middle between it and the share, the tail after the shares.
struct RowParts {
  std::string_view head;
  std::string_view middle;
  std::string_view tail;
};

// Room for the numbers, keys and punctuation of a row's three parts besides
// the names and the comment.
constexpr std::size_t kRowPartsRoom = 8 * kNumberRoom + kAmountRoom + 200;

// Writes the parts with `write_*(char*) -> char*` into `memory`, grown to
// `room` when it is smaller.
template <typename Head, typename Middle, typename Tail>
RowParts write_row_parts(std::string& memory, std::size_t room, Head write_head,
                         Middle write_middle, Tail write_tail) {
  // The memory only grows, and is resized before a pointer into it is taken. The slack is added
  // because the parts are later copied with put_kept, like the arena's texts.
  if (memory.size() < room + kCopySlack) memory.resize(room + kCopySlack);
  char* const head = memory.data();
  // The three parts lie end to end: where one writer stops the next begins, and the lengths come
  // from the pointers. Each writer must therefore return the end of what it wrote.
  char* const middle = write_head(head);
  char* const tail = write_middle(middle);
  char* const end = write_tail(tail);
  const auto span = [](const char* from, const char* to) {
    return std::string_view(from, static_cast<std::size_t>(to - from));
  };
  return {span(head, middle), span(middle, tail), span(tail, end)};
}

std::size_t row_parts_room(const Listed& r, const Exported& t) {
  return kRowPartsRoom + t.date.size() + r.payor_payee_names->name.size() +
         r.account_names->name.size() + kUtf8Room * t.comment.size();
}

void add_csv_rows(ExportOutput& out, const Exported& t, const EntryNames& none,
                  std::string& memory) {
  const Listed r = listed(t, none);
  // Gives signed_share its sign: a disbursement's share of 25.00 is written again as -25.00. A
  // transfer's one row counts as positive.
  const int sign = t.sides.kind == TransactionKind::disbursement ? -1 : 1;
  const RowParts parts = write_row_parts(
      memory, row_parts_room(r, t),
      [&](char* at) {
        at = put_csv_number(at, static_cast<int>(t.number));
        at = put_csv_text(at, t.date);
        at = put_csv_text(at, kind_name(t.sides.kind));
        at = put_csv_number(at, t.sides.bank);
        at = put_csv_number(at, t.sides.from_bank);
        at = put_csv_number(at, t.record.check_number);
        at = put_csv_number(at, r.payor_payee);
        return put_csv_text(at, r.payor_payee_names->name);
      },
      [&](char* at) {
        at = put_csv_number(at, r.account);
        at = put_csv_text(at, r.account_names->name);
        at = put_amount(at, t.record.amount, false);
        *at++ = ',';
        return at;
      },
      [&](char* at) { return put_text(put_csv_utf8(at, t.comment), "\r\n"); });
  for_each_row(t, none, [&](const Row& row) {
    const std::string_view columns = row.property_names->property_part;
    char* at = out.room(parts.head.size() + columns.size() + parts.middle.size() + 2 * kAmountRoom +
                        2 + parts.tail.size());
    at = put_kept(at, parts.head);
    at = put_kept(at, columns);
    at = put_kept(at, parts.middle);
    at = put_share_and_signed(at, row.share, sign, ",");
    *at++ = ',';
    out.advance(put_kept(at, parts.tail));
  });
}

// "<key><number>, "
char* put_json_number(char* at, std::string_view key, int64_t value) {
  return put_text(put_number(put_text(at, key), value), ", ");
}

// `first_row` belongs to the YearExport and lasts from one transaction to the next. begin does not
// set it again, so an exporter serves one JSON array.
void add_json_rows(ExportOutput& out, const Exported& t, const EntryNames& none,
                   std::string& memory, bool& first_row) {
  const Listed r = listed(t, none);
  const int sign = t.sides.kind == TransactionKind::disbursement ? -1 : 1;
  const RowParts parts = write_row_parts(
      memory, row_parts_room(r, t),
      [&](char* at) {
        at = put_json_number(put_text(at, "{"), "\"number\": ", t.number);
        // The date and kind get their quotes here and need no escaping; the names and the comment
        // come from put_json_utf8 as whole strings, quotes included.
        at = put_text(put_text(put_text(at, "\"date\": \""), t.date), "\", \"kind\": \"");
        at = put_text(put_text(at, kind_name(t.sides.kind)), "\", ");
        at = put_json_number(at, "\"bank\": ", t.sides.bank);
        at = put_json_number(at, "\"from_bank\": ", t.sides.from_bank);
        at = put_json_number(at, "\"check\": ", t.record.check_number);
        at = put_json_number(at, "\"payor_payee_number\": ", r.payor_payee);
        return put_text(put_text(put_text(at, "\"payor_payee\": "), r.payor_payee_names->name),
                        ", ");
      },
      [&](char* at) {
        at = put_json_number(at, "\"account_number\": ", r.account);
        at = put_text(put_text(at, "\"account\": "), r.account_names->name);
        at = put_amount(put_text(at, ", \"amount\": "), t.record.amount, false);
        return put_text(at, ", \"share\": ");
      },
      [&](char* at) {
        return put_text(put_json_utf8(put_text(at, ", \"comment\": "), t.comment), "}");
      });
  constexpr std::string_view kSignedShare = ", \"signed_share\": ";
  for_each_row(t, none, [&](const Row& row) {
    const std::string_view members = row.property_names->property_part;
    char* at = out.room(2 + parts.head.size() + members.size() + parts.middle.size() +
                        2 * kAmountRoom + kSignedShare.size() + parts.tail.size());
    // The separator goes before a row and not after it, since a row cannot tell whether another
    // follows; this way the array does not end in a comma.
    at = put_text(at, first_row ? "\n" : ",\n");
    first_row = false;
    at = put_kept(at, parts.head);
    at = put_kept(at, members);
    at = put_kept(at, parts.middle);
    at = put_share_and_signed(at, row.share, sign, kSignedShare);
    out.advance(put_kept(at, parts.tail));
  });
}

}  // namespace

// Returns false only for a record it cannot export, with nothing written. A number outside the
// journal or a deleted record gives true, also with nothing written, so that the caller does not
// list it as skipped.
bool YearExport::add(ExportOutput& out, uint32_t n, std::string* reason) {
  if (n < 1 || n > journal_records(data_)) return true;
  const JournalRecord record = journal_record_of(data_, n);
  if (record.deleted()) return true;
  Exported t;
  t.number = n;
  t.record = record;
  t.sides = bank_sides(record);
  t.date = date_of(record.month, record.day);
  // Tested before any writing, so a refused record leaves no half transaction in the output. When
  // both tests fail, the date is the reason given.
  if (t.sides.kind == TransactionKind::damaged || t.date.empty()) {
    if (reason != nullptr) {
      *reason = t.date.empty() ? "its date " + std::to_string(record.month) + "/" +
                                     std::to_string(record.day) + " does not exist"
                               : "its bank codes make no receipt, disbursement or transfer";
    }
    return false;
  }
  const EntryNames& none = names_[kPropertyList][0];
  if (t.sides.kind != TransactionKind::transfer) {
    if (record.payor_payee == kSpecialPayorPayee) {
      // The last special name is dropped before the new one is made, which works because no
      // Exported outlives its add call.
      special_texts_.clear();
      special_ = entry_names(special_texts_, kSpecialPayorPayee, special_text_of(data_, record),
                             false, format_);
      t.payor_payee = &special_;
    } else {
      t.payor_payee = record.payor_payee <= kListItemCount
                          ? &names_[kPayorPayeeList][record.payor_payee]
                          : &none;
    }
    t.account = &names_[kAccountList][record.account <= kListItemCount ? record.account : 0];
    non_transfer_shares_into(record, breakdown_, shares_);
    property_names_.clear();
    // The amount the shares leave, as unallocated_amount finds it for a
    // record that is no transfer.
    t.unallocated = record.amount;
    for (const Share& share : shares_) {
      property_names_.push_back(&names_[kPropertyList][share.property]);
      t.unallocated -= share.amount;
    }
    // The spans are taken after the loop because push_back may move the vector's contents.
    t.shares = shares_;
    t.property_names = property_names_;
  }
  t.comment = comment_text_of(data_, record);
  switch (format_) {
    case ExportFormat::hledger:
    case ExportFormat::ledger:
      // Both journal formats share this writer; they differ only in the dates the constructor
      // prepared.
      add_journal_transaction(out, t, bank_heads_);
      break;
    case ExportFormat::csv:
      add_csv_rows(out, t, none, row_parts_);
      break;
    case ExportFormat::json:
      add_json_rows(out, t, none, row_parts_, first_row_);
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
    // add comes first in the test, so the records are written whether or not the caller wants the
    // list of skipped ones.
    if (!exporter.add(out, n, &reason) && skipped != nullptr) skipped->push_back({n, reason});
  }
  exporter.end(out);
  // The sink gets text only when the buffer is flushed, so without this call the end of the export
  // would be missing from `text`.
  out.flush();
  return text;
}

}  // namespace morvane
