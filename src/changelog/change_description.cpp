/*
 * Turns a change log entry into before-and-after texts, and also words times and names the kind of
 * a journal rewrite. describe_change takes the entry's writes in order and builds two Sides for a
 * journal record, each through a View that answers from the entry's own writes first and from the
 * context's reader otherwise. Fields are compared as raw values, and only those that differ are
 * put in words. Writes to the breakdown, special and comment files show only through a journal
 * record written in the same entry. List writes take their words from a ListEntryHistory built
 * beforehand, which is keyed by the address of each write, so the parsed log must stay in place
 * while it is used.
 */
#include "changelog/change_description.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_set>

#include "journal/breakdown_chain.h"
#include "journal/dates.h"
#include "journal/listing_block.h"
#include "journal/plain_texts.h"
#include "journal/records.h"
#include "journal/transaction_names.h"
#include "journal/year_transactions.h"
#include "lists/list_file.h"
#include "years/data_file_names.h"

namespace morvane {
namespace {

// Where each record an entry wrote is among its writes (the first write of
// it), looked up by file and record rather than by a scan of every write.
class WriteIndex {
 public:
  explicit WriteIndex(const ChangeEntry& entry) {
    places_.reserve(entry.writes.size());
    for (std::size_t n = 0; n < entry.writes.size(); ++n) {
      places_.push_back({{entry.writes[n].file, entry.writes[n].record}, n});
    }
    // The sort is stable so that writes of one record keep their order and lower_bound lands on
    // the first. Records 5, 2, 5 of one file, at places 0, 1, 2, sort to places 1, 0, 2, and a
    // search for record 5 gives place 0.
    std::stable_sort(places_.begin(), places_.end(),
                     [](const Place& a, const Place& b) { return a.first < b.first; });
  }
  // Needs the entry the index was built from, since the index keeps positions and not the writes.
  // The pointer returned points into that entry.
  const RecordWrite* find(const ChangeEntry& entry, char file, uint32_t record) const {
    const std::pair<char, uint32_t> key{file, record};
    const auto found = std::lower_bound(places_.begin(), places_.end(), key,
                                        [](const Place& a, const auto& k) { return a.first < k; });
    if (found == places_.end() || found->first != key) return nullptr;
    return &entry.writes[found->second];
  }

 private:
  using Place = std::pair<std::pair<char, uint32_t>, std::size_t>;
  std::vector<Place> places_;
};

// The records an entry wrote, each seen before or after it, and the others
// as they stood.
class View {
 public:
  // Keeps references only, so the entry, the index and the context must outlive the view.
  View(const ChangeEntry& entry, const WriteIndex& index, const DescribeContext& context,
       bool after)
      : entry_(entry), index_(index), context_(context), after_(after) {}

  // Nothing when the record is not there (or is not whole).
  std::optional<std::span<const uint8_t>> bytes(char file, uint32_t record) const {
    if (const RecordWrite* write = index_.find(entry_, file, record)) {
      const std::vector<uint8_t>& image = after_ ? write->after : write->before;
      // An empty image means the record did not exist on this side. The answer must be nothing
      // here: falling through to the context's reader could show the record as it stands at
      // another time.
      if (image.empty()) return std::nullopt;
      return std::span<const uint8_t>(image);
    }
    if (!context_.record) return std::nullopt;
    return context_.record(file, record);
  }

  std::optional<JournalRecord> journal(uint32_t n) const {
    const auto image = bytes(kJournalLetter, n);
    // The size test keeps the fixed-size span below within the image, so a record cut short counts
    // as not there.
    if (!image || image->size() < kJournalRecordSize) return std::nullopt;
    return decode_journal_record(
        std::span<const uint8_t, kJournalRecordSize>(image->data(), kJournalRecordSize));
  }
  std::optional<BreakdownRecord> breakdown(uint32_t r) const {
    const auto image = bytes(kBreakdownLetter, r);
    if (!image || image->size() < kBreakdownRecordSize) return std::nullopt;
    return decode_breakdown_record(
        std::span<const uint8_t, kBreakdownRecordSize>(image->data(), kBreakdownRecordSize));
  }
  // A text record up to its first NUL, without trailing blanks, as UTF-8.
  std::string text(char file, uint32_t link) const {
    if (link == 0) return "";
    const auto image = bytes(file, link);
    if (!image) return "";
    std::string text(image->begin(), image->end());
    // Without a NUL, find gives npos and min keeps the whole length. The trimming below compares
    // unsigned values because a byte of 128 or more can be negative as a char and would be dropped
    // as a blank.
    text.resize(std::min(text.find('\0'), text.size()));
    while (!text.empty() && static_cast<uint8_t>(text.back()) <= 32) text.pop_back();
    return utf8_text(text);
  }

