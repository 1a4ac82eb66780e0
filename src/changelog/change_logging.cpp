#include "changelog/change_logging.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/app.h"
#include "changelog/change_log_writer.h"
#include "screen/screen.h"

namespace morvane {
namespace {

// Where the year's opening shows its other failures.
constexpr int kLogMessageRow = 17;

// The prefix of the year's names; a set opened by its names alone is known
// by its journal's name.
std::string prefix_of(const DataFileSet& files) {
  if (!files.prefix.empty()) return files.prefix;
  const std::string& journal = files.journal.dos_name();
  if (journal.empty()) return {};
  return journal.substr(0, journal.size() - 1);
}

bool open_for_year(App& app, std::optional<RecoveredEntry>* recovered = nullptr) {
  ChangeLogState& state = app.changelog;
  const DataFileSet& files = app.years.files;
  state.prefix.clear();
  const std::string prefix = prefix_of(files);
  if (prefix.empty()) return false;
  if (!open_year_change_log(state.writer, app.drives, prefix, files.year, process_log_identity(),
                            recovered)) {
    state.writer.close();
    return false;
  }
  state.prefix = prefix;
  return true;
}

// "The Change Log of 1991 Is Damaged at Entry 5": what keeps a damaged log
// from being appended to, in words.
std::string damage_text(const App& app, const LogDamage& damage) {
  const std::string log = "The Change Log of " + std::to_string(app.years.files.year);
  if (damage.too_large) {
    return log + " Is Larger Than " + std::to_string(kLargestChangeLog >> 20) + " MiB";
  }
  return log + " Is Damaged at Entry " + std::to_string(damage.entry);
}

// A log that cannot be appended to is never cut: the user is asked whether
// to set it aside, whole, and begin a new one that records it. True when
// the new log is open.
bool offer_new_log(App& app) {
  const std::optional<LogDamage>& damage = app.changelog.writer.damage();
  if (!damage) return false;
  Screen& screen = app.screen;
  show_message(screen, kLogMessageRow, damage_text(app, *damage) + " - Begin a New Log? (Y/N)");
  const uint8_t answer = acknowledge_key(screen);
  clear_rows(screen, kLogMessageRow, kLogMessageRow);
  if (answer != 'Y' && answer != 'y') return false;
  const std::string prefix = prefix_of(app.years.files);
  ChangeLogState& state = app.changelog;
  if (!begin_log_again(state.writer, app.drives, prefix, app.years.files.year,
                       process_log_identity(), LogBreakKind::damaged)) {
    show_message(
        screen, kLogMessageRow,
        "Error Writing " + active_change_log_name(app) + " - " + state.writer.failure().reason);
    acknowledge_key(screen);
    clear_rows(screen, kLogMessageRow, kLogMessageRow);
    state.writer.close();
    return false;
  }
  state.prefix = prefix;
  const auto& baseline = std::get<BaselineEntry>(state.writer.contents().records.front().body);
  show_message(screen, kLogMessageRow,
               "The Old Log Is Kept as " + set_aside_log_name(prefix, baseline.replaces->aside) +
                   " - Press any Key");
  acknowledge_key(screen);
  clear_rows(screen, kLogMessageRow, kLogMessageRow);
  return true;
}

// An entry a stop left part-way that could not be rolled forward: the
// records it names are neither as before it nor as after it.
void tell_partly_applied(App& app, const std::optional<RecoveredEntry>& recovered) {
  if (!recovered || recovered->decision.outcome != ChangeOutcome::partly_applied) return;
  show_message(app.screen, kLogMessageRow,
               "Change " + std::to_string(recovered->sequence) + " (" +
                   action_name(static_cast<uint16_t>(recovered->action)) +
                   ") Was Left Partly Applied - Press any Key");
  acknowledge_key(app.screen);
  clear_rows(app.screen, kLogMessageRow, kLogMessageRow);
}

}  // namespace

void open_active_change_log(App& app) {
  std::optional<RecoveredEntry> recovered;
  const bool opened = open_for_year(app, &recovered);
  tell_partly_applied(app, recovered);
  if (opened || offer_new_log(app)) return;
  if (app.changelog.writer.damage()) return;  // told, and asked again at each change
  // Told now, and again by every change it refuses until it can be written.
  show_message(app.screen, kLogMessageRow,
               "Error Writing " + active_change_log_name(app) + " - " +
                   app.changelog.writer.failure().reason);
  acknowledge_key(app.screen);
  clear_rows(app.screen, kLogMessageRow, kLogMessageRow);
}

ChangeLogWriter* active_change_log(App& app) {
  ChangeLogState& state = app.changelog;
  // An open writer is not enough: after a switch of year it still holds the old year's log, which
  // the prefixes tell apart.
  if (state.writer.is_open() && !state.prefix.empty() && state.prefix == prefix_of(app.years.files))
    return &state.writer;
  return open_for_year(app) ? &state.writer : nullptr;
}

std::string active_change_log_name(const App& app) {
  return change_log_name(prefix_of(app.years.files));
}

std::optional<uint64_t> begin_logged_change(App& app, ChangeAction action,
                                            std::vector<RecordWrite> writes) {
  ChangeLogWriter* log = active_change_log(app);
  // A damaged log refuses every change until it is set aside: the way on
  // is offered again here, before the change is refused.
  if (log == nullptr && offer_new_log(app)) log = &app.changelog.writer;
  if (log == nullptr) return std::nullopt;
  return log->begin(action, std::move(writes));
}

void complete_logged_change(App& app, uint64_t sequence, ChangeOutcome outcome) {
  if (ChangeLogWriter* log = active_change_log(app)) log->complete(sequence, outcome);
}

LoggedSave logged_file_save(App& app, ChangeAction action, char file, uint32_t record,
                            const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                            const std::function<bool()>& save) {
  std::optional<RecordWrite> write = changed_span(file, record, before, after);
  if (!write) return save() ? LoggedSave::saved : LoggedSave::save_failed;
  const std::optional<uint64_t> sequence = begin_logged_change(app, action, {std::move(*write)});
  if (!sequence) return LoggedSave::log_failed;
  const bool saved = save();
  complete_logged_change(app, *sequence,
                         saved ? ChangeOutcome::applied : ChangeOutcome::not_applied);
  return saved ? LoggedSave::saved : LoggedSave::save_failed;
}

LoggedSave logged_file_writes(App& app, ChangeAction action, File& file, char letter,
                              const std::function<uint32_t(int64_t offset)>& record_of,
                              const std::function<bool()>& write,
                              const std::function<void()>& undo) {
  std::vector<RecordWrite> writes;
  bool whole = file.begin_rehearsal();
  const bool rehearsed = whole && write();
  if (const File::RehearsedBytes* bytes = file.rehearsed(); bytes != nullptr && rehearsed) {
    for (const auto& [offset, after] : bytes->runs)
      writes.push_back({letter, record_of(offset), offset, {}, after});
  }
  file.end_rehearsal();
  // Must come before `write` runs again, logged or not, so that the real run starts from the same
  // memory as the rehearsal did.
  undo();
  if (!rehearsed) return write() ? LoggedSave::saved : LoggedSave::save_failed;
  for (RecordWrite& change : writes) {
    // Read only now that the rehearsal is over, so it is what the file itself holds. A run that
    // reaches past the file's end gets a shorter before-image: 64 bytes starting 16 before the end
    // give 16.
    std::optional<std::vector<uint8_t>> before = bytes_at(file, change.offset, change.after.size());
    if (!before) return LoggedSave::log_failed;
    change.before = std::move(*before);
  }
  const std::optional<uint64_t> sequence = begin_logged_change(app, action, std::move(writes));
  if (!sequence) return LoggedSave::log_failed;
  const bool written = write();
  complete_logged_change(
      app, *sequence,
      written ? ChangeOutcome::applied
              : outcome_of_failed_writes(app.changelog.writer, open_files_reader(app.years.files)));
  return written ? LoggedSave::saved : LoggedSave::save_failed;
}

// `ending_` is given the address and size of `saved_`, so prepare() copies into that buffer and
// must not resize it; the bytes behind `live` have to outlive this object.
LoggedEndingSave::LoggedEndingSave(App& app, const std::string& dos_name,
                                   std::span<const uint8_t> live,
                                   std::function<ChangeAction()> action)
    : app_(app),
      name_(dos_name),
      live_(live),
      action_(std::move(action)),
      saved_(live.begin(), live.end()),
      ending_(app.drives, dos_name, saved_.data(), saved_.size()) {
  ending_.set_preparation([this] { prepare(); });
}

void LoggedEndingSave::prepare() {
  ChangeLogWriter* log = active_change_log(app_);
  if (log == nullptr) {
    prepared_ = false;
    ending_.refuse();
    return;
  }
  // The record is chained to the log's last hash and placed at its end, so an append since then
  // makes it stale, as does an edit of the live bytes. When all of these match, the file need not
  // be read again.
  const bool same = prepared_ && std::ranges::equal(live_, saved_) && prepared_end_ == log->end() &&
                    prepared_hash_ == log->contents().last_hash;
  if (!same) {
    prepared_ = false;
    std::copy(live_.begin(), live_.end(), saved_.begin());
    // The file as it is, for the before-image, as save_list reads it.
    File old = app_.drives.open(name_, OpenMode::read_only);
    constexpr auto kWholeFile = static_cast<std::size_t>(std::numeric_limits<int64_t>::max());
    const std::optional<std::vector<uint8_t>> before =
        old.is_open() ? bytes_at(old, 0, kWholeFile) : std::nullopt;
    if (!before) {
      ending_.refuse();
      return;
    }
    std::optional<RecordWrite> write = changed_span(name_.back(), 0, *before, saved_);
    nothing_to_log_ = !write;
    if (write) {
      std::optional<std::vector<uint8_t>> record =
          log->entry_record(action_(), {std::move(*write)});
      if (!record) {
        ending_.refuse();
        return;
      }
      record_ = std::move(*record);
    }
    prepared_ = true;
    prepared_end_ = log->end();
    prepared_hash_ = log->contents().last_hash;
  }
  // Again each time: the log may have been opened afresh meanwhile.
  if (nothing_to_log_) {
    ending_.log_nothing();
  } else {
    ending_.log_first(log->file(), prepared_end_, record_);
  }
}

void LoggedEndingSave::write_now() {
  // The order matters: prepare() picks up the latest bytes, the ending writes the record and the
  // file, and closing makes the next active_change_log reread a log whose end and last hash the
  // writer no longer knows.
  ending_.prepare();
  write_ending_save();
  app_.changelog.writer.close();
}

}  // namespace morvane
