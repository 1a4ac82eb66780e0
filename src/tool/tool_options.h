// The command line as every morvane-tool command reads it: the command
// word, -h or --help, options with a value ("--name value" or
// "--name=value") and flags, and the year's --year and --drive.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/tool_files.h"

namespace morvane {

// Every option of the tool that takes a value, whichever command it
// belongs to: the command is the first argument that is neither an option
// nor an option's value.
inline constexpr std::string_view kValueOptions[] = {
    "--year", "--drive",   "--format", "--transaction", "--since",  "--from",
    "--to",   "--account", "--date",   "--property",    "--output", "--title"};

// Whether `arg` is the option `name`, in either form.
inline bool is_option(const std::string& arg, std::string_view name) {
  return arg == name ||
         (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=');
}

// One argument of a command line, an option with its value.
struct ToolArgument {
  enum class Kind { help, word, option, flag };
  Kind kind = Kind::word;
  std::string text;                  // as given
  std::string_view name;             // an option's name
  std::optional<std::string> value;  // an option's value; nothing when "--name" came last

  bool is(std::string_view option) const { return kind == Kind::option && name == option; }
  bool is_flag(std::string_view flag) const { return kind == Kind::flag && text == flag; }
  std::string unexpected() const { return "unexpected argument " + text; }
};

// The arguments in order: -h and --help, the options of kValueOptions with
// their values (a value is taken even when it starts with '-'), any other
// argument starting with '-' as a flag, and the words.
inline std::vector<ToolArgument> read_arguments(const std::vector<std::string>& args) {
  std::vector<ToolArgument> read;
  for (std::size_t at = 0; at < args.size(); ++at) {
    ToolArgument argument;
    argument.text = args[at];
    const std::string& arg = args[at];
    if (arg == "-h" || arg == "--help") {
      argument.kind = ToolArgument::Kind::help;
    } else if (arg.starts_with("-")) {
      argument.kind = ToolArgument::Kind::flag;
      for (std::string_view name : kValueOptions) {
        if (!is_option(arg, name)) continue;
        argument.kind = ToolArgument::Kind::option;
        argument.name = name;
        if (arg.size() > name.size()) {
          argument.value = arg.substr(name.size() + 1);
        } else if (at + 1 < args.size()) {
          argument.value = args[++at];
        }
        break;
      }
    }
    read.push_back(std::move(argument));
  }
  return read;
}

// The command the line names; empty when it names none.
inline std::string command_named(const std::vector<std::string>& args) {
  for (const ToolArgument& argument : read_arguments(args)) {
    if (argument.kind == ToolArgument::Kind::word) return argument.text;
  }
  return {};
}

// A whole decimal number and nothing else; nothing for any other text.
template <typename Number = int>
std::optional<Number> option_number(const std::optional<std::string>& text) {
  Number value{};
  if (!text || text->empty() ||
      std::from_chars(text->data(), text->data() + text->size(), value).ptr !=
          text->data() + text->size()) {
    return std::nullopt;
  }
  return value;
}

// Reads --year or --drive into `year`: false for any other argument; an
// unusable value leaves its reason in `error`.
inline bool read_year_option(const ToolArgument& argument, YearRequest& year, std::string& error) {
  if (argument.is("--year")) {
    year.year = option_number(argument.value);
    if (!year.year) error = "--year needs a year such as 1991";
    return true;
  }
  if (argument.is("--drive")) {
    year.drive = argument.value;
    if (!year.drive) error = "--drive needs a drive such as D or D:\\MVN";
    return true;
  }
  return false;
}

}  // namespace morvane
