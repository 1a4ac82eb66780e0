/*
 * Lets the user pick a range of transactions and a new date, then appends copies of the range to
 * the active year's journal or hands it to copy_to_another_year. repeat_prior_transactions runs
 * repeat_once, which moves between the first, last and date fields by the Step each one returns
 * and ends in choose_where_to_copy. The range is kept in app.journal.repeat and the date in
 * new_month and new_day, while app.journal.current is one shared buffer that displaying, checking
 * and copying overwrite in turn. So copy_within_year reads the range twice: once to learn whether
 * all of it fits, and again one transaction at a time as it writes.
 */
#include "journal/repeat_transactions.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/commands.h"
#include "app/main_menu.h"
#include "journal/copy_rules.h"
#include "journal/dates.h"
#include "journal/listing_block.h"
#include "journal/repeat_screen.h"
#include "journal/storage.h"
#include "journal/transaction_listing.h"
#include "journal/transaction_lookup.h"
#include "screen/field_edit.h"

namespace morvane {
namespace {

// The label "Transaction " is twelve characters long, so the number starts right behind it.
constexpr int kNumberColumn = 12;
constexpr int kFirstNumberRow = 4;
// A block is five rows, here 3 to 7 between the dotted lines on 2 and 8; the last one takes 11 to
// 15 between 10 and 16. The number rows must stay one below the block rows, because show_range_end
// writes the number at top_row + 1.
constexpr int kFirstBlockRow = 3;
constexpr int kLastNumberRow = 12;
constexpr int kLastBlockRow = 11;
constexpr int kLabelColumn = 5;
constexpr int kDateRow = 9;
constexpr int kFirstDateColumn = 57;
constexpr int kSecondDateColumn = 75;

constexpr char kDeletedRefused[] =
    "Deleted Items Cannot Be Copied, Choose Another Transaction Number";
constexpr char kLastBeforeFirst[] = "Last Transaction Cannot Be Before First Transaction";
constexpr char kChooseCopy[] =
    "Press ENTER for Copying to the Same Year or F2 for Copying to a Different Year";
constexpr char kConfirmOtherYear[] = "Copy Into Another Year's Files. (ESC = Go Back, F2 = Go On)";
constexpr char kCopyComplete[] = "Copying of Transactions Complete";
constexpr char kCopyStopped[] = "Copying of Transactions Stopped";

// A prompt or an outcome on the message row, without the beep of a failure.
void show_notice(Screen& screen, std::string_view text) {
  clear_row_inner(screen, kRepeatMessageRow);
  use_attribute(screen, Attribute::error);
  put_text_centred(screen, text, kRepeatMessageRow);
  use_attribute(screen, Attribute::normal);
}

// Draws only the fixed parts; the two transaction blocks are filled by show_range_end, and rows 20
// to 22 change when the date is asked for.
void draw_screen(App& app) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::normal);
  clear_rows(screen, 1, 23);
  show_title(screen, "REPEAT PRIOR TRANSACTIONS");
  put_text(screen, "First Transaction to be Repeated:", 1, kLabelColumn);
  for (int row : {2, 8, 10, 16}) put_text(screen, kDottedLine, row, 0);
  put_text(screen, "Transaction ", kFirstNumberRow, 0);
  put_text(screen, "Last Transaction to be Repeated:", kDateRow, kLabelColumn);
  put_text(screen, "Transaction ", kLastNumberRow, 0);
  box_message_row(screen, kRepeatMessageRow);
  show_lookup_help(app, LookupHelp::general);
}

// The transaction of `number` listed from `top_row` (five rows cleared
// first); whether it is one that may end the range.
enum class Shown { none, deleted, usable };
// Leaves the shown transaction in app.journal.current, replacing whatever was there. A deleted
// transaction is still listed, so the user sees what is being refused; a number that cannot be
// read is shown alone, and 0 as a blank.
Shown show_range_end(App& app, uint32_t number, int top_row) {
  Screen& screen = app.screen;
  clear_rows(screen, top_row, top_row + 4);
  const int number_row = top_row + 1;
  if (!transaction_exists(app, number) || !read_transaction(app, number)) {
    use_attribute(screen, Attribute::normal);
    put_text(screen, "Transaction ", number_row, 0);
    if (number != 0) put_text(screen, std::to_string(number), number_row, kNumberColumn);
    return Shown::none;
  }
  // read_transaction fills the record, special name and comment but not the separate bank effects,
  // which would otherwise still be those of an earlier transaction.
  unpack_bank_effects(app.journal.current);
  screen.current_row = static_cast<uint8_t>(top_row);
  list_transaction_block(app, number, ListingMode::screen);
  return app.journal.current.record.deleted() ? Shown::deleted : Shown::usable;
}

