/*
 * Draws the transaction form and takes a new transaction from the introduction listing through the
 * bank selection to the field editor. Drawing reads the current transaction and the entry state,
 * and the entry kind decides whether the payor/payee, property and account rows appear. Control
 * passes between steps through the pending command: once one is set, each loop here ends and
 * leaves it to the caller. The entry state also holds a snapshot of the form as it opened, against
 * which the leave question judges whether anything would be lost.
 */
#include "journal/transaction_screen.h"

#include <array>
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/bank_names.h"
#include "journal/entry_rules.h"
#include "journal/field_editor.h"
#include "journal/listing_block.h"
#include "journal/storage.h"
#include "journal/transaction_listing.h"
#include "screen/screen.h"

namespace morvane {
namespace {

// These three arrays are indexed by bank_index and tied to the label texts: "Account " is 8
// characters and the code names start 12 in, so bank 1's label at column 2 puts its number at 10
// and its codes at 14.
constexpr std::array<int, 3> kBankLabelColumns = {2, 28, 55};
constexpr std::array<int, 3> kBankCodeColumns = {14, 40, 67};
constexpr std::array<int, 3> kBankNumberColumns = {10, 36, 63};
constexpr int kBankCodeWidth = 12;
// Row 3 shows Receipt, row 4 Disbursement, row 5 Not Used.
constexpr int kFirstCodeRow = 3;
constexpr int kBankNumberRow = 5;

constexpr char kDateTemplate[] =
    "   /  /       $                  Check Number          Transaction     ";
// Template index plus 9 is the screen column: the currency sign at index 14 lands on column 23,
// just left of the amount cells at 24, and the year at column 16 follows the second slash at 15.
constexpr int kDateTemplateColumn = 9;
constexpr int kCurrencyInTemplate = 14;
constexpr int kYearColumn = 16;

struct InputCells {
  int row, col, count;
};
// The same rows, columns and counts are written out again in show_transaction_fields; a cell moved
// here must be moved there too, or text and highlight part.
constexpr std::array<InputCells, 12> kInputCells = {{
    {7, 10, 2},
    {7, 13, 2},
    {7, 24, 13},
    {7, 55, 4},
    {7, 76, 4},
    {9, 13, 3},
    {9, 19, 40},
    {11, 13, 3},
    {11, 19, 40},
    {13, 9, 3},
    {13, 15, 40},
    {15, 9, 70},
}};
constexpr std::array<int, 3> kListRows = {9, 11, 13};
constexpr uint32_t kIntroductionBlocks = 3;

// Banks are numbered 1 to 3; a 0 would turn into a huge index, since the result is unsigned.
std::size_t bank_index(int bank) {
  return static_cast<std::size_t>(bank - 1);
}

std::string_view screen_title(const App& app) {
  return correcting(app) ? "CORRECT TRANSACTION" : "ENTER TRANSACTION";
}

void draw_frame_rows(Screen& screen) {
  const uint8_t saved = screen.current_attribute;
  screen.current_attribute = kPlainAttribute;
  draw_box(screen, 1, 0, 6, 79, LineStyle::double_line);
  for (int col : {26, 53}) draw_box_column(screen, col, 1, 6, LineStyle::double_line);
  for (int bank = 1; bank <= 3; ++bank) {
    const std::size_t at = bank_index(bank);
    put_text(screen, "Receipt", 3, kBankCodeColumns[at]);
    put_text(screen, "Bank        Disbursement", 4, kBankLabelColumns[at]);
    put_text(screen, "Account     Not Used", 5, kBankLabelColumns[at]);
    // Written after the label, whose blanks cover this cell.
    put_char(screen, static_cast<uint8_t>('0' + bank), kBankNumberRow, kBankNumberColumns[at]);
  }
  screen.current_attribute = saved;
}

void show_bank_selection_help(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 19, 23);
  // Only a list left with F9 can be returned to.
  if (app.reconcile.return_mark) put_text(screen, "ALT/R = Return to Reconcile", 19, 0);
  put_text(screen,
           "F8 = Initialize Bank Name       F4 = To Bank Balance        F5 = To Another Year", 20,
           0);
  put_text(screen,
           std::string(glyph::kDown) + " = Rotate down to Select Bank Action    " + glyph::kRight +
               " = Rotate Right to Select Bank Account",
           21, 0);
  put_text(screen,
           std::string(glyph::kUp) + " = Rotate up to Select Bank Action      " + glyph::kLeft +
               " = Rotate Left to Select Bank Account ",
           22, 0);
  put_text(screen,
           "'Enter' or 'Return' = Advance a Field & Enter          F10 = Return to Main Menu", 23,
           0);
}

void blank_list_rows(Screen& screen) {
  for (int row : kListRows) clear_rows(screen, row, row);
}

// Enter in the bank selection: true when the codes make a transaction.
bool decide_kind(App& app) {
  EntryState& entry = app.journal.entry;
  const BankDecision decision = decide_bank_effects(app.journal.current.bank_effects);
  // Kind 0 means the three codes make no transaction. The entry keeps its earlier kind and the
  // selection goes on.
  if (decision.kind == 0) {
    show_message(app.screen, kEntryMessageRow, decision.message);
    return false;
  }
  // The earlier kind tells whether the list rows were blanked. Only a change away from a transfer
  // has to bring their labels and texts back, and the new kind must be stored first because the
  // label drawing reads it.
  const char before = entry.kind;
  entry.kind = decision.kind;
  if (decision.kind == kTransferKind) {
    show_message(app.screen, kEntryMessageRow, kTransferMessage);
    blank_list_rows(app.screen);
  } else if (before == kTransferKind) {
    show_field_labels(app);
    show_transaction_fields(app, 0);
  }
  return true;
}

void change_bank_code(App& app, int bank, int step) {
  uint8_t& code = app.journal.current.bank_effect(bank);
  // Computed as an int, so stepping below the first code is seen as out of range instead of
  // wrapping round. A step past either end changes nothing.
  const int changed = code + step;
  if (changed < kReceipt || changed > kNotUsed) return;
  code = static_cast<uint8_t>(changed);
  show_bank_column(app, bank);
}

// One extended key of the bank selection; false when it ends the selection.
bool bank_selection_key(App& app, int& bank) {
  Screen& screen = app.screen;
  read_scan_code(app);
  // Reading the scan code can itself leave a command pending; that command wins and the key is not
  // looked at further.
  if (app.commands.pending != pending::kNone) return false;
  if (screen.last_key == alt_letter_scan_code('R') && app.reconcile.return_mark) {
    // Returning true after a refused question keeps the user in the selection with nothing
    // changed.
    if (!leaving_form_confirmed(app)) return true;
    app.commands.pending = pending::kResumeReconciliation;
    return false;
  }
  switch (screen.last_key) {
    case key::kRight:
      // Left and right stop at banks 1 and 3; they do not wrap.
      bank = std::min(bank + 1, 3);
      break;
    case key::kLeft:
      bank = std::max(bank - 1, 1);
      break;
    case key::kDown:
      change_bank_code(app, bank, 1);
      break;
    case key::kUp:
      change_bank_code(app, bank, -1);
      break;
    case key::kF8:
      enter_bank_name(app, bank);
      break;
    case key::kF9:
      // F9 does nothing while entering a new transaction. When correcting, both the running and
      // the pending command change, and only after the user has agreed to leave.
      if (!correcting(app) || !leaving_form_confirmed(app)) break;
      app.commands.running = menu::kDeleteRestore;
      app.commands.pending = pending::kDeleteRestore;
      return false;
    default:
      break;
  }
  // A key handled above, such as F8, may have left a command pending, which ends the selection
  // too.
  return app.commands.pending == pending::kNone;
}

// A new transaction needs a number the journal can still take. Over the
// introduction's listing the whole row goes first, so no cell of a block
// stands beside the message; the form's message row keeps its frame.
bool journal_has_room(App& app, bool over_listing) {
  // Equality passes, so the highest number can still be used; the next round is then refused.
  if (app.years.files.next_journal <= kMaxTransactions) return true;
  if (over_listing) clear_rows(app.screen, kEntryMessageRow, kEntryMessageRow);
  show_message(app.screen, kEntryMessageRow, kTransactionLimitMessage);
  acknowledge_key(app.screen);
  app.commands.pending = pending::kMainMenu;
  return false;
}

constexpr char kLeaveQuestion[] = "Transaction Not Recorded - Leave Anyway? (Y/N)";

// Both the text noted when a field is shown and the text compared later come from here, so blank
// cells are treated alike on both sides. `last` is inclusive: columns 10 to 11 give 2 cells.
std::string field_shown_now(const Screen& screen) {
  const TextField& field = screen.field;
  return blank_cells_as_spaces(
      text_at(screen, field.row, field.first, field.last - field.first + 1));
}

bool form_typed(const App& app) {
  const EntryState& entry = app.journal.entry;
  if (transaction_changed(entry.opened, app.journal.current)) return true;
  // A field's text reaches the record only when it is accepted, so typing still in the open field
  // has to be found by comparing the screen.
  return entry.field_open && field_shown_now(app.screen) != entry.field_shown;
}

}  // namespace

