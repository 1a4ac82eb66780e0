// Main menu "Repeat Prior Transactions": a range of transactions copied with
// a new date to the end of the journal, or (F2) into another year's.
#pragma once

namespace morvane {

struct App;

// Runs until a command is pending; starts itself again on kRepeatAgain.
void repeat_prior_transactions(App& app);

}  // namespace morvane
