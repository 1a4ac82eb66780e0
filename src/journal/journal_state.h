// State of the journal: the current transaction and its companions.
#pragma once

namespace morvane {

struct JournalState {};

}  // namespace morvane
