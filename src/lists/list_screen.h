// The list screen: the master lists fifteen entries a page, as the list
// editor of the main menu and as the picker that other screens open to
// choose an entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/commands.h"
#include "lists/list_state.h"

namespace morvane {

struct App;

// The page of the list screen: fifteen entries on rows 4-18; the last page
// starts at place 241 so that it ends at 250.
inline constexpr int kFirstListRow = 4;
inline constexpr int kLastListRow = 18;
inline constexpr int kRowsPerPage = kLastListRow - kFirstListRow + 1;
inline constexpr int kLastPageStart = 241;

// The picker, for the fields of other screens. Shows `title`, the list of
// `kind` in a box over rows 1 to `box_bottom` (23 or 19) and lets the user
// choose. A pick stores the entry's number where `pick_code` says (the
// current transaction's payor/payee, account or property for codes 1-3,
// the report selection for 4, 5, 9, 11, 12 and 18) and returns it; a
// cancel or a pick of an empty row returns 0. Either way the pending
// command is then kPickDone, which the calling screen consumes before it
// draws itself again; a global key (F10, F4, F5) leaves its own command.
int open_picker(App& app, std::string_view title, ListKind kind, uint8_t pick_code,
                int box_bottom = 23);

// F1 in a payor/payee's tentative account (code 6) or property (code 20)
// field: the account or property list to pick from, with the payor/payee
// list put back afterwards however the picker ends.
void open_tentative_picker(App& app, uint8_t pick_code, int payor);

// Main menu rows 13-15: the list editor on the list of `kind`.
void open_list_editor(App& app, ListKind kind);

// The screen procedure; its caller has drawn the first page and set the
// current row and the pick code.
void list_screen(App& app);

// The entries of places first shown ... first + 14 on rows 4-18.
void show_list_page(App& app);
// The first shown place becomes `first`; the list rows are blanked and drawn again.
void show_page_from(App& app, int first);
// One row down from the current place, turning the page on row 18.
void move_down_one(App& app);
void draw_pick_box(App& app, int top, int bottom);
// The column heading of the current list at row 2, column 12.
void show_list_heading(App& app);
void list_help(App& app);
// Blanks the list rows top-bottom wide enough for the current list's lines.
void clear_list_rows(App& app, int top, int bottom);
// The list line of `item` on `row`.
void show_list_line(App& app, int row, int item);
void pick_item(App& app);
void cancel_pick(App& app);

// The entry number shown on `row` (0 on a row without one) and its place.
int item_on_row(const App& app, int row);
int place_of_item(const App& app, int item);
int place_on_row(const App& app, int row);
// The bar over the current row: entry 1 on, entry 13 off.
void show_bar(App& app);
void remove_bar(App& app);
// The bar one row up or down from the entry at `place`, paging at the ends.
void move_bar_up(App& app, int place);
void move_bar_down(App& app, int place);

}  // namespace morvane
