// State shared by the report screens.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace morvane {

// The choices the report screens share; they last until the program ends.
struct ReportSelection {
  uint16_t property = 0;  // 0 = all properties
  uint8_t first_month = 1;
  uint8_t last_month = 12;
  uint8_t account = 0;      // 0 = all accounts
  uint8_t payor_payee = 0;  // 0 = all payor/payees
};

struct ReportState {
  ReportSelection selection;
  // The print file of a File Only run, open until the next report run; the
  // listing block's print-file mode writes here.
  File print_file;
};

}  // namespace morvane
