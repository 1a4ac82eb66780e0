// The rules of the transaction entry and correction screen as plain
// functions: the bank selection's decision, the field table and the order of
// the fields, the checks of the list-number fields, the texts the fields
// show, and what a transaction carries when it is recorded. The screens in
// transaction_screen.cpp and field_editor.cpp apply them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "journal/journal_state.h"
#include "lists/list_state.h"
#include "platform/clock.h"

namespace morvane {

inline constexpr char kReceiptKind = 'R';
inline constexpr char kDisbursementKind = 'D';
inline constexpr char kTransferKind = 'T';

// The fields of the form, in the order the editor takes them.
namespace entry_field {
inline constexpr int kFirstDate = 1;
inline constexpr int kSecondDate = 2;
inline constexpr int kAmount = 3;
inline constexpr int kCheckNumber = 4;
inline constexpr int kPayorPayee = 5;
inline constexpr int kSpecialName = 6;
inline constexpr int kProperty = 7;
inline constexpr int kAccount = 8;
inline constexpr int kComment = 9;
// Passing the last field records the transaction.
inline constexpr int kRecord = 10;
// Esc on the first field goes back to the bank selection.
inline constexpr int kBankSelection = 0;
}  // namespace entry_field

inline constexpr int kEntryMessageRow = 17;

// Where a field lies on the screen (row, first and last column).
struct FieldPlace {
  int row = 0;
  int first = 0;
  int last = 0;
};
FieldPlace entry_field_place(int field);
bool is_list_number_field(int field);
bool is_text_field(int field);

// The field after `field` once it was accepted: a transfer goes from the
// check number to the comment, the special name only follows payor/payee 251.
int next_entry_field(int field, char kind, uint8_t payor_payee);
// The field Esc goes back to (kBankSelection from the first).
int previous_entry_field(int field, char kind);

// Bank selection: the kind the three codes make, or the refusal.
inline constexpr char kNoBankUsedMessage[] = "Must Have at Least one Receipt or Disbursment";
inline constexpr char kTwoReceiptsMessage[] = "Cannot Have Two Receipts in one Transaction";
inline constexpr char kTwoDisbursementsMessage[] =
    "Cannot Have Two Disbursements in One Transaction";
inline constexpr char kTransferMessage[] = "This is a Transfer Between Bank Accounts";
struct BankDecision {
  char kind = 0;  // 0 when refused
  std::string_view message;
};
BankDecision decide_bank_effects(const std::array<uint8_t, 3>& codes);
// The kind stored codes make: 'T' when they add up to 6, else 0 (decided later).
char kind_of_stored_codes(const std::array<uint8_t, 3>& codes);

// The list-number fields (payor/payee, property, account) as read on Enter.
struct ListFieldInput {
  bool blank = false;  // no character above Space in the cells
  bool star = false;   // a '*' among the cells
  int number = 0;      // the cells read as a number
};
ListFieldInput list_field_input(std::string_view cells);

inline constexpr char kNoPayorPayeeMessage[] = "No Payor/Payee Appears at this Number in List";
inline constexpr char kNoPropertyMessage[] = "No Property Appears at this Number in List";
inline constexpr char kNoAccountMessage[] = "No Account Name Appears at this Number in List";
inline constexpr char kNotAllocatedMessage[] =
    "This Amount Not Properly Allocated = Press F2 to Allocate";
inline constexpr char kReceiptAccountMessage[] = "Cannot have a Receipt in this Account";
inline constexpr char kDisbursementAccountMessage[] = "Cannot have a Disbursement in this Account";
// What an empty field needs, shown when Enter finds it empty.
inline constexpr char kPayorPayeeNeededMessage[] =
    "Enter a Payor/Payee Number, '*' for a Special Name, or F1 for the List";
inline constexpr char kPropertyNeededMessage[] =
    "Enter a Property Number, '*' to Allocate, or F1 for the List";
inline constexpr char kAccountNeededMessage[] = "Enter an Account Number, or F1 for the List";

// What Enter on a list-number field does: the number the field takes, or a
// refusal with its message (for a blank field, what the field needs). A
// refusal leaves the transaction as it was.
struct ListFieldCheck {
  bool accepted = false;
  int value = 0;
  std::string_view message;  // empty for an acceptance
  bool blank = false;        // refused because the field was empty
};
ListFieldCheck check_list_field(int field, const ListFieldInput& input, const ListState& lists,
                                const CurrentTransaction& transaction, char kind);
// Stores an accepted value. A payor/payee from the list gives an empty
// account and property its tentative ones; any payor/payee but 251 drops the
// special name's mark.
void store_list_field(int field, int value, CurrentTransaction& transaction,
                      const ListState& lists);

// '*' in the property field. A transaction read with a chain gets back the
// head it was read with (its table still holds that chain's records); one
// without a chain names a new chain at `next_breakdown` with a cleared table.
// Returns false when the breakdown file has no number left that `property`
// can name.
bool choose_allocation(CurrentTransaction& transaction, uint16_t chain_head,
                       uint32_t next_breakdown);

// F6: the value behind `field` erased.
void erase_field_value(CurrentTransaction& transaction, int field, bool month_first);

// Up and down in a list-number field: the entry before or after the one
// shown in the list's display order, no wrap-around. From an empty field (or
// a number that names no place) the entry at place 1; from '*' the entry at
// place 250.
int browse_list_entry(const ListImage& list, const ListFieldInput& shown, bool down);
std::string_view no_entry_message(int field);

// The texts of the form, as "show the fields" writes them. Number and name
// texts are empty where the field shows nothing; a transfer shows no
// payor/payee, property or account.
struct EntryFieldTexts {
  std::string number;
  std::string first_date;
  std::string second_date;
  std::string amount;  // the edit text while the amount is edited, else 13 characters or blanks
  std::string check_number;
  bool shows_lists = true;
  std::string payor_payee_number;
  std::string payor_payee_name;
  std::string property_number;
  std::string property_name;
  std::string account_number;
  std::string account_name;
  std::string comment;
};
EntryFieldTexts entry_field_texts(const CurrentTransaction& transaction, const EntryState& entry,
                                  const ListState& lists, bool month_first, int current_field);

// A special name or comment whose mark is clear is shown, and kept, empty.
void empty_unmarked_texts(CurrentTransaction& transaction);
// A new blank transaction: bank 1 Disbursement, the last date entered, no
// values, links, marks or allocation.
void make_blank_transaction(CurrentTransaction& transaction, uint8_t last_month, uint8_t last_day);

// Whether `now` differs from `opened`, the transaction as its form was
// opened, in what the form shows or records: the date, amount, check
// number, payor/payee, property, account, the special name and comment
// (blanks at their ends aside), the bank codes and the shares.
bool transaction_changed(const CurrentTransaction& opened, const CurrentTransaction& now);

// Correct Transaction opens on the remembered number; one beyond the last
// transaction (where a search of deleted ones ends) is taken as the last.
uint16_t correction_opening_number(uint16_t remembered, uint32_t last);
inline constexpr char kDeletedTransactionMessage[] =
    "This Transaction Has Been Deleted - F9 to go to DELETE/RESTORE";
// A transaction read for correction. One that can be corrected keeps its
// values, its marks set from its links and `chain_head` from its property;
// a deleted one shows as a blank transaction. True when it can be corrected.
bool take_for_correction(CurrentTransaction& transaction, EntryState& entry);

// What the transaction carries when it is written: a transfer has no
// payor/payee, property, account or allocation; a special link only for
// payor/payee 251 with a marked name, a comment link only for a marked
// comment, each taken at the file's next number when the transaction has none
// (through new_text_link, so that a full file is refused when it is written).
void prepare_for_recording(CurrentTransaction& transaction, char kind, uint32_t next_special,
                           uint32_t next_comment);

// F7 F7: today's month and day, when they make a date of the active year.
bool is_valid_date(int month, int day, bool leap_year);

}  // namespace morvane
