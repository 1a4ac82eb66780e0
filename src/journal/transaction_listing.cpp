/*
 * Builds a listing block from the current transaction and puts it on the screen, the printer or
 * the open print file. The number passed in is only what the block is listed under, so the caller
 * must read that transaction into `journal.current` first. Settings are gathered afresh for each
 * block from the app and the running command.
 */
#include "journal/transaction_listing.h"

#include "app/app.h"
#include "app/commands.h"
#include "journal/listing_block.h"

namespace morvane {
namespace {

// Five of the block's rows get the panel attribute; the last row is left for the dotted line,
// drawn in the normal attribute.
constexpr int kPreparedCells = 5 * kCols;
constexpr Attribute kBlockAttribute = Attribute::menu_panel;

ListingSettings listing_settings(const App& app) {
  ListingSettings settings;
  settings.month_first = app.settings.month_first;
  settings.currency = app.settings.currency;
  settings.year_two_digits = app.years.files.year_two_digits;
  settings.show_deleted = app.commands.running == menu::kDeleteRestore;
  // Other commands leave the selected property at its default, so a selection kept from an earlier
  // report has no effect on their blocks.
  if (app.commands.running == menu::kSelectedTransactions)
    settings.selected_property = app.reports.selection.property;
  return settings;
}

void show_block(Screen& screen, const ListingBlock& block) {
  const int top = screen.current_row;
  set_attributes_long(screen, top, 0, kPreparedCells, attribute_of(screen, kBlockAttribute));
  use_attribute(screen, kBlockAttribute);
  if (block.kind == ListingKind::deleted) {
    put_text(screen, block.first_line, top + 1, 0);
  } else {
    put_text(screen, block.first_line, top, 0);
    // The two tests are separate, so a block that is neither a receipt nor a disbursement gets
    // both amount columns reversed.
    if (block.kind != ListingKind::disbursement)
      set_attributes(screen, top, kReceiptColumn, kAmountCells, kReverseAttribute);
    if (block.kind != ListingKind::receipt)
      set_attributes(screen, top, kDisbursementColumn, kAmountCells, kReverseAttribute);
    for (int line = 0; line < 3; ++line) {
      put_text(screen, block.body[line], top + 1 + line, 0);
      put_text(screen, block.clearing[line], top + 1 + line, kClearingColumn);
    }
    // The blanking runs on into the next row, which the dotted line then covers.
    fill_cells(screen, top + 4, 9, 9 + kCols, ' ');
    put_text(screen, block.comment_line, top + 4, 0);
  }
  use_attribute(screen, Attribute::normal);
  put_text(screen, kDottedLine, top + kListingBlockRows - 1, 0);
  screen.current_row = static_cast<uint8_t>(top + kListingBlockRows);
}

bool print_block(App& app, const ListingBlock& block, ListingMode mode) {
  const std::string text = printed_listing(block);
  if (mode == ListingMode::printer) return app.printer.write(text);
  File& file = app.reports.print_file;
  // A short write counts as failure, as does a file that is not open.
  return file.is_open() && file.write(text.data(), text.size()) == static_cast<long>(text.size());
}

}  // namespace

bool list_transaction_block(App& app, uint32_t number, ListingMode mode) {
  const ListingBlock block =
      listing_block(app.journal.current, number, app.lists, listing_settings(app));
  if (mode != ListingMode::screen) return print_block(app, block, mode);
  show_block(app.screen, block);
  return true;
}

void append_printed_block(App& app, uint32_t number, std::string& out) {
  append_printed_listing(
      listing_block(app.journal.current, number, app.lists, listing_settings(app)), out);
}

}  // namespace morvane
