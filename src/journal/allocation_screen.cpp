/*
 * Divides the current transaction's amount among properties, with each share kept in the journal's
 * allocation table. allocate_amount draws the screen, then handles one key a turn: the key filter
 * works on the row's share, Enter goes to enter_row for its checks, and arrows, pages and function
 * keys go to extended_key. Position holds the cursor, and property_at turns its place in the list
 * into the property number that indexes the table. Rows are redrawn from the table, not from the
 * field, so a share must be stored before its row is shown again. A pending command ends the loop.
 */
#include "journal/allocation_screen.h"

#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/interest_screen.h"
#include "journal/entry_rules.h"
#include "journal/money.h"
#include "journal/money_fields.h"
#include "journal/storage.h"
#include "journal/transaction_screen.h"
#include "lists/list_file.h"
#include "lists/list_lines.h"
#include "screen/field_edit.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr int kTotalsRow = 1;
constexpr int kTransactionColumn = 19;
constexpr int kAllocatedColumn = 44;
constexpr int kBalanceColumn = 67;
constexpr int kHeadingRow = 3;
constexpr int kTopRow = 4;
constexpr int kBottomRow = 18;
constexpr int kPageRows = kBottomRow - kTopRow + 1;
// Pages start 15 places apart, at 1, 16, 31 and so on; 1 + 16 * 15 = 241 is the last. With 250
// places it fills rows 4 to 13 and leaves 14 to 18 blank.
constexpr int kLastPageStart = 241;
constexpr int kFieldFirst = 1;
constexpr int kFieldLast = 12;
constexpr int kLineColumn = 15;
// Rows are cleared from column 0 up to here, which leaves the instruction box, from column 61,
// standing.
constexpr int kRowEnd = 59;
constexpr int kBoxLeft = 61;
constexpr int kBoxRight = 79;
constexpr int kMessageRow = 21;
constexpr int kInterestHelpRow = 23;
// The interest screen's message row.
constexpr int kInterestQuestionRow = 17;

// The three amount columns are tied to this text: its currency signs fall in columns 18, 43 and
// 66, counting the tab as one cell, and the amounts start right after them at 19, 44 and 67. A
// change in its length must move those constants too.
constexpr char kTotalsTemplate[] =
    "Transaction Total $              Allocated $\t             Balance $";
constexpr char kNotEqualMessage[] =
    "Cannot Enter - Total Allocated Not Equal to Amount of Transaction";
constexpr char kNegativeQuestion[] =
    "Are you sure you want Negative Allocation for a Positive Transaction? (Y or N)";
constexpr char kPositiveQuestion[] =
    "Are you sure you want Positive Allocation for a Negative Transaction? (Y or N)";

struct BoxText {
  int row;
  int col;
  std::string text;
};

const std::array<BoxText, 13>& instructions() {
  static const std::array<BoxText, 13> texts = {{
      {4, 64, "Instructions"},
      {6, 62, std::string(glyph::kUp) + " = Up a Line"},
      {7, 62, std::string(glyph::kDown) + " = Down a Line"},
      {8, 66, "w/o Entering"},
      {9, 62, "Enter = Enter"},
      {10, 70, "Amount"},
      {11, 62, "PgUp = Prev Page"},
      {12, 62, "PgDn = Next Page"},
      {13, 62, "F2 = Enter All"},
      {14, 67, "Allocations"},
      {15, 67, "And Exit"},
      {16, 67, "This Screen"},
      {17, 62, "F6 = Erase"},
  }};
  return texts;
}

// Where the cursor is: the place shown on row 4 (1, 16, ... 241) and the row.
struct Position {
  int page_start = 1;
  int row = kTopRow;
  // With page_start 16 and the cursor on row 6, the place is 16 + 6 - 4 = 18.
  int place() const { return page_start + row - kTopRow; }
};

// The property shown at a place; places past 250 show none.
int property_at(const App& app, int place) {
  if (place < 1 || place > kListItemCount) return 0;
  return item_at_place(app.lists.of(kPropertyList), place);
}

bool has_name(const App& app, int property) {
  return property != 0 && item_in_use(app.lists.of(kPropertyList), property);
}

