/*
 * Applies one key to the current text field. Extended keys go to the scan code switch and the rest
 * are handled as Backspace or a typed character, with the cell work left to the field functions of
 * the screen. A false result means that nothing was changed.
 */
#include "screen/field_edit.h"

namespace morvane {
namespace {

bool is_typed_character(uint8_t code) {
  return code >= 32 && code != key::kEnterOnBlank;
}

void type_character(Screen& screen, uint8_t code, bool insert_mode, Typing typing) {
  bool insert = typing == Typing::insert || (typing == Typing::by_mode && insert_mode);
  // field_overwrite takes its character from last_key, so this must be set before it is called.
  screen.last_key = code;
  if (insert) {
    field_insert(screen, code);
  } else {
    field_overwrite(screen);
  }
}

bool edit_with_scan_code(Screen& screen, uint8_t scan, bool& insert_mode) {
  TextField& field = screen.field;
  switch (scan) {
    case key::kLeft:
      if (field.cursor > field.first) --field.cursor;
      return true;
    case key::kRight:
      if (field.cursor < field.end && field.cursor < field.last) ++field.cursor;
      return true;
    case key::kDel:
      field_delete(screen);
      return true;
    case key::kIns:
      insert_mode = !insert_mode;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool edit_field(Screen& screen, FieldKey key, bool& insert_mode, Typing typing) {
  // Tested first, because a scan code can have the same value as a letter.
  if (key.extended) return edit_with_scan_code(screen, key.code, insert_mode);
  if (key.code == key::kBackspace) {
    if (screen.field.cursor > screen.field.first) field_backspace(screen);
    return true;
  }
  if (!is_typed_character(key.code)) return false;
  type_character(screen, key.code, insert_mode, typing);
  return true;
}

}  // namespace morvane
