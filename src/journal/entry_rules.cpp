/*
 * Decides what the transaction form accepts, shows and records, working on the values passed in
 * without drawing or writing a file. A field's cells go through list_field_input and
 * check_list_field, and only an accepted number goes on to store_list_field, whose payor/payee
 * then steers next_entry_field. The chain head saved by take_for_correction is what
 * choose_allocation restores. prepare_for_recording comes last, since it settles the links from
 * the final kind and marks.
 */
#include "journal/entry_rules.h"

#include <algorithm>

#include "journal/dates.h"
#include "journal/money.h"
#include "journal/records.h"
#include "journal/transaction_names.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

// Indexed by the entry_field numbers, so row 0 only fills the place of kBankSelection. Columns
// include both ends, as 13 to 15 for a three-cell number. Renumbering a field means moving its row
// too.
constexpr std::array<FieldPlace, 10> kFieldPlaces = {{
    {0, 0, 0},
    {7, 10, 11},
    {7, 13, 14},
    {7, 24, 35},
    {7, 55, 58},
    {9, 13, 15},
    {9, 19, 58},
    {11, 13, 15},
    {13, 9, 11},
    {15, 9, 78},
}};

bool names_entry(const ListImage& list, int number) {
  return number >= 1 && number <= kListItemCount && item_in_use(list, number);
}

// A tentative number of a payor/payee, when it names a list place at all.
int tentative_value(uint8_t number) {
  return number >= 1 && number <= kListItemCount ? number : 0;
}

std::string number_text(int value) {
  return value == 0 ? std::string() : std::to_string(value);
}

ListFieldCheck refuse(std::string_view message) {
  return {false, 0, message};
}

std::string_view blank_field_message(int field) {
  switch (field) {
    case entry_field::kPayorPayee:
      return kPayorPayeeNeededMessage;
    case entry_field::kProperty:
      return kPropertyNeededMessage;
    default:
      return kAccountNeededMessage;
  }
}

// '*' stands for the number already in the record, because typing it stores 251 there before any
// check. Anything above 251 becomes 0, so 300 is refused like an unused place, while 251 passes
// without a list entry.
ListFieldCheck check_payor_payee(const ListFieldInput& input, const ListState& lists,
                                 const JournalRecord& record) {
  int value = input.star ? record.payor_payee : input.number;
  if (value > kSpecialPayorPayee) value = 0;
  if (value < kSpecialPayorPayee && !names_entry(lists.of(kPayorPayeeList), value)) {
    return refuse(kNoPayorPayeeMessage);
  }
  return {true, value, {}};
}

ListFieldCheck check_property(const ListFieldInput& input, const ListState& lists,
                              const CurrentTransaction& transaction) {
  const JournalRecord& record = transaction.record;
  if (input.star) {
    // Only '*' typed into the field makes an allocation, and it shows '*'.
    if (!record.allocated()) return refuse({});
    // The shares are compared on each Enter, so an amount changed after it was allocated is
    // caught: 500.00 with shares of 400.00 is refused until they agree.
    if (transaction.allocation.total() != record.amount) return refuse(kNotAllocatedMessage);
    return {true, record.property, {}};
  }
  if (!names_entry(lists.of(kPropertyList), input.number)) return refuse(kNoPropertyMessage);
  return {true, input.number, {}};
}

ListFieldCheck check_account(const ListFieldInput& input, const ListState& lists, char kind) {
  const ListImage& accounts = lists.of(kAccountList);
  if (input.star || !names_entry(accounts, input.number)) return refuse(kNoAccountMessage);
  const uint8_t account = account_kind(accounts, input.number);
  // Only the opposite kind is turned away, so an account of neither kind takes receipts and
  // disbursements alike.
  if (kind == kReceiptKind && account == kDisbursementKind) return refuse(kReceiptAccountMessage);
  if (kind == kDisbursementKind && account == kReceiptKind) {
    return refuse(kDisbursementAccountMessage);
  }
  return {true, input.number, {}};
}

}  // namespace

FieldPlace entry_field_place(int field) {
  if (field < entry_field::kFirstDate || field > entry_field::kComment) return {};
  return kFieldPlaces[static_cast<std::size_t>(field)];
}