// Returns true without asking when no form is open or nothing differs from the snapshot. It also
// serves as the confirm_leave hook while a FormLeaveGuard lives.
bool leaving_form_confirmed(App& app) {
  const EntryState& entry = app.journal.entry;
  if (!entry.form_open || !form_typed(app)) return true;
  const QuestionRow where{entry.question_row, entry.question_on_help_row ? QuestionEdges::whole
                                                                         : QuestionEdges::framed};
  return ask_yes_no(app.screen, where, kLeaveQuestion);
}

// Call this once the current transaction is filled in, since whatever is there now counts as
// unchanged. The open field is dropped because its noted text belongs to an earlier form.
void note_form_opened(App& app) {
  EntryState& entry = app.journal.entry;
  entry.opened = app.journal.current;
  entry.form_open = true;
  entry.field_open = false;
}

void note_field_shown(App& app) {
  EntryState& entry = app.journal.entry;
  entry.field_shown = field_shown_now(app.screen);
  entry.field_open = true;
}

void forget_field_shown(App& app) {
  app.journal.entry.field_open = false;
}

// Starts with no form open, so leaving asks nothing until note_form_opened is called. The
// destructor clears the hook and does not restore an earlier one, so guards must not be nested.
FormLeaveGuard::FormLeaveGuard(App& app) : app_(app) {
  EntryState& entry = app.journal.entry;
  entry.form_open = entry.field_open = false;
  entry.question_row = kEntryMessageRow;
  entry.question_on_help_row = false;
  app.commands.confirm_leave = leaving_form_confirmed;
}

