/*
 * Carries one year's closing balances into another year's empty journal, replacing the changed
 * files as one set. The arguments become a CarryOptions, each year gets a drive code, the closing
 * year is read under a shared lock, and the new year's eight files are opened and read into a
 * NewYear. The plan's transactions become records at byte offsets, which are laid over copies of
 * the file contents in stage_files. Order matters from there: stage the files, begin the change
 * log entry, install the set, then mark the entry applied. The locks and the directory hold are
 * locals of the command, so they last across all of these steps.
 */
#include "tool/tool_carry_forward.h"

#include <algorithm>
#include <ostream>

#include "changelog/change_log.h"
#include "changelog/change_log_writer.h"
#include "lists/list_file.h"
#include "tool/carry_forward.h"
#include "tool/tool_commands.h"
#include "tool/tool_files.h"
#include "tool/tool_options.h"
#include "years/data_file_names.h"
#include "years/year_list.h"

namespace morvane {
namespace {

constexpr std::string_view kCommand = "carry-forward";
constexpr char kAccountDisbursementsOnly = 'D';

// The optionals tell an option that was left out from one that was given. When error is not empty,
// parsing stopped part-way and the other members must not be used.
struct CarryOptions {
  std::optional<int> from;
  std::optional<int> to;
  std::optional<int> account;
  std::optional<std::string> date;
  std::optional<std::string> drive;
  bool dry_run = false;
  bool help = false;
  std::string error;
};

// Stops at the first fault, so error names the earliest one, and an option given twice keeps its
// later value. The checks across options run after the loop, because --from, --to and --account
// may come in any order.
CarryOptions parse_carry_options(const std::vector<std::string>& args) {
  CarryOptions options;
  bool command_seen = false;
  for (const ToolArgument& argument : read_arguments(args)) {
    if (!options.error.empty()) break;
    if (argument.kind == ToolArgument::Kind::help) {
      options.help = true;
    } else if (argument.is("--from")) {
      options.from = option_number(argument.value);
      if (!options.from) options.error = "--from needs a year such as 1991";
    } else if (argument.is("--to")) {
      options.to = option_number(argument.value);
      if (!options.to) options.error = "--to needs a year such as 1992";
    } else if (argument.is("--account")) {
      options.account = option_number(argument.value);
      if (!options.account) options.error = "--account needs an account number such as 3";
    } else if (argument.is("--date")) {
      // Kept as text: whether it reads as M/D or D/M depends on the settings, and its last valid
      // day on the year given by --to, which may not have been read yet.
      options.date = argument.value;
      if (!options.date) options.error = "--date needs a month and day such as 1/1";
    } else if (argument.is("--drive")) {
      options.drive = argument.value;
      if (!options.drive) options.error = "--drive needs a drive such as D or D:\\MVN";
    } else if (argument.is_flag("--dry-run")) {
      options.dry_run = true;
    } else if (argument.kind == ToolArgument::Kind::word && argument.text == kCommand &&
               !command_seen) {
      // The command word is accepted once; a second carry-forward falls through to the last branch
      // as an unexpected argument.
      command_seen = true;
    } else {
      options.error = argument.unexpected();
    }
  }
  if (options.error.empty() && !options.help) {
    // Presence comes first because the comparisons below dereference the optionals. The range test
    // comes before drive_of, which turns a year into an index of the year list.
    if (!options.from || !options.to || !options.account) {
      options.error = "carry-forward needs --from, --to and --account";
    } else if (*options.from == *options.to) {
      options.error = "--from and --to name the same year";
    } else if (*options.from < kFirstYear || *options.from > kLastYear ||
               *options.to < kFirstYear || *options.to > kLastYear) {
      options.error = "--from and --to are years 1960-2086";
    }
  }
  return options;
}

// For messages only: the host's path where the DOS name has one, otherwise the DOS name itself.
std::string shown_name(Drives& drives, const std::string& dos_name) {
  return drives.host_path(dos_name).value_or(dos_name);
}

// The drive of the new year: --drive, or the year list's designation.
std::optional<uint8_t> drive_of(Drives& drives, const CarryOptions& options, int year,
                                std::string& error) {
  // With --drive the year plays no part, so the closing year and the new year are both looked for
  // on that one drive. Without it each year follows its own designation in MVND.
  if (options.drive) {
    const std::optional<uint8_t> code = drive_code_named(*options.drive);
    if (!code) error = "--drive " + *options.drive + ": not a drive such as D or D:\\MVN";
    return code;
  }
  File file = drives.open("MVND", OpenMode::read_only);
  YearList list;
  // Only a negative count is a failure; a year list shorter than the buffer is accepted.
  if (!file.is_open() || file.read(list.bytes.data(), list.bytes.size()) < 0) {
    error = shown_name(drives, "MVND") + ": cannot be read (the year list; give --drive)";
    return std::nullopt;
  }
  const uint8_t code = drive_code_at(list, index_of_year(year));
  if (code == kNoDrive) {
    error = shown_name(drives, "MVND") + ": no drive is designated for " + std::to_string(year) +
            " (give --drive)";
    return std::nullopt;
  }
  return code;
}

// The drive code as --drive names it, so that the year is read where its lock was taken.
std::string drive_name(uint8_t code) {
  // Gives D or D:\MVN, the two forms drive_code_named accepts. read_year takes its drive as text,
  // so a code already resolved has to be turned back into one of them.
  std::string name(1, static_cast<char>(drive_letter(code)));
  return is_alt_letter_code(code) ? name + ":\\MVN" : name;
}

// The whole of an open file.
bool read_whole(File& file, std::vector<uint8_t>& bytes) {
  // Unlike the reading in read_year there is no upper limit, because these bytes become the base
  // of the replacement file and a cut would lose its tail. An empty file succeeds without a read,
  // as the new year's journal must be empty.
  const int64_t length = file.length();
  if (length < 0) return false;
  bytes.resize(static_cast<std::size_t>(length));
  return bytes.empty() || file.read_at(0, bytes.data(), bytes.size());
}

// The kinds that can be replaced, in the order they are staged. open_new_year names the same four
// when it picks read-write mode, so the two lists have to agree.
constexpr DataFile kWritten[] = {DataFile::journal, DataFile::special, DataFile::comment,
                                 DataFile::breakdown};

// The new year as it stands under its lock: the eight files open and read
// whole, the journal locked.
struct NewYear {
  DataFileNames names;
  // Indexed by DataFile, like names and bytes. The files stay open after reading, since the
  // journal's lock must outlast the install and record_write still needs them.
  std::array<File, 8> files;
  // Complete contents, the base for the staged images. data.bytes holds only the part up to
  // readable_bytes, so it cannot stand in for these.
  std::array<std::vector<uint8_t>, 8> bytes;
  YearData data;
  File& of(DataFile file) { return files[static_cast<std::size_t>(file)]; }
};

// Opening and reading are separate steps because the command takes the directory hold, looks for
// an unfinished install and removes leftover stages between them. Both return an empty string on
// success and a reason for refuse otherwise.
class Carry {
 public:
  Carry(Drives& drives, std::ostream& err) : drives_(drives), err_(err) {}