 private:
  const ChangeEntry& entry_;
  const WriteIndex& index_;
  const DescribeContext& context_;
  bool after_;
};

// Gives "12 Name", or just "12" when the name is empty or no lists are at hand, and nothing for
// number 0. A prepared names table is used before the lists; numbered_names fills that table
// through this same function, so both ways give the same words.
std::string numbered_name(const DescribeContext& context, ListKind kind, int number) {
  if (number == 0) return "";
  // The table has places up to kListItemCount only, so a higher number must go on to the list
  // lookup.
  if (context.names != nullptr && number <= kListItemCount) return (*context.names)[kind][number];
  const std::string name =
      context.lists != nullptr ? utf8_text(list_entry_name(*context.lists, kind, number)) : "";
  return name.empty() ? std::to_string(number) : std::to_string(number) + " " + name;
}

std::string bank_text(const BankSides& sides) {
  switch (sides.kind) {
    case TransactionKind::receipt:
      return "Receipt, Bank " + std::to_string(sides.bank);
    case TransactionKind::disbursement:
      return "Disbursement, Bank " + std::to_string(sides.bank);
    case TransactionKind::transfer:
      return "Transfer, Bank " + std::to_string(sides.from_bank) + " to Bank " +
             std::to_string(sides.bank);
    case TransactionKind::damaged:
      break;
  }
  return "no kind (damaged bank codes)";
}

// The shares as the allocation is loaded: a property named twice counts
// its later record; a record naming no property 1-250 counts for none.
using Shares = std::vector<std::pair<int, int32_t>>;
// The shares come out in rising property order whatever the order of the chain, so two sides can
// be compared with a plain vector comparison. A chain naming 7 for 100, 3 for 50 and 7 again for
// 80 gives 3 for 50 and 7 for 80. The sides must be those of the same record.
Shares shares_of_record(const JournalRecord& record, const BankSides& sides, const View& view) {
  if (sides.kind == TransactionKind::transfer) return {};
  if (!record.allocated()) {
    // A single share for the whole amount. Property 0 stands for none, and a number above the
    // list's range is folded into it, which shares_text words as "no property".
    return {{record.property <= kListItemCount ? record.property : 0, record.amount}};
  }
  std::array<std::optional<int32_t>, kListItemCount + 1> amounts{};
  // The chain is followed through the view, so the old side sees the breakdown records as they
  // were before the entry and the new side as they were after it.
  walk_allocation_chain(
      record.first_breakdown(), [&](uint32_t r) { return view.breakdown(r); },
      [&](uint32_t, const BreakdownRecord& part) {
        if (part.property >= 1 && part.property <= kListItemCount) {
          amounts[part.property] = part.amount;
        }
      });
  Shares shares;
  for (int property = 1; property <= kListItemCount; ++property) {
    if (amounts[property]) shares.emplace_back(property, *amounts[property]);
  }
  return shares;
}

std::string shares_text(const Shares& shares, const DescribeContext& context) {
  std::string text;
  for (const auto& [property, amount] : shares) {
    if (!text.empty()) text += "; ";
    text += property == 0 ? std::string("no property")
                          : numbered_name(context, kPropertyList, property);
    text += " ";
    text += amount_text(amount);
  }
  return text;
}

std::string cleared_text(const JournalRecord& record, const BankSides& sides,
                         const DescribeContext& context) {
  // Used in place of the account list when the context has no lists. It is static because accounts
  // is a reference to it.
  static const ListImage kNoDates{};
  const ListImage& accounts = context.lists != nullptr ? context.lists->of(kAccountList) : kNoDates;
  switch (sides.kind) {
    case TransactionKind::receipt:
    case TransactionKind::disbursement:
      return clearing_text(accounts, sides.bank, record.cleared_statement(sides.bank));
    case TransactionKind::transfer:
      return clearing_text(accounts, sides.from_bank, record.cleared_statement(sides.from_bank)) +
             "; " + clearing_text(accounts, sides.bank, record.cleared_statement(sides.bank));
    case TransactionKind::damaged:
      break;
  }
  // Damaged bank codes name no bank to look a statement up for, so the stored number is shown as
  // it is.
  return "statements " + std::to_string(record.cleared_statements);
}

// The position of a name is the field number that field_differs and field_text switch on, and also
// the order in which a record's changes are listed. Adding or moving a name means changing both
// switches, including the 9 tested for a missing record and the default cases that serve
// "deleted".
constexpr std::array<const char*, 10> kFieldNames = {
    "bank",         "amount",      "date",
    "check number", "payor/payee", "property shares",
    "account",      "comment",     "cleared statements",
    "deleted"};

// One side of a journal record's change, its fields compared as numbers
// and bytes and put in words only where they differ.
struct Side {
  std::optional<JournalRecord> record;
  BankSides sides;
  Shares shares;
  // These spans do not own their bytes. What the context's reader hands out must therefore stay
  // valid until both sides have been compared.
  std::optional<std::span<const uint8_t>> special;
  std::optional<std::span<const uint8_t>> comment;

