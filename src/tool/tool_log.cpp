/*
 * Prints a year's change log and reports what is wrong with it, once for the log command and once
 * as a summary for a caller that already has the year's data. Both paths parse the log's bytes
 * once and draw everything they print from that one result. The command sends the history to `out`
 * and the findings to `err`; the summary sends its findings to `out` and returns their number. A
 * missing log is a normal state on both paths, not a finding.
 */
#include "tool/tool_log.h"

#include <ostream>

#include "changelog/change_description.h"
#include "changelog/change_log.h"
#include "tool/tool_commands.h"
#include "tool/tool_files.h"
#include "tool/tool_options.h"
#include "years/data_file_names.h"
#include "years/year_list.h"

namespace morvane {

namespace {

// When `error` is not empty the other fields may be half filled and are not to be used.
struct LogOptions {
  YearRequest year;
  LogQuery query;
  bool help = false;
  std::string error;
};

// The first error ends the parse at the next argument, so the message names the earliest mistake
// and not a later one.
LogOptions parse_log_options(const std::vector<std::string>& args) {
  LogOptions options;
  // The command word is still among the arguments: the first "log" is passed over, a second one is
  // unexpected.
  bool command_seen = false;
  for (const ToolArgument& argument : read_arguments(args)) {
    if (!options.error.empty()) break;
    if (read_year_option(argument, options.year, options.error)) continue;
    if (argument.kind == ToolArgument::Kind::help) {
      options.help = true;
    } else if (argument.is("--transaction")) {
      options.query.transaction = option_number<uint32_t>(argument.value);
      // The test for 0 also catches a number too large for 32 bits: from_chars then leaves the
      // value at 0 but moves past the digits, so option_number returns 0 and not nothing.
      if (!options.query.transaction || *options.query.transaction == 0) {
        options.error = "--transaction needs a transaction number such as 12";
      }
    } else if (argument.is("--since")) {
      // A missing value and a text that is no date both end as nothing, so one message serves
      // both.
      options.query.since = argument.value ? utc_day_start(*argument.value) : std::nullopt;
      if (!options.query.since) options.error = "--since needs a date such as 2026-01-31";
    } else if (argument.is_flag("--json")) {
      // The whole argument has to match: "--json=1" is not this flag and ends as unexpected.
      options.query.json = true;
    } else if (argument.kind == ToolArgument::Kind::word && argument.text == "log" &&
               !command_seen) {
      command_seen = true;
    } else {
      options.error = argument.unexpected();
    }
  }
  return options;
}

}  // namespace

namespace {

// An entry that ended partly applied: the opening could not roll it forward,
// so its records hold neither what was there before it nor all it wrote.
std::size_t report_partly_applied(const ParsedChangeLog& parsed, const ChangeLogFile& log,
                                  std::ostream& out) {
  std::size_t found = 0;
  for (const auto& [sequence, outcome] : parsed.outcomes) {
    if (outcome != static_cast<uint8_t>(ChangeOutcome::partly_applied)) continue;
    out << log.name << ": entry " << sequence
        << " was left partly applied: the records it wrote hold part of the change\n";
    ++found;
  }
  return found;
}

// A log the program cannot append to: it keeps it whole and offers the way on.
std::size_t report_unreadable_log(const ParsedChangeLog& parsed, const ChangeLogFile& log,
                                  std::ostream& out) {
  const std::optional<int64_t> at = unreadable_at(parsed, log.bytes);
  // At most one finding comes from here, since whatever follows the first unreadable place is not
  // looked at.
  if (!at) return 0;
  out << log.name << ": damaged at entry " << record_number_at(parsed, *at) << " (byte " << *at
      << "): nothing after it can be read; the program keeps it whole and offers to set it "
         "aside and begin a new log\n";
  return 1;
}

}  // namespace

// A count of 0 does not by itself mean that the log was checked: a log that is missing or could
// not be read gives 0 too, and only the verification line tells the two apart.
ChangeLogReport report_change_log_findings(const YearData& data, const ChangeLogFile& log,
                                           std::ostream& out) {
  if (!log.error.empty() || !log.present) {
    return {0, std::string("Change log: ") +
                   (log.present ? "not read"
                                : "none yet (the program starts one when it next "
                                  "opens the year)") +
                   "; chain, replay and anchor not checked"};
  }
  const ParsedChangeLog parsed = parse_change_log(log.bytes);
  const ChangeLogCheck check = verify_change_log(data, parsed);
  for (const ChangeLogFinding& finding : check.findings) {
    out << change_log_finding_line(data, log.name, finding) << "\n";
  }
  // The number is a sum of three: 2 findings from the check, 1 entry left partly applied and a
  // damaged place make 4.
  return {check.findings.size() + report_partly_applied(parsed, log, out) +
              report_unreadable_log(parsed, log, out),
          change_log_verification_line(check)};
}

int run_log_command(const std::vector<std::string>& args, Drives& drives, const Settings& settings,
                    std::ostream& out, std::ostream& err) {
  const LogOptions options = parse_log_options(args);
  // Errors come before help, so "log --help --bogus" is refused; help comes before the year is
  // read, so it works without a drive.
  if (!options.error.empty()) {
    err << "morvane-tool: " << options.error << " (morvane-tool --help tells more)\n";
    return kToolFailed;
  }
  if (options.help) {
    out << "Usage: morvane-tool log [--year YEAR] [--drive DRIVE] [--transaction N]\n"
           "                        [--since YYYY-MM-DD] [--json]\n"
        << "The year's change log in time order, one entry a block, each changed field\n"
           "as before -> after; --since keeps the entries from that day on (UTC).\n";
    // Output is buffered, so a full disk or closed pipe may show only at the flush; the status
    // waits for it.
    return out.flush() ? kToolDone : kToolFailed;
  }
  // Read by read_year with the year's files, under the folder's shared hold
  // and the journal's shared lock: the program cannot write either meanwhile.
  const OpenedYear opened = read_year(drives, options.year);
  if (!opened.data) {
    err << "morvane-tool: " << opened.error << "\n";
    return kToolFailed;
  }
  // Both references point into `opened`, which has to outlive them.
  const YearData& data = *opened.data;
  const ChangeLogFile& log = opened.change_log;
  if (!log.error.empty()) {
    err << "morvane-tool: " << log.error << "\n";
    return kToolFailed;
  }
  // With --json the output stays a valid, empty array, so a program reading it needs no special
  // case.
  if (!log.present) {
    out << (options.query.json ? "[]\n"
                               : "No change log for " + std::to_string(data.year) +
                                     " yet: the program starts one when it next opens the year\n");
    return out.flush() ? kToolDone : kToolFailed;
  }
  const ParsedChangeLog parsed = parse_change_log(log.bytes);
  const std::string history = change_log_history(data, parsed, options.query, settings);
  out.write(history.data(), static_cast<std::streamsize>(history.size()));
  // The check follows the printing, so a log with findings is still shown in full before they are
  // listed.
  const std::vector<ChangeLogFinding> findings = check_change_log(data, parsed);
  for (const ChangeLogFinding& finding : findings) {
    err << change_log_finding_line(data, log.name, finding) << "\n";
  }
  // A failed output outranks findings: the status is then kToolFailed even when some were listed.
  if (!out.flush()) {
    err << "morvane-tool: the output could not be written\n";
    return kToolFailed;
  }
  return findings.empty() ? kToolDone : kToolFoundFaults;
}

}  // namespace morvane
