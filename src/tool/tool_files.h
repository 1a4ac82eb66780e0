// Finding and reading a year's files for the command-line tool: the drive
// from --drive or the year list, every file opened read-only, and the
// folder's shared hold and the journal's shared lock held while they are read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "years/year_data.h"

namespace morvane {

// "D" or "D:" (the root of drive D) and "D:\MVN" (its MVN directory), in
// either letter case, with or without the last backslash, '/' for '\'.
std::optional<uint8_t> drive_code_named(std::string_view text);

struct YearRequest {
  std::optional<int> year;           // the year list's active year when not given
  std::optional<std::string> drive;  // the year list's drive of the year when not given
  // Whether the year's change log is read too (a year's worth of changes
  // is megabytes that only the commands that check or show it need).
  bool with_change_log = true;
};

// The year's data, or the message that says why it cannot be read (a file
// with its name). The folder's shared hold is held while the files are read,
// so a backup into the folder waits, and a backup there that was stopped
// before its set was in place is refused. The program holds the journal's
// exclusive lock while the year is open in it; then the year is refused at
// once, since its files may be half written.
// The log file of a year: its bytes, or that it is missing (a year kept
// before the log, which the program gives one at its next opening).
struct ChangeLogFile {
  bool present = false;
  std::string name;  // as shown in messages: the file's path
  std::vector<uint8_t> bytes;
  std::string error;  // why it could not be read; empty when it could
};
ChangeLogFile read_change_log_file(Drives& drives, const std::string& dos_name);

// The year's change log is read with its files, under the same hold and
// lock, so that the records it describes are the ones read.
struct OpenedYear {
  std::optional<YearData> data;
  std::string error;
  ChangeLogFile change_log;
  uint8_t drive_code = 0;  // the drive the year was read from
};
OpenedYear read_year(Drives& drives, const YearRequest& request);

// A file that a command writing where the user says must never write,
// whatever name reaches it, nor make where it is missing.
struct KeptFile {
  std::optional<FileIdentity> file;  // none while it is missing
  FileIdentity directory;
  std::string name;   // its name in the directory
  std::string shown;  // as shown in messages: the file's path
  std::string what;   // "a file of 1991", "the year list"
  // Whether the file a host place names is this one, or its place.
  bool is_at(const Drives::HostPlace& place) const;
};
// The year list and the nine files of a year's data set (its eight files
// and its change log) of every year the year list gives a drive, and of
// `year` on drive code `code`: those whose directory is there. No drive
// directory is made by looking.
std::vector<KeptFile> year_files_kept(Drives& drives, int year, uint8_t code);

}  // namespace morvane
