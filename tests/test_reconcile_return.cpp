// The return from the transaction screens to a reconciliation list: only a
// list left with F9 marks it, and opening a year forgets it.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "journal/transaction_screen.h"
#include "support/harness.h"
#include "test_entry_helpers.h"

namespace morvane {
namespace {

constexpr char kReturnHelp[] = "ALT/R = Return to Reconcile";

TEST(ReconcileReturn, AltROnlyWhileAListWasLeftForACorrection) {
  testing::Harness unmarked("{Alt+R}");
  EXPECT_FALSE(unmarked.run_step(choose_bank_effects)) << "Alt+R is ignored";
  EXPECT_EQ(unmarked.text(19, 0, 27), std::string(27, ' '));
  EXPECT_EQ(unmarked.app.commands.pending, pending::kNone);

  testing::Harness marked("{Alt+R}");
  marked.app.reconcile.return_mark = true;
  EXPECT_TRUE(marked.run_step(choose_bank_effects));
  EXPECT_EQ(marked.text(19, 0, 27), kReturnHelp);
  EXPECT_EQ(marked.app.commands.pending, pending::kResumeReconciliation);
}

TEST(ReconcileReturn, OpeningAYearForgetsTheList) {
  testing::EntryWorld w;
  w.h.app.reconcile.bank = 2;
  w.h.app.reconcile.statement = 3;
  w.h.app.reconcile.return_mark = true;
  w.run("a{Enter}");
  EXPECT_FALSE(w.h.app.reconcile.return_mark);
  EXPECT_EQ(w.h.app.reconcile.bank, 0);
  EXPECT_EQ(w.shown(19), "");
}

}  // namespace
}  // namespace morvane