// After left a command is pending and the caller must return without touching it; back asks for
// the field before.
enum class Step { chosen, back, left };

// One end of the range: shown, then chosen by Enter on a transaction that
// is shown and may end the range.
Step choose_range_end(App& app, uint16_t& number, bool last_field) {
  Screen& screen = app.screen;
  CommandState& commands = app.commands;
  const int field_row = last_field ? kLastNumberRow : kFirstNumberRow;
  const int block_row = last_field ? kLastBlockRow : kFirstBlockRow;
  // The loop works on remembered_transaction and writes `number` only when the choice is accepted,
  // so leaving or going back keeps the earlier end of the range.
  commands.remembered_transaction = number;
  // Keeps the first pass from accepting the proposed number before the user has been asked.
  app.journal.lookup.chosen = kNotChosen;
  while (true) {
    const uint16_t shown_number = commands.remembered_transaction;
    const Shown shown = show_range_end(app, shown_number, block_row);
    if (shown == Shown::deleted) show_message(screen, kRepeatMessageRow, kDeletedRefused);
    if (app.journal.lookup.chosen == kShown && shown == Shown::usable) {
      // A range of one transaction is allowed: with first at 40, a last of 40 is taken and 39 is
      // refused.
      if (!last_field || shown_number >= app.journal.repeat.first) {
        number = shown_number;
        return Step::chosen;
      }
      show_message(screen, kRepeatMessageRow, kLastBeforeFirst);
    }
    // Set before asking: if it is still kShown on the next pass and the transaction is usable,
    // that number is taken. Any other value only shows the number and asks again.
    app.journal.lookup.chosen = kShown;
    // show_range_end has just cleared the row holding the number, so the field and its reverse
    // cells are laid over it on each pass.
    set_field(screen, field_row, kNumberColumn, kNumberColumn + kTransactionNumberCells - 1);
    set_attributes(screen, field_row, kNumberColumn, kTransactionNumberCells, kReverseAttribute);
    ask_transaction_number(app);
    if (commands.pending != pending::kNone) return Step::left;
    if (app.journal.lookup.chosen == kBackToFirstField) return Step::back;
  }
}

// A part is a position on the screen, 1 left and 2 right; whether it means month or day depends on
// month_first.
int date_column(int part) {
  return part == 1 ? kFirstDateColumn : kSecondDateColumn;
}

// The new date in both fields, in the order of the date setting.
void show_new_date(App& app) {
  Screen& screen = app.screen;
  const JournalState& journal = app.journal;
  const bool month_first = app.settings.month_first;
  const uint8_t parts[] = {month_first ? journal.new_month : journal.new_day,
                           month_first ? journal.new_day : journal.new_month};
  for (int part = 1; part <= 2; ++part) {
    set_field(screen, kDateRow, date_column(part), date_column(part) + 1);
    field_clear(screen, kReverseAttribute);
    const uint8_t value = parts[part - 1];
    if (value != 0) put_text(screen, std::to_string(value), kDateRow, date_column(part));
    set_attributes(screen, kDateRow, date_column(part), 2, kReverseAttribute);
  }
}

void draw_date_fields(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 20, 22);
  put_text(screen,
           "Enter Date for Transactions Being Created                      F7 = Today's Date", 20,
           0);
  put_text(screen, "ESC = Up a Field", 22, 64);
  // Each label ends where its field begins, so the fields stay put in either order: 46 + 11 = 57
  // and 66 + 9 = 75 with the month first, 48 + 9 = 57 and 64 + 11 = 75 with the day first.
  if (app.settings.month_first) {
    put_text(screen, "New Month: ", kDateRow, 46);
    put_text(screen, "New Day: ", kDateRow, 66);
  } else {
    put_text(screen, "New Day: ", kDateRow, 48);
    put_text(screen, "New Month: ", kDateRow, 64);
  }
  show_new_date(app);
}

