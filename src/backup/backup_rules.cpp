/*
 * Turns a key press into a drive code and a drive code into the paths and texts of a backup, and
 * decides whether that backup may run. It works on its arguments alone: the caller looks up the
 * file identities, draws the screen and does the copying. A single drive code carries both the
 * letter and the choice between root and subdirectory.
 */
#include "backup/backup_rules.h"

#include <algorithm>

#include "platform/pc_keyboard.h"
#include "years/year_list.h"

namespace morvane {
namespace {

constexpr std::size_t kBaseNameLength = 8;  // "MVN", four digits of the year, the file letter
constexpr int kScreenColumns = 80;

}  // namespace

std::optional<uint8_t> backup_drive_for_key(uint8_t key, uint8_t scan) {
  if (key == key::kExtended) {
    if (is_alt_letter_code(scan)) return scan;
    return std::nullopt;
  }
  key = upper_case_key(key);
  if (key >= 'A' && key <= 'Z') return key;
  return std::nullopt;
}

std::string backup_destination(uint8_t drive_code) {
  std::string root = std::string(1, drive_letter(drive_code)) + ":\\";
  return is_subdirectory_code(drive_code) ? root + "MVN\\" : root;
}

std::string backup_destination_name(uint8_t drive_code) {
  std::string directory = backup_directory_to_make(drive_code);
  return directory.empty() ? backup_destination(drive_code) : directory;
}

std::string backup_directory_to_make(uint8_t drive_code) {
  if (!is_subdirectory_code(drive_code)) return {};
  return std::string(1, drive_letter(drive_code)) + ":\\MVN";
}

// Cuts at the same point as data_directory_of, so the two results joined give the name back:
// "D:\MVN\MVN1991P" splits after 7 characters.
std::string backup_base_name(const std::string& data_file_name) {
  if (data_file_name.size() <= kBaseNameLength) return data_file_name;
  return data_file_name.substr(data_file_name.size() - kBaseNameLength);
}

std::string data_directory_of(const std::string& data_file_name) {
  if (data_file_name.size() <= kBaseNameLength) return {};
  return data_file_name.substr(0, data_file_name.size() - kBaseNameLength);
}

namespace {

bool same_file(const CopyIdentities& names) {
  // Two empty optionals compare equal, so without the first test a copy and source that both reach
  // no file would count as one.
  return names.copy && names.copy == names.source;
}

}  // namespace

BackupPlan plan_backup(std::optional<FileIdentity> destination,
                       std::optional<FileIdentity> data_directory,
                       std::optional<FileIdentity> working_directory,
                       const std::vector<CopyIdentities>& data_files, CopyIdentities year_list) {
  BackupPlan plan;
  if (destination) {
    plan.refused = destination == data_directory;
    // An unknown working directory compares unequal to a found destination, so the year list is
    // still copied.
    plan.year_list = destination != working_directory;
  }
  // The year list is compared only if it is to be copied; in the working directory it would match
  // itself and refuse the whole backup.
  plan.refused = plan.refused || std::any_of(data_files.begin(), data_files.end(), same_file) ||
                 (plan.year_list && same_file(year_list));
  return plan;
}

std::vector<uint8_t> year_list_backup_bytes(const uint8_t* bytes, std::size_t count) {
  std::vector<uint8_t> copy(kYearListBackupSize, 0);
  std::copy_n(bytes, std::min(count, copy.size()), copy.begin());
  return copy;
}

std::string year_list_source_text(const std::string& working_directory) {
  std::string shown = working_directory;
  if (shown.empty() || shown.back() != '/') shown += '/';
  return shown + kYearListFileName;
}

std::string backup_row_text(const std::string& from, const std::string& to, int column) {
  std::string text = from + " to " + to;
  // Column 40 leaves room for 40 characters; a column beyond 80 gives 0, not a negative number
  // converted to a huge size.
  const auto room = static_cast<std::size_t>(std::max(0, kScreenColumns - column));
  if (text.size() > room) text.resize(room);
  return text;
}

}  // namespace morvane
