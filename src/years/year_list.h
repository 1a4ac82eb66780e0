// The year list: which year is active and where each year's data lie. Plain
// functions over the 751-byte image, shared by the chooser and the data files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc_keyboard.h"
#include "years/year_state.h"

namespace morvane {

// Drive codes 65-90 are drive letters (the year lives in the drive's root);
// codes below 51 are Alt+letter scan codes (the year lives in the drive's
// MVN subdirectory); 0 means no drive.
inline constexpr uint8_t kNoDrive = 0;
inline constexpr uint8_t kFirstLetterCode = 51;

bool is_alt_letter_code(uint8_t code);
// A code the chooser makes: an Alt+letter scan code or a drive letter. Any
// other byte (a damaged or foreign file) counts as no drive designated.
bool is_drive_code(uint8_t code);
bool is_subdirectory_code(uint8_t code);
// The drive letter a drive code names ('A'-'Z' for codes of 51 and more).
char drive_letter(uint8_t code);
// How the chooser shows a drive code: "D:" or "D:\MVN\", empty for none.
std::string drive_designation(uint8_t code);

// Byte 0 read as a signed byte; a valid index is 1-127.
int active_year_index(const YearList& list);
int year_of_index(int index);
int index_of_year(int year);
bool year_index_in_range(int index);
// The drive code of the year at `index`; 0 outside the years kept and for
// a byte that is no drive code.
uint8_t drive_code_at(const YearList& list, int index);
// Brings byte 0 into the years kept (a damaged or foreign file may hold anything).
void keep_active_index_in_range(YearList& list);

// One key in the chooser. `scan` is the scan code when `key` is 0.
enum class ChooserResult { stay, chosen, refused };
ChooserResult apply_chooser_key(YearList& list, uint8_t key, uint8_t scan);

// The year list a visit to the chooser saves: `on_disk` (as another copy of
// the program may have left it) with this visit's changes, from `before` to
// `after`, applied: every drive code that changed, the active year and its code.
YearList merge_year_list_changes(const YearList& before, const YearList& after,
                                 const YearList& on_disk);

// The scroll through the years that picks another year's data: where it
// starts (after the active year when transactions are sent there, the year
// before at the last year; before the active year when a list is copied
// from there, the first year staying), and a step up or down that stops at
// the first and the last year.
enum class OtherYearUse { send_transactions, copy_list };
int other_year_start(int active_year, OtherYearUse use);
int scroll_year(int year, int step);

// The 44 characters of the chooser's line for `year` with drive code `code`
// (no drive shown for a byte that is no drive code).
std::string chooser_year_line(int year, uint8_t code);

// What is said when the directory a drive letter stands for is not there:
// "Drive D: Is Missing (No Directory /srv/d)", within a message row's 78
// columns; a directory too long to fit keeps its end, after "...".
std::string missing_drive_message(char letter, std::string_view directory);

}  // namespace morvane
