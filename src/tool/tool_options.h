// The command line's option forms, shared by every morvane-tool command:
// "--name value" and "--name=value".
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Whether `arg` is the option `name`, in either form.
inline bool is_option(const std::string& arg, std::string_view name) {
  return arg == name ||
         (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=');
}

// The value of the option `name` that `args[at]` is (is_option holds); `at`
// moves past what it used. Nothing when "--name" is the last argument.
inline std::optional<std::string> option_value(const std::vector<std::string>& args,
                                               std::size_t& at, std::string_view name) {
  const std::string& arg = args[at];
  if (arg == name) {
    if (at + 1 >= args.size()) return std::nullopt;
    return args[++at];
  }
  return arg.substr(name.size() + 1);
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

}  // namespace morvane
