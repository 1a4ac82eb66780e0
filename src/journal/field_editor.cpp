/*
 * Runs the keyboard loop of the transaction form. edit_transaction_fields holds the current field
 * number and hands it to edit_one_field, which sets the field up and feeds keys to field_key until
 * a Step names another field or a command is pending. commands.pending is the shared signal: it
 * tells the outer loop how a pick, an allocation or a recording ended, and a command the loop does
 * not handle is left set for the caller. Setting a field up again draws the form from
 * app.journal.current, so handlers change that first.
 */
#include "journal/field_editor.h"

#include <algorithm>
#include <array>
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/balance_check.h"
#include "journal/allocation_screen.h"
#include "journal/entry_rules.h"
#include "journal/money.h"
#include "journal/money_fields.h"
#include "journal/storage.h"
#include "journal/transaction_fields.h"
#include "journal/transaction_names.h"
#include "journal/transaction_screen.h"
#include "lists/list_file.h"
#include "lists/list_screen.h"
#include "screen/field_edit.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr int kHintRow = 19;
constexpr int kHintWidth = 37;
// The quick balances stand over the top border of the bank frame.
constexpr int kBorderRow = 1;
constexpr std::array<int, 3> kBalanceColumns = {6, 32, 59};
constexpr int kBalanceWidth = 14;
constexpr int kListQuestionRow = 22;

// Where a list-number field's name is shown.
int name_column(int field) {
  return field == entry_field::kAccount ? 15 : 19;
}

ListKind list_of_field(int field) {
  switch (field) {
    case entry_field::kPayorPayee:
      return kPayorPayeeList;
    case entry_field::kProperty:
      return kPropertyList;
    default:
      return kAccountList;
  }
}

uint8_t pick_code_of_field(int field) {
  switch (field) {
    case entry_field::kPayorPayee:
      return pick::kTransactionPayorPayee;
    case entry_field::kProperty:
      return pick::kTransactionProperty;
    default:
      return pick::kTransactionAccount;
  }
}

std::string search_title(const App& app, int field) {
  std::string title = correcting(app) ? "CORRECT TRANSACTION" : "ENTER TRANSACTION";
  switch (field) {
    case entry_field::kPayorPayee:
      return title + " (PAYOR/EE SEARCH)";
    case entry_field::kProperty:
      return title + " (PROPERTY SEARCH)";
    default:
      return title + " (ACCOUNT SEARCH)";
  }
}

TextTarget text_target(int field) {
  return field == entry_field::kSpecialName ? TextTarget::special_name : TextTarget::comment;
}

std::string field_cells(const Screen& screen) {
  const TextField& field = screen.field;
  return text_at(screen, field.row, field.first, field.last - field.first + 1);
}

// Each key ends the showing of the quick balances, so this runs for every one. The attribute in
// use is put back because the plain one is meant for the border alone.
void restore_border(Screen& screen) {
  const uint8_t saved = screen.current_attribute;
  screen.current_attribute = kPlainAttribute;
  for (int col : kBalanceColumns) {
    fill_cells(screen, kBorderRow, col, col + kBalanceWidth, glyph::kDoubleHorizontal);
  }
  screen.current_attribute = saved;
}

// The field's place, its end column after the text it shows, the hints.
void set_up_field(App& app, int n) {
  Screen& screen = app.screen;
  const FieldPlace place = entry_field_place(n);
  set_field(screen, place.row, place.first, place.last);
  // Editing the amount starts with insert mode off; enter_on_field turns it on when the field is
  // left by Enter.
  if (n == entry_field::kAmount) app.journal.entry.insert_mode = false;
  fill_cells(screen, kHintRow, 0, kHintWidth, ' ');
  if (n == entry_field::kPayorPayee) put_text(screen, "'*' = Special Payor/Payee", kHintRow, 0);
  if (n == entry_field::kProperty) {
    put_text(screen, "'*' = Allocated to Several Properties", kHintRow, 0);
  }
  show_transaction_fields(app, n);
  const std::string cells = field_cells(screen);
  // The first cell below Space ends the text. When there is none the text fills the field, and the
  // end is held to the last column: cells 13 to 15 give 13 + 3 = 16, cut to 15.
  const auto shown = std::find_if(cells.begin(), cells.end(),
                                  [](char ch) { return static_cast<uint8_t>(ch) < 32; }) -
                     cells.begin();
  TextField& field = screen.field;
  field.cursor = field.first;
  field.end = static_cast<uint8_t>(std::min<long>(field.first + shown, field.last));
  note_field_shown(app);
}