// Property 0 means that the row has none; it reads as a share of 0 without touching the table.
int32_t allocation_of(const App& app, int property) {
  return property == 0 ? 0 : app.journal.current.allocation[property].amount;
}

void show_row(App& app, int row, int place) {
  Screen& screen = app.screen;
  // Cleared before the property is looked up, so that a row without one loses what the page before
  // showed there.
  clear_window(screen, row, row, 0, kRowEnd);
  const int property = property_at(app, place);
  if (property == 0) return;
  const int32_t amount = allocation_of(app, property);
  // A share on a property without a name is still shown, since it counts in the Allocated total;
  // without a name and with a share of 0 the row has no figure.
  if (has_name(app, property) || amount != 0) put_text(screen, format_amount(amount), row, 1);
  put_text(screen, format_list_line(app.lists.of(kPropertyList), kPropertyList, property), row,
           kLineColumn);
}

void show_page(App& app, const Position& at) {
  for (int row = kTopRow; row <= kBottomRow; ++row) {
    show_row(app, row, at.page_start + row - kTopRow);
  }
}

std::string with_currency(std::string text, uint8_t currency) {
  for (char& ch : text) {
    if (ch == '$') ch = static_cast<char>(currency);
  }
  return text;
}

void show_totals(App& app) {
  Screen& screen = app.screen;
  const int32_t amount = app.journal.current.record.amount;
  const int64_t total = app.journal.current.allocation.total();
  put_text(screen, format_amount(amount), kTotalsRow, kTransactionColumn);
  put_text(screen, format_total(total), kTotalsRow, kAllocatedColumn);
  // Worked out in 64 bits, as the total is, because the sum of many shares need not fit the 32
  // bits of one amount. For an amount of 10000 with shares of 6000 and 2500 it shows the balance
  // of 1500.
  put_text(screen, format_total(int64_t{amount} - total), kTotalsRow, kBalanceColumn);
}

std::string_view allocation_title(const App& app) {
  return correcting(app) ? "CORRECT TRANSACTION (ALLOCATE AMOUNT)"
                         : "ENTER TRANSACTION (ALLOCATE AMOUNT)";
}

// Shows every row as plain text and leaves the amounts in the top line empty: set_up_row must
// follow to open the field on the cursor's row, and show_totals to fill in the amounts.
void draw_screen(App& app, const Position& at) {
  Screen& screen = app.screen;
  show_title(screen, allocation_title(app));
  clear_rows(screen, 1, 23);
  put_text(screen, with_currency(kTotalsTemplate, app.settings.currency), kTotalsRow, 0);
  put_text(screen, "  Allocation                       Property", kHeadingRow, 0);
  draw_box(screen, kTopRow, kBoxLeft, kBottomRow, kBoxRight, LineStyle::single);
  for (const BoxText& text : instructions()) put_text(screen, text.text, text.row, text.col);
  box_message_row(screen, kMessageRow);
  put_text_centred(screen, "F9 = Automatic Allocation of Interest by Average Daily Balance",
                   kInterestHelpRow);
  show_page(app, at);
}

// The row's allocation as its edit text, in the field at columns 1-12. The
// formatted amount the row showed reaches one cell further; that cell is
// blanked, so nothing of it stands beside the figure being typed.
void set_up_row(App& app, const Position& at) {
  clear_window(app.screen, at.row, at.row, kFieldLast + 1, kFieldLast + 1);
  set_field(app.screen, at.row, kFieldFirst, kFieldLast);
  show_amount_edit_text(app, allocation_of(app, property_at(app, at.place())));
  note_field_shown(app);
}

// The row left behind is redrawn first, which replaces its edit text with the stored share in its
// list form. From place 15 on row 18 the page start becomes 16 and the row 4, so the place is 16.
// The caller opens the field on the new row with set_up_row.
void move_down(App& app, Position& at) {
  if (at.place() >= kListItemCount) return;
  show_row(app, at.row, at.place());
  if (at.row < kBottomRow) {
    ++at.row;
  } else {
    at.page_start += kPageRows;
    at.row = kTopRow;
    show_page(app, at);
  }
}

