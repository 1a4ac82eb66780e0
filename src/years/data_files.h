// The active year's data files: their names, the loading and saving of the
// three lists, and the journal files that stay open while the year is active.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "changelog/change_log.h"
#include "lists/list_state.h"
#include "years/data_file_names.h"
#include "years/year_state.h"

namespace morvane {

struct App;

// Names, year texts and leap-year flag of the active year; makes the
// year's MVN directory when it lives in one; shows "YEAR " and the year.
void build_data_file_names(App& app);

// Loads the list of the current kind, with its recovery menu when the file
// is missing; the payor/payee list (kind 1) then opens the journal files.
// False when the user chose another year instead: its data must be opened
// from the start.
enum class YearOpening { at_startup, after_change };
bool load_list(App& app, YearOpening opening);

// Writes the list of the current kind (or of `kind`) back to its file, whole
// and committed. A list whose file does not exist, or a write that fails,
// ends the program with status 1 after "Error Writing " and the file name.
// The save is logged in the year's change log as `action` (a list entry
// amended when not said) before the file is replaced: a log that cannot be
// written ends the program as a failed save does, with the log's name.
void save_list(App& app);
void save_list(App& app, ListKind kind, ChangeAction action = ChangeAction::list_entry_amended);

// A file that is there but cannot be used (unreadable, not a regular file,
// a journal file that cannot be written): "Cannot Open ", its name and the
// reason on row 17, a key, and the program ends with status 1. Nothing is
// made in its place.
[[noreturn]] void refuse_unusable_file(App& app, const File& file);

// Closes the five journal files (and so gives up the year's lock).
void close_journal_files(DataFileSet& files);

// "Copy Other ...": copies the list of the current kind from another year's
// data set; always returns with the load to be tried again.
void copy_list_from_other_year(App& app);

}  // namespace morvane
