#include "backup/backup.h"

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/commands.h"
#include "app/main_menu.h"
#include "backup/backup_rules.h"
#include "changelog/change_log.h"
#include "years/data_files.h"

namespace morvane {
namespace {

constexpr int kMessageRow = 21;
constexpr int kFieldRow = 7;
constexpr int kFieldColumn = 36;
constexpr int kFieldWidth = 8;
constexpr int kLabelColumn = 6;
constexpr int kCopiedColumn = 40;

constexpr char kSameAsSource[] = "Cannot Backup to Same File as Source File - Press any Key";
constexpr char kYearListSameAsSource[] =
    "Year File Destination same as Source (current drive) - Any Key to Quit";
constexpr char kCannotOpenSource[] = "Cannot Open Source File - Press Any Key";
constexpr char kCannotOpenDestination[] = "Cannot Open Destination File - Press Any Key";
constexpr char kErrorReading[] = "Error Reading Source File - Press Any Key";
constexpr char kErrorWriting[] = "Error Writing File";
constexpr char kInUse[] = "Destination Year's Data Are In Use by Another Copy - Press Any Key";
constexpr char kComplete[] = "Backup Complete - Press any Key";
constexpr int kDestinationRow = 19;

void draw_backup_screen(App& app) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::normal);
  clear_rows(screen, 1, 23);
  show_title(screen, "BACKUP DATA CURRENT PROPERTY");
  box_message_row(screen, kMessageRow);
  set_attributes_long(screen, 1, 0, 19 * 80, attribute_of(screen, Attribute::menu_panel));
  use_attribute(screen, Attribute::menu_panel);
  put_text_centred(screen, "To Backup All Data From the Year " + app.years.files.year_text, 3);
  put_text(screen, "Enter Destination Drive Letter (precede with 'alt' for subdirectory 'MVN'):", 5,
           2);
  int row = kFirstBackupRow;
  for (const BackupStep& step : kBackupSteps) put_text(screen, step.label, row++, kLabelColumn);
  put_text(screen, kYearListLabel, kYearListBackupRow, kLabelColumn);
  use_attribute(screen, Attribute::normal);
  set_attributes(screen, kFieldRow, kFieldColumn, kFieldWidth, kReverseAttribute);
  show_cursor_at(screen, kFieldRow, kFieldColumn);
}

void show_destination(Screen& screen, const std::string& destination) {
  use_attribute(screen, Attribute::name_line);
  fill_cells(screen, kFieldRow, kFieldColumn, kFieldColumn + kFieldWidth, ' ');
  put_text(screen, destination, kFieldRow, kFieldColumn);
  use_attribute(screen, Attribute::normal);
}

// The drive code the user chose, or nothing when a command is pending.
std::optional<uint8_t> read_destination(App& app) {
  Screen& screen = app.screen;
  std::optional<uint8_t> drive;
  while (true) {
    uint8_t got = read_key(screen);
    uint8_t scan = 0;
    if (got == key::kExtended) {
      scan = read_scan_code(app);
      if (app.commands.pending != pending::kNone) return std::nullopt;
    } else if (got == key::kEsc) {
      app.commands.pending = pending::kMainMenu;
      return std::nullopt;
    } else if (got == key::kEnter && drive) {
      return drive;
    }
    if (auto chosen = backup_drive_for_key(got, scan)) {
      drive = chosen;
      // An MVN directory that is there already is just as good.
      if (auto directory = backup_directory_to_make(*drive); !directory.empty())
        app.drives.make_directory(directory);
      show_destination(screen, backup_destination(*drive));
      show_cursor_at(screen, kFieldRow, kFieldColumn);
    }
  }
}

// A failure of one step: its message and a key; the screen is drawn again.
struct Failure {
  const char* message;
};

// A new copy staged where a backup stopped part-way may have left others of
// the same file; those go first (the destination is held). A destination
// name that is a symbolic link is replaced by the copy itself: the file it
// leads to, perhaps the very source, is never written.
StagedFile stage_backup_copy(App& app, const std::string& destination) {
  app.drives.remove_leftover_stages(destination, Drives::AtLink::replace);
  return app.drives.stage_file(destination, Drives::IfMissing::create, Drives::AtLink::replace);
}

