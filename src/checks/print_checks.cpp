#include "checks/print_checks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_menu.h"
#include "checks/check_format.h"
#include "checks/check_lines.h"
#include "checks/check_setup.h"
#include "journal/listing_block.h"
#include "journal/storage.h"
#include "journal/transaction_listing.h"
#include "journal/transaction_lookup.h"
#include "lists/addresses.h"

namespace morvane {
namespace {

constexpr int kMessageRow = 18;
constexpr int kFormatLabelRow = 1;
constexpr int kFormatLabelColumn = 59;
constexpr int kFieldFirst = 12;
constexpr int kFieldLast = kFieldFirst + kTransactionNumberCells - 1;

constexpr char kNotFunctioning[] = "Printer Is Not Functioning";
constexpr char kComplete[] = "Printing of Checks is Complete";
constexpr char kDeletedChoice[] =
    "Checks for Deleted Items Cannot Be Printed, Choose Another Transaction Number";
constexpr char kLastBeforeFirst[] =
    "Last Transaction Cannot Be Before First, Choose Another Transaction Number";
constexpr char kMoreRefused[] = "More Transactions Not Printed - Press any Key";
constexpr char kWakeUp[] = "\x08";
// The transactions a skipping run did not print, listed over the range's rows.
constexpr int kRefusalHeadingRow = 1;
constexpr int kFirstRefusalRow = 2;
constexpr int kLastRefusalRow = 16;
constexpr char kLineEnd[] = "\r\n";

// A number field and the rows its transaction is shown in.
struct NumberField {
  int row;
  int block_row;
};
constexpr NumberField kFirstField{4, 3};
constexpr NumberField kLastField{12, 11};

void draw_screen(App& app, bool user_format) {
  Screen& screen = app.screen;
  hide_cursor(screen);
  use_attribute(screen, Attribute::normal);
  clear_rows(screen, 1, 23);
  show_title(screen, "PRINT CHECKS");
  box_message_row(screen, kMessageRow);
  show_lookup_help(app, LookupHelp::general);
  put_text(screen, "F9 = Change Check Format", 21, 56);
  put_text(screen, user_format ? "User Check Format" : "Standard Check Format", kFormatLabelRow,
           kFormatLabelColumn);
  for (int row : {2, 8, 10, 16}) put_text(screen, kDottedLine, row, 0);
  use_attribute(screen, Attribute::prompt);
  put_text(screen, "First Transaction for a Check:", 1, 5);
  put_text(screen, "Last Transaction for a Check:", 9, 5);
  use_attribute(screen, Attribute::box_interior);
  put_text(screen, "Transaction ", kFirstField.row, 0);
  put_text(screen, "Transaction ", kLastField.row, 0);
  use_attribute(screen, Attribute::normal);
}

// The field's four cells: the number as the listing block shows it, or
// empty cells for 0.
void show_number_field(Screen& screen, int row, uint32_t number) {
  use_attribute(screen, Attribute::normal);
  fill_cells(screen, row, kFieldFirst, kFieldLast + 1, number == 0 ? 0 : ' ');
  if (number != 0) put_text(screen, std::to_string(number), row, kFieldFirst);
  set_attributes(screen, row, kFieldFirst, kTransactionNumberCells, kReverseAttribute);
}

void show_transaction(App& app, const NumberField& field, uint32_t number) {
  Screen& screen = app.screen;
  clear_rows(screen, field.block_row, field.block_row + kListingBlockRows - 2);
  screen.current_row = static_cast<uint8_t>(field.block_row);
  list_transaction_block(app, number, ListingMode::screen);
}

enum class Pick { chosen, back, leave };

// Asks for a transaction in `field` until one that can start (or end) the
// range is shown and chosen with a second Enter; `first` is the range's
// first transaction when the last is asked for, 0 otherwise.
Pick pick_transaction(App& app, const NumberField& field, uint32_t& number, uint32_t first) {
  Screen& screen = app.screen;
  CommandState& commands = app.commands;
  TransactionLookup& lookup = app.journal.lookup;
  commands.remembered_transaction = static_cast<uint16_t>(number);
  lookup.chosen = kNotChosen;
  while (true) {
    show_number_field(screen, field.row, commands.remembered_transaction);
    set_field(screen, field.row, kFieldFirst, kFieldLast);
    ask_transaction_number(app);
    if (commands.pending != pending::kNone) return Pick::leave;
    if (lookup.chosen == kBackToFirstField) return Pick::back;
    const uint32_t shown = commands.remembered_transaction;
    if (!transaction_exists(app, shown) || !read_transaction(app, shown)) continue;
    const bool entered = is_enter_key(screen.last_key);
    const char* refusal = app.journal.current.record.deleted() ? kDeletedChoice
                          : shown < first                      ? kLastBeforeFirst
                                                               : nullptr;
    if (entered && lookup.chosen == kShown && refusal == nullptr) {
      number = shown;
      return Pick::chosen;
    }
    show_transaction(app, field, shown);
    if (entered && refusal != nullptr) show_message(screen, kMessageRow, refusal);
    lookup.chosen = refusal == nullptr ? kShown : kNotChosen;
  }
}

// The envelope address of payor/payee `payor`: 120 bytes, or none.
std::vector<uint8_t> address_of(App& app, int payor) {
  if (payor < 1 || payor > kListItemCount) return {};
  DataFileSet& files = app.years.files;
  const int slot = address_slot(files.address_index, payor, files.address.length());
  if (slot == 0) return {};
  const AddressRecord record = read_address(files.address, slot);
  return {record.begin(), record.end()};
}

// One check for the current transaction, line by line; false when the
// printer did not take a line.
bool print_check(App& app, uint32_t number, int32_t amount, const CheckFormat& format) {
  const CurrentTransaction& transaction = app.journal.current;
  const CheckSettings settings{app.settings.month_first, app.settings.currency,
                               app.years.files.year_two_digits};
  const std::vector<uint8_t> address = address_of(app, transaction.record.payor_payee);
  const CheckTexts texts = check_texts(transaction, number, amount, app.lists, address, settings);
  for (const std::string& line : check_lines(format, texts)) {
    if (!app.printer.write(line + kLineEnd)) return false;
    clear_row_inner(app.screen, kMessageRow);
  }
  return true;
}

// The refusals of a run, and whether Alt+S at one of them let the run go
// on past the rest without a key each.
struct RunRefusals {
  std::vector<RefusedCheck> refused;
  bool skipping = false;
};

// A refusal's message and its key; Alt+S skips the refusals still to come.
void acknowledge_refusal(App& app, const std::string& message, RunRefusals& refusals) {
  Screen& screen = app.screen;
  show_message(screen, kMessageRow, message);
  if (read_key(screen) != key::kExtended) return;
  refusals.skipping = read_key(screen) == alt_letter_scan_code('S');
}

// The run over first..last; false when the printer failed.
bool print_range(App& app, uint32_t first, uint32_t last, const CheckFormat& format,
                 RunRefusals& refusals) {
  Screen& screen = app.screen;
  hide_cursor(screen);
  // The warning stays on the screen while a printer that is not ready holds the first write.
  show_message(screen, kMessageRow, kNotFunctioning);
  if (!app.printer.write(kWakeUp)) return false;
  clear_row_inner(screen, kMessageRow);
  for (uint32_t number = first; number <= last; ++number) {
    if (key_waiting(screen)) {
      acknowledge_key(screen);
      break;
    }
    if (!read_transaction(app, number)) continue;
    const CheckDecision decision = decide_check(app.journal.current.record);
    if (decision.refusal != CheckRefusal::none) {
      refusals.refused.push_back({number, decision.refusal});
      if (!refusals.skipping) {
        acknowledge_refusal(app, refusal_message(decision.refusal, number, app.settings.currency),
                            refusals);
      }
      continue;
    }
    if (!print_check(app, number, decision.amount, format)) return false;
  }
  return true;
}

// Over the range's rows, a page at a time, so that every transaction a
// skipping run did not print is seen. False when a global key left.
bool list_refusals(App& app, const RunRefusals& refusals) {
  Screen& screen = app.screen;
  if (!refusals.skipping) return true;
  const auto pages = refused_check_pages(refusals.refused, app.settings.currency,
                                         kLastRefusalRow - kFirstRefusalRow + 1);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    clear_rows(screen, 1, kLastRefusalRow);
    use_attribute(screen, Attribute::prompt);
    put_text(screen, "Transactions Not Printed:", kRefusalHeadingRow, 5);
    use_attribute(screen, Attribute::normal);
    int row = kFirstRefusalRow;
    for (const std::string& line : pages[page]) put_text(screen, line, row++, 0);
    if (page + 1 == pages.size()) break;
    show_message(screen, kMessageRow, kMoreRefused);
    hide_cursor(screen);
    if (read_key(screen) == key::kExtended) read_scan_code(app);
    if (app.commands.pending != pending::kNone) return false;
  }
  return true;
}

// After a run: the transactions it skipped, its outcome, and a key. Enter
// leaves for the menu.
void end_of_run(App& app, bool printed, const RunRefusals& refusals) {
  Screen& screen = app.screen;
  if (!list_refusals(app, refusals)) return;
  show_message(screen, kMessageRow, printed ? kComplete : kNotFunctioning);
  hide_cursor(screen);
  const uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got == key::kEnter) app.commands.pending = pending::kMainMenu;
  if (got == key::kExtended) read_scan_code(app);
}

}  // namespace

void print_checks(App& app) {
  CommandState& commands = app.commands;
  uint32_t last = 0;
  while (true) {
    CheckFormat working = stored_check_format(app.lists.of(kPropertyList));
    const CheckFormat format = printing_format(working);
    draw_screen(app, user_format_prints(working));
    uint32_t first = commands.remembered_transaction;
    Pick pick = Pick::back;
    while (pick == Pick::back) {
      pick = pick_transaction(app, kFirstField, first, 0);
      if (pick != Pick::chosen) break;
      last = std::max(last, first);
      pick = pick_transaction(app, kLastField, last, first);
    }
    if (commands.pending == pending::kCheckFormat) {
      commands.pending = pending::kNone;
      setup_check_format(app, working);
      if (commands.pending != pending::kNone) return;
      continue;
    }
    if (pick != Pick::chosen) return;
    RunRefusals refusals;
    const bool printed = print_range(app, first, last, format, refusals);
    app.printer.end_job();
    end_of_run(app, printed, refusals);
    if (commands.pending != pending::kNone) return;
  }
}

}  // namespace morvane
