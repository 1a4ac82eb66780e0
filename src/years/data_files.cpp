#include "years/data_files.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "app/commands.h"
#include "app/exit.h"
#include "changelog/change_logging.h"
#include "journal/records.h"
#include "lists/list_file.h"
#include "years/year_list.h"
#include "years/years.h"

namespace morvane {
namespace {

constexpr std::string_view kYearInUse =
    "This Year's Data Are In Use by Another Copy of the Program - Press Any Key";

const char* list_title(ListKind kind) {
  switch (kind) {
    case kPropertyList:
      return "Property List File";
    case kAccountList:
      return "Account List File";
    case kPayorPayeeList:
      break;
  }
  return "Payor/Payee List File";
}

// When the drive of `name` is not there, what is said about it.
std::optional<std::string> missing_drive(App& app, const std::string& name) {
  const std::optional<std::string> directory = app.drives.missing_drive_directory(name);
  if (!directory) return std::nullopt;
  return missing_drive_message(name[0], *directory);
}

// Why `name` could not be written: its drive is missing, or else "Error
// Writing " and the name.
std::string write_failure_message(App& app, const std::string& name) {
  return missing_drive(app, name).value_or("Error Writing " + name);
}

[[noreturn]] void fail_writing(App& app, const std::string& name) {
  show_message(app.screen, 17, write_failure_message(app, name));
  acknowledge_key(app.screen);
  end_program(1);
}

// False when the list file does not exist; a file that is there but cannot
// be read ends the program.
bool read_list_file(App& app, ListKind kind) {
  File file = app.drives.open(list_file_name(app.years.files, kind), OpenMode::read_only);
  if (!file.is_open()) {
    if (file.missing()) return false;
    refuse_unusable_file(app, file);
  }
  // A short file is read as far as it goes, over a cleared image, so no
  // part of the list read before it (another year's) stays behind.
  ListImage& image = app.lists.of(kind);
  image.fill(0);
  file.read(image.data(), image.size());
  file.close();
  // Kept in memory only: a repaired order is written with the next save.
  repair_display_order(image);
  return true;
}

void make_blank_list_file(App& app, ListKind kind) {
  ListImage& image = app.lists.of(kind);
  make_blank_list(image);
  const std::string& name = list_file_name(app.years.files, kind);
  if (!app.drives.replace_file(name, image.data(), image.size())) fail_writing(app, name);
}

enum class Recovery { terminate, search_again, make_blank, copy_other, change_year };

constexpr int kMissingDriveRow = 4;
constexpr int kFirstRecoveryRow = 9;
constexpr int kLastRecoveryRow = 17;

// A missing drive is said above the menu: every file of the year is then
// missing, and none can be made until the drive's directory is there.
Recovery list_recovery_menu(Screen& screen, ListKind kind,
                            const std::optional<std::string>& drive_missing) {
  const std::string title = list_title(kind);
  clear_rows(screen, 1, 23);
  if (drive_missing) show_message(screen, kMissingDriveRow, *drive_missing);
  use_attribute(screen, Attribute::heading);
  put_text_centred(screen, title + " Not Found on Drive", 6);
  use_attribute(screen, Attribute::menu_panel);
  const std::string choices[] = {"Terminate the Program", "Search Again", "Make Blank " + title,
                                 "Copy Other " + title, "Change to Another Year"};
  for (int at = 0; at < 5; ++at) {
    int row = kFirstRecoveryRow + 2 * at;
    put_text_centred(screen, choices[at], row);
    set_attributes(screen, row, 24, 33, attribute_of(screen, Attribute::menu_panel));
  }
  use_attribute(screen, Attribute::normal);
  draw_rule(screen, 20);
  show_option_help(screen);
  int selected = choose_option_row(screen, kFirstRecoveryRow, kLastRecoveryRow, 24, 33);
  return static_cast<Recovery>((selected - kFirstRecoveryRow) / 2);
}

struct JournalFileKind {
  DataFile file;
  const char* missing;
};

constexpr JournalFileKind kJournalFiles[] = {
    {DataFile::journal, "Journal File Not Found, Press F7 to Create A Blank One"},
    {DataFile::special, "Special Payor/Payee File Not Found, Press F7 to Create A Blank One"},
    {DataFile::comment, "Comment File Not Found, Press F7 to Create A Blank One"},
    {DataFile::address, "Address File Not Found, Press F7 to Create A Blank One"},
    {DataFile::breakdown, "Breakdown File Not Found, Press F7 to Create A Blank One"},
};

File& handle_of(DataFileSet& files, DataFile file) {
  switch (file) {
    case DataFile::special:
      return files.special;
    case DataFile::comment:
      return files.comment;
    case DataFile::address:
      return files.address;
    case DataFile::breakdown:
      return files.breakdown;
    default:
      return files.journal;
  }
}

// Made whole or not at all: a failure leaves no empty file behind.
bool create_blank_file(App& app, DataFile file) {
  std::vector<uint8_t> contents = blank_journal_file_contents(file);
  return app.drives.replace_file(app.years.files.name(file), contents.data(), contents.size());
}

// Opens one of the journal files; when it is missing, F7 makes it blank and
// any other key starts the program over.
File open_or_make_journal_file(App& app, const JournalFileKind& kind) {
  DataFileSet& files = app.years.files;
  File file = app.drives.open(files.name(kind.file), OpenMode::read_write);
  if (file.is_open()) return file;
  // Only a file that is not there is offered to be made blank.
  if (!file.missing()) refuse_unusable_file(app, file);
  Screen& screen = app.screen;
  clear_rows(screen, 3, 23);
  box_message_row(screen, 17);
  show_message(screen, 17, kind.missing);
  hide_cursor(screen);
  bool make = read_key(screen) == key::kExtended && read_key(screen) == key::kF7;
  if (!make) {
    close_journal_files(files);
    start_over();
  }
  if (!create_blank_file(app, kind.file)) {
    // A year without its journal files cannot be worked on.
    show_message(screen, 17, write_failure_message(app, files.name(kind.file)));
    acknowledge_key(screen);
    close_journal_files(files);
    start_over();
  }
  File made = app.drives.open(files.name(kind.file), OpenMode::read_write);
  if (!made.is_open()) refuse_unusable_file(app, made);
  return made;
}

void take_in_opened_file(DataFileSet& files, DataFile kind, File& file) {
  std::int64_t length = file.length();
  switch (kind) {
    case DataFile::journal:
      files.next_journal = next_journal_record(length);
      break;
    case DataFile::special:
      files.next_special = next_special_record(length);
      break;
    case DataFile::comment:
      files.next_comment = next_comment_record(length);
      break;
    case DataFile::breakdown:
      files.next_breakdown = next_breakdown_record(length);
      break;
    case DataFile::address:
      files.address_index.fill(0);
      if (file.seek(0)) file.read(files.address_index.data(), files.address_index.size());
      break;
    default:
      break;
  }
}

// Another copy of the program holds the year. At start-up the key ends the
// program; after a change of year the user picks another one.
bool refuse_year_in_use(App& app, YearOpening opening) {
  Screen& screen = app.screen;
  close_journal_files(app.years.files);
  clear_rows(screen, 3, 23);
  box_message_row(screen, 17);
  show_message(screen, 17, kYearInUse);
  hide_cursor(screen);
  acknowledge_key(screen);
  if (opening == YearOpening::at_startup) end_program(1);
  choose_year(app);
  return false;
}

bool open_journal_files(App& app, YearOpening opening) {
  DataFileSet& files = app.years.files;
  close_journal_files(files);
  use_attribute(app.screen, Attribute::normal);
  for (const auto& kind : kJournalFiles) {
    File file = open_or_make_journal_file(app, kind);
    if (kind.file == DataFile::journal) {
      // Held while the year is active: two copies appending to one journal
      // would write their transactions over each other's.
      if (!file.try_lock_exclusive()) {
        file.close();
        return refuse_year_in_use(app, opening);
      }
      files.locked = true;
      // No other copy can be saving this year's files now.
      for (const std::string& name : files.names) app.drives.remove_leftover_stages(name);
    }
    take_in_opened_file(files, kind.file, file);
    handle_of(files, kind.file) = std::move(file);
  }
  // Under the journal's lock: no other copy appends to the log meanwhile.
  open_active_change_log(app);
  // The opening may have finished a change a stop left part-way: the next
  // record numbers and the address index are taken as it left them.
  for (const auto& kind : kJournalFiles) {
    take_in_opened_file(files, kind.file, handle_of(files, kind.file));
  }
  // Another year: the reconciliation starts afresh, and the transaction
  // screens stop offering the return to a list of the year before.
  app.reconcile = ReconcileState{};
  return true;
}

}  // namespace

void build_data_file_names(App& app) {
  YearState& years = app.years;
  DataFileSet& files = years.files;
  files.year = years.active_year;
  files.leap_year = is_leap_year(files.year);
  files.year_text = std::to_string(files.year);
  files.year_two_digits = files.year_text.substr(2, 2);
  files.bottom_line = "YEAR " + files.year_text;
  show_name_line(app.screen);  // no title of the chooser stays over a recovery menu
  show_bottom_line(app.screen, files.bottom_line);
  hide_cursor(app.screen);
  DataFileNames names = data_file_names(files.year, years.active_drive);
  // The result is not needed: an existing directory is just as good.
  if (!names.directory.empty()) app.drives.make_directory(names.directory);
  {
    // A backup stopped part-way into this folder is finished before any of
    // its files is read.
    DirectoryHold hold = app.drives.hold_directory(names.folder);
    app.drives.finish_interrupted_set(names.folder);
  }
  files.prefix = std::move(names.prefix);
  files.directory = std::move(names.directory);
  files.names = std::move(names.names);
}

bool load_list(App& app, YearOpening opening) {
  ListKind kind = app.lists.current_kind;
  while (true) {
    if (app.commands.pending == pending::kListRetry) app.commands.pending = pending::kNone;
    if (read_list_file(app, kind)) break;
    Recovery choice = list_recovery_menu(app.screen, kind,
                                         missing_drive(app, list_file_name(app.years.files, kind)));
    use_attribute(app.screen, Attribute::normal);
    if (choice == Recovery::terminate) end_program(0);
    if (choice == Recovery::make_blank) {
      make_blank_list_file(app, kind);
      break;
    }
    if (choice == Recovery::copy_other) {
      copy_list_from_other_year(app);
    } else {
      app.commands.pending = pending::kListRetry;
    }
    if (choice == Recovery::change_year) {
      choose_year(app);
      clear_rows(app.screen, 3, 23);
      return false;
    }
    clear_rows(app.screen, 3, 23);
  }
  show_name_line(app.screen);
  show_bottom_line(app.screen, app.years.files.bottom_line);
  if (kind == kPayorPayeeList) return open_journal_files(app, opening);
  return true;
}

void save_list(App& app) {
  save_list(app, app.lists.current_kind);
}

void save_list(App& app, ListKind kind, ChangeAction action) {
  const std::string& name = list_file_name(app.years.files, kind);
  const ListImage& image = app.lists.of(kind);
  // The file as it is, for the log's before-image: a file that is there but
  // cannot be read cannot be saved either. As far as a list reaches: a
  // damaged file may be far longer (a sparse one of a gigabyte), and the log
  // keeps no more of it than its baseline does.
  std::vector<uint8_t> before;
  if (File old = app.drives.open(name, OpenMode::read_only); old.is_open()) {
    before.resize(static_cast<std::size_t>(std::clamp<int64_t>(
        old.length(), 0, static_cast<int64_t>(readable_bytes(list_file_of(kind))))));
    if (!before.empty() && !old.read_at(0, before.data(), before.size())) fail_writing(app, name);
  } else if (!old.missing()) {
    fail_writing(app, name);
  }
  const std::vector<uint8_t> after(image.begin(), image.end());
  // Only an existing list that may be written is saved; it is replaced
  // whole, so a failure part-way leaves the old file intact.
  switch (logged_file_save(app, action, name.back(), 0, before, after, [&] {
    return app.drives.replace_file(name, image.data(), image.size(), Drives::IfMissing::refuse);
  })) {
    case LoggedSave::saved:
      return;
    case LoggedSave::save_failed:
      fail_writing(app, name);
    case LoggedSave::log_failed:
      fail_writing(app, active_change_log_name(app));
  }
}

void refuse_unusable_file(App& app, const File& file) {
  show_message(app.screen, 17, "Cannot Open " + file.dos_name() + " - " + file.failure_reason());
  acknowledge_key(app.screen);
  end_program(1);
}

void close_journal_files(DataFileSet& files) {
  files.journal.close();
  files.special.close();
  files.comment.close();
  files.address.close();
  files.breakdown.close();
  files.locked = false;
}

}  // namespace morvane
