/*
 * Draws the selected property's name in reverse video, or the all-properties text when the number
 * lies outside 1 to kListItemCount, at a place that depends on the running command.
 */
#include "reports/property_choice.h"

#include <algorithm>

#include "app/app.h"
#include "app/commands.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

constexpr int kChoiceColumn = 18;
constexpr int kDelinquencyRow = 8;
constexpr int kDelinquencyColumn = 24;

}  // namespace

void show_property_choice(App& app) {
  Screen& screen = app.screen;
  const int property = app.reports.selection.property;
  std::string text = kAllPropertiesChoice;
  if (property >= 1 && property <= kListItemCount) {
    text = item_name_text(app.lists.of(kPropertyList), property);
    std::replace(text.begin(), text.end(), '\0', ' ');
  }
  // Padding or cutting to one width lets a short name overwrite all of a longer one and matches
  // the reversed cells.
  text.resize(kItemNameSize, ' ');
  const bool delinquency = app.commands.running == menu::kDelinquencyReport;
  const int row = delinquency ? kDelinquencyRow : screen.field.row;
  const int col = delinquency ? kDelinquencyColumn : kChoiceColumn;
  use_attribute(screen, Attribute::name_line);
  put_text(screen, text, row, col);
  set_attributes(screen, row, col, kItemNameSize, kReverseAttribute);
  use_attribute(screen, Attribute::normal);
}

}  // namespace morvane
