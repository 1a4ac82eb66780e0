#include "tool/tool_statement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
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
    if (read_year_option(argument, options.year, options.error)) continue;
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
  if (text == "all") return 0;
  int property = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), property);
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
      out += static_cast<char>(lead < 32 ? ' ' : lead);
      ++at;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t glyph = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
    bool sound = length > 1 && at + length <= utf8.size();
    for (std::size_t i = 1; sound && i < length; ++i) {
      const auto next = static_cast<uint8_t>(utf8[at + i]);
      sound = (next & 0xC0u) == 0x80u;
      glyph = (glyph << 6) | (next & 0x3Fu);
    }
    const std::optional<uint8_t> code = sound ? cp437_from_unicode(glyph) : std::nullopt;
    out += code ? static_cast<char>(*code) : '?';
    at += sound ? length : 1;
  }
  return out;
}

std::string failure_of(const std::filesystem::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

std::string staged_name(const std::filesystem::path& path) {
  return path.string() + ".part";
}

// Writes `bytes` beside `path`, committed when `commit` (otherwise the
// caller commits a whole directory of them at once). The reason it could
// not, with the path, otherwise.
std::optional<std::string> stage_output(const std::filesystem::path& path, const std::string& bytes,
                                        bool commit) {
  const std::string staged = staged_name(path);
  const int fd =
      ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return failure_of(path, errno);
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = wrote < 0 ? errno : ENOSPC;
    } else {
      done += static_cast<std::size_t>(wrote);
    }
  }
  if (error == 0 && commit && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(staged.c_str());
    return failure_of(path, error);
  }
  return std::nullopt;
}

// Puts a staged file in its place.
std::optional<std::string> put_in_place(const std::filesystem::path& path) {
  if (::rename(staged_name(path).c_str(), path.c_str()) == 0) return std::nullopt;
  const int error = errno;
  ::unlink(staged_name(path).c_str());
  return failure_of(path, error);
}

// Replaces the file at `path` with `bytes`: written beside it, committed,
// then renamed over it.
std::optional<std::string> write_output(const std::filesystem::path& path,
                                        const std::string& bytes) {
  if (auto failure = stage_output(path, bytes, true)) return failure;
  return put_in_place(path);
}

const char* extension_of(StatementFormat format) {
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
  for (char& ch : end) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  return end == ".pdf";
}

}  // namespace

int run_statement_command(const std::vector<std::string>& args, Drives& drives,
                          const Settings& settings, std::ostream& out, std::ostream& err) {
  const StatementOptions options = parse_statement_options(args);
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
  request.with_change_log = false;
  const OpenedYear opened = read_year(drives, request);
  if (!opened.data) {
    err << "morvane-tool: " << opened.error << "\n";
    return kToolFailed;
  }
  const YearData& data = *opened.data;
  StatementPeriod period;
  for (const auto& [name, text, into] :
       {std::tuple{"--from", &options.from, &period.from}, {"--to", &options.to, &period.to}}) {
    if (!*text) continue;
    const std::optional<MonthDay> date =
        parse_month_day(**text, settings.month_first, data.leap_year);
    if (!date) {
      return refuse(std::string(name) + " " + **text + ": " + std::to_string(data.year) +
                    " has no such date (" + (settings.month_first ? "M/D" : "D/M") + ")");
    }
    *into = *date;
  }
  if (period_end(period) < period_start(period)) return refuse("--from is after --to");

  const std::vector<OwnerStatement> statements = owner_statements(data, period);
  const std::vector<int> properties =
      *chosen == 0 ? statement_properties(data, statements) : std::vector<int>{*chosen};
  const StatementLayout layout{data, settings, period,
                               options.title ? pc_text(*options.title) : first_bank_name(data)};
  const OwnerStatement* const each = statements.data();

  // Every statement in one output: standard output, a file, or one PDF.
  const bool one_output =
      *chosen != 0 || !options.output ||
      (options.format == StatementFormat::pdf && ends_with_pdf(*options.output));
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
      bytes = statement_csv_header();
      for (int property : which) bytes += statement_csv(layout, each[property]);
    } else {
      // A form feed between statements, each from a new page when printed.
      for (std::size_t i = 0; i < which.size(); ++i) {
        if (i != 0) bytes += '\f';
        bytes += statement_text(statement_rows(layout, each[which[i]]));
      }
    }
    return true;
  };
  if (one_output) {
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
    if (const auto failure = write_output(*options.output, bytes)) {
      err << "morvane-tool: " << *failure << "\n";
      return kToolFailed;
    }
    return kToolDone;
  }
  const std::filesystem::path directory(*options.output);
  if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
    err << "morvane-tool: " << directory.string() << ": " << std::strerror(errno) << "\n";
    return kToolFailed;
  }
  // Each property's file made and committed beside its place by a few
  // workers side by side (cairo's surfaces are independent), then each
  // renamed into place and the directory committed.
  std::vector<std::filesystem::path> paths;
  for (int property : properties) {
    paths.push_back(directory / statement_file_name(data, property, extension_of(options.format)));
  }
  std::vector<std::optional<std::string>> failures(properties.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < properties.size();) {
      std::string bytes;
      failures[i] = statement_bytes({properties[i]}, bytes) ? stage_output(paths[i], bytes, true)
                                                            : std::optional<std::string>(bytes);
    }
  };
  {
    std::vector<std::jthread> workers;
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned i = 1; i < count; ++i) workers.emplace_back(work);
    work();
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!failures[i]) continue;
    err << "morvane-tool: " << *failures[i] << "\n";
    for (const auto& path : paths) ::unlink(staged_name(path).c_str());
    return kToolFailed;
  }
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    err << "morvane-tool: " << failure_of(directory, errno) << "\n";
    for (const auto& path : paths) ::unlink(staged_name(path).c_str());
    return kToolFailed;
  }
  for (const auto& path : paths) {
    if (const auto failure = put_in_place(path)) {
      err << "morvane-tool: " << *failure << "\n";
      ::close(dir_fd);
      return kToolFailed;
    }
  }
  const bool committed = ::fsync(dir_fd) == 0;
  const int error = errno;
  ::close(dir_fd);
  if (!committed) {
    err << "morvane-tool: " << failure_of(directory, error) << "\n";
    return kToolFailed;
  }
  return kToolDone;
}

}  // namespace morvane
