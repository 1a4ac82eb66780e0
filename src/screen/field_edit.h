// The editing step every field editor shares: the cursor keys, Del, Ins,
// Backspace and typed characters applied to the current text field.
#pragma once

#include <cstdint>

#include "screen/screen.h"

namespace morvane {

// A key as a field editor holds it: a key read for the field, or the scan
// code read after an extended key's 0.
struct FieldKey {
  uint8_t code = 0;
  bool extended = false;

  static constexpr FieldKey typed(uint8_t code) { return {code, false}; }
  static constexpr FieldKey scan(uint8_t code) { return {code, true}; }
};

// How typed characters enter the field.
enum class Typing : uint8_t {
  by_mode,    // inserted in insert mode, else written over the cursor
  overwrite,  // always written over (number fields)
  insert,     // always inserted
};

// Applies `key` to the current text field and returns whether it was an
// editing key: ← and → move the cursor inside the text (never past the end
// column or the last column), Del deletes at the cursor, Ins toggles
// `insert_mode`, Backspace deletes left of the cursor when there is room, and
// a typed character (32 and above, not the blank-Enter code) goes in as
// `typing` says. Every other key is left to the caller, which also filters
// which characters a field takes before calling.
bool edit_field(Screen& screen, FieldKey key, bool& insert_mode, Typing typing = Typing::by_mode);

}  // namespace morvane
