/*
 * Runs the list screen, both as an editor opened from the menu and as a picker that hands an item
 * number to whoever asked. list_screen repeats help and key loop until a pending command other
 * than kListRestart is set, and view.pick_code decides what Enter and Esc mean. The rows on the
 * screen are part of the state: a row's item is found by reading back the number drawn there, and
 * its place from the order byte. Rows must therefore be drawn before a place is asked for, and a
 * place read before they are cleared.
 */
#include "lists/list_screen.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "lists/addresses.h"
#include "lists/list_amend.h"
#include "lists/list_file.h"
#include "lists/list_lines.h"
#include "lists/list_print.h"
#include "lists/pick_targets.h"

namespace morvane {
namespace {

constexpr int kNumberColumn = 15;
constexpr int kLeftLetterColumn = 12;

// Changes the caller's byte to the capital, which row_of_letter needs.
bool uppercase_letter_key(uint8_t& got) {
  if (got >= 'a' && got <= 'p') got = static_cast<uint8_t>(got - 'a' + 'A');
  return got >= 'A' && got <= 'O';
}

// 'A' (65) is row 4 and 'O' (79) is row 18. list_help draws the letters with the same 61, so the
// two must change together.
int row_of_letter(uint8_t letter) {
  return letter - 61;
}

bool in_search_mode(const App& app) {
  return app.lists.view.pick_code != pick::kMenu;
}

void page_up(App& app) {
  int place = place_on_row(app, kFirstListRow);
  if (place <= 1) return;
  show_page_from(app, place - kRowsPerPage);
  app.screen.current_row = kFirstListRow;
}

void page_down(App& app) {
  int place = place_on_row(app, kFirstListRow);
  if (place >= kLastPageStart) return;
  show_page_from(app, place + kRowsPerPage);
  app.screen.current_row = kFirstListRow;
}

void switch_to_payor_payee_list(App& app) {
  app.lists.current_kind = kPayorPayeeList;
  show_title(app.screen, "PAYOR/PAYEE LIST");
}

// Puts the payor/payee list back as it was when one of its entries began
// picking a tentative account or property.
void return_to_payor_payee_list(App& app, int bottom) {
  ListScreenState& view = app.lists.view;
  switch_to_payor_payee_list(app);
  view.first_shown_place = view.saved_pick.first_shown_place;
  app.screen.current_row = view.saved_pick.current_row;
  // The code of the outer screen decides what is drawn next: a box if that was itself a picker,
  // cleared rows if it was the editor. The kind is switched first because box, heading and page
  // all go by it.
  view.pick_code = view.saved_pick.pick_code;
  if (view.pick_code != pick::kMenu) {
    draw_pick_box(app, 1, bottom);
  } else {
    clear_rows(app.screen, 1, bottom);
  }
  show_list_heading(app);
  show_list_page(app);
}

bool is_tentative_pick(uint8_t code) {
  return code == pick::kTentativeAccount || code == pick::kTentativeProperty;
}

// Tests a range, so it depends on the transaction codes being numbered without a gap that holds
// another code.
bool is_transaction_pick(uint8_t code) {
  return code >= pick::kTransactionPayorPayee && code <= pick::kTransactionProperty;
}

bool runs_transaction_screen(const App& app) {
  return app.commands.running == menu::kEnterTransaction ||
         app.commands.running == menu::kCorrectTransaction;
}

// The title of the screen that opened the picker, shown again on a cancel.
void show_asking_title(App& app) {
  switch (app.commands.running) {
    case menu::kEnterTransaction:
      show_title(app.screen, "ENTER TRANSACTION");
      break;
    case menu::kCorrectTransaction:
      show_title(app.screen, "CORRECT TRANSACTION");
      break;
    case menu::kSelectedTransactions:
      show_title(app.screen, "READ/PRINT SELECTED TRANSACTIONS");
      break;
    case menu::kDelinquencyReport:
      show_title(app.screen, "DELINQUENCY REPORT");
      break;
    default:
      break;
  }
}

// A transaction screen draws its form again when it sees kPickDone; here
// its title comes back and the picker's rows are blanked.
void give_back_transaction_screen(App& app) {
  show_asking_title(app);
  clear_rows(app.screen, 1, 23);
}

// Redrawing the page wipes the bar. The restart ends the loops of bar_mode and view_mode, and
// list_screen then clears it and begins again in view mode.
void leave_bar_mode(App& app) {
  list_help(app);
  app.screen.current_row = kFirstListRow;
  show_page_from(app, place_on_row(app, kFirstListRow));
  app.commands.pending = pending::kListRestart;
}

void show_bar_help(App& app) {
  Screen& screen = app.screen;
  put_text(screen, bar_help_row_21(), 21, 0);
  put_text(screen, bar_help_row_22(), 22, 0);
  put_text(screen, bar_help_row_23(), 23, 0);
}

void bar_mode(App& app) {
  Screen& screen = app.screen;
  show_bar_help(app);
  while (app.commands.pending == pending::kNone) {
    show_bar(app);
    // The up and down keys below work from this place, so it is read anew for each key, after the
    // row may have changed.
    app.lists.view.current_place = place_on_row(app, screen.current_row);
    uint8_t got = read_key(screen);
    screen.last_key = got;
    if (uppercase_letter_key(got)) {
      screen.current_row = static_cast<uint8_t>(row_of_letter(got));
      pick_item(app);
      continue;
    }
    if (got == key::kEnter) {
      pick_item(app);
      continue;
    }
    if (got == key::kEsc) {
      leave_bar_mode(app);
      continue;
    }
    if (got != key::kExtended) continue;
    switch (read_scan_code(app)) {
      case key::kF8:
        leave_bar_mode(app);
        break;
      case key::kUp:
        move_bar_up(app, app.lists.view.current_place);
        break;
      case key::kDown:
        move_bar_down(app, app.lists.view.current_place);
        break;
      case key::kPgUp:
        page_up(app);
        break;
      case key::kPgDn:
        page_down(app);
        break;
      case key::kF1:
        cancel_pick(app);
        break;
      default:
        break;
    }
  }
}

void view_function_key(App& app) {
  switch (read_scan_code(app)) {
    case key::kF1:
      if (in_search_mode(app)) cancel_pick(app);
      break;
    case key::kF2:
      reorder_list(app);
      break;
    case key::kF7:
      print_list(app);
      break;
    case key::kF8:
      amend_list(app);
      break;
    case key::kF9:
      if (app.lists.current_kind == kPayorPayeeList) {
        address_mode(app);
        // Set after address_mode returns, so whatever it left pending is replaced and the list
        // screen ends in the main menu.
        app.commands.pending = pending::kMainMenu;
      }
      break;
    case key::kPgUp:
      page_up(app);
      break;
    case key::kPgDn:
      page_down(app);
      break;
    default:
      break;
  }
}

// In a picker Esc cancels and Enter starts the moving bar; in the editor both go to the main menu.
// A pending command set by any called function ends the loop.
void view_mode(App& app) {
  Screen& screen = app.screen;
  while (app.commands.pending == pending::kNone) {
    uint8_t got = read_key(screen);
    screen.last_key = got;
    if (uppercase_letter_key(got)) {
      screen.current_row = static_cast<uint8_t>(row_of_letter(got));
      pick_item(app);
    } else if (got == key::kEsc) {
      if (in_search_mode(app)) {
        cancel_pick(app);
      } else {
        app.commands.pending = pending::kMainMenu;
      }
    } else if (got == key::kEnter) {
      if (in_search_mode(app)) {
        bar_mode(app);
      } else {
        app.commands.pending = pending::kMainMenu;
      }
    } else if (got == key::kExtended) {
      view_function_key(app);
    }
  }
}

// The drawing every picker starts with, its pick code already set.
void start_picker(App& app, std::string_view title, ListKind kind, int box_bottom) {
  show_title(app.screen, title);
  app.lists.current_kind = kind;
  app.lists.view.first_shown_place = 1;
  draw_pick_box(app, 1, box_bottom);
  show_list_page(app);
  app.screen.current_row = kFirstListRow;
  hide_cursor(app.screen);
  show_list_heading(app);
  // Does not return until the picker has ended, so callers can read the result right after.
  list_screen(app);
}

}  // namespace

int item_on_row(const App& app, int row) {
  return read_number_at(app.screen, row, kNumberColumn);
}

int place_of_item(const App& app, int item) {
  return display_order(app.lists.current(), item);
}

// Goes from row to drawn number to order byte, so the row must show an item of the current list.
int place_on_row(const App& app, int row) {
  return place_of_item(app, item_on_row(app, row));
}

void show_bar(App& app) {
  highlight_list_row(app.screen, Attribute::name_line, app.lists.current_kind);
}

// On the top row the page before is shown and the bar goes to its last row. Within a page the bar
// is removed before the row changes, because remove_bar is given no row and works on the current
// one.
void move_bar_up(App& app, int place) {
  Screen& screen = app.screen;
  if (place <= 1) return;
  if (screen.current_row > kFirstListRow) {
    remove_bar(app);
    --screen.current_row;
    return;
  }
  show_page_from(app, place - kRowsPerPage);
  screen.current_row = kLastListRow;
}

void move_bar_down(App& app, int place) {
  if (place >= kListItemCount) return;
  remove_bar(app);
  // move_down_one checks this field, not a parameter, for the end of the list.
  app.lists.view.current_place = place;
  move_down_one(app);
}

// Puts back the attribute in which show_list_line draws its rows.
void remove_bar(App& app) {
  highlight_list_row(app.screen, Attribute::menu_panel, app.lists.current_kind);
}

void show_list_line(App& app, int row, int item) {
  ListState& lists = app.lists;
  std::string line;
  if (item >= 1 && item <= kListItemCount) {
    // Besides making the item current, this clears a name of mere blanks before the line is built
    // from it.
    point_at_item(lists, item);
    line = format_list_line(lists.current(), lists.current_kind, item);
  } else {
    // A place that no item holds (a damaged order) shows as a blank row.
    line.assign(static_cast<std::size_t>(list_line_width(lists.current_kind)), ' ');
  }
  use_attribute(app.screen, Attribute::menu_panel);
  put_text(app.screen, line, row, kNumberColumn);
  use_attribute(app.screen, Attribute::normal);
}

void show_list_page(App& app) {
  auto items = items_by_place(app.lists.current());
  int place = app.lists.view.first_shown_place;
  for (int row = kFirstListRow; row <= kLastListRow && place <= kListItemCount; ++row, ++place) {
    // A page may start below place 1 after paging up. Starting at -2, the rows for -2, -1 and 0
    // are skipped and place 1 appears on the fourth row.
    if (place >= 1) show_list_line(app, row, items[place]);
  }
}

// The right edge is 15 + 55 - 1 = 69 for payor/payees; accounts (64) and properties (59) are
// raised to 65.
void clear_list_rows(App& app, int top, int bottom) {
  // Wide enough for a payor/payee's tentative property (columns 66-69).
  int right = std::max(65, kNumberColumn + list_line_width(app.lists.current_kind) - 1);
  clear_window(app.screen, top, bottom, kNumberColumn, right);
}

// Leaves the current row alone, so callers that move the bar set it afterwards.
void show_page_from(App& app, int first) {
  app.lists.view.first_shown_place = first;
  clear_list_rows(app, 3, kLastListRow);
  show_list_page(app);
}

void move_down_one(App& app) {
  Screen& screen = app.screen;
  if (app.lists.view.current_place >= kListItemCount) return;
  if (screen.current_row < kLastListRow) {
    ++screen.current_row;
    return;
  }
  show_page_from(app, place_on_row(app, kFirstListRow) + kRowsPerPage);
  screen.current_row = kFirstListRow;
}

// The two rows limit what is cleared; the frame itself runs from row 1 to 19 regardless. The list
// kind and pick code must be set before, as they choose its width and line style.
void draw_pick_box(App& app, int top, int bottom) {
  Screen& screen = app.screen;
  ListKind kind = app.lists.current_kind;
  const int left = 10;
  const int right = pick_box_right(kind);
  clear_window(screen, top, bottom, left, right);
  bool twin = pick_box_is_double(kind, app.lists.view.pick_code, app.commands.running);
  use_attribute(screen, Attribute::prompt);
  draw_box(screen, 1, left, 19, right, twin ? LineStyle::double_line : LineStyle::single);
  use_attribute(screen, Attribute::normal);
}

void show_list_heading(App& app) {
  use_attribute(app.screen, Attribute::heading);
  put_text(app.screen, list_heading(app.lists.current_kind), 2, 12);
  use_attribute(app.screen, Attribute::normal);
}

void list_help(App& app) {
  Screen& screen = app.screen;
  bool search = in_search_mode(app);
  int right_column = pick_letter_column(app.lists.current_kind);
  use_attribute(screen, Attribute::name_line);
  for (int row = kFirstListRow; row <= kLastListRow; ++row) {
    // Outside a picker blanks are written, which removes letters left by an earlier one.
    uint8_t mark = search ? static_cast<uint8_t>(row + 61) : ' ';
    put_char(screen, mark, row, kLeftLetterColumn);
    put_char(screen, mark, row, right_column);
  }
  use_attribute(screen, Attribute::normal);
  draw_rule(screen, 20);
  put_text(screen, list_help_row_21(), 21, 0);
  put_text(screen, list_help_row_22(), 22, 0);
  put_text(screen, list_help_row_23(), 23, 0);
  // Must follow row 23, whose "F10 = Main Menu" it covers from column 29 to the right edge. The
  // address key help fits into the gap in row 22.
  if (search) put_text(screen, kSelectHelp, 23, 29);
  if (app.lists.current_kind == kPayorPayeeList) put_text(screen, kAddressKeyHelp, 22, 28);
}

void list_screen(App& app) {
  while (true) {
    // A restart is used up here and the screen goes round again. Any other command stays pending
    // for the caller, and one already pending on entry returns at once without drawing.
    if (app.commands.pending == pending::kListRestart) app.commands.pending = pending::kNone;
    if (app.commands.pending != pending::kNone) return;
    list_help(app);
    view_mode(app);
  }
}

void pick_item(App& app) {
  ListScreenState& view = app.lists.view;
  // Set before any test, so the list screen ends even when the row holds no named item;
  // picked_number then stays as it was.
  app.commands.pending = pending::kPickDone;
  use_attribute(app.screen, Attribute::normal);
  int item = item_on_row(app, app.screen.current_row);
  bool named =
      item >= 1 && item <= kListItemCount && point_at_item(app.lists, item).name_length > 0;
  if (is_tentative_pick(view.pick_code)) {
    if (!named) {
      // Nothing to hand over; the payor/payee list must still come back.
      cancel_pick(app);
      return;
    }
    // The current list is the account or property list here, so the payor/payee list is fetched by
    // kind. The number fits its byte because items end at 250.
    ListImage& payors = app.lists.of(kPayorPayeeList);
    int payor = view.saved_pick.item;
    if (view.pick_code == pick::kTentativeAccount) {
      set_item_byte_40(payors, payor, static_cast<uint8_t>(item));
    } else {
      set_item_byte_41(payors, payor, static_cast<uint8_t>(item));
    }
    return_to_payor_payee_list(app, 19);
    return;
  }
  if (!named) return;
  if (view.pick_code == pick::kMenu) return;
  hand_over_pick(app, view.pick_code, item);
  view.picked_number = item;
  if (is_transaction_pick(view.pick_code) && runs_transaction_screen(app)) {
    give_back_transaction_screen(app);
  }
}

// Leaves picked_number untouched, so open_picker returns the 0 it set at the start.
void cancel_pick(App& app) {
  app.commands.pending = pending::kPickDone;
  if (is_tentative_pick(app.lists.view.pick_code)) {
    return_to_payor_payee_list(app, 23);
    return;
  }
  if (runs_transaction_screen(app)) {
    give_back_transaction_screen(app);
  } else {
    show_asking_title(app);
  }
}

// Returns the picked item, or 0 when the picker ended without one. The earlier pick code is put
// back, but the current list kind and the pending command stay as the picker left them.
int open_picker(App& app, std::string_view title, ListKind kind, uint8_t pick_code,
                int box_bottom) {
  ListScreenState& view = app.lists.view;
  uint8_t code_before = view.pick_code;
  view.pick_code = pick_code;
  view.picked_number = 0;
  start_picker(app, title, kind, box_bottom);
  view.pick_code = code_before;
  return view.picked_number;
}

void open_tentative_picker(App& app, uint8_t pick_code, int payor) {
  ListScreenState& view = app.lists.view;
  // Saved before the code is overwritten and while the payor/payee rows are still on the screen,
  // since the top place is read from them. There is room for one saved state, so these picks
  // cannot be nested.
  view.saved_pick = {view.pick_code, app.screen.current_row, place_on_row(app, kFirstListRow),
                     payor};
  bool account = pick_code == pick::kTentativeAccount;
  view.pick_code = pick_code;
  start_picker(app,
               account ? "PAYOR/PAYEE LIST (ACCOUNT LIST)" : "PAYOR/PAYEE LIST (PROPERTY LIST)",
               account ? kAccountList : kPropertyList, 23);
  // A global key ends the picker without a pick or a cancel; the
  // payor/payee list comes back all the same, so the amend goes on with it.
  if (app.lists.current_kind != kPayorPayeeList) return_to_payor_payee_list(app, 23);
}

void open_list_editor(App& app, ListKind kind) {
  Screen& screen = app.screen;
  show_title(screen, list_title(kind));
  clear_rows(screen, 1, 19);
  app.lists.current_kind = kind;
  show_list_heading(app);
  ListScreenState& view = app.lists.view;
  view.first_shown_place = 1;
  // Must be set before list_screen runs, since this code is what makes it an editor: no letters
  // beside the rows, and Esc or Enter leads to the main menu.
  view.pick_code = pick::kMenu;
  view.amending = false;
  show_list_page(app);
  screen.current_row = kFirstListRow;
  list_screen(app);
}

}  // namespace morvane