// F7: today's date line; a second F7 takes today as the new date when the
// active year has it. True when it was taken.
bool take_todays_date(App& app) {
  Screen& screen = app.screen;
  const CalendarDate today = app.journal.today = app.clock.today();
  show_notice(screen, todays_date_line(today, app.settings.month_first));
  const uint8_t got = read_key(screen);
  clear_row_inner(screen, kRepeatMessageRow);
  // Any key but a second F7 just takes the line down; it is used up here and does not reach the
  // date field.
  if (got != key::kExtended || read_scan_code(app) != key::kF7) return false;
  // On 29 February with an active year that is not a leap year, the date is refused and the fields
  // keep what they had.
  if (!is_date_of_year(today.month, today.day, app.years.files.leap_year)) {
    show_message(screen, kRepeatMessageRow, kInvalidDateMessage);
    return false;
  }
  app.journal.new_month = static_cast<uint8_t>(today.month);
  app.journal.new_day = static_cast<uint8_t>(today.day);
  show_new_date(app);
  return true;
}

// Enter on a date part: whether the part was taken.
bool take_date_part(App& app, int part) {
  Screen& screen = app.screen;
  JournalState& journal = app.journal;
  // The typed digits are held nowhere but in the screen cells, so the value is read back from
  // there.
  const int value = two_digit_value(text_at(screen, kDateRow, date_column(part), 2));
  // The part already stored is passed along with the new value, so that a day can be judged
  // against its month. Nothing is stored unless the outcome is an accepted one.
  switch (check_date_part(part, app.settings.month_first, value, journal.new_month, journal.new_day,
                          app.years.files.leap_year)) {
    case DateOutcome::month_accepted:
      journal.new_month = static_cast<uint8_t>(value);
      return true;
    case DateOutcome::day_accepted:
      journal.new_day = static_cast<uint8_t>(value);
      return true;
    case DateOutcome::not_a_valid_date:
      show_message(screen, kRepeatMessageRow, kInvalidDateMessage);
      return false;
    case DateOutcome::refused:
      return false;
  }
  return false;
}

// Makes date part `part` the current text field, the cursor on its first
// cell; returns the part.
int enter_date_part(Screen& screen, int part) {
  const int first = date_column(part);
  set_field(screen, kDateRow, first, first + 1);
  TextField& field = screen.field;
  field.cursor = field.first;
  field.end = field.first;
  // The end is the cell after the last character, but no further than the field's last cell. In
  // columns 57 and 58, an empty field gives 57, while "7" and "12" both give 58.
  for (int col = field.first; col <= field.last; ++col) {
    if (screen.display.character(kDateRow, col) > ' ')
      field.end = static_cast<uint8_t>(std::min<int>(col + 1, field.last));
  }
  return part;
}

// Other keys, letters among them, are dropped before they can change the field. An extended key
// must pass, since its scan code is still to be read.
bool passes_to_date_field(uint8_t got) {
  return got == key::kExtended || got == key::kBackspace || got == key::kEsc || got == ' ' ||
         is_digit_key(got) || is_enter_key(got);
}

Step enter_new_date(App& app) {
  Screen& screen = app.screen;
  draw_date_fields(app);
  int part = enter_date_part(screen, 1);
  while (true) {
    show_field_cursor(screen);
    const uint8_t got = read_field_key(screen);
    if (!passes_to_date_field(got)) continue;
    // Starts false for each key, so no insert state carries over from one key to the next.
    bool insert_mode = false;
    if (is_enter_key(got)) {
      // Refused or taken, the next digits are typed over the whole field.
      screen.field.cursor = screen.field.first;
      if (!take_date_part(app, part)) continue;
      if (part == 2) return Step::chosen;
      part = enter_date_part(screen, 2);
    } else if (got == key::kEsc) {
      // Esc goes back one part at a time; a first part already accepted stays stored and on the
      // screen.
      if (part == 1) return Step::back;
      part = enter_date_part(screen, 1);
    } else if (got == key::kExtended) {
      // Read for every extended key, used here or not, or its second half would be taken for the
      // next key.
      const uint8_t scan = read_scan_code(app);
      if (app.commands.pending != pending::kNone) return Step::left;
      if (scan == key::kF6) field_clear(screen, kReverseAttribute);
      if (scan == key::kF7 && take_todays_date(app)) return Step::chosen;
      if (scan == key::kLeft || scan == key::kRight || scan == key::kDel)
        edit_field(screen, FieldKey::scan(scan), insert_mode);
    } else {
      edit_field(screen, FieldKey::typed(got), insert_mode, Typing::overwrite);
    }
  }
}

