// "Copy Other ..." in a list's recovery menu: the list file (and, for the
// payor/payee list, on request the address file) copied from another
// year's data set, byte for byte through the file layer and put in place
// whole. The recovery menu then tries the load again.
#include <array>
#include <string>

#include "app/app.h"
#include "app/commands.h"
#include "lists/list_file.h"
#include "years/data_files.h"
#include "years/other_year.h"

namespace morvane {
namespace {

constexpr int kMessageRow = 18;
constexpr int kScrollHelpRow = 22;

constexpr char kSameYear[] =
    "Same Year Has Been Designated as Both Source and Destination = Try Again";
constexpr char kAskAddressCopy[] = "Press F7 to Copy Payor/Payee Address File From Same Source";
constexpr char kAccountUnreadable[] = "Error in Reading New Account File";

void draw_copy_screen(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  use_attribute(screen, Attribute::normal);
  box_message_row(screen, kMessageRow);
  use_attribute(screen, Attribute::menu_panel);
  put_text_centred(screen, "To Copy List To", 6);
  put_text_centred(screen, app.years.files.bottom_line, 8);
  put_text_centred(screen, "From (Enter Source Year):", 10);
  use_attribute(screen, Attribute::normal);
}

void refuse_copy(App& app, const std::string& source) {
  show_message(app.screen, kMessageRow, "Cannot Copy " + source + " - Press Any Key");
  acknowledge_key(app.screen);
}

// The source's bytes as the whole new destination, with the source's date
// and time as a copy keeps them. False after the failure has been shown.
bool copy_file(App& app, const std::string& source, const std::string& destination) {
  File from = app.drives.open(source, OpenMode::read_only);
  StagedFile to;
  if (from.is_open()) to = app.drives.stage_file(destination);
  bool ok = to.is_open() && copy_to_end(from, to.file()) == CopyResult::copied;
  if (auto when = from.modification_time(); ok && when) ok = to.file().set_modification_time(*when);
  if (ok && to.install()) return true;
  refuse_copy(app, source);
  return false;
}

// The statement dates belong to the source year's bank statements: the new
// year's list starts without them. A source too short to be a whole list is
// not copied.
void copy_account_list(App& app, const std::string& source, const std::string& destination) {
  File from = app.drives.open(source, OpenMode::read_only);
  if (!from.is_open()) {
    refuse_copy(app, source);
    return;
  }
  ListImage image{};
  if (from.read(image.data(), image.size()) != static_cast<long>(image.size())) {
    // In place of the year scroll's help, none of which is left after it.
    clear_rows(app.screen, kScrollHelpRow, kScrollHelpRow);
    use_attribute(app.screen, Attribute::error);
    put_text(app.screen, kAccountUnreadable, kScrollHelpRow, 0);
    use_attribute(app.screen, Attribute::normal);
    acknowledge_key(app.screen);
    return;
  }
  clear_statement_dates(image);
  if (!app.drives.replace_file(destination, image.data(), image.size())) refuse_copy(app, source);
}

void offer_address_copy(App& app, const DataFileNames& source) {
  Screen& screen = app.screen;
  clear_rows(screen, 3, 23);
  box_message_row(screen, 17);
  show_message(screen, 17, kAskAddressCopy);
  hide_cursor(screen);
  if (read_key(screen) != key::kExtended || read_key(screen) != key::kF7) return;
  box_message_row(screen, kMessageRow);
  copy_file(app, source.names[static_cast<int>(DataFile::address)],
            app.years.files.name(DataFile::address));
}

void copy_from_year(App& app, const OtherYear& other) {
  const ListKind kind = app.lists.current_kind;
  const DataFile file = list_file_of(kind);
  const DataFileNames source = data_file_names(other.year, other.drive);
  const std::string& from = source.names[static_cast<int>(file)];
  const std::string& to = app.years.files.name(file);
  if (kind == kAccountList) {
    copy_account_list(app, from, to);
  } else if (copy_file(app, from, to) && kind == kPayorPayeeList) {
    offer_address_copy(app, source);
  }
}

}  // namespace

void copy_list_from_other_year(App& app) {
  draw_copy_screen(app);
  // The scroll's own code and the global keys' are not for the recovery
  // menu: whatever happens, it tries the load again.
  const std::optional<OtherYear> other = choose_other_year(app, OtherYearUse::copy_list);
  app.commands.pending = pending::kNone;
  if (other && other->year == app.years.files.year) {
    show_message(app.screen, kMessageRow, kSameYear);
    acknowledge_key(app.screen);
  } else if (other) {
    copy_from_year(app, *other);
  }
  app.commands.pending = pending::kListRetry;
}

}  // namespace morvane
