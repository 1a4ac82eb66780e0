/*
 * Starts from the defaults and changes one only when its variable holds the expected word, in
 * upper or lower case; an unset or different value is passed over without an error.
 */
#include "platform/settings.h"

#include <strings.h>

namespace morvane {

Settings read_settings(const std::function<std::optional<std::string>(const std::string&)>& env) {
  Settings settings;
  if (auto order = env("MORVANE_DATE_ORDER"); order && ::strcasecmp(order->c_str(), "day") == 0) {
    settings.month_first = false;
  }
  if (auto currency = env("MORVANE_CURRENCY");
      currency && ::strcasecmp(currency->c_str(), "pound") == 0) {
    settings.currency = kPoundSign;
  }
  return settings;
}

}  // namespace morvane