// One source file read to its end into a staged copy that carries its date and time.
std::optional<Failure> stage_copy(App& app, File& source, const std::string& destination,
                                  std::vector<StagedFile>& staged) {
  StagedFile copy = stage_backup_copy(app, destination);
  if (!copy.is_open()) return Failure{kCannotOpenDestination};
  if (!source.seek(0)) return Failure{kErrorReading};
  switch (copy_to_end(source, copy.file())) {
    case CopyResult::copied:
      break;
    case CopyResult::read_failed:
      return Failure{kErrorReading};
    case CopyResult::write_failed:
      return Failure{kErrorWriting};
  }
  auto when = source.modification_time();
  if (!when || !copy.file().set_modification_time(*when)) return Failure{kErrorWriting};
  staged.push_back(std::move(copy));
  return std::nullopt;
}

// The year's open journal files are copied through their handles, the
// lists and the address file opened by name for the copy.
File* open_handle_of(DataFileSet& files, DataFile file) {
  switch (file) {
    case DataFile::journal:
      return &files.journal;
    case DataFile::breakdown:
      return &files.breakdown;
    case DataFile::special:
      return &files.special;
    case DataFile::comment:
      return &files.comment;
    default:
      return nullptr;
  }
}

std::string copy_name(const App& app, const std::string& destination_prefix, DataFile file) {
  return destination_prefix + backup_base_name(app.years.files.name(file));
}

std::optional<Failure> stage_data_file(App& app, const BackupStep& step, int row,
                                       const std::string& destination_prefix,
                                       std::vector<StagedFile>& staged) {
  DataFileSet& files = app.years.files;
  const std::string& name = files.name(step.file);
  const std::string destination = copy_name(app, destination_prefix, step.file);
  File opened;
  File* source = open_handle_of(files, step.file);
  if (source == nullptr || !source->is_open()) {
    opened = app.drives.open(name, OpenMode::read_only);
    if (!opened.is_open()) return Failure{kCannotOpenSource};
    source = &opened;
  }
  if (auto failure = stage_copy(app, *source, destination, staged)) return failure;
  put_text(app.screen, backup_row_text(name, destination, kCopiedColumn), row, kCopiedColumn);
  return std::nullopt;
}

// The year's change log goes with its files, in the same set, so that the
// copy's records are the ones its log describes. It has no row of its own;
// a year without one (its log could not be made) has none to copy.
std::string change_log_of(const App& app) {
  return change_log_name(app.years.files.prefix);
}

std::optional<Failure> stage_change_log(App& app, const std::string& destination_prefix,
                                        std::vector<StagedFile>& staged) {
  const std::string name = change_log_of(app);
  File source = app.drives.open(name, OpenMode::read_only);
  if (!source.is_open()) {
    if (source.missing()) return std::nullopt;
    return Failure{kCannotOpenSource};
  }
  return stage_copy(app, source, destination_prefix + backup_base_name(name), staged);
}

// The year list as it stands on disk, so that the designations another copy
// has saved since this one read it are kept too, with its date and time.
struct YearListCopy {
  std::vector<uint8_t> bytes;
  std::time_t when = 0;
};

// Read under the hold that every save of the year list takes, and before
// the destination is held, so that no copy ever waits for one hold while
// holding the other.
std::optional<Failure> read_year_list(App& app, YearListCopy& copy) {
  DirectoryHold hold = app.drives.hold_directory_of(kYearListFileName);
  File source = app.drives.open(kYearListFileName, OpenMode::read_only);
  if (!source.is_open()) return Failure{kCannotOpenSource};
  std::array<uint8_t, kYearListBackupSize> bytes{};
  const long got = source.read(bytes.data(), bytes.size());
  auto when = source.modification_time();
  if (got < 0 || !when) return Failure{kErrorReading};
  copy.bytes = year_list_backup_bytes(bytes.data(), static_cast<std::size_t>(got));
  copy.when = *when;
  return std::nullopt;
}

std::optional<Failure> stage_year_list(App& app, const YearListCopy& year_list,
                                       const std::string& destination,
                                       std::vector<StagedFile>& staged) {
  StagedFile copy = stage_backup_copy(app, destination);
  if (!copy.is_open()) return Failure{kCannotOpenDestination};
  const std::vector<uint8_t>& bytes = year_list.bytes;
  if (copy.file().write(bytes.data(), bytes.size()) != static_cast<long>(bytes.size()) ||
      !copy.file().set_modification_time(year_list.when)) {
    return Failure{kErrorWriting};
  }
  staged.push_back(std::move(copy));
  put_text(
      app.screen,
      backup_row_text(year_list_source_text(app.drives.working_dir()), destination, kCopiedColumn),
      kYearListBackupRow, kCopiedColumn);
  return std::nullopt;
}

void show_failure(Screen& screen, const char* message) {
  show_message(screen, kMessageRow, message);
  acknowledge_key(screen);
}

