/*
 * Shows payor/payees one number at a time with their envelope addresses and lets the user type,
 * correct or erase an address. The browsing loop reloads the address on each pass and opens the
 * editor for numbers that have a name; the editor collects the lines into the record and passes a
 * store or an erasure through the change log. On disk a store writes text to an unnamed slot first
 * and the index second, so the index is what makes an address valid. The index held in memory must
 * match the one on disk, so a failed write puts the old byte back. The pending command tells each
 * loop whether to go on or to return to its caller.
 */
#include "lists/addresses.h"

#include <algorithm>
#include <functional>
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "changelog/change_logging.h"
#include "lists/list_screen.h"
#include "screen/field_edit.h"

namespace morvane {
namespace {

constexpr int kNumberRow = 8;
// The three address lines stand on rows 10, 12 and 14, with a row between them; columns 20 to 59
// give each its 40 characters.
constexpr int kFirstLineRow = 10;
constexpr int kLastLineRow = 14;
constexpr int kFieldFirst = 20;
constexpr int kFieldLast = 59;
constexpr int kMessageRow = 17;

bool write_index(File& file, const AddressIndex& index) {
  return file.write_at(0, index.data(), index.size()) && file.commit();
}

// The highest slot an index byte can name.
constexpr int kHighestSlotNumber = 255;

// The search skips byte 0 because payor/payees are numbered from 1 and the index is looked up by
// that number.
bool slot_named(const AddressIndex& index, int slot) {
  return std::find(index.begin() + 1, index.end(), slot) != index.end();
}

// A slot that no index byte names, so writing it changes no address on
// disk: the lowest from 3 to 252, or, when a correction finds all of them
// named (every payor/payee has an address), one past them.
int free_address_slot(const AddressIndex& index) {
  // A result of 0 means that no ordinary slot is free. With slots 3 to 252 all named, the loop
  // below gives 253; once that correction is stored, the slot it replaced is free for the next
  // one.
  if (int slot = allocate_address_slot(index); slot != 0) return slot;
  for (int slot = kLastAddressSlot + 1; slot <= kHighestSlotNumber; ++slot) {
    if (!slot_named(index, slot)) return slot;
  }
  return 0;
}

int line_of_row(int row) {
  return (row - kFirstLineRow) / 2;
}

bool has_name(const App& app, int payor) {
  return item_in_use(app.lists.of(kPayorPayeeList), payor);
}

void browsing_help(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 20, 23);
  draw_rule(screen, 20);
  std::string row_22 = "PgUp = To Prior Payor/Payee";
  row_22.resize(54, ' ');
  row_22 += "PgDn = To Next Payor/Payee";
  put_text(screen, row_22, 22, 0);
  put_text(screen,
           "\"Enter\" or \"Return\" = To Enter or Correct an Address       ESC = Exit Entry Mode",
           23, 0);
}

void editing_help(App& app) {
  Screen& screen = app.screen;
  clear_rows(screen, 21, 23);
  std::string rows =
      "\x19 = Down w/o Entering           \x18 = Up a Line          F6 = Erase Entire Address";
  rows += "\x1a = Advance in Field";
  rows.resize(160, ' ');
  put_text(screen, rows.substr(0, 100), 21, 0);
  put_text(screen,
           "\"Enter\" or \"Return\" = Advance a Line and Enter             ESC = Exit Entry Mode",
           23, 0);
}

void show_address(App& app, const AddressRecord& record) {
  Screen& screen = app.screen;
  screen.current_attribute = kReverseAttribute;
  for (int line = 0; line < 3; ++line) {
    const char* text = reinterpret_cast<const char*>(record.data()) + line * kAddressLineSize;
    put_text(screen, std::string_view(text, kAddressLineSize), kFirstLineRow + 2 * line,
             kFieldFirst);
  }
  use_attribute(screen, Attribute::normal);
}

// One payor/payee on the screen; its address into `record`.
void show_payor_payee(App& app, int payor, AddressRecord& record) {
  Screen& screen = app.screen;
  // The two blanks wipe digits left by a longer number: 99 after 100 would otherwise read 990. The
  // window cleared next starts at column 20 and does not reach them.
  put_text(screen, std::to_string(payor) + "  ", kNumberRow, 15);
  clear_window(screen, kNumberRow, 15, kFieldFirst, 60);
  // `record` keeps its earlier contents here, which is harmless only because address_mode opens
  // the editor solely for a number that has a name.
  if (!has_name(app, payor)) {
    put_text(screen, "No Payor/Payee at This Number in List", kNumberRow, kFieldFirst);
    return;
  }
  put_text(screen, item_name_to_nul(app.lists.of(kPayorPayeeList), payor), kNumberRow, kFieldFirst);
  DataFileSet& files = app.years.files;
  const int slot = address_slot(files.address_index, payor, files.address.length());
  if (slot != 0) {
    record = read_address(files.address, slot);
    show_address(app, record);
  } else {
    record = blank_address();
    clear_rows(screen, kFirstLineRow, kLastLineRow);
  }
  for (int row = kFirstLineRow; row <= kLastLineRow; row += 2) {
    set_attributes(screen, row, kFieldFirst, kAddressLineSize, kReverseAttribute);
  }
}

void report_write_failure(App& app) {
  Screen& screen = app.screen;
  show_message(screen, kMessageRow, "Error Writing " + app.years.files.name(DataFile::address));
  acknowledge_key(screen);
  clear_row_inner(screen, kMessageRow);
}

// A store or an erasure in the address file, logged first: false after the
// failure of the file or of the log has been shown.
bool logged_address_change(App& app, ChangeAction action, const std::function<bool()>& change) {
  DataFileSet& files = app.years.files;
  // A copy from before the change, since `change` alters the index in memory; the last callback
  // puts the copy back.
  const AddressIndex index = files.address_index;
  // Each write named by its slot: the index is slots 0-2.
  const auto slot_of = [](int64_t offset) {
    return static_cast<uint32_t>(offset / kAddressSlotSize);
  };
  switch (logged_file_writes(app, action, files.address, 'E', slot_of, change,
                             [&] { files.address_index = index; })) {
    case LoggedSave::saved:
      return true;
    case LoggedSave::save_failed:
      report_write_failure(app);
      return false;
    // Leaves the switch for the message below, which names the change log instead of the address
    // file.
    case LoggedSave::log_failed:
      break;
  }
  Screen& screen = app.screen;
  show_message(screen, kMessageRow, "Error Writing " + active_change_log_name(app));
  acknowledge_key(screen);
  clear_row_inner(screen, kMessageRow);
  return false;
}

void next_payor_payee(int& payor) {
  if (payor < kListItemCount) ++payor;
}

// The cursor returns to the start of the line even when the row can't change: a step of -2 from
// row 10 gives 8, which is refused, so the field stays on row 10.
void move_line(Screen& screen, int step) {
  TextField& field = screen.field;
  int row = field.row + step;
  field.cursor = kFieldFirst;
  if (row >= kFirstLineRow && row <= kLastLineRow) field.row = static_cast<uint8_t>(row);
}

}  // namespace