uint8_t filtered_key(App& app, int n) {
  switch (n) {
    case entry_field::kFirstDate:
    case entry_field::kSecondDate:
      return date_key_filter(app, n);
    case entry_field::kAmount:
      return amount_key_filter(app);
    case entry_field::kCheckNumber:
      return check_number_key_filter(app);
    case entry_field::kSpecialName:
    case entry_field::kComment:
      return text_key_filter(app, text_target(n));
    default:
      return list_number_key_filter(app, n != entry_field::kAccount);
  }
}

// What the editor does next with the field it is in.
enum class Next { stay, set_up_again, go };
struct Step {
  Next next = Next::stay;
  int field = 0;
};
Step stay() {
  return {Next::stay, 0};
}
Step set_up_again(int n) {
  return {Next::set_up_again, n};
}
Step go_to(int n) {
  return {Next::go, n};
}

Step enter_on_field(App& app, int n) {
  Screen& screen = app.screen;
  CurrentTransaction& current = app.journal.current;
  const EntryState& entry = app.journal.entry;
  // Kept because the cursor goes home first: a refused number is corrected from its first cell,
  // while an empty field gets its cursor back.
  const uint8_t typed_at = screen.field.cursor;
  screen.field.cursor = screen.field.first;
  if (is_list_number_field(n)) {
    const ListFieldInput input =
        list_field_input(text_at(screen, screen.field.row, screen.field.first, 3));
    const ListFieldCheck check = check_list_field(n, input, app.lists, current, entry.kind);
    if (!check.accepted) {
      // An empty field says what it needs, the cursor left where it was.
      if (check.blank) screen.field.cursor = typed_at;
      if (!check.message.empty()) show_message(screen, kEntryMessageRow, check.message);
      return stay();
    }
    store_list_field(n, check.value, current, app.lists);
  }
  if (n == entry_field::kAmount) app.journal.entry.insert_mode = true;
  // A special name without its mark cannot be left by Enter; Esc still leads back to the
  // payor/payee.
  if (n == entry_field::kSpecialName && !current.special_marked) return stay();
  // Reads the payor/payee after store_list_field has set it, so a list number typed over 251
  // already skips the special name.
  return go_to(next_entry_field(n, entry.kind, current.record.payor_payee));
}

Step printable_key(App& app, int n, uint8_t got) {
  Screen& screen = app.screen;
  CurrentTransaction& current = app.journal.current;
  Typing typing = Typing::by_mode;
  if (got == '*' && n == entry_field::kPayorPayee) {
    // Stored at once, without waiting for Enter, which is why check_payor_payee takes the number
    // for a '*' from the record.
    current.record.payor_payee = kSpecialPayorPayee;
    return go_to(entry_field::kSpecialName);
  }
  if (got == '*' && n == entry_field::kProperty) {
    if (!choose_allocation(current, app.journal.entry.chain_head, app.years.files.next_breakdown)) {
      show_message(screen, kEntryMessageRow, kBreakdownFullMessage);
      return stay();
    }
    // The field is set up again so that '*' appears from the record; Enter still has to pass the
    // check of the shares.
    return set_up_again(n);
  }
  if (n == entry_field::kAmount) {
    const TextField& field = screen.field;
    if (got == ' ') {
      field_delete(screen);
      return stay();
    }
    // A minus typed in the first column is inserted in front of the number, and once only: a
    // second one leaves the cells as they are.
    if (got == '-' && field.cursor == field.first) {
      if (text_at(screen, field.row, field.first, 1) != "-") field_insert(screen, '-');
      return stay();
    }
  } else if (!is_text_field(n)) {
    // Dates, the check number and the list numbers are typed over, whatever insert_mode says.
    typing = Typing::overwrite;
  }
  edit_field(screen, FieldKey::typed(got), app.journal.entry.insert_mode, typing);
  return stay();
}