// The reverse of move_down: from place 16 on row 4 it goes back to page start 1 and row 18, which
// is place 15. At place 1 nothing changes.
void move_up(App& app, Position& at) {
  if (at.place() <= 1) return;
  show_row(app, at.row, at.place());
  if (at.row > kTopRow) {
    --at.row;
  } else {
    at.page_start -= kPageRows;
    at.row = kBottomRow;
    show_page(app, at);
  }
}

// The row being left needs no redraw of its own, since show_page redraws all of them. With no page
// in that direction the cursor stays on its row, not moved to the top.
void turn_page(App& app, Position& at, bool forward) {
  if (forward ? at.page_start >= kLastPageStart : at.page_start <= 1) return;
  at.page_start += forward ? kPageRows : -kPageRows;
  at.row = kTopRow;
  show_page(app, at);
}

// A share against the transaction's sign is asked about; only Y goes on.
bool sign_confirmed(App& app, int32_t share) {
  // A transaction of 0 counts as not positive, so a positive share of it is asked about and a
  // negative one is not. A share of 0 is never asked about.
  const bool positive = app.journal.current.record.amount > 0;
  const char* question = nullptr;
  if (positive && share < 0) question = kNegativeQuestion;
  if (!positive && share > 0) question = kPositiveQuestion;
  if (question == nullptr) return true;
  show_message(app.screen, kMessageRow, question);
  const uint8_t got = read_key(app.screen);
  // A function or arrow key in place of an answer counts as a refusal. Its scan code must still be
  // read, or it would be taken for the next key; reading it may also set a pending command, which
  // ends the screen.
  if (got == key::kExtended) {
    read_scan_code(app);
    return false;
  }
  clear_row_inner(app.screen, kMessageRow);
  return got == 'Y' || got == 'y';
}

// Enter: the amount the filter stored stands when its sign is confirmed and
// the property has a name (or the amount is 0); the cursor then goes down.
void enter_row(App& app, Position& at, int32_t before) {
  const int property = property_at(app, at.place());
  const int32_t share = allocation_of(app, property);
  // A refused sign leaves the cursor on the row and the share as it is in the table; only the
  // check for a name below puts the earlier amount back.
  if (!sign_confirmed(app, share)) return;
  // A share other than 0 means that the property is not 0, because allocation_of gives 0 for none,
  // so the table is not indexed with 0 here.
  if (share != 0 && !has_name(app, property)) {
    app.journal.current.allocation[property].amount = before;
    show_message(app.screen, kMessageRow, kNoPropertyMessage);
    show_amount_edit_text(app, before);
    return;
  }
  // Kept for F3 to repeat on another row. Entering 0 is kept as well, and F3 then does nothing.
  app.journal.last_allocated_amount = share;
  show_row(app, at.row, at.place());
  move_down(app, at);
  set_up_row(app, at);
}

void leave_to_form(App& app) {
  Screen& screen = app.screen;
  show_title(screen, correcting(app) ? "CORRECT TRANSACTION" : "ENTER TRANSACTION");
  clear_rows(screen, 1, 23);
}

// Called by F2 once the shares are found to add up to the amount; the pending command is what
// tells the form so, in contrast to leave_kept.
void leave_accepted(App& app) {
  leave_to_form(app);
  app.journal.entry.insert_mode = true;
  app.commands.pending = pending::kAllocationDone;
}

// Esc: back to the property field; the shares entered stay in the table,
// still to add up to the amount before the form goes past that field.
void leave_kept(App& app) {
  leave_to_form(app);
  app.commands.pending = pending::kAllocationKept;
}

// F9: the period fields start blank; the allocation, the comment and the
// record with its bank codes packed are held for the interest screen.
void allocate_interest_on_screen(App& app, const Position& at) {
  JournalState& journal = app.journal;
  journal.last_month = journal.last_day = 0;
  journal.new_month = journal.new_day = 0;
  CurrentTransaction& current = journal.current;
  // Has to come before the record is handed over in `held`, so that the interest screen gets the
  // packed codes.
  pack_bank_effects(current);
  const HeldTransaction held{current.record, current.allocation, current.comment,
                             current.comment_marked, journal.entry.number};
  // set_up_row notes the field again when this screen comes back.
  forget_field_shown(app);
  {
    // The inner block ends this object's life before the allocation screen is drawn again, so the
    // interest screen's row applies only while that screen runs.
    const LeaveQuestionRow question(app, kInterestQuestionRow, false);
    allocate_by_average_balance(app, held);
  }
  // A command left pending by the interest screen ends this one too, so nothing is redrawn over
  // what comes next.
  if (app.commands.pending != pending::kNone) return;
  draw_screen(app, at);
  set_up_row(app, at);
}