bool is_list_number_field(int field) {
  return field == entry_field::kPayorPayee || field == entry_field::kProperty ||
         field == entry_field::kAccount;
}

bool is_text_field(int field) {
  return field == entry_field::kSpecialName || field == entry_field::kComment;
}

int next_entry_field(int field, char kind, uint8_t payor_payee) {
  if (kind == kTransferKind && field == entry_field::kCheckNumber) return entry_field::kComment;
  // Payor/payee 12 goes from field 5 to 7, and 251 goes to 6. The remaining steps count on
  // consecutive field numbers, the comment's 9 leading to kRecord.
  if (field == entry_field::kPayorPayee && payor_payee != kSpecialPayorPayee) {
    return entry_field::kProperty;
  }
  return field + 1;
}

int previous_entry_field(int field, char kind) {
  if (kind == kTransferKind && field == entry_field::kComment) return entry_field::kCheckNumber;
  // Skips the special name whatever the payor/payee, so Esc lands on the number that decides
  // whether a name is wanted.
  if (field == entry_field::kProperty) return entry_field::kPayorPayee;
  return field - 1;
}

BankDecision decide_bank_effects(const std::array<uint8_t, 3>& codes) {
  int receipts = 0;
  int disbursements = 0;
  int unused = 0;
  for (uint8_t code : codes) {
    receipts += code == kReceipt;
    disbursements += code == kDisbursement;
    unused += code == kNotUsed;
  }
  // The order matters: once pairs are refused, one unused code leaves one receipt and one
  // disbursement, a transfer, and two unused codes leave a single bank. A transfer returns a
  // message too, so the kind and not the message tells a refusal.
  if (unused == 3) return {0, kNoBankUsedMessage};
  if (receipts >= 2) return {0, kTwoReceiptsMessage};
  if (disbursements >= 2) return {0, kTwoDisbursementsMessage};
  if (unused == 1) return {kTransferKind, kTransferMessage};
  return {receipts == 1 ? kReceiptKind : kDisbursementKind, {}};
}

char kind_of_stored_codes(const std::array<uint8_t, 3>& codes) {
  return codes[0] + codes[1] + codes[2] == 6 ? kTransferKind : 0;
}

// A typed 0 and an empty field both give number 0, so blank is kept apart. '*' is found anywhere
// in the cells and digits before it still count: "12*" sets star and number 12. The field editor
// passes three cells, which keeps the number within 999.
ListFieldInput list_field_input(std::string_view cells) {
  ListFieldInput input;
  input.blank = std::none_of(cells.begin(), cells.end(),
                             [](char ch) { return static_cast<uint8_t>(ch) > 32; });
  input.star = cells.find('*') != std::string_view::npos;
  std::size_t at = 0;
  while (at < cells.size() && static_cast<uint8_t>(cells[at]) <= 32) ++at;
  for (; at < cells.size() && cells[at] >= '0' && cells[at] <= '9'; ++at) {
    input.number = input.number * 10 + (cells[at] - '0');
  }
  return input;
}

ListFieldCheck check_list_field(int field, const ListFieldInput& input, const ListState& lists,
                                const CurrentTransaction& transaction, char kind) {
  if (input.blank) return {false, 0, blank_field_message(field), true};
  switch (field) {
    case entry_field::kPayorPayee:
      return check_payor_payee(input, lists, transaction.record);
    case entry_field::kProperty:
      return check_property(input, lists, transaction);
    case entry_field::kAccount:
      return check_account(input, lists, kind);
    default:
      return refuse({});
  }
}

void store_list_field(int field, int value, CurrentTransaction& transaction,
                      const ListState& lists) {
  JournalRecord& record = transaction.record;
  switch (field) {
    case entry_field::kPayorPayee: {
      record.payor_payee = static_cast<uint8_t>(value);
      if (value == kSpecialPayorPayee) break;
      transaction.special_marked = false;
      if (value < 1 || value > kListItemCount) break;
      const ListImage& payors = lists.of(kPayorPayeeList);
      // Only a 0 is replaced, so an account or property already entered, an allocation included,
      // survives a change of payor/payee.
      if (record.account == 0) {
        record.account = static_cast<uint8_t>(tentative_value(tentative_account(payors, value)));
      }
      if (record.property == 0) {
        record.property = static_cast<uint16_t>(tentative_value(tentative_property(payors, value)));
      }
      break;
    }
    case entry_field::kProperty:
      record.property = static_cast<uint16_t>(value);
      break;
    case entry_field::kAccount:
      record.account = static_cast<uint8_t>(value);
      break;
    default:
      break;
  }
}

