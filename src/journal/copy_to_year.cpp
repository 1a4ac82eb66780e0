// Repeat Prior Transactions F2 F2: the range copied into another year's
// journal, special payor/payee, comment and breakdown files, through the
// storage's own write path on that year's files.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/commands.h"
#include "app/main_menu.h"
#include "changelog/change_log_writer.h"
#include "journal/copy_rules.h"
#include "journal/repeat_screen.h"
#include "journal/storage.h"
#include "years/data_files.h"
#include "years/other_year.h"

namespace morvane {
namespace {

constexpr char kSameYear[] = "In This Mode You Cannot Copy to the Same Year - F6 = Try Again";
// Cut to fit the message row.
constexpr char kInUse[] =
    "Destination Year's Data Are In Use by Another Copy - Press Any Key to Go Back";
constexpr char kNotAValidDate[] =
    "Not a Valid Date in the Destination Year - Press Any Key to Go Back";
constexpr char kBreakdownFull[] = "Destination Breakdown File Full - Copying to Other Year Stopped";
constexpr char kSpecialFull[] =
    "Destination Special Payor/Payee File Full - Copying to Other Year Stopped";
constexpr char kCommentFull[] = "Destination Comment File Full - Copying to Other Year Stopped";
constexpr char kComplete[] = "Copying to Other Year Complete";
constexpr char kStopped[] = "Copying to Other Year Stopped";

void draw_screen(App& app) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::normal);
  clear_rows(screen, 1, 16);
  clear_rows(screen, 20, 22);
  put_text_centred(screen, "To Transfer Data From", 4);
  put_text_centred(screen, app.years.files.bottom_line, 6);
  put_text_centred(screen, "Enter Destination Year:", 9);
  put_text(screen, "For the Unusual Case Where You Wish Total Duplication of All Deleted Items,",
           20, 0);
  put_text(screen, "Check Numbers, Old Dates and Bank Reconciliation Data, Press F8 before ENTER",
           21, 4);
}

// Only F6 (or a global key) leaves; both start Repeat Prior Transactions again.
void refuse_same_year(App& app) {
  show_message(app.screen, kRepeatMessageRow, kSameYear);
  while (true) {
    if (read_key(app.screen) != key::kExtended) continue;
    const uint8_t scan = read_scan_code(app);
    if (scan == key::kF6 || app.commands.pending != pending::kNone) break;
  }
  app.commands.pending = pending::kRepeatAgain;
}

void go_back(App& app, std::string_view message) {
  show_and_acknowledge(app, message);
  app.commands.pending = pending::kRepeatAgain;
}

struct DestinationFile {
  DataFile file;
  const char* not_found;
};
constexpr std::array<DestinationFile, 4> kDestinationFiles = {{
    {DataFile::journal, "Destination Journal File Not Found - Press Any Key to Go Back"},
    {DataFile::special,
     "Destination Special Payor/Payee File Not Found - Press Any Key to Go Back"},
    {DataFile::comment, "Destination Comment File Not Found - Press Any Key to Go Back"},
    {DataFile::breakdown, "Destination Breakdown File Not Found - Press Any Key to go Back"},
}};

File& handle_in(DataFileSet& files, DataFile file) {
  switch (file) {
    case DataFile::special:
      return files.special;
    case DataFile::comment:
      return files.comment;
    case DataFile::breakdown:
      return files.breakdown;
    default:
      return files.journal;
  }
}

// The destination year's four files, open and its journal locked, with
// their next numbers; false (the refusal shown, nothing open) otherwise.
bool open_destination_files(App& app, const OtherYear& other, DataFileSet& destination) {
  DataFileNames names = data_file_names(other.year, other.drive);
  if (!names.directory.empty()) app.drives.make_directory(names.directory);
  destination.names = names.names;
  destination.prefix = names.prefix;
  destination.year = other.year;
  destination.leap_year = is_leap_year(other.year);
  for (const DestinationFile& kind : kDestinationFiles) {
    File file = app.drives.open(destination.name(kind.file), OpenMode::read_write);
    if (!file.is_open()) {
      close_journal_files(destination);
      go_back(app, kind.not_found);
      return false;
    }
    // Another copy of the program working on that year appends at the same numbers.
    if (kind.file == DataFile::journal && !file.try_lock_exclusive()) {
      go_back(app, kInUse);
      return false;
    }
    handle_in(destination, kind.file) = std::move(file);
  }
  destination.locked = true;
  destination.next_journal = next_journal_record(destination.journal.length());
  destination.next_special = next_special_record(destination.special.length());
  destination.next_comment = next_comment_record(destination.comment.length());
  destination.next_breakdown = next_breakdown_record(destination.breakdown.length());
  return true;
}

// The destination's lists as its files hold them; a list that cannot be
// read names nothing.
std::array<ListImage, 3> destination_lists(App& app, const DataFileSet& destination) {
  std::array<ListImage, 3> lists{};
  for (ListKind kind : {kPropertyList, kPayorPayeeList, kAccountList}) {
    File file = app.drives.open(list_file_name(destination, kind), OpenMode::read_only);
    if (file.is_open()) file.read(lists[kind].data(), lists[kind].size());
  }
  return lists;
}

NextRecords next_records_of(const DataFileSet& files) {
  return {files.next_journal, files.next_special, files.next_comment, files.next_breakdown};
}