  Side(std::optional<JournalRecord> read, const View& view) : record(read) {
    // Without a record the other members keep their defaults, so callers test the record before
    // they use them.
    if (!record) return;
    sides = bank_sides(*record);
    shares = shares_of_record(*record, sides, view);
    // The special link counts only while the payor/payee number is the special one. A link left in
    // a record with an ordinary number is ignored, both here and in field_text.
    if (record->payor_payee == kSpecialPayorPayee && record->special_link != 0) {
      special = view.bytes(kSpecialLetter, record->special_link);
    }
    if (record->comment_link != 0) comment = view.bytes(kCommentLetter, record->comment_link);
  }
  bool transfer() const { return sides.kind == TransactionKind::transfer; }
};

bool same_bytes(const std::optional<std::span<const uint8_t>>& a,
                const std::optional<std::span<const uint8_t>>& b) {
  // Two missing images are the same, but a missing one differs from one that is present, even if
  // that one has no bytes.
  if (!a || !b) return !a && !b;
  return std::equal(a->begin(), a->end(), b->begin(), b->end());
}

// A cheap first test that may answer true for fields whose words turn out equal, since
// describe_change compares the texts afterwards. The reverse is not caught: a difference denied
// here is never reported.
bool field_differs(std::size_t field, const Side& a, const Side& b) {
  if (!a.record || !b.record) return true;  // the texts decide
  const JournalRecord& x = *a.record;
  const JournalRecord& y = *b.record;
  switch (field) {
    case 0:
      // The mask leaves out the two lowest bits, so flags 0x61 and 0x60 count as the same banks.
      return (x.flags & 0xFC) != (y.flags & 0xFC);
    case 1:
      return x.amount != y.amount;
    case 2:
      return x.month != y.month || x.day != y.day;
    case 3:
      return x.check_number != y.check_number;
    case 4:
      // A transfer has no payor/payee text, so a change to or from a transfer can alter the words
      // even where the stored number stays the same. The shares and the account are treated
      // likewise.
      return a.transfer() != b.transfer() || x.payor_payee != y.payor_payee ||
             !same_bytes(a.special, b.special);
    case 5:
      return a.transfer() != b.transfer() || a.shares != b.shares;
    case 6:
      return a.transfer() != b.transfer() || x.account != y.account;
    case 7:
      return !same_bytes(a.comment, b.comment);
    case 8:
      // The text names statements by bank, so a change of banks alters it even when the stored
      // statements value does not move.
      return (x.flags & 0xFC) != (y.flags & 0xFC) || x.cleared_statements != y.cleared_statements;
    default:
      return x.deleted() != y.deleted();
  }
}

// The view must be the one the side was built from, because the special and comment texts are read
// through it again.
std::string field_text(std::size_t field, const Side& side, const View& view,
                       const DescribeContext& context) {
  if (!side.record) return field == 9 ? "no" : "";  // not there yet, so not deleted either
  const JournalRecord& record = *side.record;
  switch (field) {
    case 0:
      return bank_text(side.sides);
    case 1:
      return amount_text(record.amount);
    case 2:
      return listing_date(record.month, record.day, context.month_first, context.year_two_digits);
    case 3:
      return record.check_number == 0 ? "" : std::to_string(record.check_number);
    case 4:
      if (side.transfer()) return "";
      return record.payor_payee == kSpecialPayorPayee
                 ? view.text(kSpecialLetter, record.special_link)
                 : numbered_name(context, kPayorPayeeList, record.payor_payee);
    case 5:
      return shares_text(side.shares, context);
    case 6:
      return side.transfer() ? "" : numbered_name(context, kAccountList, record.account);
    case 7:
      return view.text(kCommentLetter, record.comment_link);
    case 8:
      return cleared_text(record, side.sides, context);
    default:
      return record.deleted() ? "yes" : "no";
  }
}

bool transaction_file(char file) {
  return file == kJournalLetter || file == kBreakdownLetter || file == kSpecialLetter ||
         file == kCommentLetter;
}

// An empty image is a record that was not there, so its text is empty and not "0 bytes".
std::string size_text(const std::vector<uint8_t>& image) {
  return image.empty() ? "" : std::to_string(image.size()) + " bytes";
}

std::optional<ListKind> list_of_letter(char letter) {
  for (const ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    if (data_file_letter(list_file_of(kind)) == letter) return kind;
  }
  return std::nullopt;
}

std::string list_title(ListKind kind) {
  switch (kind) {
    case kPropertyList:
      return "property list";
    case kPayorPayeeList:
      return "payor/payee list";
    default:
      return "account list";
  }
}

// A whole-file save of a list is logged as record 0 with the bytes that
// differ; those that lie within one entry's record are told by the entry.
std::string other_file_place(const RecordWrite& write) {
  if (const std::optional<ListKind> kind = list_of_letter(write.file)) {
    const std::string list = list_title(*kind);
    if (const std::optional<int> entry = list_entry_of_write(write))
      return list + " entry " + std::to_string(*entry);
    // Bytes 1-250 are the display order (a reorder).
    const auto extent = static_cast<int64_t>(write.extent());
    // The extent is checked as well as the start. From offset 1, 250 bytes end exactly at the
    // limit of 251 and pass; one byte more reaches past the display order, and the write is told
    // by file and record.
    if (write.record == 0 && write.offset >= 1 && write.offset <= kListItemCount &&
        write.offset + extent <= kListItemCount + 1) {
      return list + " display order";
    }
  }
  return "file " + letter_text(write.file) + " record " + std::to_string(write.record);
}

}  // namespace

// Gives the entry only when the whole write lies inside one entry's record; a write that touches
// two entries, the bytes before entry 1 or the bytes past the last entry gives nothing.
std::optional<int> list_entry_of_write(const RecordWrite& write) {
  if (write.record != 0 || !list_of_letter(write.file)) return std::nullopt;
  const auto extent = static_cast<int64_t>(write.extent());
  // An empty write is turned away first because it has no last byte. The lower limit also keeps
  // the subtraction below from going negative, where division would round towards zero.
  if (extent == 0 || write.offset < item_record_offset(1) || write.offset > kListFileSize)
    return std::nullopt;
  const int64_t first = (write.offset - kItemRecordsOffset) / kItemRecordSize;
  // The 1 taken off makes this the last byte written. If records were 10 bytes, a write of
  // relative bytes 20 to 29 would give entry 2 at both ends; without it, byte 30 would give 3 and
  // the write would seem to span two entries.
  const int64_t last = (write.offset + extent - 1 - kItemRecordsOffset) / kItemRecordSize;
  if (first != last || first > kListItemCount) return std::nullopt;
  return static_cast<int>(first);
}

namespace {

// An entry in words: its name, and what else its kind keeps.
std::string entry_text(ListKind kind, const ListImage& list, int entry) {
  std::string name = item_name_to_nul(list, entry);
  while (!name.empty() && static_cast<uint8_t>(name.back()) <= 32) name.pop_back();
  std::string text = utf8_text(name);
  const uint8_t byte_40 = item_byte_40(list, entry);
  const uint8_t byte_41 = item_byte_41(list, entry);
  // The two numbers are shown together as soon as either is set, so one of them can read 0.
  if (kind == kPayorPayeeList && (byte_40 != 0 || byte_41 != 0)) {
    text += " (account " + std::to_string(byte_40) + ", property " + std::to_string(byte_41) + ")";
  } else if (kind == kAccountList && byte_40 != 0) {
    text += std::string(" ") + static_cast<char>(byte_40 == 'R' || byte_40 == 'D' ? byte_40 : '?');
  }
  return text;
}

}  // namespace

// Starts from copies of the lists as given and undoes the log from its newest record back, so each
// write is seen with the list as it stood around it. The lists must therefore be those that the
// end of the log left. If an entry went from A to B to C, the image starts at C: the newer write
// gets B and C, and the older one then gets A and B.
ListEntryHistory::ListEntryHistory(const ParsedChangeLog& log, const ListState& lists) {
  std::array<ListImage, 3> images = lists.images;
  for (auto record = log.records.rbegin(); record != log.records.rend(); ++record) {
    const auto* change = std::get_if<ChangeEntry>(&record->body);
    if (change == nullptr) continue;
    const auto outcome = log.outcomes.find(change->sequence);
    // A change with no recorded outcome counts as applied; only an explicit not_applied makes the
    // after text come from the write's own bytes.
    const bool applied = outcome == log.outcomes.end() ||
                         outcome->second != static_cast<uint8_t>(ChangeOutcome::not_applied);
    // Backwards within the entry too, since of two writes that overlap the later has to be undone
    // first.
    for (auto write = change->writes.rbegin(); write != change->writes.rend(); ++write) {
      const std::optional<ListKind> kind = list_of_letter(write->file);
      if (!kind || write->record != 0 || write->offset < 0) continue;
      ListImage& image = images[*kind];
      const auto offset = static_cast<std::size_t>(write->offset);
      // The offset is tested first so that the unsigned subtractions cannot wrap. In an image of
      // 100 bytes, 10 bytes at offset 90 fit and 11 are skipped.
      if (offset > image.size() || write->before.size() > image.size() - offset ||
          write->after.size() > image.size() - offset) {
        continue;
      }
      const std::optional<int> entry = list_entry_of_write(*write);
      std::string after;
      if (entry && applied) {
        // The image already holds what this write made, because every later write has been undone
        // by now.
        after = entry_text(*kind, image, *entry);
      } else if (entry) {
        // What it would have made, seen in place and put back: a copy of
        // the whole list for each write would cost more than the history.
        const auto at = image.begin() + static_cast<std::ptrdiff_t>(offset);
        const std::vector<uint8_t> kept(at, at + static_cast<std::ptrdiff_t>(write->after.size()));
        std::copy(write->after.begin(), write->after.end(), at);
        after = entry_text(*kind, image, *entry);
        std::copy(kept.begin(), kept.end(), at);
      }
      // Undone: the list as it was before this write.
      std::copy(write->before.begin(), write->before.end(), image.begin() + offset);
      // A write that is not one entry's, such as a reorder, has still been undone above so that
      // older writes meet the right bytes. It just gets no texts.
      if (!entry) continue;
      texts_.emplace(&*write, Texts{entry_text(*kind, image, *entry), std::move(after)});
    }
  }
}

// The search is by address, so a copy of a logged write finds nothing.
const ListEntryHistory::Texts* ListEntryHistory::of(const RecordWrite& write) const {
  const auto found = texts_.find(&write);
  return found == texts_.end() ? nullptr : &found->second;
}

NumberedNames numbered_names(const ListState& lists) {
  NumberedNames names;
  // The context's names stay unset here, which makes numbered_name build each text from the lists.
  // Place 0 is not filled, as number 0 is answered before the table is used.
  DescribeContext context;
  context.lists = &lists;
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    for (int n = 1; n <= kListItemCount; ++n) names[kind][n] = numbered_name(context, kind, n);
  }
  return names;
}

