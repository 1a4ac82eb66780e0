// The rules of a backup of the active year: where each copy goes, what the
// screen shows of it, and when a destination must be refused.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "years/year_state.h"

namespace morvane {

// The eight data files in the order they are copied, each on its own row
// of the backup screen from row kFirstBackupRow; the year list follows them.
struct BackupStep {
  DataFile file;
  const char* label;
};
inline constexpr int kFirstBackupRow = 9;
inline constexpr std::array<BackupStep, 8> kBackupSteps = {{
    {DataFile::payor_payee_list, "Payor/Payee File"},
    {DataFile::account_list, "Account Name File"},
    {DataFile::property_list, "Property Name File"},
    {DataFile::journal, "Journal File"},
    {DataFile::breakdown, "Allocation File"},
    {DataFile::special, "Special Payor/Payee File"},
    {DataFile::comment, "Comment File"},
    {DataFile::address, "Envelope Address File"},
}};
inline constexpr char kYearListLabel[] = "Year List File";
inline constexpr int kYearListBackupRow = kFirstBackupRow + static_cast<int>(kBackupSteps.size());
inline constexpr char kYearListFileName[] = "MVND";
// The year list copy holds the active-year byte and the drive codes of
// indexes 1-250 only.
inline constexpr std::size_t kYearListBackupSize = 251;

// The destination a key in the drive field chooses: a drive letter (either
// case) for the drive's root, Alt+letter (key 0 and `scan`) for its MVN
// subdirectory; as a drive code of the year list, nothing for another key.
std::optional<uint8_t> backup_drive_for_key(uint8_t key, uint8_t scan);
// "A:\" for a drive's root, "A:\MVN\" for its subdirectory; the MVN
// directory itself ("A:\MVN") for a subdirectory code, else empty.
std::string backup_destination(uint8_t drive_code);
std::string backup_directory_to_make(uint8_t drive_code);
// The destination as the user named it, for the completion: "A:\MVN" or "A:\".
std::string backup_destination_name(uint8_t drive_code);

// A data file's name without its drive and directory: the last eight
// characters ("MVN1991P"); the directory part before it ("D:\MVN\").
std::string backup_base_name(const std::string& data_file_name);
std::string data_directory_of(const std::string& data_file_name);

// A copy's name and its source's, each as the file it reaches (links
// followed); nothing for a name that reaches no file.
struct CopyIdentities {
  std::optional<FileIdentity> copy;
  std::optional<FileIdentity> source;
};

// What may be written where: nothing at all when the destination directory
// is the one the year's data lie in, or when any copy's name reaches its own
// source file (a link or a second name to it in the destination); and no year
// list copy when the destination is the working directory (the year list's
// own). A destination that cannot be found is no match; creating its files
// fails later.
struct BackupPlan {
  bool refused = false;
  bool year_list = true;
};
BackupPlan plan_backup(std::optional<FileIdentity> destination,
                       std::optional<FileIdentity> data_directory,
                       std::optional<FileIdentity> working_directory,
                       const std::vector<CopyIdentities>& data_files = {},
                       CopyIdentities year_list = {});

// The year list bytes a backup writes: the first of the file's bytes as
// read (`count` of them), zeros past its end.
std::vector<uint8_t> year_list_backup_bytes(const uint8_t* bytes, std::size_t count);

// How the year list's source is named on the screen: the working directory
// with a separator, then "MVND".
std::string year_list_source_text(const std::string& working_directory);
// "from to to", cut so that it ends in column 79 when written at `column`.
std::string backup_row_text(const std::string& from, const std::string& to, int column);

}  // namespace morvane
