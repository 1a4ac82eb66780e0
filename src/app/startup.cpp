#include "app/startup.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/exit.h"
#include "app/main_menu.h"
#include "years/data_files.h"
#include "years/year_list.h"
#include "years/years.h"

namespace morvane {
namespace {

// The large name, five rows high, one grid per letter. Each mark is a
// double-line glyph: '-' horizontal, '|' vertical, 'r' top-left, '7'
// top-right, 'L' bottom-left, 'J' bottom-right, '>' left tee, '<' right
// tee, 'T' down tee, '^' up tee.
constexpr int kLetterRows = 5;
constexpr int kLetterWidth = 5;
constexpr int kLetterGap = 3;
constexpr int kNameLeft = 13;
constexpr int kNameTop = 1;

using LetterGrid = std::array<std::string_view, kLetterRows>;
constexpr std::array<LetterGrid, 7> kNameLetters = {{
    {"r-T-7", "| | |", "| | |", "|   |", "|   |"},  // M
    {"r---7", "|   |", "|   |", "|   |", "L---J"},  // O
    {"r---7", "|   |", ">--TJ", "|  | ", "|  L7"},  // R
    {"|   |", "|   |", "|   |", "L7 rJ", " L-J "},  // V
    {"r---7", "|   |", ">---<", "|   |", "|   |"},  // A
    {"r7  |", "||  |", "|L7 |", "| L7|", "|  LJ"},  // N
    {"r----", "|    ", ">--- ", "|    ", "L----"},  // E
}};

constexpr std::string_view kSubtitle = "REAL ESTATE ACCOUNTING SOFTWARE";
constexpr int kSubtitleRow = 6;
constexpr int kSubtitleLeft = 25;

enum Side { kNorth = 1, kSouth = 2, kEast = 4, kWest = 8 };

struct Mark {
  char code;
  uint8_t glyph;
  int sides;
};

constexpr Mark kMarks[] = {
    {'-', 1, kEast | kWest},           {'r', 2, kEast | kSouth},
    {'|', 3, kNorth | kSouth},         {'>', 4, kNorth | kSouth | kEast},
    {'L', 5, kNorth | kEast},          {'7', 6, kWest | kSouth},
    {'<', 7, kNorth | kSouth | kWest}, {'^', 8, kEast | kWest | kNorth},
    {'T', 9, kEast | kWest | kSouth},  {'J', 10, kNorth | kWest},
};

const Mark* mark_of(char code) {
  for (const auto& mark : kMarks) {
    if (mark.code == code) return &mark;
  }
  return nullptr;
}

char letter_cell(const LetterGrid& grid, int row, int col) {
  if (row < 0 || row >= kLetterRows || col < 0 || col >= static_cast<int>(grid[row].size())) {
    return ' ';
  }
  return grid[row][col];
}

// Follows the strokes of one letter as a pen would: down and along each
// line from where it starts, back to a junction for the next branch.
void trace_letter(const LetterGrid& grid, int left, std::vector<AnimationCell>& cells) {
  bool visited[kLetterRows][kLetterWidth] = {};
  struct Step {
    int side, drow, dcol, opposite;
  };
  constexpr Step kSteps[] = {
      {kSouth, 1, 0, kNorth}, {kEast, 0, 1, kWest}, {kNorth, -1, 0, kSouth}, {kWest, 0, -1, kEast}};
  auto visit = [&](auto&& self, int row, int col) -> void {
    visited[row][col] = true;
    const Mark* mark = mark_of(letter_cell(grid, row, col));
    cells.push_back(
        {static_cast<uint8_t>(kNameTop + row), static_cast<uint8_t>(left + col), mark->glyph});
    for (const auto& step : kSteps) {
      int next_row = row + step.drow;
      int next_col = col + step.dcol;
      const Mark* next = mark_of(letter_cell(grid, next_row, next_col));
      if ((mark->sides & step.side) && next != nullptr && (next->sides & step.opposite) &&
          !visited[next_row][next_col]) {
        self(self, next_row, next_col);
      }
    }
  };
  for (int row = 0; row < kLetterRows; ++row) {
    for (int col = 0; col < kLetterWidth; ++col) {
      if (mark_of(letter_cell(grid, row, col)) != nullptr && !visited[row][col]) {
        visit(visit, row, col);
      }
    }
  }
}

std::vector<AnimationCell> build_animation() {
  std::vector<AnimationCell> cells;
  for (std::size_t letter = 0; letter < kNameLetters.size(); ++letter) {
    trace_letter(kNameLetters[letter],
                 kNameLeft + static_cast<int>(letter) * (kLetterWidth + kLetterGap), cells);
  }
  constexpr std::string_view glyphs(kAnimationGlyphs, kAnimationGlyphCount);
  for (std::size_t at = 0; at < kSubtitle.size(); ++at) {
    cells.push_back({kSubtitleRow, static_cast<uint8_t>(kSubtitleLeft + at),
                     static_cast<uint8_t>(glyphs.find(kSubtitle[at], 11))});
  }
  return cells;
}

constexpr char kPrompt[] = "PRESS 'Y' TO CHOOSE YEAR OR ANY OTHER KEY FOR DEFAULT YEAR";

// Pauses of the animation, in milliseconds.
constexpr int kGlyphPause = 12;
constexpr int kHoldBeforeFlash = 750;
constexpr int kFlashLength = 150;
constexpr int kHoldAfterFlash = 600;
constexpr int kFadeRowPause = 60;

void draw_frame(Screen& screen) {
  draw_box(screen, 0, 0, kRows - 1, kCols - 1, LineStyle::double_line);
  for (int row : {10, 17}) draw_box_row(screen, row, 0, kCols - 1, LineStyle::double_line);
}

// One cycle of the animation; false once a key has stopped it.
bool animate_once(Screen& screen) {
  for (const auto& cell : startup_animation()) {
    use_attribute(screen, Attribute::startup_letters);
    put_char(screen, static_cast<uint8_t>(kAnimationGlyphs[cell.glyph]), cell.row, cell.col);
    if (pause(screen, kGlyphPause)) return false;
  }
  if (pause(screen, kHoldBeforeFlash)) return false;
  set_attributes(screen, 24, 11, 58, attribute_of(screen, Attribute::error));
  if (pause(screen, kFlashLength)) return false;
  set_attributes(screen, 24, 11, 58, kPlainAttribute);
  if (pause(screen, kHoldAfterFlash)) return false;
  bool running = true;
  for (int row = 1; row <= 6; ++row) {
    set_attributes(screen, row, 1, 77, kPlainAttribute);
    if (pause(screen, kFadeRowPause)) running = false;
  }
  return running;
}

void show_opening_screen(App& app) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::normal);
  hide_cursor(screen);
  clear_screen(screen);
  draw_frame(screen);
  put_text_centred(screen, kPrompt, 24);
  while (animate_once(screen)) {
  }
  use_attribute(screen, Attribute::normal);
}