// The destination directory and every copy's name compared with their
// sources as the files they reach: two drive letters, a link or a mount
// may name the very directory a copy would be made from, and a link in the
// destination the very file.
BackupPlan plan_for(App& app, const std::string& destination) {
  DataFileSet& files = app.years.files;
  const std::string data_directory = data_directory_of(files.name(DataFile::payor_payee_list));
  std::vector<CopyIdentities> copies;
  for (const BackupStep& step : kBackupSteps) {
    const File* handle = open_handle_of(files, step.file);
    copies.push_back({app.drives.identity(copy_name(app, destination, step.file)),
                      handle != nullptr && handle->is_open()
                          ? handle->identity()
                          : app.drives.identity(files.name(step.file))});
  }
  const std::string log = change_log_of(app);
  copies.push_back(
      {app.drives.identity(destination + backup_base_name(log)), app.drives.identity(log)});
  return plan_backup(app.drives.identity(destination), app.drives.identity(data_directory),
                     app.drives.identity(""), copies,
                     {app.drives.identity(destination + kYearListFileName),
                      app.drives.identity(kYearListFileName)});
}

// Another copy of the program with this year open from the destination
// holds the lock on its journal there, and would go on writing into files
// this backup replaced, its transactions lost. Taken here as that copy
// takes it, and kept until the backup is in place. False when another copy
// holds it.
bool lock_destination_year(App& app, const std::string& destination, File& journal) {
  journal = app.drives.open(copy_name(app, destination, DataFile::journal), OpenMode::read_only);
  return !journal.is_open() || journal.try_lock_exclusive();
}

// Every copy is staged first and all are put in place together as one set
// at the end, so a backup that fails or is stopped part-way leaves the one
// before it whole, or (once its set is recorded) is finished by the next
// backup here or the next opening of a year here. The destination is held
// throughout, against another copy backing up there; it is given up before
// any failure is shown, so no copy waits on a key pressed here.
std::optional<Failure> make_backup(App& app, const std::string& destination, bool& year_list) {
  // Decided before anything is made or written.
  const BackupPlan plan = plan_for(app, destination);
  if (plan.refused) return Failure{kSameAsSource};
  year_list = plan.year_list;
  YearListCopy year_list_copy;
  if (plan.year_list) {
    if (auto failure = read_year_list(app, year_list_copy)) return failure;
  }
  DirectoryHold hold = app.drives.hold_directory(destination);
  File destination_journal;
  if (!lock_destination_year(app, destination, destination_journal)) return Failure{kInUse};
  if (!app.drives.finish_interrupted_set(destination)) return Failure{kErrorWriting};
  std::vector<StagedFile> staged;
  use_attribute(app.screen, Attribute::menu_panel);
  std::optional<Failure> failure;
  int row = kFirstBackupRow;
  for (const BackupStep& step : kBackupSteps) {
    failure = stage_data_file(app, step, row++, destination, staged);
    if (failure) break;
  }
  if (!failure) failure = stage_change_log(app, destination, staged);
  if (!failure && plan.year_list) {
    failure = stage_year_list(app, year_list_copy, destination + kYearListFileName, staged);
  }
  use_attribute(app.screen, Attribute::normal);
  if (failure) return failure;
  if (!app.drives.install_together(destination, staged)) return Failure{kErrorWriting};
  return std::nullopt;
}

// False after a failure has been shown.
bool back_up(App& app, uint8_t drive) {
  hide_cursor(app.screen);
  bool year_list = true;
  if (auto failure = make_backup(app, backup_destination(drive), year_list)) {
    show_failure(app.screen, failure->message);
    return false;
  }
  if (!year_list) {
    show_failure(app.screen, kYearListSameAsSource);
    return false;
  }
  return true;
}

}  // namespace

void backup_current_year(App& app) {
  while (true) {
    draw_backup_screen(app);
    std::optional<uint8_t> drive = read_destination(app);
    if (!drive) return;
    if (!back_up(app, *drive)) continue;
    // Said only once every copy is in place, with the destination as it was chosen.
    use_attribute(app.screen, Attribute::menu_panel);
    put_text_centred(app.screen, "Backed Up to " + backup_destination_name(*drive),
                     kDestinationRow);
    use_attribute(app.screen, Attribute::normal);
    show_message(app.screen, kMessageRow, kComplete);
    const uint8_t got = read_key(app.screen);
    if (got == key::kEsc) app.commands.pending = pending::kMainMenu;
    if (got == key::kExtended) read_scan_code(app);
    return;
  }
}

}  // namespace morvane