// Up and down in a list-number field: the entry before or after, shown
// with its name; the field takes it on Enter.
void browse_list(App& app, int n, bool down) {
  Screen& screen = app.screen;
  const TextField& field = screen.field;
  const ListKind kind = list_of_field(n);
  const ListFieldInput shown = list_field_input(text_at(screen, field.row, field.first, 3));
  const int item = browse_list_entry(app.lists.of(kind), shown, down);
  const std::string number = item == 0 ? std::string() : std::to_string(item);
  put_in_cells(screen, number, field.row, field.first, 3);
  const std::string name = list_entry_name(app.lists, kind, item);
  put_in_cells(screen, name, field.row, name_column(n), 40);
  screen.field.cursor = field.first;
  // The field keeps its own end column, so it must follow the number just written: 7 in a field
  // that starts at 13 ends at 14.
  screen.field.end = static_cast<uint8_t>(field.first + number.size());
  if (name.empty()) show_message(screen, kEntryMessageRow, no_entry_message(n));
}

Step quick_balances(App& app, int n) {
  Screen& screen = app.screen;
  // The typed text goes into the transaction first, because a breach redraws the form from there
  // and would otherwise lose it.
  if (is_text_field(n)) copy_text_field(app, text_target(n));
  // A breach stands over the form and the field is set up afresh after it.
  const bool field_open = app.journal.entry.field_open;
  forget_field_shown(app);
  if (compute_bank_balances_while_editing(app)) {
    if (app.commands.pending != pending::kNone) return stay();
    // The breach message stood over the form.
    redraw_transaction_screen(app);
    return set_up_again(n);
  }
  // The balances touch only the border, so the field is still on screen and gets back the open
  // state saved above.
  app.journal.entry.field_open = field_open;
  const uint8_t saved = screen.current_attribute;
  screen.current_attribute = kPlainAttribute;
  for (int bank = 1; bank <= 3; ++bank) {
    std::string text(1, static_cast<char>(app.settings.currency));
    text += format_amount(app.balances.banks.balance(bank));
    put_text(screen, text, kBorderRow, kBalanceColumns[static_cast<std::size_t>(bank - 1)]);
  }
  screen.current_attribute = saved;
  return stay();
}

// F1: the list over the form; its question stands over its middle help row.
void open_list(App& app, int n) {
  forget_field_shown(app);
  // A named object, so it lasts until open_picker returns; an unnamed one would be gone before the
  // picker started.
  const LeaveQuestionRow question(app, kListQuestionRow, true);
  open_picker(app, search_title(app, n), list_of_field(n), pick_code_of_field(n));
}

Step todays_date(App& app, int n) {
  // The text typed so far is kept, as Esc keeps it.
  if (is_text_field(n)) copy_text_field(app, text_target(n));
  // Today's date covers both date fields, so editing goes on at the amount from whichever field F7
  // was pressed in.
  if (offer_todays_date(app)) return go_to(entry_field::kAmount);
  return stay();
}

Step function_key(App& app, int n) {
  Screen& screen = app.screen;
  CurrentTransaction& current = app.journal.current;
  const uint8_t scan = read_scan_code(app);
  if (app.commands.pending != pending::kNone) return stay();
  if (scan == alt_letter_scan_code('A')) return quick_balances(app, n);
  switch (scan) {
    case key::kF1:
      if (!is_list_number_field(n)) break;
      if (n == entry_field::kProperty && current.record.allocated()) break;
      open_list(app, n);
      break;
    case key::kF2:
      if (n == entry_field::kProperty && current.record.allocated()) {
        forget_field_shown(app);
        allocate_amount(app);
      }
      break;
    case key::kF3:
      if (n == entry_field::kAmount) repeat_dollar_entry(app);
      break;
    case key::kF6:
      // The value is erased before the field is set up again, since set_up_field shows what the
      // transaction holds, not what the cells held.
      erase_field_value(current, n, app.settings.month_first);
      field_clear(screen, kReverseAttribute);
      return set_up_again(n);
    case key::kF7:
      return todays_date(app, n);
    case key::kF9:
      // leaving_form_confirmed is asked only while correcting; on a new transaction, or without
      // the confirmation, F9 leaves the field as it is.
      if (!correcting(app) || !leaving_form_confirmed(app)) break;
      app.commands.running = menu::kDeleteRestore;
      app.commands.pending = pending::kDeleteRestore;
      break;
    case key::kUp:
    case key::kDown:
      if (is_list_number_field(n)) browse_list(app, n, scan == key::kDown);
      break;
    default:
      edit_field(screen, FieldKey::scan(scan), app.journal.entry.insert_mode);
      break;
  }
  return stay();
}