FormLeaveGuard::~FormLeaveGuard() {
  app_.commands.confirm_leave = nullptr;
  app_.journal.entry.form_open = app_.journal.entry.field_open = false;
}

// The old row and edge style are saved before they are overwritten and put back by the destructor,
// so these objects can be nested. The row is kept in 8 bits.
LeaveQuestionRow::LeaveQuestionRow(App& app, int row, bool help_row)
    : app_(app),
      row_(app.journal.entry.question_row),
      help_row_(app.journal.entry.question_on_help_row) {
  app.journal.entry.question_row = static_cast<uint8_t>(row);
  app.journal.entry.question_on_help_row = help_row;
}

LeaveQuestionRow::~LeaveQuestionRow() {
  app_.journal.entry.question_row = row_;
  app_.journal.entry.question_on_help_row = help_row_;
}

// Cuts the text to `count` cells or pads it with zero bytes, so a shorter text wipes out a longer
// one before it: "12" in 3 cells writes '1', '2' and a zero byte.
void put_in_cells(Screen& screen, std::string_view text, int row, int col, int count) {
  const uint8_t saved = screen.current_attribute;
  screen.current_attribute = kReverseAttribute;
  std::string cells(text.substr(0, static_cast<std::size_t>(count)));
  cells.resize(static_cast<std::size_t>(count), '\0');
  put_text(screen, cells, row, col);
  screen.current_attribute = saved;
}