AddressRecord blank_address() {
  AddressRecord record;
  record.fill(' ');
  return record;
}

AddressRecord read_address(File& file, int slot) {
  AddressRecord record = blank_address();
  if (file.is_open() && file.seek(address_slot_offset(slot))) {
    // Only the bytes really read replace blanks. If 50 arrive, the first line and ten characters
    // of the second are filled and the rest stays blank; a failed read leaves the whole record
    // blank.
    AddressRecord read = record;
    long got = file.read(read.data(), read.size());
    if (got > 0) std::copy_n(read.begin(), got, record.begin());
  }
  return record;
}

int address_slot(const AddressIndex& index, int payor, int64_t file_length) {
  const int slot = index[payor];
  // Only the start of the slot has to lie inside the file. A slot cut short by the end of the file
  // still counts, and read_address pads it with blanks.
  if (slot < kFirstAddressSlot || address_slot_offset(slot) >= file_length) return 0;
  return slot;
}

// Example: payor 7 has slot 12 and the lowest unnamed slot is 5. The text goes to slot 5 and is
// committed, then index[7] changes from 12 to 5. Until the index is written, the file still leads
// to the old text in slot 12.
bool store_address(File& file, AddressIndex& index, int payor, const AddressRecord& record) {
  const int slot = free_address_slot(index);
  if (slot == 0) return false;
  const int64_t length = file.length();
  if (!file.write_at(address_slot_offset(slot), record.data(), record.size()) || !file.commit()) {
    // What a torn write appended is cut off, so the file stays whole slots.
    if (length >= 0 && file.length() > length && file.truncate(length)) file.commit();
    return false;
  }
  const uint8_t before = index[payor];
  // The cast loses nothing, as free_address_slot gives no number above 255.
  index[payor] = static_cast<uint8_t>(slot);
  // The old slot is free from here on: no index byte names it any more
  // (unless another payor/payee shares it, whose address it stays).
  if (write_index(file, index)) return true;
  index[payor] = before;
  return false;
}

