/*
 * Applies the amount rules to the text field that `screen.field` describes, which must be set up
 * beforehand. Both filters share one key loop; it hands back keys for the editor, or a parsed
 * amount on an accepted Enter, which the filter stores in the current transaction. The transaction
 * filter also keeps its amount as the last amount, which can later be repeated in the field.
 */
#include "journal/money_fields.h"

#include <algorithm>
#include <optional>

#include "app/app.h"
#include "journal/money.h"
#include "screen/screen.h"

namespace morvane {
namespace {

// The cells of the current field, at most `limit` of them.
std::string field_cells(const Screen& screen, int limit) {
  const TextField& field = screen.field;
  // `last` is itself a cell of the field, hence the 1; a field shorter than `limit` is read whole.
  int count = std::min(limit, field.last - field.first + 1);
  return text_at(screen, field.row, field.first, count);
}

int cursor_position(const Screen& screen) {
  return screen.field.cursor - screen.field.first;
}

// Reads keys until the amount rules let one through; on Enter returns the
// parse (nothing when it failed).
struct FilteredKey {
  uint8_t key;
  // Set only for an accepted Enter, so an accepted zero differs from no amount.
  std::optional<int32_t> amount;
};

FilteredKey read_amount_key(App& app, bool zero_allowed) {
  Screen& screen = app.screen;
  // One scan serves the whole loop, because refused keys are dropped here and change no cell.
  const AmountFieldScan scan = scan_amount_field(field_cells(screen, kAmountScannedCells));
  while (true) {
    uint8_t got = read_field_key(screen);
    switch (amount_key_verdict(scan, cursor_position(screen), got)) {
      case KeyVerdict::pass:
      case KeyVerdict::accept:
        return {got, std::nullopt};
      case KeyVerdict::refuse:
        break;
      case KeyVerdict::enter: {
        auto amount = parse_amount(field_cells(screen, kAmountParsedCells));
        if (amount && (zero_allowed || *amount != 0)) {
          // Whichever key counted as Enter, `last_key` and the result both carry this one code.
          screen.last_key = key::kEnter;
          return {key::kEnter, amount};
        }
        break;
      }
    }
  }
}

}  // namespace

uint8_t amount_key_filter(App& app) {
  FilteredKey got = read_amount_key(app, false);
  if (got.amount) {
    app.journal.current.record.amount = *got.amount;
    app.journal.last_amount = *got.amount;
  }
  return got.key;
}

uint8_t allocation_amount_key_filter(App& app, int property) {
  FilteredKey got = read_amount_key(app, true);
  // A property outside the table stores nothing, yet Enter is still returned.
  if (got.amount && property >= 1 && property <= kListItemCount) {
    app.journal.current.allocation[property].amount = *got.amount;
  }
  return got.key;
}

void show_amount_edit_text(App& app, int32_t cents) {
  Screen& screen = app.screen;
  TextField& field = screen.field;
  const std::string text = amount_edit_text(cents);
  field_clear(screen, kReverseAttribute);
  const uint8_t saved = screen.current_attribute;
  screen.current_attribute = kReverseAttribute;
  put_text(screen, text, field.row, field.first);
  screen.current_attribute = saved;
  field.cursor = field.first;
  // For "3.45" in a field starting at column 20 the end is 24, or the last column if that comes
  // first.
  field.end =
      static_cast<uint8_t>(std::min<int>(field.first + static_cast<int>(text.size()), field.last));
}

bool repeat_dollar_entry(App& app) {
  // Zero can mean "none yet" because the transaction filter refuses a zero amount.
  if (app.journal.last_amount == 0) return false;
  app.journal.current.record.amount = app.journal.last_amount;
  show_amount_edit_text(app, app.journal.last_amount);
  return true;
}

}  // namespace morvane
