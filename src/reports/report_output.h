// Where reports go: the printer, the report print file of a File Only run,
// and the import file. Every create, write and commit is checked; a failure
// is shown on the message row, acknowledged with a key, and the run goes
// back to the main menu without a completion message.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace morvane {

struct App;

inline constexpr char kPrinterNotFunctioning[] = "Printer is Not Functioning";
// The bytes that wake the printer before a report: backspace, carriage return.
inline constexpr char kReportPrinterWakeUp[] = "\x08\r";

std::string cannot_create_message(const std::string& name);
std::string write_failed_message(const std::string& name);

// Shows `message` on `row`, waits for a key and leaves for the main menu (or
// where F4, F5 send).
void report_failed(App& app, int row, std::string_view message);

// Commits and closes a print file that an earlier report run left open.
void close_report_file(App& app);

// Creates (or empties) `name` into `file`; false after the failure was shown.
bool create_output_file(App& app, File& file, const std::string& name, int row);
// Writes all of `text`; false after the failure was shown.
bool write_output(App& app, File& file, std::string_view text, int row);
// Commits and closes the file; false after the failure was shown.
bool finish_output_file(App& app, File& file, int row);

// Writes to the printer; false after "Printer is Not Functioning" was shown.
bool print_output(App& app, std::string_view text, int row);

}  // namespace morvane
