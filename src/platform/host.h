// Facts about the host process the program starts in.
#pragma once

#include <cstddef>
#include <string>

namespace morvane {

// The current directory: "the current directory of the current drive".
std::string current_directory();

// The operating-system user the process runs as: the name of its user
// entry, else $USER or $LOGNAME, else "uid N".
std::string user_name();

// A write to a pipe or FIFO whose reader has gone (a print command that ended) fails with an
// error the caller reports, instead of ending the program. For the whole process.
void ignore_broken_pipes();

// Backs the `size` bytes from `start` with memory now, before they are first
// written: one request for the whole range costs far less than a page fault
// at the first touch of each page, which is most of what filling a large
// fresh buffer costs. Only a hint: where the system cannot, nothing happens.
void back_memory_now(void* start, std::size_t size);

}  // namespace morvane
