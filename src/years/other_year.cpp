/*
 * Lets the user scroll to another year and hands back that year with its drive code. Arrow keys
 * change a local year, show_year redraws its line, and Enter returns it once the year list gives
 * it a drive. The active year supplies the starting point and is not changed.
 */
#include "years/other_year.h"

#include "app/app.h"
#include "app/commands.h"
#include "app/main_menu.h"

namespace morvane {
namespace {

constexpr int kYearRow = 12;
constexpr int kYearLineColumn = 19;
constexpr int kMessageRow = 18;

constexpr char kNoDriveShown[] =
    "No Data Drive Designated for This Year - See Change To Another Year";
constexpr char kNoDriveRefused[] =
    "No Data Drive Designated for This Year || F5 = Change To Another Year";
constexpr char kTotalDuplication[] =
    "Deleted Items, old Check Numbers, Dates and Bank Reconciliation will be Sent";

uint8_t drive_of(const App& app, int year) {
  return drive_code_at(app.years.year_list, index_of_year(year));
}

void show_year(App& app, int year) {
  Screen& screen = app.screen;
  const uint8_t drive = drive_of(app, year);
  put_text(screen, chooser_year_line(year, drive), kYearRow, kYearLineColumn);
  if (drive == kNoDrive) show_message(screen, kMessageRow, kNoDriveShown);
}

}  // namespace

std::optional<OtherYear> choose_other_year(App& app, OtherYearUse use, bool* total_duplication) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::normal);
  put_text(screen,
           "\x18 or \x19 = Scroll through Year List                       ENTER = Commence Copying",
           22, 0);
  int year = other_year_start(app.years.files.year, use);
  // True at first so that the opening pass draws the year line. Later passes redraw only after an
  // arrow key: redrawing each time would replace Enter's refusal with show_year's own message on
  // the same row.
  bool moved = true;
  while (true) {
    if (moved) show_year(app, year);
    moved = false;
    hide_cursor(screen);
    const uint8_t got = read_key(screen);
    clear_row_inner(screen, kMessageRow);
    if (got == key::kEsc) {
      app.commands.pending = pending::kRepeatAgain;
      return std::nullopt;
    }
    if (got == key::kEnter) {
      if (const uint8_t drive = drive_of(app, year); drive != kNoDrive) {
        return OtherYear{year, drive};
      }
      show_message(screen, kMessageRow, kNoDriveRefused);
      continue;
    }
    if (got != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    // A command left pending by read_scan_code takes over from the scroll, so no year is returned.
    if (app.commands.pending != pending::kNone) return std::nullopt;
    if (scan == key::kDown || scan == key::kUp) {
      year = scroll_year(year, scan == key::kDown ? 1 : -1);
      moved = true;
    }
    // Without a flag to set, F8 does nothing. Once set, the flag survives further scrolling, as no
    // key here clears it.
    if (scan == key::kF8 && use == OtherYearUse::send_transactions && total_duplication) {
      *total_duplication = true;
      show_message(screen, kMessageRow, kTotalDuplication);
    }
  }
}

}  // namespace morvane
