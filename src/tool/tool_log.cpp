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

// Options that take a value, for telling a value from the command.
constexpr std::string_view kValueOptions[] = {"--year", "--drive", "--transaction", "--since",
                                              "--format"};

bool takes_separate_value(const std::string& arg) {
  for (std::string_view option : kValueOptions) {
    if (arg == option) return true;
  }
  return false;
}

struct LogOptions {
  YearRequest year;
  LogQuery query;
  bool help = false;
  std::string error;
};

LogOptions parse_log_options(const std::vector<std::string>& args) {
  LogOptions options;
  bool command_seen = false;
  for (std::size_t at = 0; at < args.size() && options.error.empty(); ++at) {
    const std::string& arg = args[at];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (is_option(arg, "--year")) {
      options.year.year = option_number<int>(option_value(args, at, "--year"));
      if (!options.year.year) options.error = "--year needs a year such as 1991";
    } else if (is_option(arg, "--drive")) {
      options.year.drive = option_value(args, at, "--drive");
      if (!options.year.drive) options.error = "--drive needs a drive such as D or D:\\MVN";
    } else if (is_option(arg, "--transaction")) {
      options.query.transaction = option_number<uint32_t>(option_value(args, at, "--transaction"));
      if (!options.query.transaction || *options.query.transaction == 0) {
        options.error = "--transaction needs a transaction number such as 12";
      }
    } else if (is_option(arg, "--since")) {
      const std::optional<std::string> value = option_value(args, at, "--since");
      options.query.since = value ? utc_day_start(*value) : std::nullopt;
      if (!options.query.since) options.error = "--since needs a date such as 2026-01-31";
    } else if (arg == "--json") {
      options.query.json = true;
    } else if (arg == "log" && !command_seen) {
      command_seen = true;
    } else {
      options.error = "unexpected argument " + arg;
    }
  }
  return options;
}

}  // namespace

bool is_log_command(const std::vector<std::string>& args) {
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (takes_separate_value(arg)) {
      ++at;
    } else if (!arg.starts_with("-")) {
      return arg == "log";
    }
  }
  return false;
}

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
  return {check.findings.size(), change_log_verification_line(check)};
}

int run_log_command(const std::vector<std::string>& args, Drives& drives, const Settings& settings,
                    std::ostream& out, std::ostream& err) {
  const LogOptions options = parse_log_options(args);
  if (!options.error.empty()) {
    err << "morvane-tool: " << options.error << " (morvane-tool --help tells more)\n";
    return kToolFailed;
  }
  if (options.help) {
    out << "Usage: morvane-tool log [--year YEAR] [--drive DRIVE] [--transaction N]\n"
           "                        [--since YYYY-MM-DD] [--json]\n"
        << "The year's change log in time order, one entry a block, each changed field\n"
           "as before -> after; --since keeps the entries from that day on (UTC).\n";
    return out.flush() ? kToolDone : kToolFailed;
  }
  // Read by read_year with the year's files, under the folder's shared hold
  // and the journal's shared lock: the program cannot write either meanwhile.
  const OpenedYear opened = read_year(drives, options.year);
  if (!opened.data) {
    err << "morvane-tool: " << opened.error << "\n";
    return kToolFailed;
  }
  const YearData& data = *opened.data;
  const ChangeLogFile& log = opened.change_log;
  if (!log.error.empty()) {
    err << "morvane-tool: " << log.error << "\n";
    return kToolFailed;
  }
  if (!log.present) {
    out << (options.query.json ? "[]\n"
                               : "No change log for " + std::to_string(data.year) +
                                     " yet: the program starts one when it next opens the year\n");
    return out.flush() ? kToolDone : kToolFailed;
  }
  const ParsedChangeLog parsed = parse_change_log(log.bytes);
  const std::string history = change_log_history(data, parsed, options.query, settings);
  out.write(history.data(), static_cast<std::streamsize>(history.size()));
  const std::vector<ChangeLogFinding> findings = check_change_log(data, parsed);
  for (const ChangeLogFinding& finding : findings) {
    err << change_log_finding_line(data, log.name, finding) << "\n";
  }
  if (!out.flush()) {
    err << "morvane-tool: the output could not be written\n";
    return kToolFailed;
  }
  return findings.empty() ? kToolDone : kToolFoundFaults;
}

}  // namespace morvane