bool choose_allocation(CurrentTransaction& transaction, uint16_t chain_head,
                       uint32_t next_breakdown) {
  JournalRecord& record = transaction.record;
  // An allocation already chosen returns before the table is cleared, so a second '*' keeps its
  // shares.
  if (record.allocated()) return true;
  if (chain_head > kAllocationBase) {
    record.property = chain_head;
    return true;
  }
  // Tested before anything is changed, so a refusal leaves record and table alone. An accepted
  // number 7 is stored as kAllocationBase + 7.
  if (next_breakdown < 1 || next_breakdown > kMaxChainStart) return false;
  transaction.allocation.clear();
  record.property = static_cast<uint16_t>(kAllocationBase + next_breakdown);
  return true;
}

void erase_field_value(CurrentTransaction& transaction, int field, bool month_first) {
  JournalRecord& record = transaction.record;
  const bool month = (field == entry_field::kFirstDate) == month_first;
  switch (field) {
    case entry_field::kFirstDate:
    case entry_field::kSecondDate:
      (month ? record.month : record.day) = 0;
      break;
    case entry_field::kAmount:
      record.amount = 0;
      break;
    case entry_field::kCheckNumber:
      record.check_number = 0;
      break;
    case entry_field::kPayorPayee:
      record.payor_payee = 0;
      // A special name belongs to its payor/payee, so erasing the number takes the name and its
      // mark with it.
      [[fallthrough]];
    case entry_field::kSpecialName:
      transaction.special_name.clear();
      transaction.special_marked = false;
      break;
    case entry_field::kProperty:
      // The allocation table stays, so '*' typed again can bring back the chain read with the
      // record together with its shares.
      record.property = 0;
      break;
    case entry_field::kAccount:
      record.account = 0;
      break;
    case entry_field::kComment:
      transaction.comment.clear();
      transaction.comment_marked = false;
      break;
    default:
      break;
  }
}

int browse_list_entry(const ListImage& list, const ListFieldInput& shown, bool down) {
  if (shown.star) return item_at_place(list, kListItemCount);
  if (shown.blank || shown.number < 1 || shown.number > kListItemCount) {
    return item_at_place(list, 1);
  }
  // Places follow the display order, not the item numbers, so the number shown is turned into its
  // place, moved by one and turned back. Up stays at place 1, and down stays at place 250.
  const int place = display_order(list, shown.number);
  if (place < 1 || place > kListItemCount) return item_at_place(list, 1);
  return item_at_place(list, down ? std::min(place + 1, kListItemCount) : std::max(place - 1, 1));
}

std::string_view no_entry_message(int field) {
  switch (field) {
    case entry_field::kPayorPayee:
      return kNoPayorPayeeMessage;
    case entry_field::kProperty:
      return kNoPropertyMessage;
    default:
      return kNoAccountMessage;
  }
}

EntryFieldTexts entry_field_texts(const CurrentTransaction& transaction, const EntryState& entry,
                                  const ListState& lists, bool month_first, int current_field) {
  const JournalRecord& record = transaction.record;
  EntryFieldTexts texts;
  texts.number = number_text(entry.number);
  texts.first_date = number_text(month_first ? record.month : record.day);
  texts.second_date = number_text(month_first ? record.day : record.month);
  if (current_field == entry_field::kAmount) {
    texts.amount = amount_edit_text(record.amount);
  } else {
    texts.amount =
        record.amount == 0 ? std::string(kAmountWidth, ' ') : format_amount(record.amount);
  }
  texts.check_number = number_text(record.check_number);
  texts.comment = transaction.comment;
  texts.shows_lists = entry.kind != kTransferKind;
  // The comment is set above this return because a transfer still shows it, while the list texts
  // stay empty.
  if (!texts.shows_lists) return texts;
  texts.payor_payee_number =
      record.payor_payee == kSpecialPayorPayee ? "*" : number_text(record.payor_payee);
  texts.payor_payee_name = payor_payee_name(lists, transaction);
  texts.property_number = record.allocated() ? "*" : number_text(record.property);
  texts.property_name = property_name(lists, record);
  texts.account_number = number_text(record.account);
  texts.account_name = account_name(lists, record);
  return texts;
}

