/*
 * Loads one year's eight files as a consistent set, and lists the files that belong to known
 * years. read_year settles the year and drive through locate, then takes the directory hold, then
 * the journal's shared lock, and only then reads. Failures come back as text in an error member,
 * which callers test before using the rest. year_files_kept works apart from this, gathering file
 * identities that KeptFile::is_at compares with a place on the host.
 */
#include "tool/tool_files.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "changelog/change_log.h"
#include "changelog/change_log_writer.h"
#include "platform/host.h"
#include "years/data_file_names.h"
#include "years/year_list.h"

namespace morvane {
namespace {

std::string shown_name(Drives& drives, const std::string& dos_name) {
  return drives.host_path(dos_name).value_or(dos_name);
}

std::string open_failure(Drives& drives, const File& file) {
  const std::string name = shown_name(drives, file.dos_name());
  return name + ": " + (file.missing() ? "No Such File" : file.failure_reason());
}

// The whole file, or as much of it as record numbers reach.
bool read_into(File& file, std::int64_t length, std::size_t limit, std::vector<uint8_t>& bytes) {
  // Clamps the length to between 0 and limit: 5000 bytes with a limit of 4096 reads 4096. A
  // negative length would read nothing and succeed, so read_year rejects it before calling.
  const auto size = static_cast<std::size_t>(
      std::min<std::int64_t>(std::max<std::int64_t>(length, 0), static_cast<std::int64_t>(limit)));
  // The order counts: reserve gives data() a block of the full size, and back_memory_now gets that
  // block before resize fills it.
  bytes.reserve(size);
  back_memory_now(bytes.data(), size);
  bytes.resize(size);
  return bytes.empty() || file.read_at(0, bytes.data(), bytes.size());
}

struct Location {
  int year = 0;
  uint8_t code = kNoDrive;
  std::string error;
};

// MVND supplies only what the request lacks: the active year when --year is absent, the designated
// drive when --drive is. With both given the list is not opened, so a year can be read without
// one.
Location locate(Drives& drives, const YearRequest& request) {
  Location where;
  if (request.drive) {
    const std::optional<uint8_t> code = drive_code_named(*request.drive);
    if (!code)
      return {0, kNoDrive, "--drive " + *request.drive + ": not a drive such as D or D:\\MVN"};
    where.code = *code;
  }
  if (request.drive && request.year) {
    where.year = *request.year;
    // The year goes back unchecked on this path; read_year tests its range.
    return where;
  }
  File file = drives.open("MVND", OpenMode::read_only);
  if (!file.is_open()) {
    where.error = open_failure(drives, file) + " (the year list; give --year and --drive)";
    return where;
  }
  YearList list;
  const long got = file.read(list.bytes.data(), list.bytes.size());
  if (got < 0) return {0, kNoDrive, shown_name(drives, "MVND") + ": cannot be read"};
  const int index = request.year ? index_of_year(*request.year) : active_year_index(list);
  // Checked before the index is turned into a year or used to look up a drive.
  if (!year_index_in_range(index)) {
    return {0, kNoDrive, shown_name(drives, "MVND") + ": the active year is outside 1960-2086"};
  }
  where.year = year_of_index(index);
  // A --drive given wins over the list's designation; its code was stored above.
  if (!request.drive) {
    where.code = drive_code_at(list, index);
    if (where.code == kNoDrive) {
      where.error = shown_name(drives, "MVND") + ": no drive is designated for " +
                    std::to_string(where.year) + " (give --drive)";
    }
  }
  return where;
}

}  // namespace

// Accepts a letter in either case, with an optional colon and one trailing slash of either kind,
// for the root, or the MVN directory in the same manner. "d:/mvn/" becomes "D:\MVN\", loses its
// last backslash and matches the directory form; "D:\" is left with ":" and gives the letter
// itself as the code. Anything else, such as "DMVN", gives nullopt.
std::optional<uint8_t> drive_code_named(std::string_view text) {
  std::string name(text);
  std::replace(name.begin(), name.end(), '/', '\\');
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char ch) { return static_cast<char>(std::toupper(static_cast<uint8_t>(ch))); });
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return std::nullopt;
  const char letter = name[0];
  std::string_view rest = std::string_view(name).substr(1);
  if (rest.ends_with('\\')) rest.remove_suffix(1);
  if (rest.empty() || rest == ":") return static_cast<uint8_t>(letter);
  if (rest != ":\\MVN") return std::nullopt;
  // Searches for the code that stands for this letter's MVN directory; a letter without one gives
  // nullopt. The counter is an int because a uint8_t would wrap before reaching 256 and the loop
  // would not end.
  for (int code = 0; code < 256; ++code) {
    const auto candidate = static_cast<uint8_t>(code);
    if (is_alt_letter_code(candidate) && drive_letter(candidate) == letter) return candidate;
  }
  return std::nullopt;
}

