#include "lists/list_print.h"

#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "lists/list_file.h"
#include "lists/list_lines.h"

namespace morvane {
namespace {

constexpr int kMessageRow = 23;
constexpr std::string_view kNotFunctioning = "Printer is Not Functioning";

std::string year_text(const App& app) {
  const DataFileSet& files = app.years.files;
  return files.year_text.empty() ? std::to_string(files.year) : files.year_text;
}

void show_print_state(Screen& screen, std::string_view text) {
  clear_window(screen, kMessageRow, kMessageRow, 0, 30);
  use_attribute(screen, Attribute::normal);
  put_text(screen, text, kMessageRow, 0);
}

// True when printing is to stop: a key other than the paper change's own
// was pressed at the prompt (F10, F4 or F5 on the account and payor/payee
// lists).
bool wait_for_paper(App& app) {
  Screen& screen = app.screen;
  put_text(screen, "Change Paper and Press Enter", kMessageRow, 0);
  uint8_t got = read_key(screen);
  screen.last_key = got;
  if (got != key::kExtended) return false;
  screen.last_key = read_key(screen);
  if (app.lists.current_kind == kPropertyList) return false;
  map_global_key(app);
  return app.commands.pending != pending::kNone;
}

}  // namespace

void print_list(App& app) {
  Screen& screen = app.screen;
  ListKind kind = app.lists.current_kind;
  // A printer that refuses bytes ends the run; it is never reported complete.
  bool printing = true;
  auto out = [&](std::string_view text) {
    if (printing) printing = app.printer.write(text.data(), text.size());
    return printing;
  };

  // The warning stays on the screen only while a printer that is not ready
  // holds up the first write.
  use_attribute(screen, Attribute::blink);
  put_text(screen, kNotFunctioning, kMessageRow, 0);
  if (out(kPrinterWakeUp)) show_print_state(screen, "Now Printing List");

  out(print_title_line(kind, year_text(app)));
  out(print_heading_line(kind));
  auto items = items_by_place(app.lists.current());
  ListPrintPage page;
  for (int place = 1; place <= kListItemCount && printing; ++place) {
    if (key_waiting(screen)) {
      screen.last_key = read_key(screen);
      if (screen.last_key == key::kExtended) screen.last_key = read_key(screen);
      break;
    }
    int item = items[place];
    if (item == 0 || point_at_item(app.lists, item).name_length == 0) continue;
    // The form feed goes out only before a line that needs the new sheet.
    if (page.starts_new_page()) {
      page.begin_new_page();
      out(kFormFeed);
    }
    if (!out(print_entry_line(format_list_line(app.lists.current(), kind, item)))) break;
    if (page.count_line() && wait_for_paper(app)) break;
  }
  const bool complete = out(kFormFeed);
  app.printer.end_job();
  if (complete) {
    show_print_state(screen, "Printing of List Complete");
  } else {
    clear_window(screen, kMessageRow, kMessageRow, 0, 30);
    use_attribute(screen, Attribute::error);
    put_text(screen, kNotFunctioning, kMessageRow, 0);
    use_attribute(screen, Attribute::normal);
  }
}

}  // namespace morvane
