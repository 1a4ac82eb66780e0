/*
 * Makes owner statements for one property or all and writes them to standard output, to one file,
 * or to one file a property. The options are first checked by themselves, then against the year
 * once it is read, since whether a date exists depends on the year. The statements are computed
 * once, and every format takes its rows from that shared result. Output files go through fixed
 * steps: all are staged, then filled and committed, and only then put in place, so a failure
 * before the last step leaves the existing files as they were. When there is one file a property,
 * several threads do the filling.
 */
#include "tool/tool_statement.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <ostream>
#include <thread>

#include "journal/year_transactions.h"
#include "platform/cp437.h"
#include "tool/owner_statement.h"
#include "tool/statement_pdf.h"
#include "tool/tool_commands.h"
#include "tool/tool_files.h"
#include "tool/tool_options.h"

namespace morvane {
namespace {

const char kStatementUsage[] =
    "Usage: morvane-tool statement [--year YEAR] [--drive DRIVE] --property N|all\n"
    "                              [--from M/D] [--to M/D] [--format pdf|text|csv]\n"
    "                              [--output PATH] [--title TEXT]\n"
    "Owner statements: each property's opening balance, its transactions and\n"
    "shares in the period, its totals by account and its closing balance.\n"
    "Text and CSV go to standard output unless --output names a file; PDF needs\n"
    "--output. With --property all, --output names a directory (one file a\n"
    "property) or, for PDF, a file ending in .pdf holding every statement.\n";

enum class StatementFormat { pdf, text, csv };

// The property and the dates stay as typed here: the parser only sees that they are given, and
// run_statement_command reads their values.
struct StatementOptions {
  YearRequest year;
  std::optional<std::string> property;
  std::optional<std::string> from;
  std::optional<std::string> to;
  StatementFormat format = StatementFormat::text;
  std::optional<std::string> output;
  std::optional<std::string> title;
  bool help = false;
  std::string error;
};

StatementOptions parse_statement_options(const std::vector<std::string>& args) {
  StatementOptions options;
  bool command_seen = false;
  for (const ToolArgument& argument : read_arguments(args)) {
    if (!options.error.empty()) break;
    // A bad --year or --drive is taken here as well; its reason in `error` ends the loop at the
    // next argument.
    if (read_year_option(argument, options.year, options.error)) continue;
    // The value is absent only when the option came last. "--from --to" takes "--to" as the date,
    // which is left for the date check to refuse, and "--title=" gives an empty title, which is
    // accepted.
    auto needs = [&](std::optional<std::string>& into, const char* what) {
      into = argument.value;
      if (!into) options.error = std::string(argument.name) + " needs " + what;
    };
    if (argument.kind == ToolArgument::Kind::help) {
      options.help = true;
    } else if (argument.is("--property")) {
      needs(options.property, "a property number from 1 to 250 or all");
    } else if (argument.is("--from")) {
      needs(options.from, "a date such as 1/31");
    } else if (argument.is("--to")) {
      needs(options.to, "a date such as 12/31");
    } else if (argument.is("--output")) {
      needs(options.output, "a file or directory");
    } else if (argument.is("--title")) {
      needs(options.title, "a text");
    } else if (argument.is("--format")) {
      // An absent value equals none of the three names, so "--format" at the end of the line
      // reaches the same message as a wrong one.
      if (argument.value == "pdf") {
        options.format = StatementFormat::pdf;
      } else if (argument.value == "text") {
        options.format = StatementFormat::text;
      } else if (argument.value == "csv") {
        options.format = StatementFormat::csv;
      } else {
        options.error = "--format is one of pdf, text, csv";
      }
    } else if (argument.kind == ToolArgument::Kind::word && argument.text == "statement" &&
               !command_seen) {
      command_seen = true;
    } else {
      options.error = argument.unexpected();
    }
  }
  // These rules concern the whole line, so they wait until every argument is read. Help is let
  // through without --property. Past this point a run that is not help has a property, and a PDF
  // has an output, which the command relies on when it uses them unchecked.
  if (options.error.empty() && !options.help) {
    if (!options.property) {
      options.error = "statement needs --property N or --property all";
    } else if (options.format == StatementFormat::pdf && !options.output) {
      options.error = "--format pdf needs --output FILE.pdf (or a directory with --property all)";
    }
  }
  return options;
}

// The property asked for, 0 for all; nothing for anything else.
std::optional<int> property_named(const std::string& text) {
  // 0 is free to stand for all because a typed "0" is refused below.
  if (text == "all") return 0;
  int property = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), property);
  // from_chars stops at the first character that is no digit, so "12a" ends short of the text's
  // end and is refused. A number too large for an int leaves `property` at 0 and fails the range
  // test.
  if (text.empty() || result.ptr != text.data() + text.size() || property < 1 ||
      property > kListItemCount) {
    return std::nullopt;
  }
  return property;
}

