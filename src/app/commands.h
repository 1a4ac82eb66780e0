// The command vocabulary: the main menu's rows, the pending-command codes
// that pass between screens and the menu, and the pick codes that say which
// field asked the list picker for an entry. It includes nothing, so value
// modules and screens alike can name commands without pulling in the App.
#pragma once

#include <array>
#include <cstdint>

namespace morvane {

// The main menu's rows; a command is known by its row, the row's letter is
// the row + 63 ('A' on row 2), and a pending code 2-18 runs that row.
namespace menu {
enum Row : uint8_t {
  kEnterTransaction = 2,
  kCorrectTransaction = 3,
  kRepeatTransactions = 4,
  kDeleteRestore = 5,
  kPrintChecks = 6,
  kPrintTransactions = 7,
  kSelectedTransactions = 8,
  kBalances = 9,
  kAccountTotals = 10,
  kDelinquencyReport = 11,
  kReconcile = 12,
  kPayorPayeeList = 13,
  kPropertyList = 14,
  kAccountList = 15,
  kBackup = 16,
  kChangeYear = 17,
  kExitProgram = 18,
};
inline constexpr int kFirstRow = kEnterTransaction;
inline constexpr int kLastRow = kExitProgram;
inline constexpr int kRowCount = kLastRow - kFirstRow + 1;
inline constexpr int kLetterOffset = 'A' - kFirstRow;

constexpr char letter_of(Row row) {
  return static_cast<char>(row + kLetterOffset);
}
}  // namespace menu

// What a screen leaves in the pending command for the one that acts next.
// 0 and 1 are the menu's own, 2-18 run the command of that menu row, the
// others pass between cooperating screens.
namespace pending {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kMainMenu = 1;  // F10, and many screens when they finish
// Menu rows that screens run directly (F4, F5, F9 between the transaction screens).
inline constexpr uint8_t kCorrectTransaction = menu::kCorrectTransaction;
inline constexpr uint8_t kRepeatTransactions = menu::kRepeatTransactions;
inline constexpr uint8_t kDeleteRestore = menu::kDeleteRestore;
inline constexpr uint8_t kBalances = menu::kBalances;      // F4
inline constexpr uint8_t kChangeYear = menu::kChangeYear;  // F5
// Codes between cooperating screens.
inline constexpr uint8_t kListRestart = 25;     // the list screen starts again in view mode
inline constexpr uint8_t kAllocationDone = 38;  // allocation left with F2: edit the account next
inline constexpr uint8_t kAllocationKept = 39;  // left with Esc: the property again, shares kept
inline constexpr uint8_t kDeleteRestoreAgain = 51;  // Delete/Restore asks for another number
inline constexpr uint8_t kCheckFormat = 61;         // Print Checks opens the check format setup
inline constexpr uint8_t kRecorded = 90;            // the field editor recorded the transaction
// A pick or a cancel ended the picker; the asking screen clears it and draws
// itself again (the field editor's redisplay, Print Transactions' restart).
inline constexpr uint8_t kPickDone = 91;
inline constexpr uint8_t kRepeatAgain = 93;               // Repeat Prior Transactions starts again
inline constexpr uint8_t kBackToBankBalances = 99;        // property balances return to the banks
inline constexpr uint8_t kReconcileBankChoice = 120;      // reconciliation: back to the bank choice
inline constexpr uint8_t kReconcileStatementDates = 121;  // the statement-date table again
inline constexpr uint8_t kReconcileListChoice = 122;      // back to the list choice
inline constexpr uint8_t kReconcileList = 123;            // go on to the list
inline constexpr uint8_t kReconcileRedrawPage = 124;      // redraw the list page
inline constexpr uint8_t kListRetry = 190;  // a list's recovery menu tries the load again
inline constexpr uint8_t kResumeReconciliation = 255;  // a transaction screen returns to it

// The codes above that are no menu row; a code of one screen's own must be none of these.
inline constexpr std::array<uint8_t, 18> kSharedCodes = {
    kNone,
    kMainMenu,
    kListRestart,
    kAllocationDone,
    kAllocationKept,
    kDeleteRestoreAgain,
    kCheckFormat,
    kRecorded,
    kPickDone,
    kRepeatAgain,
    kBackToBankBalances,
    kReconcileBankChoice,
    kReconcileStatementDates,
    kReconcileListChoice,
    kReconcileList,
    kReconcileRedrawPage,
    kListRetry,
    kResumeReconciliation,
};

constexpr bool runs_menu_row(uint8_t code) {
  return code >= menu::kFirstRow && code <= menu::kLastRow;
}

constexpr bool is_taken(uint8_t code) {
  if (runs_menu_row(code)) return true;
  for (uint8_t shared : kSharedCodes) {
    if (shared == code) return true;
  }
  return false;
}

constexpr bool codes_are_distinct() {
  for (std::size_t i = 0; i < kSharedCodes.size(); ++i) {
    if (runs_menu_row(kSharedCodes[i])) return false;
    for (std::size_t j = i + 1; j < kSharedCodes.size(); ++j) {
      if (kSharedCodes[i] == kSharedCodes[j]) return false;
    }
  }
  return true;
}
static_assert(codes_are_distinct(), "two pending codes share a value");
}  // namespace pending

// Which field asked for a pick, and so where the picked number goes.
namespace pick {
inline constexpr uint8_t kMenu = 0;  // the list editor of the main menu: nothing is picked
inline constexpr uint8_t kTransactionPayorPayee = 1;
inline constexpr uint8_t kTransactionAccount = 2;
inline constexpr uint8_t kTransactionProperty = 3;
inline constexpr uint8_t kSelectedAccount = 4;
inline constexpr uint8_t kDelinquencyAccount = 5;
inline constexpr uint8_t kTentativeAccount = 6;  // byte 40 of the payor/payee being amended
inline constexpr uint8_t kSelectedPayorPayee = 9;
inline constexpr uint8_t kTotalsProperty = 11;
inline constexpr uint8_t kSelectedProperty = 12;
inline constexpr uint8_t kDelinquencyProperty = 18;
inline constexpr uint8_t kTentativeProperty = 20;  // byte 41 of the payor/payee being amended
}  // namespace pick

}  // namespace morvane
