// The program's side of the change log: the active year's log opened with
// the year, and each change to its files described there before it is made
// and completed after it. A log that cannot be written stops the change.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "changelog/change_log.h"
#include "platform/ending_save.h"
#include "platform/files.h"

namespace morvane {

struct App;
class ChangeLogWriter;

// At the year's opening, once its journal is locked: the log opened, given
// its baseline when it has no records, and an entry a stop left unfinished
// completed. A log that cannot be opened or written is shown ("Error
// Writing" and its name, a key) and tried again at the next change.
void open_active_change_log(App& app);

// The active year's log, opened as above when it is not open for the
// year's files yet; nothing when it cannot be.
ChangeLogWriter* active_change_log(App& app);

// The name shown when the active year's log cannot be written.
std::string active_change_log_name(const App& app);

// The entry of a change to the active year's files, appended and committed
// before any of its writes: its sequence, or nothing when the log cannot be
// written (the change must then not be made).
std::optional<uint64_t> begin_logged_change(App& app, ChangeAction action,
                                            std::vector<RecordWrite> writes);
// Its completion after the writes. A completion that cannot be written is
// made at the year's next opening from what the records hold.
void complete_logged_change(App& app, uint64_t sequence, ChangeOutcome outcome);

// A whole-file save of the year's file with letter `file` from `before` to
// `after`, logged as one write of the bytes that differ (record `record`:
// 0, or the entry saved), and made by `save`, which returns whether it was:
// "Error Writing" and the log's name is for the caller to show when the
// log cannot be written; then `save` is not run. Nothing is logged when the
// bytes are the same.
enum class LoggedSave { saved, save_failed, log_failed };
LoggedSave logged_file_save(App& app, ChangeAction action, char file, uint32_t record,
                            const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                            const std::function<bool()>& save);

// Writes made in place to the open year file `file` (letter `letter`) by
// `write`, logged as one entry: `write` is first rehearsed on the file to
// learn the bytes it changes (each run of them one write, numbered by
// `record_of` its offset), `undo` puts back what it changed in memory, and
// then the entry is appended, `write` run for real and the entry completed.
// A `write` that fails in rehearsal writes nothing: it is run again as it
// was, unlogged.
LoggedSave logged_file_writes(App& app, ChangeAction action, File& file, char letter,
                              const std::function<uint32_t(int64_t offset)>& record_of,
                              const std::function<bool()>& write,
                              const std::function<void()>& undo);

// A whole-file save the program still makes when it is ended while a screen
// holds the file's new bytes (`live`) in memory (platform/ending_save.h),
// logged as saving it on leaving would log it. Before each wait that lets
// the ending through, the bytes as they stand are copied to be the ones the
// ending writes, and the entry of their save (`action` says which; the span
// that differs from the file on disk, as logged_file_save gives it) is made
// ready as the log's next record, chained to its last: the ending appends
// and commits it before it writes the file. It is left without completion:
// the next opening finds every after-image in place and completes it as
// applied. While the log cannot be written nothing is saved, as a save on
// leaving would be refused; a save that changes nothing logs nothing.
class LoggedEndingSave {
 public:
  LoggedEndingSave(App& app, const std::string& dos_name, std::span<const uint8_t> live,
                   std::function<ChangeAction()> action);
  LoggedEndingSave(const LoggedEndingSave&) = delete;
  LoggedEndingSave& operator=(const LoggedEndingSave&) = delete;

  // The ending made here, outside a signal (the terminal was lost): the
  // save written, and the log, appended to behind its writer, read afresh
  // at its next use.
  void write_now();

 private:
  void prepare();

  App& app_;
  std::string name_;
  std::span<const uint8_t> live_;
  std::function<ChangeAction()> action_;
  std::vector<uint8_t> saved_;   // what the ending writes: `live` as last prepared
  std::vector<uint8_t> record_;  // the log's record for it
  bool prepared_ = false;
  int64_t prepared_end_ = -1;  // the log's end and last hash the record follows
  Sha256 prepared_hash_{};
  bool nothing_to_log_ = false;
  EndingSave ending_;  // last: it writes saved_
};

}  // namespace morvane
