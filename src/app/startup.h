// Start-up: the animated opening screen, the year list, then the year's files.
#pragma once

#include <cstdint>
#include <vector>

namespace morvane {

struct App;

struct AnimationCell {
  uint8_t row;
  uint8_t col;
  uint8_t glyph;  // index into kAnimationGlyphs
};

inline constexpr char kAnimationGlyphs[] =
    "\0\xCD\xC9\xBA\xCC\xC8\xBB\xB9\xCA\xCB\xBC"
    "REALSTCOUNIGFW ";
inline constexpr int kAnimationGlyphCount = 26;

// The drawing order of the opening screen: the large name stroke by stroke,
// then the words of the subtitle one character at a time.
const std::vector<AnimationCell>& startup_animation();

// Everything up to the main menu.
void start_up(App& app);
// Runs the program in `app` until it ends; returns the exit status.
int run_program(App& app);

}  // namespace morvane