Step esc_on_field(App& app, int n) {
  if (is_text_field(n)) copy_text_field(app, text_target(n));
  // No check of the field is made on the way back, so a wrong number does not hold the user in it.
  // From field 1 this gives kBankSelection.
  return go_to(previous_entry_field(n, app.journal.entry.kind));
}

// One key in field n.
Step field_key(App& app, int n) {
  Screen& screen = app.screen;
  show_field_cursor(screen);
  const uint8_t got = filtered_key(app, n);
  // Cleared after the key arrives and before it is handled: the last message stays readable until
  // then, and one set by the handler is not wiped.
  clear_row_inner(screen, kEntryMessageRow);
  restore_border(screen);
  if (got == key::kEsc) return esc_on_field(app, n);
  if (is_enter_key(got)) return enter_on_field(app, n);
  if (got == key::kExtended) return function_key(app, n);
  return printable_key(app, n, got);
}

// Edits field n until the editor moves to another field (returned) or a
// command is pending.
int edit_one_field(App& app, int n) {
  set_up_field(app, n);
  while (app.commands.pending == pending::kNone) {
    const Step step = field_key(app, n);
    if (step.next == Next::go) return step.field;
    if (step.next == Next::set_up_again) set_up_field(app, n);
  }
  // The same number goes back when a command is pending, so the form resumes in the field from
  // which a list was opened.
  return n;
}

}  // namespace

void record_transaction(App& app) {
  JournalState& journal = app.journal;
  const DataFileSet& files = app.years.files;
  // Links, marks and the fields a transfer empties have to be settled before the record is
  // written.
  prepare_for_recording(journal.current, journal.entry.kind, files.next_special,
                        files.next_comment);
  pack_bank_effects(journal.current);
  // Taken before the flag is cleared below. The flag goes whether or not the write succeeds, so it
  // cannot label a later transaction.
  const std::optional<ChangeAction> action =
      journal.entry.interest_allocated
          ? std::optional<ChangeAction>(ChangeAction::interest_allocation_recorded)
          : std::nullopt;
  const bool recorded = write_transaction(app, journal.entry.number, action);
  journal.entry.interest_allocated = false;
  if (recorded) {
    app.commands.pending = pending::kRecorded;
  } else if (app.commands.pending == pending::kNone) {
    // A failed write goes to the main menu unless a command is already pending, which then stands.
    app.commands.pending = pending::kMainMenu;
  }
}

void edit_transaction_fields(App& app, int field) {
  CommandState& commands = app.commands;
  int n = field;
  while (true) {
    // The picker and the allocation screen used the rows: the form comes back.
    if (commands.pending == pending::kPickDone) {
      commands.pending = pending::kNone;
      redraw_transaction_screen(app);
    } else if (commands.pending == pending::kAllocationDone) {
      commands.pending = pending::kNone;
      redraw_transaction_screen(app);
      n = entry_field::kAccount;
    } else if (commands.pending == pending::kAllocationKept) {
      // Esc on the allocation screen: the property field again, the shares kept.
      commands.pending = pending::kNone;
      redraw_transaction_screen(app);
      n = entry_field::kProperty;
    }
    // Recording ends the editing with the signal cleared, so the caller finds no command pending;
    // the return below leaves its command set.
    if (commands.pending == pending::kRecorded) {
      commands.pending = pending::kNone;
      return;
    }
    if (commands.pending != pending::kNone) return;
    if (n == entry_field::kRecord) {
      record_transaction(app);
      // Back to the top, so that the result of recording is read before any field opens; kRecord
      // has no place on the screen.
      continue;
    }
    if (n == entry_field::kBankSelection) {
      choose_bank_effects(app);
      // The form restarts at its first field, and the top of the loop first looks for a command
      // raised during the bank selection.
      n = entry_field::kFirstDate;
      continue;
    }
    n = edit_one_field(app, n);
  }
}

}  // namespace morvane
