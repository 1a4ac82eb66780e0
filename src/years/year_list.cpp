/*
 * Interprets and edits the year list image, and words the lines that show it. Byte 0 selects the
 * active year, and the byte at a year's index holds its drive code, so 1991 is kept at index 32.
 * Bytes may come from a damaged file, so indexes are clamped or range-checked and codes tested
 * before use.
 */
#include "years/year_list.h"

#include <algorithm>

#include "platform/pc_keyboard.h"

namespace morvane {

bool is_alt_letter_code(uint8_t code) {
  return scan_code_letter(code) != 0;
}

bool is_drive_code(uint8_t code) {
  return is_alt_letter_code(code) || (code >= 'A' && code <= 'Z');
}

// A range test only: whether the code stands for a letter is for is_drive_code to say.
bool is_subdirectory_code(uint8_t code) {
  return code != kNoDrive && code < kFirstLetterCode;
}

char drive_letter(uint8_t code) {
  return is_subdirectory_code(code) ? scan_code_letter(code) : static_cast<char>(code);
}

std::string drive_designation(uint8_t code) {
  if (code == kNoDrive) return {};
  std::string shown(1, drive_letter(code));
  return is_subdirectory_code(code) ? shown + ":\\MVN\\" : shown + ":";
}

int active_year_index(const YearList& list) {
  return static_cast<int8_t>(list.bytes[0]);
}

int year_of_index(int index) {
  return index + kYearIndexBase;
}

int index_of_year(int year) {
  return year - kYearIndexBase;
}

bool year_index_in_range(int index) {
  return index >= index_of_year(kFirstYear) && index <= index_of_year(kLastYear);
}

uint8_t drive_code_at(const YearList& list, int index) {
  // The range test must come first, since an index taken from byte 0 can be negative.
  if (!year_index_in_range(index) || !is_drive_code(list.bytes[index])) return kNoDrive;
  return list.bytes[index];
}

// A byte 0 of 200 reads as -56 and becomes 1, the year 1960.
void keep_active_index_in_range(YearList& list) {
  int index =
      std::clamp(active_year_index(list), index_of_year(kFirstYear), index_of_year(kLastYear));
  list.bytes[0] = static_cast<uint8_t>(index);
}

ChooserResult apply_chooser_key(YearList& list, uint8_t key, uint8_t scan) {
  keep_active_index_in_range(list);
  int index = active_year_index(list);
  int year = year_of_index(index);
  // Bound to the year shown before the key, so an arrow moves byte 0 without touching a drive
  // code. The clamp above keeps the index at 1 or more, so this never aliases byte 0.
  uint8_t& code = list.bytes[index];
  if (key == key::kExtended) {
    if (scan == key::kUp && year > kFirstYear) list.bytes[0] = static_cast<uint8_t>(index - 1);
    if (scan == key::kDown && year < kLastYear) list.bytes[0] = static_cast<uint8_t>(index + 1);
    if (scan == key::kF6) code = kNoDrive;
    if (is_alt_letter_code(scan)) code = scan;
    return ChooserResult::stay;
  }
  key = upper_case_key(key);
  if (key == ' ') code = kNoDrive;
  if (key >= 'A' && key <= 'Z') code = key;
  if (key == key::kEnter) {
    return is_drive_code(code) ? ChooserResult::chosen : ChooserResult::refused;
  }
  return ChooserResult::stay;
}

YearList merge_year_list_changes(const YearList& before, const YearList& after,
                                 const YearList& on_disk) {
  // Starting from the disk copy keeps codes another program copy saved for years this visit left
  // alone.
  YearList merged = on_disk;
  for (int index = 1; index < kYearListSize; ++index) {
    if (after.bytes[index] != before.bytes[index]) merged.bytes[index] = after.bytes[index];
  }
  int active = active_year_index(after);
  merged.bytes[0] = after.bytes[0];
  // Written even if unchanged here, so the active year keeps the code this visit saw, whatever the
  // disk now says.
  if (year_index_in_range(active)) merged.bytes[active] = after.bytes[active];
  return merged;
}

int other_year_start(int active_year, OtherYearUse use) {
  if (use == OtherYearUse::send_transactions) {
    // From 2086 a step forward would stay on the active year, so the scroll starts at 2085.
    return active_year >= kLastYear ? scroll_year(active_year, -1) : scroll_year(active_year, 1);
  }
  return scroll_year(active_year, -1);
}

int scroll_year(int year, int step) {
  return std::clamp(year + step, kFirstYear, kLastYear);
}

std::string chooser_year_line(int year, uint8_t code) {
  std::string line = "Year      - Data Located on Drive -         ";
  std::string digits = std::to_string(year);
  line.replace(5, digits.size(), digits);
  if (is_drive_code(code)) {
    // Both forms fill seven columns, "D:\MVN\" or "D:" and five spaces, so the line keeps its 44
    // characters.
    std::string shown =
        is_subdirectory_code(code) ? drive_designation(code) : drive_designation(code) + "     ";
    line.replace(36, shown.size(), shown);
  }
  return line;
}

std::string missing_drive_message(char letter, std::string_view directory) {
  constexpr std::size_t kMessageWidth = 78;
  constexpr std::string_view kCut = "...";
  const std::string head = std::string("Drive ") + letter + ": Is Missing (No Directory ";
  // The head takes 34 columns and the closing bracket one, leaving 43: a longer directory shows
  // "..." and its last 40 characters.
  const std::size_t room = kMessageWidth - head.size() - 1;
  std::string shown(directory);
  if (shown.size() > room)
    shown = std::string(kCut) + shown.substr(shown.size() - (room - kCut.size()));
  return head + shown + ")";
}

}  // namespace morvane
