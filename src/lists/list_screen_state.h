// What the list screen, the picker and the list editors keep between keys.
#pragma once

#include <cstdint>

namespace morvane {

// Where a payor/payee's own pick of its tentative account or property
// began, so that the payor/payee list can be put back afterwards.
struct SavedPick {
  uint8_t pick_code = 0;
  uint8_t current_row = 4;
  int first_shown_place = 1;
  int item = 0;
};

struct ListScreenState {
  // The place shown on row 4; pages start at places 1, 16, 31, ... 241.
  int first_shown_place = 1;
  // The place of the entry on the current row, for move_down_one.
  int current_place = 1;
  // Which field asked for a pick; 0 when the list was opened from the main menu.
  uint8_t pick_code = 0;
  // Printable keys insert (else overwrite) in names and addresses; toggled by Ins.
  bool insert_mode = true;
  // True while the amend mode runs.
  bool amending = false;
  // An entry was erased since the amend mode began: a save then may be
  // logged as erasing.
  bool erased = false;
  SavedPick saved_pick;
  // The entry handed over by the last pick of a screen outside the lists, 0 for none.
  int picked_number = 0;
};

}  // namespace morvane