  // Returns the failure status so that a caller can report and leave in one statement.
  int refuse(const std::string& reason) {
    err_ << "morvane-tool: " << reason << "\n";
    return kToolFailed;
  }

  // Opens and locks the new year, reading its files; a reason otherwise.
  std::string open_new_year(NewYear& year, int number, uint8_t code) {
    year.names = data_file_names(number, code);
    year.data.year = number;
    year.data.leap_year = is_leap_year(number);
    // The journal's exclusive lock is the one the program holds while the
    // year is open, so neither writes under the other.
    for (int at = 0; at < 8; ++at) {
      const auto kind = static_cast<DataFile>(at);
      const bool written = kind == DataFile::journal || kind == DataFile::special ||
                           kind == DataFile::comment || kind == DataFile::breakdown;
      const std::string& name = year.names.names[at];
      File file = drives_.open(name, written ? OpenMode::read_write : OpenMode::read_only);
      year.data.names[at] = shown_name(drives_, name);
      if (!file.is_open()) {
        return year.data.names[at] + ": " +
               (file.missing() ? "No Such File (the files of " + std::to_string(number) +
                                     " are made by opening the year in the program)"
                               : file.failure_reason());
      }
      // The lock is tried rather than waited for, so a year in use ends the command with a
      // message. It is taken before any contents are read, which keeps the emptiness test and the
      // next record numbers true until the write.
      if (kind == DataFile::journal && !file.try_lock_exclusive()) {
        return year.data.names[at] +
               ": the year is open in the program or another tool; try again once it has "
               "left the year";
      }
      year.files[static_cast<std::size_t>(at)] = std::move(file);
    }
    return {};
  }