// Every copy must have a date the destination year has: the new date, or
// in a total duplication each transaction's own (29 February of a leap
// year is not one of a common year's).
bool dates_fit(App& app, const std::vector<CopySource>& sources, CopyMode mode, bool leap_year) {
  const JournalState& journal = app.journal;
  if (mode == CopyMode::normal)
    return is_date_of_year(journal.new_month, journal.new_day, leap_year);
  for (const CopySource& source : sources) {
    if (!is_date_of_year(source.record.month, source.record.day, leap_year)) return false;
  }
  return true;
}

// What does not fit is refused before anything is written.
bool refuse_shortage(App& app, CopyShortage shortage) {
  const char* message = nullptr;
  switch (shortage) {
    case CopyShortage::none:
      return false;
    case CopyShortage::transactions:
      message = kTransactionLimitMessage;
      break;
    case CopyShortage::breakdown:
      message = kBreakdownFull;
      break;
    case CopyShortage::special:
      message = kSpecialFull;
      break;
    case CopyShortage::comment:
      message = kCommentFull;
      break;
  }
  show_and_acknowledge(app, message);
  app.commands.pending = pending::kMainMenu;
  return true;
}

void report_failure(App& app, const WriteOutcome& outcome, const DataFileSet& destination) {
  switch (outcome.failure) {
    case WriteFailure::write_error:
      show_and_acknowledge(app, "Error Writing " + outcome.file->dos_name() + " - " + kStopped);
      break;
    case WriteFailure::log_error:
      show_and_acknowledge(
          app, "Error Writing " + change_log_name(destination.prefix) + " - " + kStopped);
      break;
    case WriteFailure::transaction_limit:
      show_and_acknowledge(app, kTransactionLimitMessage);
      break;
    case WriteFailure::breakdown_full:
      show_and_acknowledge(app, kBreakdownFull);
      break;
    case WriteFailure::special_full:
      show_and_acknowledge(app, kSpecialFull);
      break;
    case WriteFailure::comment_full:
      show_and_acknowledge(app, kCommentFull);
      break;
    case WriteFailure::none:
      break;
  }
  app.commands.pending = pending::kMainMenu;
}

// Writes the copies; false after a failure has been shown. `empty_names`
// tells whether a copy names an entry the destination's lists do not have.
// Each copy is logged in the destination's log (none: it could not be opened).
bool write_copies(App& app, DataFileSet& destination, ChangeLogWriter* log, CopyMode mode,
                  bool& empty_names) {
  const RepeatState& repeat = app.journal.repeat;
  const std::array<ListImage, 3> lists = destination_lists(app, destination);
  CurrentTransaction& current = app.journal.current;
  for (uint32_t t = repeat.first; t <= repeat.last; ++t) {
    if (!read_whole_transaction(app, t)) {
      show_and_acknowledge(app, kStopped);
      app.commands.pending = pending::kMainMenu;
      return false;
    }
    if (!is_copied(current.record, mode)) continue;
    prepare_copy(current, mode, app.journal.new_month, app.journal.new_day,
                 next_records_of(destination));
    const WriteOutcome outcome = logged_write_transaction_to(
        log, destination, current, destination.next_journal, ChangeAction::copied_from_other_year);
    if (outcome.failure != WriteFailure::none) {
      report_failure(app, outcome, destination);
      return false;
    }
    empty_names = empty_names || names_empty_entry(current, lists);
  }
  return true;
}

void finish(App& app, bool empty_names, int year) {
  if (empty_names) {
    show_and_acknowledge(app, "Copied Transactions Name List Entries That Are Empty in YEAR " +
                                  std::to_string(year));
  }
  show_message(app.screen, kRepeatMessageRow, kComplete);
  app.commands.pending = pending::kMainMenu;
  const uint8_t got = read_key(app.screen);
  if (got == key::kEsc) app.commands.pending = pending::kRepeatAgain;
  if (got == key::kExtended) read_scan_code(app);
}

}  // namespace

void copy_to_another_year(App& app) {
  draw_screen(app);
  bool total_duplication = false;
  const std::optional<OtherYear> other =
      choose_other_year(app, OtherYearUse::send_transactions, &total_duplication);
  if (!other) return;
  if (other->year == app.years.files.year) {
    refuse_same_year(app);
    return;
  }
  const CopyMode mode = total_duplication ? CopyMode::total_duplication : CopyMode::normal;
  DataFileSet destination;
  if (!open_destination_files(app, *other, destination)) return;
  const RepeatState& repeat = app.journal.repeat;
  const auto sources = read_range(app, repeat.first, repeat.last);
  if (!sources) {
    show_and_acknowledge(app, kStopped);
    app.commands.pending = pending::kMainMenu;
    return;
  }
  if (!dates_fit(app, *sources, mode, destination.leap_year)) {
    go_back(app, kNotAValidDate);
    return;
  }
  if (refuse_shortage(app, check_copies_fit(*sources, mode, next_records_of(destination)))) return;
  bool empty_names = false;
  // Opened under the destination's journal lock, as the year's own opening does.
  ChangeLogWriter log;
  const bool log_open = open_year_change_log(log, app.drives, destination.prefix, other->year,
                                             process_log_identity());
  if (!write_copies(app, destination, log_open ? &log : nullptr, mode, empty_names)) return;
  close_journal_files(destination);
  finish(app, empty_names, other->year);
}

}  // namespace morvane
