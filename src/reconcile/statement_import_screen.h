// F7 on the reconciliation's list choice: a bank's statement file read,
// matched to the journal, summed up and, on 'Y', cleared in one step.
#pragma once

#include <string>

namespace morvane {

struct App;

// Imports a statement for the chosen bank and statement (`title` is the
// list choice's title line). Returns with the list choice pending, or with
// what a global key or a failed write set.
void import_bank_statement(App& app, const std::string& title);

}  // namespace morvane
