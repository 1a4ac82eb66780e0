// The transaction entry and correction screen: the introduction, a new
// blank transaction, the bank selection, and the form the field editor
// works on. Correction mode (the running command Correct Transaction)
// changes titles, help and F9.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvane {

struct App;
struct Screen;

// Main menu row A.
void enter_transactions(App& app);

// The steps the two commands are made of.
void show_entry_introduction(App& app);
void begin_new_transaction(App& app);
void choose_bank_effects(App& app);

// True while the running command is Correct Transaction.
bool correcting(const App& app);
// The form again after another screen used the rows: frame, bank columns
// and names, labels and the field editor's help.
void redraw_transaction_screen(App& app);
// The frame over rows 1-6, the bank names and the three bank columns.
void draw_bank_frame(App& app);
// The bank's code shown by reversing its row (bank 1-3).
void show_bank_column(App& app, int bank);
// The labels and input cells of rows 7-17; a transfer has no payor/payee,
// property or account rows.
void show_field_labels(App& app);
// The same on rows 7-15 alone, keeping the message on row 17.
void show_field_label_rows(App& app);
// Every field's value; `current_field` shows the amount as its edit text when 3.
void show_transaction_fields(App& app, int current_field);
void show_editor_help(App& app);
// `text` in the reverse cells of a field, the rest of its `count` cells empty (code 0).
void put_in_cells(Screen& screen, std::string_view text, int row, int col, int count);

// A transaction typed but not recorded is dropped by every way off the form
// (F10, F5, F4, Esc in the bank selection, F9 and Alt+R there and in the
// fields, and F10, F5, F4 on the screens the form opens): asked first.
// True when the form may be left: nothing was typed, or the answer was Y.
bool leaving_form_confirmed(App& app);
// The transaction as it is now is the one the form was opened with.
void note_form_opened(App& app);
// The field set up on the screen now is the one being typed into, as it
// shows now; forgotten when a screen the form opens covers it.
void note_field_shown(App& app);
void forget_field_shown(App& app);

// While one lives, F10, F5 and F4 ask leaving_form_confirmed before they
// leave a form that is open; the two commands of the form hold one.
class FormLeaveGuard {
 public:
  explicit FormLeaveGuard(App& app);
  ~FormLeaveGuard();
  FormLeaveGuard(const FormLeaveGuard&) = delete;
  FormLeaveGuard& operator=(const FormLeaveGuard&) = delete;

 private:
  App& app_;
};

// While one lives, the question stands on `row` of a screen the form opens,
// a help row blanked whole for it when `help_row`; then on the form again.
class LeaveQuestionRow {
 public:
  LeaveQuestionRow(App& app, int row, bool help_row);
  ~LeaveQuestionRow();
  LeaveQuestionRow(const LeaveQuestionRow&) = delete;
  LeaveQuestionRow& operator=(const LeaveQuestionRow&) = delete;

 private:
  App& app_;
  uint8_t row_;
  bool help_row_;
};

}  // namespace morvane
