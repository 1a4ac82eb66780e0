#include "lists/list_amend.h"

#include <algorithm>

#include "app/app.h"
#include "changelog/change_logging.h"
#include "journal/storage.h"
#include "lists/item_uses.h"
#include "lists/list_file.h"
#include "lists/list_lines.h"
#include "lists/list_screen.h"
#include "platform/console.h"
#include "screen/field_edit.h"
#include "years/data_file_names.h"
#include "years/data_files.h"

namespace morvane {
namespace {

// Where the amend goes on after a field was left, passed in the pending
// command between the field editors of one entry.
enum AmendStep : uint8_t {
  kBackToName = 27,      // Esc in the tentative account: the name field again
  kBackToAccount = 28,   // the tentative account, after Esc in the property or a pick
  kBackToProperty = 29,  // the tentative property, after its pick
};
static_assert(!pending::is_taken(kBackToName) && !pending::is_taken(kBackToAccount) &&
              !pending::is_taken(kBackToProperty));

constexpr int kNameFirst = 20;
constexpr int kNameLast = 59;
constexpr int kAccountField = 62;
constexpr int kTentativePropertyField = 67;

// Blanks over the picker's letters, the rule and the 240-character help.
void blank_letters_and_rule(App& app) {
  Screen& screen = app.screen;
  int right = pick_letter_column(app.lists.current_kind);
  for (int row = kFirstListRow; row <= kLastListRow; ++row) {
    put_char(screen, ' ', row, 12);
    put_char(screen, ' ', row, right);
  }
  draw_rule(screen, 20);
}

void amend_help(App& app) {
  blank_letters_and_rule(app);
  put_text(app.screen, amend_help_text(), 21, 0);
  if (app.lists.current_kind == kPayorPayeeList) put_text(app.screen, kAmendPickHelp, 23, 40);
}

void reorder_help(App& app) {
  blank_letters_and_rule(app);
  put_text(app.screen, reorder_help_text(), 21, 0);
}

// The questions stand over the middle help row, blanked whole for them; it comes back after.
constexpr QuestionRow kQuestionRow{22, QuestionEdges::whole};

// The entry on the current row, whether it had a name when the row was
// reached, and the name field as it showed then.
struct EditedEntry {
  int item = 0;
  bool was_empty = true;
  std::string shown;
};

EditedEntry begin_name_field(App& app) {
  Screen& screen = app.screen;
  int row = screen.current_row;
  set_field(screen, row, kNameFirst, kNameLast);
  EditedEntry entry;
  entry.item = item_on_row(app, row);
  int length = point_at_item(app.lists, entry.item).name_length;
  entry.was_empty = length == 0;
  screen.field.cursor = kNameFirst;
  screen.field.end = static_cast<uint8_t>(kNameFirst + length);
  entry.shown = blank_cells_as_spaces(text_at(screen, row, kNameFirst, kItemNameSize));
  show_field_cursor(screen);
  show_bar(app);
  return entry;
}

std::string typed_name(const App& app) {
  return text_at(app.screen, app.screen.current_row, kNameFirst, kItemNameSize);
}

// Leaving the mode drops a name typed without Enter: asked first when the
// field no longer shows what it showed when the row was reached.
bool leaving_confirmed(App& app, const EditedEntry& entry) {
  if (blank_cells_as_spaces(typed_name(app)) == entry.shown) return true;
  return ask_yes_no(app.screen, kQuestionRow, "Name Not Entered - Leave Anyway? (Y/N)");
}

void store_name(App& app, int item) {
  set_item_name(app.lists.current(), item, typed_name(app));
}

void erase_entry(ListImage& list, int item) {
  std::fill_n(list.begin() + item_record_offset(item), kItemRecordSize, uint8_t{0});
}

enum class NameOutcome { confirmed, moved, left };

ItemUses uses_of(App& app, int item) {
  DataFileSet& files = app.years.files;
  const ListKind kind = app.lists.current_kind;
  const BreakdownImage breakdown = kind == kPropertyList
                                       ? BreakdownImage(read_breakdown_file(files.breakdown))
                                       : BreakdownImage();
  return count_item_uses(kind, item, read_journal_file(files.journal), files.next_journal,
                         breakdown, app.lists.of(kPayorPayeeList));
}

// F6, or Enter on a name emptied, erases an entry that transactions or
// payor/payees use only when the user says so: the totals would stop at a
// transaction whose entry is gone.
bool erase_confirmed(App& app, int item) {
  const ItemUses uses = uses_of(app, item);
  if (!uses.used()) return true;
  return ask_yes_no(app.screen, kQuestionRow,
                    "Item Is Used by " + std::to_string(uses.transactions) +
                        " Transactions - Erase Anyway? (Y/N)");
}

NameOutcome erase_and_move_down(App& app, int item) {
  erase_entry(app.lists.current(), item);
  app.lists.view.erased = true;
  app.lists.view.current_place = place_of_item(app, item);
  move_down_one(app);
  app.lists.view.first_shown_place = place_on_row(app, kFirstListRow);
  show_list_page(app);
  return NameOutcome::moved;
}

// Enter on a name the user emptied: the entry erased once confirmed, else
// shown again as stored, its name field restarted on the same row. An entry
// that holds no name has nothing to erase and is passed at once.
NameOutcome erase_emptied_name(App& app, int item) {
  if (!item_in_use(app.lists.current(), item) || erase_confirmed(app, item))
    return erase_and_move_down(app, item);
  show_list_line(app, app.screen.current_row, item);
  return NameOutcome::moved;
}

NameOutcome leave_amend_mode(App& app) {
  Screen& screen = app.screen;
  hide_cursor(screen);
  remove_bar(app);
  if (screen.current_row > kFirstListRow) --screen.current_row;
  app.lists.view.amending = false;
  return NameOutcome::left;
}

NameOutcome name_up(App& app, const EditedEntry& entry) {
  Screen& screen = app.screen;
  if (entry.was_empty) field_clear(screen, kReverseAttribute);
  if (screen.current_row > kFirstListRow) {
    remove_bar(app);
    --screen.current_row;
    return NameOutcome::moved;
  }
  int place = place_on_row(app, kFirstListRow);
  if (place <= 1) return NameOutcome::moved;
  field_clear(screen, kReverseAttribute);
  show_page_from(app, place - kRowsPerPage);
  screen.current_row = kLastListRow;
  return NameOutcome::moved;
}

NameOutcome name_down(App& app, const EditedEntry& entry) {
  if (entry.was_empty) field_clear(app.screen, kReverseAttribute);
  remove_bar(app);
  app.lists.view.current_place = place_of_item(app, entry.item);
  move_down_one(app);
  return NameOutcome::moved;
}

NameOutcome name_page(App& app, int step) {
  int place = place_on_row(app, kFirstListRow);
  bool refused = step < 0 ? place <= 1 : place >= kLastPageStart;
  // Refused, the page stays; the bar still goes to row 4 as it does after a turn.
  if (refused) {
    remove_bar(app);
  } else {
    show_page_from(app, place + step);
  }
  app.screen.current_row = kFirstListRow;
  return NameOutcome::moved;
}

// Keys of the name field until a name is confirmed, the row changes or the
// mode is left.
NameOutcome name_editor(App& app, const EditedEntry& entry) {
  Screen& screen = app.screen;
  bool& insert_mode = app.lists.view.insert_mode;
  while (true) {
    show_field_cursor(screen);
    uint8_t got = read_field_key(screen);
    if (got == key::kEnter) return NameOutcome::confirmed;
    if (got == key::kEnterOnBlank) return erase_emptied_name(app, entry.item);
    if (got == key::kEsc) {
      if (leaving_confirmed(app, entry)) return leave_amend_mode(app);
      continue;
    }
    if (got != key::kExtended) {
      edit_field(screen, FieldKey::typed(got), insert_mode);
      continue;
    }
    screen.last_key = read_key(screen);
    if (edit_field(screen, FieldKey::scan(screen.last_key), insert_mode)) continue;
    switch (screen.last_key) {
      case key::kF6:
        if (!erase_confirmed(app, entry.item)) break;
        field_clear(screen, kReverseAttribute);
        return erase_and_move_down(app, entry.item);
      case key::kF8:
      case key::kF10:
        if (leaving_confirmed(app, entry)) return leave_amend_mode(app);
        break;
      case key::kUp:
        return name_up(app, entry);
      case key::kDown:
        return name_down(app, entry);
      case key::kPgUp:
        return name_page(app, -kRowsPerPage);
      case key::kPgDn:
        return name_page(app, kRowsPerPage);
      default:
        break;
    }
  }
}

void begin_number_field(App& app, int first, const EditedEntry& entry) {
  Screen& screen = app.screen;
  set_field(screen, screen.current_row, first, first + 2);
  screen.field.cursor = static_cast<uint8_t>(first);
  int end = first;
  if (!entry.was_empty)
    end = number_field_end(first, read_number_at(screen, screen.current_row, first));
  screen.field.end = static_cast<uint8_t>(end);
  show_field_cursor(screen);
}

bool number_accepted(const App& app) {
  return read_field_number(app.screen) <= kListItemCount;
}

// The tentative account (pick code 6) or property (20) of payor/payee
// `item`. Ends on an accepted number, or with the pending command that
// says where the amend goes on.
void number_editor(App& app, int item, uint8_t pick_code) {
  Screen& screen = app.screen;
  bool& insert_mode = app.lists.view.insert_mode;
  bool account = pick_code == pick::kTentativeAccount;
  while (true) {
    show_field_cursor(screen);
    uint8_t got = read_field_key(screen);
    if (got == key::kEnter || got == key::kEnterOnBlank) {
      if (number_accepted(app)) return;
      continue;
    }
    if (got == key::kEsc) {
      app.commands.pending = account ? kBackToName : kBackToAccount;
      return;
    }
    if (is_digit_key(got) || got == ' ' || got == key::kBackspace) {
      edit_field(screen, FieldKey::typed(got), insert_mode, Typing::overwrite);
      continue;
    }
    if (got != key::kExtended) continue;
    screen.last_key = read_key(screen);
    if (edit_field(screen, FieldKey::scan(screen.last_key), insert_mode)) continue;
    switch (screen.last_key) {
      case key::kF8:
      case key::kF10:
        if (number_accepted(app)) return;
        break;
      case key::kF6:
        field_clear(screen, kReverseAttribute);
        break;
      case key::kF1:
        store_name(app, item);
        open_tentative_picker(app, pick_code, item);
        app.commands.pending = account ? kBackToAccount : kBackToProperty;
        return;
      default:
        break;
    }
  }
}

// The tentative account and property of the payor/payee on the current
// row; the entry is stored when both are accepted. False when the amend
// goes back to an earlier field.
bool amend_payor_payee_numbers(App& app, const EditedEntry& entry) {
  CommandState& commands = app.commands;
  Screen& screen = app.screen;
  if (commands.pending == pending::kNone) {
    begin_number_field(app, kAccountField, entry);
    number_editor(app, entry.item, pick::kTentativeAccount);
  }
  if (commands.pending == kBackToProperty) commands.pending = pending::kNone;
  if (commands.pending != pending::kNone) return false;
  begin_number_field(app, kTentativePropertyField, entry);
  ListImage& list = app.lists.current();
  int row = screen.current_row;
  set_item_byte_40(list, entry.item,
                   static_cast<uint8_t>(read_number_at(screen, row, kAccountField)));
  number_editor(app, entry.item, pick::kTentativeProperty);
  if (commands.pending != pending::kNone) return false;
  store_name(app, entry.item);
  set_item_byte_40(list, entry.item,
                   static_cast<uint8_t>(read_number_at(screen, row, kAccountField)));
  set_item_byte_41(list, entry.item,
                   static_cast<uint8_t>(read_number_at(screen, row, kTentativePropertyField)));
  return true;
}

bool is_account_kind(uint8_t ch) {
  return ch == 'R' || ch == 'D';
}

// An account's R or D: Enter (or any function key) is taken only when the
// cell holds one of them.
void amend_account_kind(App& app, const EditedEntry& entry) {
  Screen& screen = app.screen;
  int row = screen.current_row;
  set_field(screen, row, kAccountField, kAccountField);
  screen.field.cursor = screen.field.end = kAccountField;
  if (entry.was_empty) set_attributes(screen, row, kAccountField, 1, kReverseAttribute);
  while (true) {
    show_field_cursor(screen);
    use_attribute(screen, Attribute::name_line);
    uint8_t got = read_key(screen);
    if (got == key::kExtended) {
      read_key(screen);
      got = key::kEnter;
    }
    if (got == 'd' || got == 'r') got = static_cast<uint8_t>(got - 'a' + 'A');
    if (got == key::kEnter) {
      if (is_account_kind(screen.display.character(row, kAccountField))) break;
      continue;
    }
    if (is_account_kind(got)) {
      screen.last_key = got;
      field_overwrite(screen);
    }
  }
  use_attribute(screen, Attribute::normal);
  store_name(app, entry.item);
  set_item_byte_40(app.lists.current(), entry.item, screen.display.character(row, kAccountField));
}

// The amend's changes are logged as erasing when that is all they do.
ChangeAction amend_action(const App& app, ListKind kind, const ListImage& start) {
  const bool erased_only = app.lists.view.erased && changes_only_erase(start, app.lists.of(kind));
  return erased_only ? ChangeAction::list_entry_erased : ChangeAction::list_entry_amended;
}

void save_amended(App& app, const ListImage& start) {
  const ListKind kind = app.lists.current_kind;
  save_list(app, kind, amend_action(app, kind, start));
}

void finish_amend(App& app, const ListImage& start) {
  save_amended(app, start);
  app.lists.view.amending = false;
  app.commands.pending = pending::kListRestart;
}

void exchange_places(ListImage& list, int item_a, int place_a, int item_b, int place_b) {
  set_display_order(list, item_a, static_cast<uint8_t>(place_b));
  set_display_order(list, item_b, static_cast<uint8_t>(place_a));
}

// F8: the entry at `place` changes places with the one above it; the bar follows it.
void exchange_with_above(App& app, int place) {
  Screen& screen = app.screen;
  if (place <= 1) return;
  int moving = item_on_row(app, screen.current_row);
  int other = item_at_place(app.lists, place - 1);
  exchange_places(app.lists.current(), moving, place, other, place - 1);
  if (screen.current_row > kFirstListRow) {
    show_list_line(app, screen.current_row - 1, moving);
    show_list_line(app, screen.current_row, other);
    remove_bar(app);
    --screen.current_row;
    return;
  }
  screen.current_row = kLastListRow;
  show_page_from(app, place - kRowsPerPage);
}

// F9: the entry at `place` changes places with the one below it.
void exchange_with_below(App& app, int place) {
  Screen& screen = app.screen;
  if (place >= kListItemCount) return;
  int moving = item_on_row(app, screen.current_row);
  int other = item_at_place(app.lists, place + 1);
  exchange_places(app.lists.current(), moving, place, other, place + 1);
  if (screen.current_row < kLastListRow) {
    show_list_line(app, screen.current_row + 1, moving);
    show_list_line(app, screen.current_row, other);
    remove_bar(app);
    ++screen.current_row;
    return;
  }
  int first = place_on_row(app, kFirstListRow) + kRowsPerPage;
  screen.current_row = kFirstListRow;
  show_page_from(app, first);
}

void leave_reorder(App& app) {
  save_list(app, app.lists.current_kind, ChangeAction::list_reordered);
  remove_bar(app);
  app.screen.current_row = kFirstListRow;
  app.lists.view.first_shown_place = place_on_row(app, kFirstListRow);
  app.commands.pending = pending::kListRestart;
}

void amend_entries(App& app, const ListImage& start) {
  CommandState& commands = app.commands;
  while (true) {
    if (commands.pending == kBackToName) commands.pending = pending::kNone;
    amend_help(app);
    EditedEntry entry = begin_name_field(app);
    if (commands.pending == pending::kNone) {
      NameOutcome outcome = name_editor(app, entry);
      if (outcome == NameOutcome::left) break;
      if (outcome == NameOutcome::moved) continue;
    }
    ListKind kind = app.lists.current_kind;
    if (kind == kPropertyList) store_name(app, entry.item);
    if (commands.pending == kBackToAccount) commands.pending = pending::kNone;
    if (kind == kPayorPayeeList && !amend_payor_payee_numbers(app, entry)) continue;
    if (kind == kAccountList) amend_account_kind(app, entry);
    if (commands.pending != pending::kNone) {
      // Whatever ends the mode, the changes made so far are kept.
      save_amended(app, start);
      return;
    }
    remove_bar(app);
    app.lists.view.current_place = place_of_item(app, entry.item);
    move_down_one(app);
  }
  finish_amend(app, start);
}

}  // namespace

void amend_list(App& app) {
  app.lists.view.amending = true;
  app.lists.view.erased = false;
  // The entries are kept in memory until the mode is left; a program ended
  // meanwhile (a hang-up, a request to end, a lost terminal) saves them, and
  // logs the save, as leaving would.
  const ListKind kind = app.lists.current_kind;
  const ListImage& list = app.lists.of(kind);
  const ListImage start = list;
  LoggedEndingSave ending(app, list_file_name(app.years.files, kind), list,
                          [&app, kind, &start] { return amend_action(app, kind, start); });
  try {
    amend_entries(app, start);
  } catch (const TerminalGone&) {
    ending.write_now();
    throw;
  }
}

void reorder_list(App& app) {
  Screen& screen = app.screen;
  reorder_help(app);
  screen.current_row = kFirstListRow;
  while (true) {
    show_bar(app);
    if (app.commands.pending != pending::kNone) return;
    int place = place_on_row(app, screen.current_row);
    uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEsc) {
      leave_reorder(app);
      return;
    }
    if (got != key::kExtended) continue;
    screen.last_key = read_key(screen);
    switch (screen.last_key) {
      case key::kF2:
      case key::kF10:
        leave_reorder(app);
        return;
      case key::kUp:
        move_bar_up(app, place);
        break;
      case key::kDown:
        move_bar_down(app, place);
        break;
      case key::kF8:
        exchange_with_above(app, place);
        break;
      case key::kF9:
        exchange_with_below(app, place);
        break;
      default:
        break;
    }
  }
}

}  // namespace morvane