const char* shortage_message(CopyShortage shortage) {
  switch (shortage) {
    case CopyShortage::transactions:
      return kTransactionLimitMessage;
    case CopyShortage::breakdown:
      return kBreakdownFullMessage;
    case CopyShortage::special:
      return kSpecialFullMessage;
    case CopyShortage::comment:
      return kCommentFullMessage;
    case CopyShortage::none:
      break;
  }
  return "";
}

// Taken afresh for each copy, because every successful write moves these numbers on.
NextRecords next_records_of(const DataFileSet& files) {
  return {files.next_journal, files.next_special, files.next_comment, files.next_breakdown};
}

// Reuses the two range blocks, so the source range disappears from the screen and
// app.journal.current ends on the last copy.
void show_new_transactions(App& app, uint32_t first_new, uint32_t last_new) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 1);
  put_text(screen, "First New Transaction is:", 1, kLabelColumn);
  show_range_end(app, first_new, kFirstBlockRow);
  // This row still holds the old label and the date fields.
  clear_rows(screen, kDateRow, kDateRow);
  put_text(screen, "Last New Transaction is:", kDateRow, kLabelColumn);
  show_range_end(app, last_new, kLastBlockRow);
}

// The copies appended to the active year's journal. Whether the whole range
// fits is known before the first is written; a write that fails stops the
// copy at once.
void copy_within_year(App& app) {
  CommandState& commands = app.commands;
  DataFileSet& files = app.years.files;
  const RepeatState& repeat = app.journal.repeat;
  const auto sources = read_range(app, repeat.first, repeat.last);
  if (!sources) {
    show_and_acknowledge(app, kCopyStopped);
    commands.pending = pending::kMainMenu;
    return;
  }
  // Counts with the same mode and next numbers as the loop below, so a shortage is reported while
  // the journal is still unchanged.
  const CopyShortage shortage =
      check_copies_fit(*sources, CopyMode::normal, next_records_of(files));
  if (shortage != CopyShortage::none) {
    show_and_acknowledge(app, shortage_message(shortage));
    commands.pending = pending::kMainMenu;
    return;
  }
  // Kept because next_journal moves with each write: starting at 121, three copies leave it at
  // 124, and the new range is shown as 121 to 123.
  const uint32_t first_new = files.next_journal;
  // The end of the range is fixed beforehand, so copies appended right behind it are not copied
  // again. The counter is wider than the 16-bit ends and cannot wrap at the highest number.
  for (uint32_t t = repeat.first; t <= repeat.last; ++t) {
    // Read again although read_range has read it, since the shared buffer now holds another
    // transaction or the previous copy.
    if (!read_whole_transaction(app, t)) {
      show_and_acknowledge(app, kCopyStopped);
      commands.pending = pending::kMainMenu;
      return;
    }
    if (!is_copied(app.journal.current.record, CopyMode::normal)) continue;
    // Changes the buffer in place; the source record in the file is left alone, as the write below
    // goes to the next free number.
    prepare_copy(app.journal.current, CopyMode::normal, app.journal.new_month, app.journal.new_day,
                 next_records_of(files));
    // The action is named because write_transaction would otherwise log a record at next_journal
    // as entered. On success it advances next_journal, which gives the next copy its place.
    if (!write_transaction(app, files.next_journal, ChangeAction::repeated)) {
      // write_transaction has already shown the cause and waited for a key. Copies written before
      // this one stay in the journal.
      show_and_acknowledge(app, kCopyStopped);
      commands.pending = pending::kMainMenu;
      return;
    }
  }
  show_new_transactions(app, first_new, files.next_journal - 1);
  clear_rows(app.screen, 20, 22);
  show_notice(app.screen, kCopyComplete);
  // Set before the key is read, so the main menu follows unless Esc asks for another round.
  commands.pending = pending::kMainMenu;
  hide_cursor(app.screen);
  const uint8_t got = read_key(app.screen);
  if (got == key::kEsc) commands.pending = pending::kRepeatTransactions;
  if (got == key::kExtended) read_scan_code(app);
}