void empty_unmarked_texts(CurrentTransaction& transaction) {
  if (!transaction.special_marked) transaction.special_name.clear();
  if (!transaction.comment_marked) transaction.comment.clear();
}

void make_blank_transaction(CurrentTransaction& transaction, uint8_t last_month, uint8_t last_day) {
  transaction.record = JournalRecord{};
  transaction.record.month = last_month;
  transaction.record.day = last_day;
  transaction.bank_effects = {kDisbursement, kNotUsed, kNotUsed};
  transaction.special_name.clear();
  transaction.comment.clear();
  transaction.special_marked = false;
  transaction.comment_marked = false;
  transaction.allocation.clear();
}

uint16_t correction_opening_number(uint16_t remembered, uint32_t last) {
  // The minimum is taken in 32 bits, so a large last number is not cut before comparing, and the
  // result never exceeds remembered, which fits 16 bits. With 120 remembered and 100 the last, it
  // is 100.
  return static_cast<uint16_t>(std::min<uint32_t>(remembered, last));
}

bool take_for_correction(CurrentTransaction& transaction, EntryState& entry) {
  const JournalRecord& record = transaction.record;
  // Reset before either return, so that choose_allocation cannot hand this transaction the chain
  // of the one opened before it.
  entry.chain_head = 0;
  if (record.deleted()) {
    make_blank_transaction(transaction, 0, 0);
    return false;
  }
  transaction.special_marked = record.special_link != 0;
  transaction.comment_marked = record.comment_link != 0;
  if (record.allocated()) entry.chain_head = record.property;
  return true;
}

void prepare_for_recording(CurrentTransaction& transaction, char kind, uint32_t next_special,
                           uint32_t next_comment) {
  JournalRecord& record = transaction.record;
  // Done first, because the zero payor/payee then clears special_marked below and a transfer takes
  // no new special link.
  if (kind == kTransferKind) {
    record.payor_payee = 0;
    record.property = 0;
    record.account = 0;
    transaction.allocation.clear();
  }
  if (record.payor_payee != kSpecialPayorPayee) transaction.special_marked = false;
  if (transaction.special_marked && record.special_link == 0) {
    record.special_link = new_text_link(next_special);
  }
  if (transaction.comment_marked && record.comment_link == 0) {
    record.comment_link = new_text_link(next_comment);
  }
}

namespace {

std::string_view without_end_blanks(std::string_view text) {
  // The length 2 is needed: without it the set would end at its NUL, and zero bytes after the text
  // would count as a change.
  const auto last = text.find_last_not_of(std::string_view(" \0", 2));
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

bool same_shares(const AllocationTable& a, const AllocationTable& b) {
  for (int property = 1; property <= kListItemCount; ++property) {
    if (a[property].amount != b[property].amount) return false;
  }
  return true;
}

}  // namespace

bool transaction_changed(const CurrentTransaction& opened, const CurrentTransaction& now) {
  const JournalRecord& a = opened.record;
  const JournalRecord& b = now.record;
  const bool same_fields = a.month == b.month && a.day == b.day && a.amount == b.amount &&
                           a.check_number == b.check_number && a.payor_payee == b.payor_payee &&
                           a.property == b.property && a.account == b.account;
  // Links and marks are not compared; a text counts by its content. The shares need their own test
  // because money can move between properties while amount and property stay the same.
  return !same_fields || opened.bank_effects != now.bank_effects ||
         without_end_blanks(opened.special_name) != without_end_blanks(now.special_name) ||
         without_end_blanks(opened.comment) != without_end_blanks(now.comment) ||
         !same_shares(opened.allocation, now.allocation);
}

bool is_valid_date(int month, int day, bool leap_year) {
  // An impossible month has 0 days, so every day fails it; 29 with month 2 passes only in a leap
  // year.
  return day >= 1 && day <= days_in_month(month, leap_year);
}

}  // namespace morvane