// A title typed in UTF-8, in the PC character set the rows are made in;
// a character the set lacks shows as '?'.
std::string pc_text(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[at]);
    if (lead < 0x80) {
      // Control characters become spaces, so a tab or line break in a title cannot break up a row.
      out += static_cast<char>(lead < 32 ? ' ' : lead);
      ++at;
      continue;
    }
    // The lead byte gives the length of the sequence. A byte from 0x80 to 0xBF cannot begin one;
    // it gets length 1 and is treated as unsound below.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The lead byte's payload bits come first, then six from each byte after it: for C3 A9 the
    // lead gives 3, and 3 * 64 + 0x29 is 0xE9, "é".
    char32_t glyph = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
    // The length is tested against the end of the text before the loop reads on, so a sequence cut
    // off there is not read past.
    bool sound = length > 1 && at + length <= utf8.size();
    for (std::size_t i = 1; sound && i < length; ++i) {
      const auto next = static_cast<uint8_t>(utf8[at + i]);
      sound = (next & 0xC0u) == 0x80u;
      glyph = (glyph << 6) | (next & 0x3Fu);
    }
    const std::optional<uint8_t> code = sound ? cp437_from_unicode(glyph) : std::nullopt;
    out += code ? static_cast<char>(*code) : '?';
    // A sound character is passed whole, so one the set lacks gives a single '?'. After an unsound
    // one only a byte is skipped, so the next good character is not lost: C3 followed by "A" gives
    // "?A".
    at += sound ? length : 1;
  }
  return out;
}

// The staged file that is to be put at `path`; not open, with the reason
// in `failure`, when the file there may not be written: one of `kept`
// (whatever name reaches it) or its place, or anything the platform
// refuses (all but a regular file or a new name).
StagedFile stage_output(Drives& drives, const std::string& path, const std::vector<KeptFile>& kept,
                        std::string& failure) {
  // Kept files are looked for before anything is staged, so a refused path has had nothing staged
  // for it.
  const Drives::HostPlace place = drives.host_place(path);
  for (const KeptFile& file : kept) {
    if (!file.is_at(place)) continue;
    failure =
        path + ": reaches " + file.shown + ", " + file.what + ", which statements never write";
    return {};
  }
  std::string why;
  StagedFile staged = drives.stage_host_file(path, why);
  if (!staged.is_open()) failure = path + ": " + why;
  return staged;
}

// Writes a statement's bytes into its staged file and commits them; false,
// the staged file removed, when either fails.
bool fill_output(StagedFile& staged, const std::string& bytes) {
  // A write that takes fewer bytes than asked, as on a full disk, counts as failed.
  if (staged.file().write(bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
    staged.discard();
    return false;
  }
  // The file is committed but not yet at its final name: the caller still has to install it.
  return staged.complete();
}

std::string cannot_write(const std::string& path) {
  return path + ": cannot be written";
}

const char* extension_of(StatementFormat format) {
  // There is no default, so a compiler that warns about unhandled enumerators points here when a
  // format is added.
  switch (format) {
    case StatementFormat::pdf:
      return "pdf";
    case StatementFormat::csv:
      return "csv";
    case StatementFormat::text:
      break;
  }
  return "txt";
}

bool ends_with_pdf(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  // Only ASCII letters are folded, whatever the locale: "ALL.PDF" counts as a PDF file.
  for (char& ch : end) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  return end == ".pdf";
}

}  // namespace