void extended_key(App& app, Position& at, bool& insert_mode) {
  Screen& screen = app.screen;
  const uint8_t scan = read_scan_code(app);
  // A key that set a command is already dealt with; its scan code must not also move the cursor or
  // edit the field.
  if (app.commands.pending != pending::kNone) return;
  const int property = property_at(app, at.place());
  switch (scan) {
    case key::kDown:
      move_down(app, at);
      set_up_row(app, at);
      break;
    case key::kUp:
      move_up(app, at);
      set_up_row(app, at);
      break;
    case key::kPgDn:
    case key::kPgUp:
      turn_page(app, at, scan == key::kPgDn);
      // Needed even when no page was turned: it reopens the field with the stored share.
      set_up_row(app, at);
      break;
    case key::kF6:
      // The table and the field are cleared together. With the field alone cleared, the old share
      // would stay in the totals and come back when the row is redrawn.
      if (property != 0) app.journal.current.allocation[property].amount = 0;
      field_clear(screen, kReverseAttribute);
      break;
    case key::kF3:
      if (app.journal.last_allocated_amount == 0 || property == 0) break;
      // Stored at once, so the totals include it before Enter. The sign and the name are checked
      // when Enter is pressed on the row.
      app.journal.current.allocation[property].amount = app.journal.last_allocated_amount;
      show_amount_edit_text(app, app.journal.last_allocated_amount);
      break;
    case key::kF2:
      // Compares the stored shares, so a total of 9900 against an amount of 10000 keeps the screen
      // open with the message.
      if (app.journal.current.allocation.total() == app.journal.current.record.amount) {
        leave_accepted(app);
      } else {
        show_message(screen, kMessageRow, kNotEqualMessage);
      }
      break;
    case key::kF9:
      allocate_interest_on_screen(app, at);
      break;
    default:
      edit_field(screen, FieldKey::scan(scan), insert_mode);
      break;
  }
}

void typed_key(App& app, uint8_t got, bool& insert_mode) {
  Screen& screen = app.screen;
  const TextField& field = screen.field;
  if (got == ' ') {
    field_delete(screen);
  } else if (got == '-' && field.cursor == field.first) {
    // A minus at the start of the field is inserted, not typed over the first digit: 125.00
    // becomes -125.00. When one already stands there the key does nothing, so the sign is not
    // doubled.
    if (text_at(screen, field.row, field.first, 1) != "-") field_insert(screen, '-');
  } else {
    edit_field(screen, FieldKey::typed(got), insert_mode);
  }
}

}  // namespace

void allocate_amount(App& app) {
  Screen& screen = app.screen;
  Position at;
  // Lives as long as the screen, so the editing mode carries over from one row to the next.
  bool insert_mode = false;
  const LeaveQuestionRow question(app, kMessageRow, false);
  draw_screen(app, at);
  set_up_row(app, at);
  while (app.commands.pending == pending::kNone) {
    // Shown again before each key, so the totals follow every change the last key made to the
    // table.
    show_totals(app);
    show_field_cursor(screen);
    // Read before the filter runs, because the filter can change the stored share; enter_row puts
    // this value back when the property has no name.
    const int32_t before = allocation_of(app, property_at(app, at.place()));
    const uint8_t got = allocation_amount_key_filter(app, property_at(app, at.place()));
    // Cleared after the key arrives and before it is handled: a message stays up until the next
    // key, and one put up by the handlers below is not wiped at once.
    clear_row_inner(screen, kMessageRow);
    if (is_enter_key(got)) {
      enter_row(app, at, before);
    } else if (got == key::kExtended) {
      extended_key(app, at, insert_mode);
    } else if (got == key::kEsc) {
      leave_kept(app);
    } else {
      typed_key(app, got, insert_mode);
    }
  }
}

}  // namespace morvane