bool erase_address(File& file, AddressIndex& index, int payor) {
  uint8_t before = index[payor];
  index[payor] = 0;
  if (write_index(file, index)) return true;
  index[payor] = before;
  return false;
}

// Runs until a store, an erasure, Esc or a pending command. `record` takes a line only when Enter
// is pressed on it, so text typed and then left with an arrow key shows on the screen but is not
// stored.
void edit_address(App& app, int& payor, AddressRecord& record) {
  Screen& screen = app.screen;
  TextField& field = screen.field;
  DataFileSet& files = app.years.files;
  bool& insert_mode = app.lists.view.insert_mode;
  set_field(screen, kFirstLineRow, kFieldFirst, kFieldLast);
  field.cursor = kFieldFirst;
  field.end = kFieldLast;
  editing_help(app);
  while (true) {
    // Insertions and deletions shift the whole line.
    field.end = kFieldLast;
    show_field_cursor(screen);
    uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEsc) {
      hide_cursor(screen);
      // Esc stores nothing, yet browsing still goes on to the next number. address_mode clears the
      // pending command set here.
      next_payor_payee(payor);
      browsing_help(app);
      app.commands.pending = pending::kListRestart;
      return;
    }
    if (got == key::kBackspace) {
      edit_field(screen, FieldKey::typed(got), insert_mode);
      continue;
    }
    got = upper_case_key(got);
    screen.last_key = got;
    if (got == key::kEnter) {
      std::string line = text_at(screen, field.row, kFieldFirst, kAddressLineSize);
      std::copy(line.begin(), line.end(),
                record.begin() + line_of_row(field.row) * kAddressLineSize);
      if (field.row < kLastLineRow) {
        move_line(screen, 2);
        continue;
      }
      // Enter on the last row stores all three lines at once. After a failure `payor` stays, so
      // the browsing shows the same number again with what the file holds.
      if (logged_address_change(app, ChangeAction::address_stored, [&] {
            return store_address(files.address, files.address_index, payor, record);
          })) {
        next_payor_payee(payor);
      }
      hide_cursor(screen);
      browsing_help(app);
      return;
    }
    // Letters have been made capitals by now, so 32 to 96 covers blanks, digits, capitals and the
    // punctuation among them; other codes above 96 are ignored.
    if (got >= 32 && got <= 96) {
      edit_field(screen, FieldKey::typed(got), insert_mode);
      continue;
    }
    if (got != key::kExtended) continue;
    read_scan_code(app);
    // A pending command ends the editor without a store, and address_mode then returns as well.
    if (app.commands.pending != pending::kNone) return;
    if (edit_field(screen, FieldKey::scan(screen.last_key), insert_mode)) continue;
    switch (screen.last_key) {
      case key::kF6:
        // The result is not needed: a failure has already been shown, and `payor` stays put in
        // either case.
        logged_address_change(app, ChangeAction::address_erased, [&] {
          return erase_address(files.address, files.address_index, payor);
        });
        hide_cursor(screen);
        browsing_help(app);
        return;
      case key::kUp:
        move_line(screen, -2);
        break;
      case key::kDown:
        move_line(screen, 2);
        break;
      default:
        break;
    }
  }
}

void address_mode(App& app) {
  Screen& screen = app.screen;
  CommandState& commands = app.commands;
  clear_rows(screen, 1, 23);
  use_attribute(screen, Attribute::heading);
  put_text_centred(screen, "Mode For Entry of Payor/Payee Addresses", 2);
  use_attribute(screen, Attribute::normal);
  int payor = 1;
  AddressRecord record = blank_address();
  browsing_help(app);
  while (true) {
    // Reloads `record` on each pass, so lines changed in the editor but never stored are dropped
    // here.
    show_payor_payee(app, payor, record);
    uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEsc) break;
    if (got == key::kEnter && has_name(app, payor)) {
      edit_address(app, payor, record);
      // Esc in the editor only asks for the browsing to go on.
      if (commands.pending == pending::kListRestart) commands.pending = pending::kNone;
      if (commands.pending != pending::kNone) return;
      continue;
    }
    if (got != key::kExtended) continue;
    read_scan_code(app);
    if (commands.pending != pending::kNone) return;
    if (screen.last_key == key::kPgDn) next_payor_payee(payor);
    if (screen.last_key == key::kPgUp && payor > 1) --payor;
  }
  hide_cursor(screen);
}

}  // namespace morvane
