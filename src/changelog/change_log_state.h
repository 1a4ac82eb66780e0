// The active year's change log as the program keeps it open: appended to
// before and after every change to the year's files.
#pragma once

#include <string>

#include "changelog/change_log_writer.h"

namespace morvane {

struct ChangeLogState {
  ChangeLogWriter writer;
  std::string prefix;  // of the year the writer is open for; empty: none
};

}  // namespace morvane