void answer_prompt(App& app) {
  uint8_t answer = read_key(app.screen);
  if (answer == key::kExtended) {
    read_key(app.screen);
    return;
  }
  answer = upper_case_key(answer);
  if (answer == 'Y') app.startup.choose_year = true;
  if (answer == 'P') end_program(1);
}

// False when there is no year list; one that is there but cannot be read
// ends the program. One that cannot be written is read all the same (its
// save then fails with its own message).
bool read_year_list(App& app) {
  {
    // Taken as every save of the year list takes it, so no other copy is
    // staging a save now.
    DirectoryHold hold = app.drives.hold_directory_of("MVND");
    app.drives.remove_leftover_stages("MVND");
  }
  File file = app.drives.open("MVND", OpenMode::read_only);
  if (!file.is_open()) {
    if (file.missing()) return false;
    refuse_unusable_file(app, file);
  }
  // A short file is read as far as it goes; the rest keeps its contents.
  file.read(app.years.year_list.bytes.data(), app.years.year_list.bytes.size());
  file.close();
  return true;
}

bool write_blank_year_list(App& app) {
  auto& bytes = app.years.year_list.bytes;
  bytes.fill(0);
  // This year is active, so a new user starts on the books of today.
  int year = std::clamp(app.clock.today().year, kFirstYear, kLastYear);
  bytes[0] = static_cast<uint8_t>(index_of_year(year));
  return app.drives.replace_file("MVND", bytes.data(), bytes.size());
}

}  // namespace

const std::vector<AnimationCell>& startup_animation() {
  static const std::vector<AnimationCell> cells = build_animation();
  return cells;
}

namespace {

enum class MissingYearListChoice { search_again, make_blank, terminate };

MissingYearListChoice missing_year_list_menu(Screen& screen) {
  use_attribute(screen, Attribute::heading);
  put_text_centred(screen, "Year List Not Found on Current Drive", 6);
  use_attribute(screen, Attribute::menu_panel);
  put_text_centred(screen, "          Search Again         ", 10);
  put_text_centred(screen, " Make Blank Year List File", 12);
  put_text_centred(screen, "     Terminate the Program     ", 14);
  use_attribute(screen, Attribute::normal);
  draw_rule(screen, 20);
  show_option_help(screen);
  use_attribute(screen, Attribute::menu_panel);
  int selected = choose_option_row(screen, 10, 14, 25, 31);
  use_attribute(screen, Attribute::normal);
  if (selected == 10) return MissingYearListChoice::search_again;
  if (selected == 12) return MissingYearListChoice::make_blank;
  return MissingYearListChoice::terminate;
}

void find_or_make_year_list(App& app) {
  while (!read_year_list(app)) {
    switch (missing_year_list_menu(app.screen)) {
      case MissingYearListChoice::search_again:
        continue;
      case MissingYearListChoice::make_blank:
        if (!write_blank_year_list(app)) {
          show_message(app.screen, 17, "Error Writing Year File");
          acknowledge_key(app.screen);
          end_program(1);
        }
        return;
      case MissingYearListChoice::terminate:
        end_program(0);
    }
  }
}

}  // namespace

void start_up(App& app) {
  app.startup.choose_year = false;
  show_opening_screen(app);
  answer_prompt(app);
  clear_rows(app.screen, 0, 24);
  show_name_line(app.screen);
  find_or_make_year_list(app);
  clear_rows(app.screen, 1, 23);
  open_active_year(app);
}

int run_program(App& app) {
  while (true) {
    try {
      start_up(app);
      main_menu(app);
    } catch (const StartOver&) {
      continue;
    } catch (const ProgramEnd& end) {
      clear_screen(app.screen);
      restore_cursor(app.screen);
      return end.status;
    }
  }
}

}  // namespace morvane
