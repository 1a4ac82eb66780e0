/*
 * Picks the command and runs export, balances and check over one loaded year. run_tool looks at
 * the command word before parsing, because carry-forward, log and statement read the arguments
 * themselves. For the other three, parse fills Options, read_year loads the files, and one run
 * function writes its result to out and returns a status. That status stands unless out cannot be
 * flushed.
 */
#include "tool/tool_commands.h"

#include <ostream>

#include "balances/bank_balances.h"
#include "journal/year_transactions.h"
#include "platform/host.h"
#include "tool/balance_report.h"
#include "tool/export_lines.h"
#include "tool/integrity_check.h"
#include "tool/tool_carry_forward.h"
#include "tool/tool_files.h"
#include "tool/tool_log.h"
#include "tool/tool_options.h"
#include "tool/tool_statement.h"

namespace morvane {

// Printed by --help here and by carry-forward, so it covers every command and not just the one
// asked about. An option added to a parser needs its line here.
const char kToolUsage[] =
    "Usage: morvane-tool COMMAND [--year YEAR] [--drive DRIVE] [OPTIONS]\n"
    "\n"
    "Reads one accounting year's files, read-only, from the drive the year list\n"
    "MVND in the current directory gives for it (or from --drive).\n"
    "\n"
    "Commands:\n"
    "  export [--format hledger|ledger|csv|json]\n"
    "                  the year's transactions on standard output (default hledger)\n"
    "  balances [--json]\n"
    "                  bank balances, cleared balances after each statement\n"
    "  check           every inconsistency in the year's files\n"
    "  log [--transaction N] [--since YYYY-MM-DD] [--json]\n"
    "                  the year's change log in time order, one entry a block,\n"
    "                  each changed field as before -> after\n"
    "  carry-forward --from Y1 --to Y2 --account N [--date M/D] [--dry-run]\n"
    "                  opens Y2's empty journal with Y1's closing bank and\n"
    "                  property balances (it writes into Y2)\n"
    "  statement --property N|all [--from M/D] [--to M/D] [--format pdf|text|csv]\n"
    "            [--output PATH] [--title TEXT]\n"
    "                  owner statements: opening balance, the period's lines,\n"
    "                  totals by account, closing balance (default text)\n"
    "\n"
    "Options:\n"
    "  --year YEAR     the year (default: the active year of MVND)\n"
    "  --drive DRIVE   D for the root of drive D, D:\\MVN for its MVN directory\n"
    "  -h, --help      this text\n"
    "\n"
    "Exit status: 0 done, 1 the files hold something wrong, 2 the command could not run.\n";

namespace {

// Serves export, balances and check together: format matters only to export and json only to
// balances, and parse does not tie either to the command. error must be empty before the rest is
// used.
struct Options {
  std::string command;
  YearRequest year;
  ExportFormat format = ExportFormat::hledger;
  bool json = false;
  bool help = false;
  std::string error;
};

// The first plain word becomes the command wherever it stands, so "check --year 1991" and "--year
// 1991 check" parse alike; a second word is unexpected. Parsing stops at the first fault.
Options parse(const std::vector<std::string>& args) {
  Options options;
  for (const ToolArgument& argument : read_arguments(args)) {
    if (!options.error.empty()) break;
    // An argument taken here may still have set error; the test at the top of the loop or the one
    // after it catches that.
    if (read_year_option(argument, options.year, options.error)) continue;
    if (argument.kind == ToolArgument::Kind::help) {
      options.help = true;
    } else if (argument.is("--format")) {
      // A missing value and an unknown name both end as nullopt and share one message.
      const auto format = argument.value ? export_format_named(*argument.value) : std::nullopt;
      if (!format) options.error = "--format is one of hledger, ledger, csv, json";
      options.format = format.value_or(ExportFormat::hledger);
    } else if (argument.is_flag("--json")) {
      options.json = true;
    } else if (argument.kind != ToolArgument::Kind::word || !options.command.empty()) {
      options.error = argument.unexpected();
    } else {
      options.command = argument.text;
    }
  }
  // Help needs no command. Otherwise an unknown word has to be stopped here, because run_tool runs
  // check for whatever is neither export nor balances.
  if (options.error.empty() && !options.help) {
    if (options.command.empty()) {
      options.error = "no command given";
    } else if (options.command != "export" && options.command != "balances" &&
               options.command != "check") {
      options.error = "unknown command " + options.command;
    }
  }
  return options;
}

// A record that cannot be exported is reported on err and left out while the rest go on. With 50
// records and one damaged, 49 are written, err gets one line and the status is 1.
int run_export(const YearData& data, const Options& options, const Settings& settings,
               std::ostream& out, std::ostream& err) {
  ExportOutput text([&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  back_memory_now(text.memory().data(), text.memory().size());
  YearExport exporter(data, options.format, settings);
  exporter.begin(text);
  int status = kToolDone;
  std::string reason;
  // Journal records are numbered from 1. An empty journal skips the loop but still gets its begin
  // and end.
  for (uint32_t n = 1; n <= journal_records(data); ++n) {
    if (!exporter.add(text, n, &reason)) {
      err << data.name(DataFile::journal) << ": record " << n << " left out: " << reason << "\n";
      status = kToolFoundFaults;
    }
  }
  exporter.end(text);
  // Passes on what text still buffers. run_tool's flush reaches only the stream behind it, so both
  // are needed.
  text.flush();
  return status;
}

// Breaches go to err, which keeps the JSON or text on out whole for a program reading it. The
// balances are written even when there are breaches; only the status changes.
int run_balances(const YearData& data, const Options& options, const Settings& settings,
                 std::ostream& out, std::ostream& err) {
  const YearBalances balances = year_balances(data);
  for (const BalanceBreach& breach : balances.breaches) {
    err << data.name(DataFile::journal) << ": "
        << utf8_text(breach_message(breach, settings.currency)) << "\n";
  }
  out << (options.json ? balances_json(data, balances) : balances_text(data, balances, settings));
  return balances.breaches.empty() ? kToolDone : kToolFoundFaults;
}

// The year's files, then its change log: its chain, and every record it
// wrote holding what it last logged there.
int run_check(const OpenedYear& opened, std::ostream& out) {
  // Needs opened.data to be set, which run_tool has tested. Findings go to out, since they are
  // what the command was asked for.
  const YearData& data = *opened.data;
  const std::vector<Finding> findings = check_year(data);
  for (const Finding& finding : findings) out << finding_line(data, finding) << "\n";
  const ChangeLogReport log = report_change_log_findings(data, opened.change_log, out);
  std::size_t log_findings = log.findings;
  // A log that could not be read, or is too large to read, counts as one more finding and rules
  // out the clean message. A log that does not exist leaves error empty and is not counted here.
  if (!opened.change_log.error.empty()) {
    out << opened.change_log.error << "\n";
    ++log_findings;
  }
  const bool clean = findings.empty() && log_findings == 0;
  if (clean) out << "No inconsistencies in the files of " << data.year << "\n";
  // What that rests on: a clean check proves no more than these.
  out << log.verification << "\n";
  return clean ? kToolDone : kToolFoundFaults;
}

}  // namespace

int run_tool(const std::vector<std::string>& args, Drives& drives, const Settings& settings,
             std::ostream& out, std::ostream& err) {
  // Found before parse runs, because parse would reject options such as --from that belong to the
  // commands handed on below.
  const std::string command = command_named(args);
  if (command == "carry-forward")
    return run_carry_forward_command(args, drives, settings, out, err);
  if (command == "log") return run_log_command(args, drives, settings, out, err);
  if (command == "statement") return run_statement_command(args, drives, settings, out, err);
  const Options options = parse(args);
  if (!options.error.empty()) {
    err << "morvane-tool: " << options.error << " (morvane-tool --help tells more)\n";
    return kToolFailed;
  }
  if (options.help) {
    out << kToolUsage;
    return out.flush() ? kToolDone : kToolFailed;
  }
  YearRequest request = options.year;
  // Only check uses the log; for the others read_year leaves it empty and unread.
  request.with_change_log = options.command == "check";
  const OpenedYear opened = read_year(drives, request);
  if (!opened.data) {
    err << "morvane-tool: " << opened.error << "\n";
    return kToolFailed;
  }
  const YearData& data = *opened.data;
  int status = kToolDone;
  if (options.command == "export") {
    status = run_export(data, options, settings, out, err);
  } else if (options.command == "balances") {
    status = run_balances(data, options, settings, out, err);
  } else {
    status = run_check(opened, out);
  }
  // Overrides the command's own status: output that did not get out turns a 0 or 1 into 2.
  if (!out.flush()) {
    err << "morvane-tool: the output could not be written\n";
    return kToolFailed;
  }
  return status;
}

}  // namespace morvane