std::vector<FieldChange> describe_change(const ChangeEntry& entry, const DescribeContext& context) {
  const WriteIndex index(entry);
  const View before(entry, index, context, false);
  const View after(entry, index, context, true);
  std::vector<FieldChange> changes;
  std::unordered_set<uint32_t> described;
  for (const RecordWrite& write : entry.writes) {
    if (!transaction_file(write.file)) {
      if (write.before != write.after) {
        // Transaction number 0 marks a change that belongs to no transaction.
        changes.push_back(
            {0, other_file_place(write), size_text(write.before), size_text(write.after)});
        const ListEntryHistory::Texts* texts =
            context.list_entries != nullptr ? context.list_entries->of(write) : nullptr;
        // When the words agree although the bytes differ, as for a byte of the entry that its text
        // does not show, the sizes set above stay.
        if (texts != nullptr && texts->before != texts->after) {
          changes.back().before = texts->before;
          changes.back().after = texts->after;
        }
      }
      continue;
    }
    if (write.file != kJournalLetter) continue;
    // A journal record written more than once in the entry is described once, at its first write.
    if (!described.insert(write.record).second) continue;
    const Side old_side(before.journal(write.record), before);
    const Side new_side(after.journal(write.record), after);
    for (std::size_t n = 0; n < kFieldNames.size(); ++n) {
      if (!field_differs(n, old_side, new_side)) continue;
      std::string old_text = field_text(n, old_side, before, context);
      std::string new_text = field_text(n, new_side, after, context);
      // Drops differences that do not show in words, such as comment bytes after the NUL. For a
      // record just added, "deleted" is "no" on both sides and goes here too.
      if (old_text == new_text) continue;
      changes.push_back({write.record, kFieldNames[n], std::move(old_text), std::move(new_text)});
    }
  }
  return changes;
}

