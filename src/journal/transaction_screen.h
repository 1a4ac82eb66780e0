// The transaction entry and correction screen: the introduction, a new
// blank transaction, the bank selection, and the form the field editor
// works on. Correction mode (the running command Correct Transaction)
// changes titles, help and F9.
#pragma once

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

}  // namespace morvane