bool correcting(const App& app) {
  return app.commands.running == menu::kCorrectTransaction;
}

// Changes attributes only, so the code names must already be on the screen. All three rows are set
// each time, which also removes the old highlight.
void show_bank_column(App& app, int bank) {
  const std::size_t at = bank_index(bank);
  const uint8_t code = app.journal.current.bank_effect(bank);
  for (int shown = kReceipt; shown <= kNotUsed; ++shown) {
    set_attributes(app.screen, kFirstCodeRow + shown - kReceipt, kBankCodeColumns[at],
                   kBankCodeWidth, shown == code ? kReverseAttribute : kPlainAttribute);
  }
}

void draw_bank_frame(App& app) {
  draw_frame_rows(app.screen);
  show_bank_names(app);
  for (int bank = 1; bank <= 3; ++bank) show_bank_column(app, bank);
}

// Besides the labels this resets rows 16 to 18 and the message row's frame, wiping any message
// there; show_field_label_rows touches only rows 7 to 15.
void show_field_labels(App& app) {
  clear_rows(app.screen, 16, 18);
  box_message_row(app.screen, kEntryMessageRow);
  show_field_label_rows(app);
}

void show_field_label_rows(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 7, 15);
  put_text(screen, app.settings.month_first ? "Month/Day" : "Day/Month", 7, 0);
  std::string labels = kDateTemplate;
  labels[kCurrencyInTemplate] = static_cast<char>(app.settings.currency);
  put_text(screen, labels, 7, kDateTemplateColumn);
  // Must follow the template, whose blanks cover the year's columns.
  put_text(screen, app.years.files.year_two_digits, 7, kYearColumn);
  const bool transfer = app.journal.entry.kind == kTransferKind;
  if (!transfer) {
    put_text(screen, "Payor/Payee:     -", 9, 0);
    put_text(screen, "Property(s):     -", 11, 0);
    put_text(screen, "Account:     -", 13, 0);
  }
  put_text(screen, "Comment:", 15, 0);
  for (const InputCells& cells : kInputCells) {
    // A transfer has no payor/payee, property or account, so rows 9 to 13 stay without highlight.
    if (transfer && cells.row >= 9 && cells.row <= 13) continue;
    set_attributes(screen, cells.row, cells.col, cells.count, kReverseAttribute);
  }
}

void show_transaction_fields(App& app, int current_field) {
  Screen& screen = app.screen;
  CurrentTransaction& current = app.journal.current;
  // Changes the current transaction itself, not just the display, and must come before the texts
  // are taken from it.
  empty_unmarked_texts(current);
  const EntryFieldTexts texts = entry_field_texts(current, app.journal.entry, app.lists,
                                                  app.settings.month_first, current_field);
  put_in_cells(screen, texts.number, 7, 76, 4);
  put_in_cells(screen, texts.first_date, 7, 10, 2);
  put_in_cells(screen, texts.second_date, 7, 13, 2);
  put_in_cells(screen, texts.amount, 7, 24, 13);
  put_in_cells(screen, texts.check_number, 7, 55, 4);
  if (texts.shows_lists) {
    put_in_cells(screen, texts.payor_payee_number, 9, 13, 3);
    put_in_cells(screen, texts.payor_payee_name, 9, 19, 40);
    put_in_cells(screen, texts.property_number, 11, 13, 3);
    put_in_cells(screen, texts.property_name, 11, 19, 40);
    put_in_cells(screen, texts.account_number, 13, 9, 3);
    put_in_cells(screen, texts.account_name, 13, 15, 40);
  }
  put_in_cells(screen, texts.comment, 15, 9, 70);
}

void show_editor_help(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 19, 23);
  put_text(screen, "ALT/A = Quick Bank Balances", 19, 53);
  put_text(screen,
           "F4 = To Bank Balances          F7 = Today's Date         F5 = Go To Another Year", 20,
           0);
  put_text(screen,
           "F1 at Payor/ee, Property or Account for list            F6 = Erase Current Field", 21,
           0);
  put_text(screen,
           "F3 = Repeat Dollar Entry                                        ESC = Up a Field", 22,
           0);
  // Written last on purpose: its 22 characters from column 26 end at column 47 and cover the F7
  // text, so the correction screen shows F9 in its place.
  if (correcting(app)) put_text(screen, "F9 = To Delete/Restore", 20, 26);
  put_text(screen,
           "'Enter' or 'Return' = Advance a Field & Enter          F10 = Return to Main Menu", 23,
           0);
}