namespace {

// The year not read, and why.
OpenedYear refused(std::string error) {
  OpenedYear opened;
  opened.error = std::move(error);
  return opened;
}

}  // namespace

OpenedYear read_year(Drives& drives, const YearRequest& request) {
  const Location where = locate(drives, request);
  if (!where.error.empty()) return refused(where.error);
  if (where.year < kFirstYear || where.year > kLastYear) {
    return refused("--year " + std::to_string(where.year) + ": not a year 1960-2086");
  }
  const DataFileNames names = data_file_names(where.year, where.code);
  YearData data;
  data.year = where.year;
  data.leap_year = is_leap_year(where.year);
  // Held shared until every file has been read: a backup puts its files in
  // place under the exclusive hold, so the files read are all of one backup.
  DirectoryHold folder = drives.hold_directory_shared(names.folder);
  // Looked for once the hold is taken, so a backup cannot begin putting files in place between
  // this test and the reads.
  const std::string set_record = names.folder + kSetInstallRecord;
  if (drives.exists(set_record)) {
    return refused(shown_name(drives, set_record) +
                   ": a backup into this folder stopped before all its files were in "
                   "place, so they are of two backups; open the year in the program, "
                   "or make the backup again, to finish it");
  }
  // Held until every file has been read: the program cannot open the year meanwhile.
  File lock = drives.open(names.names[static_cast<int>(DataFile::journal)], OpenMode::read_only);
  if (!lock.is_open()) return refused(open_failure(drives, lock));
  if (!lock.try_lock_shared()) {
    return refused(shown_name(drives, lock.dos_name()) +
                   ": the year is open in the program, which may be writing it; "
                   "try again once the program has left the year");
  }
  // Each file is opened afresh, the journal a second time, while lock keeps the shared lock on it
  // until the function returns.
  for (int at = 0; at < 8; ++at) {
    const auto kind = static_cast<DataFile>(at);
    data.names[at] = shown_name(drives, names.names[at]);
    File file = drives.open(names.names[at], OpenMode::read_only);
    if (!file.is_open()) return refused(open_failure(drives, file));
    // The full length is kept even when read_into stops at readable_bytes, so sizes can exceed the
    // bytes held.
    data.sizes[at] = file.length();
    if (data.sizes[at] < 0 ||
        !read_into(file, data.sizes[at], readable_bytes(kind), data.bytes[at])) {
      return refused(data.names[at] + ": cannot be read");
    }
  }
  // Read under the same hold and lock as the files, so the two belong together. A failure here
  // does not refuse the year; it stays in the log's own error for run_check to report.
  ChangeLogFile log = request.with_change_log
                          ? read_change_log_file(drives, change_log_name(names.prefix))
                          : ChangeLogFile{};
  load_year_lists(data);
  return {std::move(data), "", std::move(log), where.code};
}