// The order is from cheap to costly: arguments, the year, the dates, the staging of outputs, and
// only then the making of statements.
int run_statement_command(const std::vector<std::string>& args, Drives& drives,
                          const Settings& settings, std::ostream& out, std::ostream& err) {
  const StatementOptions options = parse_statement_options(args);
  // For mistakes on the command line, where the help is of use; failures to read or write are
  // printed without pointing to it.
  auto refuse = [&](const std::string& why) {
    err << "morvane-tool: " << why << " (morvane-tool --help tells more)\n";
    return kToolFailed;
  };
  if (!options.error.empty()) return refuse(options.error);
  if (options.help) {
    out << kStatementUsage;
    return out.flush() ? kToolDone : kToolFailed;
  }
  const std::optional<int> chosen = property_named(*options.property);
  if (!chosen) return refuse("--property is a property number from 1 to 250 or all");
  YearRequest request = options.year;
  // Statements do not use the change log, and YearRequest asks for it unless told otherwise.
  request.with_change_log = false;
  const OpenedYear opened = read_year(drives, request);
  if (!opened.data) {
    err << "morvane-tool: " << opened.error << "\n";
    return kToolFailed;
  }
  const YearData& data = *opened.data;
  StatementPeriod period;
  // Each row pairs an option's text with the end of the period it sets, so both go through the
  // same check; an option not given leaves that end at its default.
  for (const auto& [name, text, into] :
       {std::tuple{"--from", &options.from, &period.from}, {"--to", &options.to, &period.to}}) {
    if (!*text) continue;
    // The setting decides how a date is read: 3/4 is March 4 with the month first and April 3
    // otherwise.
    const std::optional<MonthDay> date =
        parse_month_day(**text, settings.month_first, data.leap_year);
    if (!date) {
      return refuse(std::string(name) + " " + **text + ": " + std::to_string(data.year) +
                    " has no such date (" + (settings.month_first ? "M/D" : "D/M") + ")");
    }
    *into = *date;
  }
  // Equal ends pass, so a period of a single day is allowed.
  if (period_end(period) < period_start(period)) return refuse("--from is after --to");

  const std::vector<OwnerStatement> statements = owner_statements(data, period);
  const std::vector<int> properties =
      *chosen == 0 ? statement_properties(data, statements) : std::vector<int>{*chosen};
  // Only a typed title is converted from UTF-8; the bank's name from the year's data is used as it
  // stands.
  const StatementLayout layout{data, settings, period,
                               options.title ? pc_text(*options.title) : first_bank_name(data)};
  // Indexed by property number, not by place in `properties`.
  const OwnerStatement* const each = statements.data();

  // Every statement in one output: standard output, a file, or one PDF.
  const bool one_output =
      *chosen != 0 || !options.output ||
      (options.format == StatementFormat::pdf && ends_with_pdf(*options.output));
  // On false `bytes` holds the reason in place of the output. Several workers may call this at
  // once, so it must change nothing but its own locals and the `bytes` it is given.
  auto statement_bytes = [&](const std::vector<int>& which, std::string& bytes) {
    if (options.format == StatementFormat::pdf) {
      StatementPdf pdf(data.year);
      for (int property : which) pdf.add(statement_rows(layout, each[property]), each[property]);
      std::string error;
      if (!pdf.finish(bytes, error)) {
        bytes = "the PDF could not be made: " + error;
        return false;
      }
    } else if (options.format == StatementFormat::csv) {
      // The header stands once in each output, however many properties follow it.
      bytes = statement_csv_header();
      for (int property : which) bytes += statement_csv(layout, each[property]);
    } else {
      // A form feed between statements, each from a new page when printed.
      for (std::size_t i = 0; i < which.size(); ++i) {
        // The form feed goes between statements only: three statements have two.
        if (i != 0) bytes += '\f';
        bytes += statement_text(statement_rows(layout, each[which[i]]));
      }
    }
    return true;
  };
  // Every output staged before any statement is made, so that one that
  // may not be written is refused before anything is.
  std::vector<KeptFile> kept;
  // Standard output replaces no file, so the list is needed only when a path is given.
  if (options.output) kept = year_files_kept(drives, data.year, opened.drive_code);
  if (one_output) {
    StagedFile staged;
    if (options.output) {
      std::string failure;
      staged = stage_output(drives, *options.output, kept, failure);
      if (!staged.is_open()) {
        err << "morvane-tool: " << failure << "\n";
        return kToolFailed;
      }
    }
    std::string bytes;
    if (!statement_bytes(properties, bytes)) {
      err << "morvane-tool: " << bytes << "\n";
      return kToolFailed;
    }
    if (!options.output) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out.flush()) {
        err << "morvane-tool: the output could not be written\n";
        return kToolFailed;
      }
      return kToolDone;
    }
    // A failed fill skips the install, and whatever was at the path stays.
    if (!fill_output(staged, bytes) || !staged.install()) {
      err << "morvane-tool: " << cannot_write(*options.output) << "\n";
      return kToolFailed;
    }
    return kToolDone;
  }
  // Only --property all with an --output that is not a single PDF comes this far, so the path is
  // there and names a directory.
  const std::string& directory = *options.output;
  std::string why;
  if (!drives.make_host_directory(directory, why)) {
    err << "morvane-tool: " << directory << ": " << why << "\n";
    return kToolFailed;
  }
  std::vector<std::string> paths;
  std::vector<StagedFile> staged;
  for (int property : properties) {
    std::string path = directory;
    if (!path.ends_with('/')) path += '/';
    path += statement_file_name(data, property, extension_of(options.format));
    std::string failure;
    // `staged`, `paths` and `properties` keep the same order, as the workers use one index for all
    // of them.
    staged.push_back(stage_output(drives, path, kept, failure));
    if (!staged.back().is_open()) {
      err << "morvane-tool: " << failure << "\n";
      return kToolFailed;
    }
    paths.push_back(std::move(path));
  }
  // Each property's file made and committed by a few workers side by side
  // (cairo's surfaces are independent), then all put in place together and
  // the directory committed once.
  std::vector<std::optional<std::string>> failures(properties.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // fetch_add hands each index to exactly one worker, and a worker that finishes early simply
    // takes the next.
    for (std::size_t i; (i = next.fetch_add(1)) < properties.size();) {
      std::string bytes;
      if (!statement_bytes({properties[i]}, bytes)) {
        // No lock is needed: each worker writes only the elements at its own index, and the
        // vectors keep their size while the threads run.
        failures[i] = bytes;
      } else if (!fill_output(staged[i], bytes)) {
        failures[i] = cannot_write(paths[i]);
      }
    }
  };
  {
    // The jthreads join at the end of this block, so `failures` and `staged` are read below only
    // after every worker is done.
    std::vector<std::jthread> workers;
    // hardware_concurrency may return 0 when the number is not known; the clamp makes that 1.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // Counting starts at 1 because the calling thread works too: a count of 4 starts three
    // threads, a count of 1 none.
    for (unsigned i = 1; i < count; ++i) workers.emplace_back(work);
    work();
  }
  // The first failure in property order is shown, whichever thread met one first. One is enough to
  // stop before any file is put in place.
  for (const std::optional<std::string>& failure : failures) {
    if (!failure) continue;
    err << "morvane-tool: " << *failure << "\n";
    return kToolFailed;
  }
  if (!drives.install_files(staged)) {
    err << "morvane-tool: " << directory << ": the statements could not all be put in place\n";
    return kToolFailed;
  }
  return kToolDone;
}

}  // namespace morvane