// F2 twice sends the range to another year; Esc starts the screen again.
void choose_where_to_copy(App& app) {
  Screen& screen = app.screen;
  CommandState& commands = app.commands;
  hide_cursor(screen);
  show_notice(screen, kChooseCopy);
  while (true) {
    const uint8_t got = read_key(screen);
    if (got == key::kEsc) {
      commands.pending = pending::kRepeatAgain;
      return;
    }
    if (got == key::kEnter) {
      copy_within_year(app);
      return;
    }
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    // Reading the scan code can itself make a command pending; that command then takes precedence
    // over the copy.
    if (commands.pending != pending::kNone) return;
    if (scan == key::kF2) break;
  }
  show_notice(screen, kConfirmOtherYear);
  // Enter does nothing here, so the keystroke that copies within the year cannot confirm the other
  // year.
  while (true) {
    const uint8_t got = read_key(screen);
    if (got == key::kEsc) {
      clear_row_inner(screen, kRepeatMessageRow);
      clear_rows(screen, 21, 21);
      commands.pending = pending::kRepeatAgain;
      return;
    }
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    if (commands.pending != pending::kNone) return;
    if (scan == key::kF2) {
      clear_row_inner(screen, kRepeatMessageRow);
      copy_to_another_year(app);
      return;
    }
  }
}

// One pass through the screen. It returns when a command is pending or once choose_where_to_copy
// is done, and the caller decides whether to start again.
void repeat_once(App& app) {
  RepeatState& repeat = app.journal.repeat;
  repeat.first = 1;
  draw_screen(app);
  enum class Field { first, last, date } field = Field::first;
  while (true) {
    Step step = Step::chosen;
    switch (field) {
      case Field::first:
        // Going back from the first field has no case of its own: the field stays the same and is
        // asked for again.
        step = choose_range_end(app, repeat.first, false);
        if (step == Step::chosen) field = Field::last;
        break;
      case Field::last:
        // Proposes the last number used before, raised if it lies below the new start: with first
        // 40 and an old last of 12, 40 is offered.
        repeat.last = std::max(repeat.last, repeat.first);
        step = choose_range_end(app, repeat.last, true);
        if (step == Step::chosen) field = Field::date;
        if (step == Step::back) field = Field::first;
        break;
      case Field::date:
        step = enter_new_date(app);
        if (step == Step::back) {
          // The date prompts were written over rows 20 to 22, so the general help is drawn again
          // for the number field.
          show_lookup_help(app, LookupHelp::general);
          field = Field::last;
        }
        if (step == Step::chosen) {
          choose_where_to_copy(app);
          return;
        }
        break;
    }
    if (step == Step::left) return;
  }
}

}  // namespace

bool read_whole_transaction(App& app, uint32_t number) {
  CurrentTransaction& current = app.journal.current;
  current.special_name.clear();
  current.comment.clear();
  // read_transaction does not touch the allocation, and it is loaded below only for an allocated
  // record; without this, the shares of an earlier transaction would go into the copy of an
  // unallocated one.
  current.allocation.clear();
  if (!read_transaction(app, number)) return false;
  if (current.record.allocated()) load_allocation(app);
  return true;
}

// Overwrites app.journal.current as it goes. A range with first above last gives an empty list,
// which is not the same as the nothing returned for a failed read.
std::optional<std::vector<CopySource>> read_range(App& app, uint32_t first, uint32_t last) {
  std::vector<CopySource> sources;
  for (uint32_t t = first; t <= last; ++t) {
    if (!read_whole_transaction(app, t)) return std::nullopt;
    sources.push_back(copy_source_of(app.journal.current));
  }
  return sources;
}

void show_and_acknowledge(App& app, std::string_view message) {
  show_message(app.screen, kRepeatMessageRow, message);
  acknowledge_key(app.screen);
}

void repeat_prior_transactions(App& app) {
  CommandState& commands = app.commands;
  while (true) {
    // kRepeatAgain is used up here, so it restarts the screen once. Any other pending command,
    // even one set before the call, ends the loop and is left for the caller.
    if (commands.pending == pending::kRepeatAgain) commands.pending = pending::kNone;
    if (commands.pending != pending::kNone) return;
    repeat_once(app);
  }
}

}  // namespace morvane