  // Needs the files open_new_year left in year, and fills both views of them: the whole bytes and
  // the readable part in data.
  std::string read_new_year(NewYear& year) {
    for (int at = 0; at < 8; ++at) {
      std::vector<uint8_t>& bytes = year.bytes[static_cast<std::size_t>(at)];
      if (!read_whole(year.files[static_cast<std::size_t>(at)], bytes)) {
        return year.data.names[at] + ": cannot be read";
      }
      // The size is the full length even when data.bytes is cut. With a readable limit of 1000, a
      // file of 1200 bytes gives size 1200 and 1000 bytes.
      year.data.sizes[at] = static_cast<int64_t>(bytes.size());
      const std::size_t readable =
          std::min(bytes.size(), readable_bytes(static_cast<DataFile>(at)));
      year.data.bytes[at].assign(bytes.begin(),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(readable));
    }
    // Works from data alone, so it has to follow the loop that fills it.
    load_year_lists(year.data);
    return {};
  }

  Drives& drives_;
  std::ostream& err_;
};

// The new contents of each file the transactions write: the file as it is,
// each record written over it at its offset.
bool stage_files(Drives& drives, NewYear& year, const std::vector<PlacedRecord>& placed,
                 std::vector<StagedFile>& staged, std::string& failed) {
  // A kind that no record lands in is skipped, so its file is not replaced at all.
  for (DataFile kind : kWritten) {
    const char letter = data_file_letter(kind);
    if (std::none_of(placed.begin(), placed.end(),
                     [&](const PlacedRecord& r) { return r.file == letter; })) {
      continue;
    }
    const std::string& name = year.names.names[static_cast<std::size_t>(kind)];
    // Set before the first step that can fail, so that on a false return the caller's message
    // names the right file.
    failed = year.data.name(kind);
    StagedFile file = drives.stage_file(name, Drives::IfMissing::refuse);
    if (!file.is_open()) return false;
    // The file as it is with each record laid over it, written in one piece.
    std::vector<uint8_t> image = year.bytes[static_cast<std::size_t>(kind)];
    for (const PlacedRecord& record : placed) {
      if (record.file != letter) continue;
      const auto at = static_cast<std::size_t>(record.offset);
      // Grows the image when a record ends past it, filling any gap with zeros. A 40-byte record
      // at offset 100 takes a 100-byte image to 140; at offset 128 it would take it to 168, with
      // bytes 100 to 127 zero. A record within the image only overwrites.
      if (image.size() < at + record.bytes.size()) image.resize(at + record.bytes.size());
      std::copy(record.bytes.begin(), record.bytes.end(),
                image.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (!image.empty() && !file.file().write_at(0, image.data(), image.size())) return false;
    // Reached only once the stage is fully written. After a failure the earlier stages remain in
    // the caller's vector, which is then not installed.
    staged.push_back(std::move(file));
  }
  return true;
}

}  // namespace

int run_carry_forward_command(const std::vector<std::string>& args, Drives& drives,
                              const Settings& settings, std::ostream& out, std::ostream& err) {
  const CarryOptions options = parse_carry_options(args);
  Carry carry(drives, err);
  // Tested before help, so a faulty argument beside --help is reported and the usage is not shown.
  if (!options.error.empty()) {
    err << "morvane-tool: " << options.error << " (morvane-tool --help tells more)\n";
    return kToolFailed;
  }
  if (options.help) {
    out << kToolUsage;
    return out.flush() ? kToolDone : kToolFailed;
  }
  const int to = *options.to;
  std::string error;
  const std::optional<uint8_t> code = drive_of(drives, options, to, error);
  if (!code) return carry.refuse(error);
  // The default 1/1 reads the same month first or day first, so the refusal below, which
  // dereferences options.date, is reached only when --date was given. The leap year is that of the
  // new year: 29 February is a day of 1992 but not of 1991.
  const std::optional<MonthDay> date =
      parse_month_day(options.date.value_or("1/1"), settings.month_first, is_leap_year(to));
  if (!date) {
    return carry.refuse("--date " + *options.date + ": not a day of " + std::to_string(to) + " (" +
                        (settings.month_first ? "M/D" : "D/M") + ")");
  }

  // The closing year read under its shared lock, held on until the end so
  // that the program cannot change it meanwhile.
  const std::optional<uint8_t> from_code = drive_of(drives, options, *options.from, error);
  if (!from_code) return carry.refuse(error);
  const DataFileNames from_names = data_file_names(*options.from, *from_code);
  File from_lock =
      drives.open(from_names.names[static_cast<int>(DataFile::journal)], OpenMode::read_only);
  // A journal that does not open is not refused here, because read_year opens it again and reports
  // why. read_year's own shared lock can stand beside this one but ends when it returns; this one
  // keeps the closing year unchanged through the install.
  if (from_lock.is_open() && !from_lock.try_lock_shared()) {
    return carry.refuse(shown_name(drives, from_lock.dos_name()) +
                        ": the year is open in the program, which may be writing it; try again "
                        "once the program has left the year");
  }
  const OpenedYear from = read_year(drives, {*options.from, drive_name(*from_code)});
  if (!from.data) return carry.refuse(from.error);

  NewYear year;
  error = carry.open_new_year(year, to, *code);
  if (!error.empty()) return carry.refuse(error);
  // Held while the new files are read, staged and put in place, as every
  // copy does around replacing a year's files.
  const std::string& folder = year.names.folder;
  DirectoryHold hold = drives.hold_directory(folder);
  // Looked for under the hold and before the leftover stages are removed, so nothing is cleared
  // away while a set still waits to be finished.
  if (drives.exists(folder + kSetInstallRecord)) {
    return carry.refuse(shown_name(drives, folder + kSetInstallRecord) +
                        ": files put in place together there stopped part-way; open the year in "
                        "the program to finish them");
  }
  for (DataFile kind : kWritten)
    drives.remove_leftover_stages(year.names.names[static_cast<std::size_t>(kind)]);
  error = carry.read_new_year(year);
  if (!error.empty()) return carry.refuse(error);
  // Any size but zero is refused, even one smaller than a record.
  const int64_t journal_size = year.data.size(DataFile::journal);
  if (journal_size != 0) {
    return carry.refuse(year.data.name(DataFile::journal) + ": the journal of " +
                        std::to_string(to) + " is not empty (" + std::to_string(journal_size) +
                        " bytes); the balances are carried only into an empty journal");
  }
  const ListImage& accounts = year.data.lists.of(kAccountList);
  const int account = *options.account;
  // The range is tested first, so item_in_use is asked only about numbers the list can hold. The
  // list is the new year's, since the transactions are written there.
  if (account < 1 || account > kListItemCount || !item_in_use(accounts, account)) {
    return carry.refuse("--account " + std::to_string(account) + ": no account of " +
                        std::to_string(to) + " has that number");
  }
  if (account_kind(accounts, account) == kAccountDisbursementsOnly) {
    return carry.refuse("--account " + std::to_string(account) +
                        ": the account is for "
                        "disbursements only, and the opening balances are receipts");
  }

  CarryForwardRequest request;
  request.to_year = to;
  request.account = account;
  request.date = *date;
  // Unlike the journal, these three files may already hold records, so the numbering goes on from
  // their sizes. The sizes were read under the lock and stay right until the install.
  request.next = {next_special_record(year.data.size(DataFile::special)),
                  next_comment_record(year.data.size(DataFile::comment)),
                  next_breakdown_record(year.data.size(DataFile::breakdown))};
  const CarryForwardPlan plan = plan_carry_forward(*from.data, request);
  if (!plan.refusal.empty()) return carry.refuse(plan.refusal);
  // A dry run has passed the same refusals as a real one up to here. A plan with no transactions
  // ends here too, with status 0, before the change log is opened or a file staged.
  if (options.dry_run || plan.transactions.empty()) {
    out << opening_transactions_text(plan.transactions, to);
    return out.flush() ? kToolDone : kToolFailed;
  }

  // The change log first: its entry is committed before any file is put
  // in place, so that the year's next opening knows what a stop cut short.
  const std::vector<PlacedRecord> placed = opening_records(plan.transactions);
  ChangeLogWriter log;
  const std::string log_name = change_log_name(year.names.prefix);
  // Holds log by reference, so the reason is read when it is called and belongs to the call that
  // just failed.
  auto log_refusal = [&]() {
    return carry.refuse("Error Writing " + shown_name(drives, log_name) + " (" +
                        log.failure().reason + "); nothing was written");
  };
  // Opened as the year's opening in the program opens it: a baseline for a
  // year without one, an entry a stop left unfinished decided first.
  if (!open_year_change_log(log, drives, year.names.prefix, to, process_log_identity())) {
    return log_refusal();
  }
  // Built while the year's files still hold their old contents, which record_write reads through
  // the open file; after the install it would be too late.
  std::vector<RecordWrite> writes;
  for (const PlacedRecord& record : placed) {
    const DataFile kind = data_file_of_letter(record.file).value_or(DataFile::journal);
    std::optional<RecordWrite> write = morvane::record_write(
        year.of(kind), record.file, record.record, record.offset, record.bytes);
    if (!write) return carry.refuse(year.data.name(kind) + ": cannot be read");
    writes.push_back(std::move(*write));
  }

  std::vector<StagedFile> staged;
  std::string failed;
  // Staging comes before the log entry begins, so a disk that cannot take the new contents is
  // found while there is no entry to settle.
  if (!stage_files(drives, year, placed, staged, failed)) {
    return carry.refuse("Error Writing " + failed + "; nothing was written");
  }
  const std::optional<uint64_t> sequence =
      log.begin(ChangeAction::year_carried_forward, std::move(writes));
  if (!sequence) return log_refusal();
  // On failure complete is not called, so the entry stays without an outcome for the next opening
  // to decide.
  if (!drives.install_together(folder, staged)) {
    // What is in place is decided from the records at the year's next
    // opening, which also finishes a set whose record was committed.
    return carry.refuse("Error Writing the files of " + std::to_string(to) +
                        "; the year's next opening in the program finishes or undoes them");
  }
  log.complete(*sequence, ChangeOutcome::applied);
  out << "Carried the closing balances of " << *options.from << " into " << to << ": "
      << plan.transactions.size() << " opening transactions\n";
  return out.flush() ? kToolDone : kToolFailed;
}

}  // namespace morvane
