/*
 * Wraps the creating, writing and closing of report output so that a failure shows a message,
 * waits for a key and leaves a command pending, while the caller only has to stop on false.
 */
#include "reports/report_output.h"

#include "app/app.h"
#include "app/main_menu.h"

namespace morvane {

std::string cannot_create_message(const std::string& name) {
  return "Cannot Create File " + name + " - Press Any Key";
}

std::string write_failed_message(const std::string& name) {
  return "Error Writing " + name + " - Press Any Key";
}

void report_failed(App& app, int row, std::string_view message) {
  show_message(app.screen, row, message);
  app.screen.last_key = acknowledge_key(app.screen);
  map_global_key(app);
  // A command set by map_global_key stays; the main menu is only the fallback.
  if (app.commands.pending == pending::kNone) app.commands.pending = pending::kMainMenu;
}

void close_report_file(App& app) {
  File& file = app.reports.print_file;
  if (!file.is_open()) return;
  file.commit();
  file.close();
}

bool create_output_file(App& app, File& file, const std::string& name, int row) {
  file = app.drives.open(name, OpenMode::create_truncate);
  if (file.is_open()) return true;
  report_failed(app, row, cannot_create_message(name));
  return false;
}

bool write_output(App& app, File& file, std::string_view text, int row) {
  if (file.is_open() && file.write(text.data(), text.size()) == static_cast<long>(text.size()))
    return true;
  // Taken before the close, so the message does not depend on a closed file.
  const std::string name = file.dos_name();
  file.close();
  report_failed(app, row, write_failed_message(name));
  return false;
}

bool finish_output_file(App& app, File& file, int row) {
  const std::string name = file.dos_name();
  const bool committed = file.is_open() && file.commit();
  // close() comes first in the expression, so it is called even when the commit failed, and either
  // failure counts.
  const bool closed = file.close() && committed;
  if (closed) return true;
  report_failed(app, row, write_failed_message(name));
  return false;
}

bool print_output(App& app, std::string_view text, int row) {
  if (app.printer.write(text.data(), text.size())) return true;
  report_failed(app, row, kPrinterNotFunctioning);
  return false;
}

}  // namespace morvane