// Leaves the input cells empty; the field texts need a call to show_transaction_fields afterwards.
void redraw_transaction_screen(App& app) {
  show_title(app.screen, screen_title(app));
  clear_rows(app.screen, 1, 23);
  draw_bank_frame(app);
  show_field_labels(app);
  show_editor_help(app);
}

void show_entry_introduction(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  show_title(screen, "ENTER TRANSACTION");
  put_text(screen, "Receipts", 1, 53);
  put_text(screen, "Disbursements", 1, 67);
  put_text(screen, kDottedLine, 2, 0);
  // The last three transactions, oldest first.
  const uint32_t last = app.years.files.next_journal - 1;
  screen.current_row = 3;
  // With 10 on file this lists 8, 9 and 10; with 2 it lists 1 and 2; with none the loop does not
  // run. Three blocks of six rows from row 3 end at row 20, clear of the prompt on row 23.
  for (uint32_t n = last > kIntroductionBlocks ? last - kIntroductionBlocks + 1 : 1; n <= last;
       ++n) {
    // Reading overwrites the current transaction, which is harmless here because
    // begin_new_transaction blanks it before the form opens.
    if (read_transaction(app, n)) list_transaction_block(app, n, ListingMode::screen);
  }
  put_text(screen, "   Press 'ENTER' To Go To First Empty Record Or 'F10' To Return To Main Menu",
           23, 0);
  screen.last_key = read_key(screen);
  if (screen.last_key == key::kExtended) read_scan_code(app);
}

void begin_new_transaction(App& app) {
  Screen& screen = app.screen;
  JournalState& journal = app.journal;
  clear_rows(screen, 1, 23);
  show_title(screen, "ENTER TRANSACTION");
  // The narrowing fits because journal_has_room has checked the number first.
  journal.entry.number = static_cast<uint16_t>(app.years.files.next_journal);
  journal.entry.kind = 0;
  journal.entry.chain_head = 0;
  journal.entry.interest_allocated = false;
  make_blank_transaction(journal.current, journal.last_month, journal.last_day);
  draw_bank_frame(app);
  show_field_labels(app);
  show_transaction_fields(app, 0);
  // Noted after the blank transaction is made, so a date prefilled from the last month and day
  // does not count as typed.
  note_form_opened(app);
}

void choose_bank_effects(App& app) {
  Screen& screen = app.screen;
  // The cursor is on the bank boxes and no text field is being typed in, so only changes to the
  // record can raise the leave question.
  forget_field_shown(app);
  show_bank_selection_help(app);
  int bank = 1;
  while (true) {
    show_cursor_at(screen, kBankNumberRow, kBankNumberColumns[bank_index(bank)]);
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    clear_row_inner(screen, kEntryMessageRow);
    if (got == key::kEsc) {
      if (!leaving_form_confirmed(app)) continue;
      app.commands.pending = pending::kMainMenu;
      return;
    }
    // When the codes are refused, the loop goes on with the message still showing; the next key
    // clears it.
    if (got == key::kEnter && decide_kind(app)) break;
    if (got == key::kExtended && !bank_selection_key(app, bank)) return;
  }
  show_editor_help(app);
}

void enter_transactions(App& app) {
  FormLeaveGuard guard(app);
  show_entry_introduction(app);
  // A command left pending by the introduction skips the loop altogether. `first` is true only
  // while the listing is still on the screen, which decides how the limit message row is cleared.
  for (bool first = true; app.commands.pending == pending::kNone; first = false) {
    if (!journal_has_room(app, first)) return;
    begin_new_transaction(app);
    choose_bank_effects(app);
    if (app.commands.pending != pending::kNone) return;
    edit_transaction_fields(app, entry_field::kFirstDate);
  }
}

}  // namespace morvane
