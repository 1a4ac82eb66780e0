#include "years/years.h"

#include <algorithm>

#include "app/app.h"
#include "years/data_files.h"
#include "years/year_list.h"

namespace morvane {
namespace {

constexpr int kActiveRow = 10;
constexpr int kDriveColumn = 55;

void draw_chooser(Screen& screen) {
  use_attribute(screen, Attribute::normal);
  show_title(screen, "CHOOSE ACCOUNTING YEAR");
  show_bottom_line(screen, "YEAR TO BE CHOSEN");
  draw_rule(screen, 19);
  put_text(screen, "Enter Destination Drive Letter (precede with 'alt' for subdirectory 'MVN')", 20,
           0);
  put_text(screen,
           "\x18 = To Earlier Year         \x19 = To Later Year       F6 = Erase Drive Designation",
           21, 0);
  put_text(screen, "Enter = Choose Active Year", 22, 0);
  draw_box(screen, 3, 17, 17, 63, LineStyle::single);
  use_attribute(screen, Attribute::name_line);
  put_text(screen, "Active Year \x10\x10\x10", kActiveRow, 0);
  put_text(screen, "\x11\x11\x11 Active Year", kActiveRow, 65);
  use_attribute(screen, Attribute::normal);
  show_cursor_at(screen, kActiveRow, kDriveColumn);
}

// The active year on row 10, with up to three years before it above and
// three after it below.
void draw_year_lines(Screen& screen, const YearList& list) {
  clear_window(screen, 4, 16, 18, 62);
  use_attribute(screen, Attribute::box_interior);
  for (int row = 4; row <= 16; ++row)
    set_attributes(screen, row, 18, 45, attribute_of(screen, Attribute::box_interior));
  int index = active_year_index(list);
  for (int offset = -3; offset <= 3; ++offset) {
    int year = year_of_index(index + offset);
    if (year < kFirstYear || year > kLastYear) continue;
    put_text(screen, chooser_year_line(year, drive_code_at(list, index + offset)),
             kActiveRow + 2 * offset, 19);
  }
  use_attribute(screen, Attribute::normal);
}

void adopt_active_year(YearState& years) {
  int index = active_year_index(years.year_list);
  years.active_year = year_of_index(index);
  years.active_drive = drive_code_at(years.year_list, index);
}

// Another copy of the program may have saved the year list since this one
// read it: this visit's changes are applied to the file as it is now, and
// the copy in memory becomes what was saved.
void save_year_list(App& app, const YearList& before_visit) {
  YearList merged;
  bool saved = app.drives.update_file("MVND", kYearListSize, [&](std::vector<uint8_t>& bytes) {
    YearList on_disk;
    std::copy(bytes.begin(), bytes.end(), on_disk.bytes.begin());
    merged = merge_year_list_changes(before_visit, app.years.year_list, on_disk);
    std::copy(merged.bytes.begin(), merged.bytes.end(), bytes.begin());
  });
  if (saved) {
    app.years.year_list = merged;
    return;
  }
  // The designation would otherwise be lost at the next start without a word.
  show_message(app.screen, 23, "Error Writing Year File");
  acknowledge_key(app.screen);
  clear_rows(app.screen, 23, 23);
}

// A visit that changed nothing leaves the file alone (it may be on a disk
// that cannot be written) and takes in what another copy saved meanwhile,
// as a save would have.
void take_in_year_list(App& app, const YearList& before_visit) {
  File file = app.drives.open("MVND", OpenMode::read_only);
  YearList on_disk;
  const auto size = static_cast<long>(on_disk.bytes.size());
  if (!file.is_open() || file.read(on_disk.bytes.data(), on_disk.bytes.size()) != size) return;
  app.years.year_list = merge_year_list_changes(before_visit, app.years.year_list, on_disk);
}

bool load_all_lists(App& app, YearOpening opening) {
  for (ListKind kind : {kPropertyList, kAccountList, kPayorPayeeList}) {
    app.lists.current_kind = kind;
    if (!load_list(app, opening)) return false;
  }
  return true;
}

// Names, lists and journal files of the active year; from the start again
// whenever the user moves to another year on the way.
void load_year_data(App& app, YearOpening opening) {
  do {
    build_data_file_names(app);
  } while (!load_all_lists(app, opening));
}

}  // namespace

void choose_year(App& app) {
  Screen& screen = app.screen;
  YearList& list = app.years.year_list;
  clear_rows(screen, 1, 23);
  close_journal_files(app.years.files);
  draw_chooser(screen);
  keep_active_index_in_range(list);
  const YearList before_visit = list;
  while (true) {
    draw_year_lines(screen, list);
    uint8_t got = read_key(screen);
    uint8_t scan = got == key::kExtended ? read_key(screen) : 0;
    clear_rows(screen, 23, 23);
    ChooserResult result = apply_chooser_key(list, got, scan);
    if (result == ChooserResult::chosen) break;
    if (result == ChooserResult::refused) {
      use_attribute(screen, Attribute::error);
      put_text(screen, "Cannot Select Year Until Disk Drive is Designated for Year's Data", 23, 0);
      use_attribute(screen, Attribute::normal);
    }
  }
  adopt_active_year(app.years);
  if (list.bytes == before_visit.bytes) {
    take_in_year_list(app, before_visit);
  } else {
    save_year_list(app, before_visit);
  }
}

void open_active_year(App& app) {
  if (app.startup.choose_year) choose_year(app);
  adopt_active_year(app.years);
  if (app.years.active_drive == kNoDrive) choose_year(app);
  load_year_data(app, YearOpening::at_startup);
}

void change_to_another_year(App& app) {
  choose_year(app);
  load_year_data(app, YearOpening::after_change);
}

}  // namespace morvane
