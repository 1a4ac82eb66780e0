/*
 * Computes the balances once on entry and then pages through that one result, so turning a page
 * never reads the journal again. The public function first runs the pass behind a notice, then
 * draws the parts that stay, then the first page of rows. After that its key loop redraws just the
 * rows of the page until some key leaves a pending command behind. The row constants keep these
 * areas apart, which is what lets a page be cleared without harm to the total, the warning or the
 * key hints.
 */
#include "balances/property_balances_screen.h"

#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/balance_lines.h"
#include "balances/property_pass.h"
#include "journal/money.h"
#include "journal/storage.h"
#include "lists/list_file.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr int kTotalRow = 1;
constexpr int kTotalCol = 14;
constexpr int kHeadingRow = 3;
constexpr int kFirstPageRow = 4;
// Rows 4 to 18 with 15 places a page, which stays clear of the rule on row 20.
constexpr int kLastPageRow = kFirstPageRow + kPropertyPageRows - 1;
constexpr int kRowCol = 15;
// Where the highlight of a negative balance starts. It has to match the place of the amount within
// the row text put at kRowCol, so the two move together.
constexpr int kAmountCol = 61;
constexpr int kReadingRow = 13;
constexpr int kWarningRow = 21;

std::string reading_notice(const App& app) {
  return "Now Reading " + std::to_string(journal_record_count(app.years.files.journal)) +
         " Transactions and Calculating";
}

// The notice has to go up before the pass, since nothing else is drawn until the journal has been
// read.
PropertyBalances read_balances(App& app) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::heading);
  show_title(screen, "PROPERTY BALANCES");
  clear_rows(screen, 1, 23);
  use_attribute(screen, Attribute::blink);
  put_text_centred(screen, reading_notice(app), kReadingRow);
  PropertyBalances balances = compute_property_balances(app.years.files);
  if (balances.any_negative()) {
    use_attribute(screen, Attribute::error);
    put_text_centred(screen, kNegativePropertyWarning, kWarningRow);
  }
  // Clears the notice's row alone: the warning on row 21 stays, and neither the frame nor a page
  // turn touches that row later.
  clear_rows(screen, kReadingRow, kReadingRow);
  return balances;
}

void show_frame(App& app, const PropertyBalances& balances) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::normal);
  draw_rule(screen, 20);
  put_text(screen,
           "PgUp = To Previous Property List Page          PgDn = To Next Property List Page", 22,
           0);
  put_text(screen,
           "Enter = To Bank Balance                                       F10 = To Main Menu", 23,
           0);
  use_attribute(screen, Attribute::heading);
  put_text(screen, all_properties_text(balances.all(), app.settings.currency), kTotalRow,
           kTotalCol);
  put_text(screen, "Property", kHeadingRow, 34);
  put_text(screen, "Balance", kHeadingRow, 65);
}

// Up to 15 rows from `first_place`, stopping after place 250.
void show_property_page(App& app, const PropertyBalances& balances, int first_place) {
  Screen& screen = app.screen;
  const ListImage& properties = app.lists.of(kPropertyList);
  const auto items = items_by_place(properties);
  use_attribute(screen, Attribute::menu_panel);
  for (int row = kFirstPageRow; row <= kLastPageRow; ++row) {
    // On the last page first_place is 241, so row 13 holds place 250 and row 14 would be place
    // 251, where the loop stops.
    const int place = first_place + row - kFirstPageRow;
    if (place > kListItemCount) break;
    // Places follow the list's display order while balances are kept by property number, so the
    // place must be turned into a number before the lookup.
    const int property = items[static_cast<std::size_t>(place)];
    if (property == 0) continue;  // a place no item claims
    const int64_t balance = balances.of(property);
    put_text(screen, property_row_text(properties, property, balance, app.settings.currency), row,
             kRowCol);
    if (balance < 0) {
      set_attributes(screen, row, kAmountCol, 1 + kAmountWidth,
                     attribute_of(screen, Attribute::error));
    }
  }
  use_attribute(screen, Attribute::normal);
}

// At the first or last page the page functions give back the same place, and nothing is redrawn.
// Otherwise the old rows are cleared first, because a page may leave rows unwritten and the
// previous page would show through.
void turn_page(App& app, const PropertyBalances& balances, int& first_place, int to) {
  if (to == first_place) return;
  first_place = to;
  clear_rows(app.screen, kFirstPageRow, kLastPageRow);
  show_property_page(app, balances, first_place);
}

}  // namespace

void show_property_balances(App& app) {
  Screen& screen = app.screen;
  const PropertyBalances balances = read_balances(app);
  show_frame(app, balances);
  int first_place = 1;
  show_property_page(app, balances, first_place);
  while (true) {
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEnter || got == key::kEsc) {
      app.commands.pending = pending::kBackToBankBalances;
      return;
    }
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    // read_scan_code may have turned a global key into a pending command. It is left as set for
    // the caller, and the page keys are not looked at.
    if (app.commands.pending != pending::kNone) return;
    if (scan == key::kPgUp)
      turn_page(app, balances, first_place, previous_property_page(first_place));
    if (scan == key::kPgDn) turn_page(app, balances, first_place, next_property_page(first_place));
  }
}

}  // namespace morvane
