// The two settings that no screen changes: date order and currency symbol.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace morvane {

inline constexpr uint8_t kPoundSign = 156;

struct Settings {
  bool month_first = true;  // dates typed and shown month first
  uint8_t currency = '$';   // '$' or the pound sign (code 156)
};

// MORVANE_DATE_ORDER=day selects day first; MORVANE_CURRENCY=pound the pound sign.
Settings read_settings(const std::function<std::optional<std::string>(const std::string&)>& env);

}  // namespace morvane
