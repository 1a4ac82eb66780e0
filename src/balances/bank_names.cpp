/*
 * Keeps the bank names as adjacent fixed-size slices of the payor/payee list image and edits them
 * directly in the screen cells. When an edit ends, all three names are read back from row 2, so
 * show_bank_names must have drawn them before enter_bank_name runs, or the other two would be
 * overwritten with whatever stands there.
 */
#include "balances/bank_names.h"

#include <algorithm>
#include <array>

#include "app/app.h"
#include "app/main_menu.h"
#include "lists/list_file.h"
#include "screen/field_edit.h"
#include "screen/screen.h"
#include "years/data_files.h"

namespace morvane {
namespace {

// The same columns as kBankColumns of the balance screen; change both together.
constexpr std::array<int, kBankCount> kNameColumns = {2, 28, 55};

int bank_name_offset(int bank) {
  return kBankNamesOffset + (bank - 1) * kBankNameSize;
}

// The name's length up to its first NUL.
int shown_length(const ListImage& payors, int bank) {
  auto first = payors.begin() + bank_name_offset(bank);
  // Without a NUL the search stops at the slice's end and gives kBankNameSize, as it does for
  // names saved below, which are padded with spaces.
  return static_cast<int>(std::find(first, first + kBankNameSize, uint8_t{0}) - first);
}

void edit_name_field(App& app) {
  Screen& screen = app.screen;
  bool insert_mode = false;
  while (app.commands.pending == pending::kNone) {
    show_field_cursor(screen);
    const uint8_t got = read_field_key(screen);
    if (got == key::kEnter || got == key::kEnterOnBlank) return;
    // Esc does not abandon the edit; what was typed stays and is saved.
    if (got == key::kEsc) continue;
    if (got == key::kExtended) {
      edit_field(screen, FieldKey::scan(read_scan_code(app)), insert_mode);
      continue;
    }
    edit_field(screen, FieldKey::typed(got), insert_mode);
  }
}

}  // namespace

int bank_name_column(int bank) {
  return kNameColumns[static_cast<std::size_t>(bank - 1)];
}

void show_bank_names(App& app) {
  Screen& screen = app.screen;
  const ListImage& payors = app.lists.of(kPayorPayeeList);
  // put_text draws in the current attribute, so the caller's is put back afterwards.
  const uint8_t saved = screen.current_attribute;
  screen.current_attribute = kPlainAttribute;
  for (int bank = 1; bank <= kBankCount; ++bank) {
    auto first = payors.begin() + bank_name_offset(bank);
    put_text(screen, std::string(first, first + kBankNameSize), kBankNameRow,
             bank_name_column(bank));
  }
  screen.current_attribute = saved;
}

void enter_bank_name(App& app, int bank) {
  Screen& screen = app.screen;
  ListImage& payors = app.lists.of(kPayorPayeeList);
  const int first = bank_name_column(bank);
  set_attributes(screen, kBankNameRow, first, kBankNameSize, kReverseAttribute);
  set_field(screen, kBankNameRow, first, first + kBankNameSize - 1);
  screen.field.cursor = screen.field.first;
  // A full-length name would place the end one column past the field, so it is held to the last
  // cell: for bank 2, 28 + kBankNameSize - 1.
  screen.field.end =
      static_cast<uint8_t>(std::min(first + shown_length(payors, bank), first + kBankNameSize - 1));
  edit_name_field(app);
  for (int each = 1; each <= kBankCount; ++each) {
    const std::string cells = text_at(screen, kBankNameRow, bank_name_column(each), kBankNameSize);
    // Cells never typed into hold NULs; the names are stored space padded.
    std::transform(cells.begin(), cells.end(), payors.begin() + bank_name_offset(each),
                   [](char ch) { return static_cast<uint8_t>(ch) < 32 ? uint8_t{' '} : ch; });
  }
  // The payor/payee list, whichever list a picker left current.
  save_list(app, kPayorPayeeList, ChangeAction::bank_name_set);
  // Redrawing also takes the reverse attribute off the edited field.
  show_bank_names(app);
}

}  // namespace morvane
