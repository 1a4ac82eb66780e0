// State shared by the report screens.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "reports/working_set.h"

namespace morvane {

// The choices the report screens share; they last until the program ends.
struct ReportSelection {
  uint16_t property = 0;  // 0 = all properties
  uint8_t first_month = 1;
  uint8_t last_month = 12;
  uint8_t account = 0;      // 0 = all accounts
  uint8_t payor_payee = 0;  // 0 = all payor/payees
};

// The month bar of the account totals: the cursor month (0 = ALL), the first
// month of a middle group or of a comparison (0 = none), and whether two
// months are compared.
struct MonthBar {
  uint8_t cursor = 0;
  uint8_t group_start = 0;
  bool comparison = false;
  bool operator==(const MonthBar&) const = default;
};

// The account totals screen's own choices, kept until the program ends.
struct TotalsChoices {
  uint8_t kind = 1;  // 1 screen, 2 printer, 3 monthly import file, 4 year totals file
  MonthBar months;
};

// Read/Print Selected Transactions' own choices, kept until the program
// ends: kind, view and output (0-3 each, as the screen lists them), the
// month bar's cursor (0 = ALL, else the month) and the first month of a
// group being marked (0 = none).
struct SelectedChoices {
  uint8_t kind = 0;
  uint8_t view = 0;
  uint8_t output = 0;
  uint8_t month_cursor = 0;
  uint8_t group_start = 0;
};

struct ReportState {
  ReportSelection selection;
  TotalsChoices totals;
  SelectedChoices selected;
  // The transactions the selected-transaction reports work on; emptied when
  // their command ends.
  TransactionWorkingSet working_set;
  // The print file of a File Only run, open until the next report run; the
  // listing block's print-file mode writes here.
  File print_file;
};

}  // namespace morvane