// A missing log returns with present false and no error, as a year may have none. A log that
// exists but cannot be used has error set, and present alone does not mean that bytes can be
// relied on.
ChangeLogFile read_change_log_file(Drives& drives, const std::string& dos_name) {
  ChangeLogFile log;
  log.name = drives.host_path(dos_name).value_or(dos_name);
  // As the program opens it: the file of this name, never one a link leads to.
  File file = drives.open(dos_name, OpenMode::own_read_only);
  if (!file.is_open()) {
    if (!file.missing()) log.error = log.name + ": " + file.failure_reason();
    return log;
  }
  log.present = true;
  const int64_t length = file.length();
  if (length < 0) {
    log.error = log.name + ": cannot be read";
    return log;
  }
  // Tested before the resize, so an oversized log takes no memory. The shift by 20 turns bytes
  // into MiB: 67108864 becomes 64.
  if (length > kLargestChangeLog) {
    log.error = log.name + ": larger than " + std::to_string(kLargestChangeLog >> 20) +
                " MiB, which is not read; the program offers to set it aside and begin a new log";
    return log;
  }
  log.bytes.resize(static_cast<std::size_t>(length));
  if (!log.bytes.empty() && !file.read_at(0, log.bytes.data(), log.bytes.size())) {
    log.error = log.name + ": cannot be read";
  }
  return log;
}

bool KeptFile::is_at(const Drives::HostPlace& place) const {
  // When both files exist their identities decide, so two different paths to one file still match.
  if (file && place.file) return *file == *place.file;
  // A file that exists cannot be one that does not. When neither exists, the directory's identity
  // and the name decide, so a file still to be made is matched too.
  if (file || place.file || place.directory != directory) return false;
  // Names match ignoring case, as the program's own lookups do.
  return std::equal(
      name.begin(), name.end(), place.name.begin(), place.name.end(), [](char one, char other) {
        // The casts matter: toupper is undefined for a negative char, which a name with bytes
        // above 127 can hold.
        return std::toupper(static_cast<uint8_t>(one)) == std::toupper(static_cast<uint8_t>(other));
      });
}

std::vector<KeptFile> year_files_kept(Drives& drives, int year, uint8_t code) {
  // Pairs of year and drive, so one found twice is listed once. If the year passed in is on D and
  // MVND also designates D, there is one entry; if MVND designates E, both places are kept.
  std::set<std::pair<int, uint8_t>> years;
  if (code != kNoDrive) years.emplace(year, code);
  std::vector<KeptFile> kept;
  auto keep = [&](const std::string& folder, const std::string& name, std::string what) {
    // The folder has to exist for its identity to be taken, but the file need not: its identity is
    // then empty and is_at goes by name.
    const std::optional<FileIdentity> directory = drives.existing_identity(folder);
    if (!directory) return;
    kept.push_back({drives.existing_identity(folder + name), *directory, name,
                    shown_name(drives, folder + name), std::move(what)});
  };
  File file = drives.open("MVND", OpenMode::read_only);
  YearList list;
  // An unreadable year list is no error here; the result then covers only the year passed in, if
  // it has a drive.
  if (file.is_open() && file.read(list.bytes.data(), list.bytes.size()) >= 0) {
    keep("", "MVND", "the year list");
    for (int each = kFirstYear; each <= kLastYear; ++each) {
      const uint8_t designated = drive_code_at(list, index_of_year(each));
      if (designated != kNoDrive) years.emplace(each, designated);
    }
  }
  for (const auto& [each, drive] : years) {
    const DataFileNames names = data_file_names(each, drive);
    const std::string what = "a file of " + std::to_string(each);
    // The names start with the folder, so cutting its length leaves the bare file name that keep
    // joins to the folder again.
    const std::size_t from = names.folder.size();
    for (const std::string& name : names.names) keep(names.folder, name.substr(from), what);
    keep(names.folder, change_log_name(names.prefix).substr(from), what);
  }
  return kept;
}

}  // namespace morvane