namespace {

// The day and time of UTC seconds in the proleptic Gregorian calendar, for
// any of them: a year past 9999 has more digits, one before year 0 a sign
// (year 0 is 1 BC), as ISO 8601 counts them.
std::string utc_text(int64_t seconds, char between, const char* after) {
  // Days and the second within the day, rounded towards the past.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds towards zero, so second -1 first gives day 0 and rest -1. The correction makes
  // it day -1 and rest 86399, the last second of the day before.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const CivilDay date = civil_day_of(days);
  char text[64];
  // The sign is printed apart from the year so that the padding counts digits only: year -44 gives
  // -0044, where %04lld on the signed value would give -044.
  std::snprintf(text, sizeof text, "%s%04lld-%02d-%02d%c%02d:%02d:%02d%s", date.year < 0 ? "-" : "",
                static_cast<long long>(date.year < 0 ? -date.year : date.year), date.month,
                date.day, between, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60), after);
  return text;
}

}  // namespace

std::string utc_time_text(int64_t seconds) {
  return utc_text(seconds, ' ', " UTC");
}

std::string iso_utc_time(int64_t seconds) {
  return utc_text(seconds, 'T', "Z");
}

// Takes exactly four, two and two digits with dashes between, so "2024-2-09" fails on its length
// and a sign or blank in a number fails the digit test.
std::optional<int64_t> utc_day_start(std::string_view iso_date) {
  if (iso_date.size() != 10 || iso_date[4] != '-' || iso_date[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::array<std::pair<std::size_t, std::size_t>, 3> spans = {{{0, 4}, {5, 2}, {8, 2}}};
  for (std::size_t p = 0; p < spans.size(); ++p) {
    for (std::size_t at = spans[p].first; at < spans[p].first + spans[p].second; ++at) {
      if (iso_date[at] < '0' || iso_date[at] > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (iso_date[at] - '0');
    }
  }
  const CivilDay date{parts[0], parts[1], parts[2]};
  // The length of the month depends on the year, so 2024-02-29 is accepted and 2023-02-29 gives
  // nothing.
  if (date.day < 1 || date.day > days_in_month(date.month, is_leap_year(date.year))) {
    return std::nullopt;
  }
  return civil_day_number(date) * 86400;
}

// Names a single action even when several fields changed, and the order of the tests decides
// which. A rewrite that sets a check number and also deletes the record is reported as
// check_number_set.
ChangeAction journal_rewrite_action(const JournalRecord& before, const JournalRecord& after) {
  if (before.cleared_statements != after.cleared_statements) {
    for (int bank = 1; bank <= 3; ++bank) {
      // One bank going from no statement to some statement is enough for cleared, even if another
      // bank lost its own. A move from statement 5 to 7 with no such bank falls through to
      // uncleared.
      if (before.cleared_statement(bank) == 0 && after.cleared_statement(bank) != 0)
        return ChangeAction::cleared;
    }
    return ChangeAction::uncleared;
  }
  if (before.check_number != after.check_number) {
    return after.check_number == 0 ? ChangeAction::check_number_erased
                                   : ChangeAction::check_number_set;
  }
  if (before.deleted() != after.deleted())
    return after.deleted() ? ChangeAction::deleted : ChangeAction::restored;
  return ChangeAction::corrected;
}

}  // namespace morvane
