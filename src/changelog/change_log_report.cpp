/*
 * Turns a parsed change log and the year's files held in memory into reports: a history as text or
 * JSON, and a check with its one-line summary. For the history, HistoryWriter walks the records
 * once in log order and, for each change entry, sets up a lookup of record images as of that entry
 * before describe_change() names the fields. The check joins the parser's findings with those of a
 * replay over the same files. The closures handed out keep references to the YearData, which must
 * outlive them. Nothing here writes to the files or the log.
 */
#include "changelog/change_log_report.h"

#include <algorithm>

#include "changelog/change_description.h"
#include "journal/plain_texts.h"
#include "journal/records.h"

namespace morvane {
namespace {

std::string shown(const std::string& text) {
  return text.empty() ? "(none)" : text;
}

// An entry is unfinished when log.outcomes holds no outcome under its sequence number; there is no
// separate flag for it.
std::string entry_outcome(const ParsedChangeLog& log, uint64_t sequence) {
  const auto found = log.outcomes.find(sequence);
  return found == log.outcomes.end() ? "unfinished" : outcome_name(found->second);
}

// Matches on journal records alone: an entry that wrote, say, just a comment record belonging to
// the transaction does not count.
bool writes_transaction(const ChangeEntry& entry, uint32_t transaction) {
  return std::any_of(entry.writes.begin(), entry.writes.end(), [&](const RecordWrite& write) {
    return write.file == kJournalLetter && write.record == transaction;
  });
}

// The record size each file's numbers count in, and where record n lies.
std::optional<std::pair<int64_t, std::size_t>> record_place(char letter, uint32_t record) {
  switch (letter) {
    case kJournalLetter:
      return std::pair{journal_offset(record), std::size_t{kJournalRecordSize}};
    case kBreakdownLetter:
      return std::pair{breakdown_offset(record), std::size_t{kBreakdownRecordSize}};
    case kSpecialLetter:
      return std::pair{special_offset(record), std::size_t{kSpecialRecordSize}};
    case kCommentLetter:
      return std::pair{comment_offset(record), std::size_t{kCommentRecordSize}};
    default:
      return std::nullopt;
  }
}

// A list's write within one entry's record names the entry too.
std::string list_entry_json(const RecordWrite& write) {
  const std::optional<int> entry = list_entry_of_write(write);
  return entry ? ", \"list_entry\": " + std::to_string(*entry) : "";
}

// Builds one history into out_. It keeps references to the data, the log and the query, and
// context_ holds pointers into its own members, so it has to stay where it was built and is used
// for a single run().
class HistoryWriter {
 public:
  HistoryWriter(const YearData& data, const ParsedChangeLog& log, const LogQuery& query,
                const Settings& settings)
      : data_(data), log_(log), query_(query), history_(log), names_(numbered_names(data.lists)) {
    context_.lists = &data.lists;
    context_.names = &names_;
    context_.month_first = settings.month_first;
    const std::string year = std::to_string(data.year);
    // The last two characters of the year: 2026 gives "26". A year of one digit is kept as it is,
    // since the start position then stays 0.
    context_.year_two_digits = year.substr(year.size() >= 2 ? year.size() - 2 : 0);
  }

  std::string run() {
    if (query_.json) out_ += "[";
    for (const LogRecord& record : log_.records) {
      if (const auto* baseline = std::get_if<BaselineEntry>(&record.body)) {
        add_baseline(*baseline);
      } else if (const auto* change = std::get_if<ChangeEntry>(&record.body)) {
        add_change(*change);
      }
    }
    // With no object written the array closes on the same line, giving "[]"; otherwise the bracket
    // goes on a line of its own after the last object.
    out_ += query_.json ? (first_ ? "]\n" : "\n]\n") : "";
    // Moves the text out of the member, so a second run() would not start from a known state.
    return std::move(out_);
  }

 private:
  bool wanted(int64_t time) const { return !query_.since || time >= *query_.since; }

  void open_object() {
    // The separator goes before an object, not after it, because records may be filtered out and
    // the last one shown is not known in advance.
    out_ += first_ ? "\n{" : ",\n{";
    first_ = false;
  }

  void add_baseline(const BaselineEntry& baseline) {
    // A baseline belongs to no single transaction, so a query for one leaves it out whatever its
    // time.
    if (query_.transaction || !wanted(baseline.time)) return;
    if (query_.json) {
      open_object();
      out_ += "\"kind\": \"baseline\", \"time\": " + json_string(iso_utc_time(baseline.time)) +
              ", \"user\": " + json_string(utf8_text(baseline.user)) +
              ", \"year\": " + std::to_string(baseline.year) + ", \"files\": [";
      for (std::size_t n = 0; n < baseline.files.size(); ++n) {
        const FileDigest& file = baseline.files[n];
        out_ += (n == 0 ? "{" : ", {");
        out_ += "\"file\": " + json_string(letter_text(file.file)) +
                ", \"present\": " + (file.present ? "true" : "false") +
                ", \"size\": " + std::to_string(file.size) +
                ", \"sha256\": " + json_string(file.present ? hex_text(file.sha256) : "") + "}";
      }
      out_ += "]}";
      return;
    }
    out_ += "Baseline  " + utc_time_text(baseline.time) + "  " + utf8_text(baseline.user) +
            "  the files of " + std::to_string(baseline.year) + " as the log found them\n";
    for (const FileDigest& file : baseline.files) {
      out_ += "  " + letter_text(file.file);
      out_ += file.present
                  ? "  " + std::to_string(file.size) + " bytes  sha256 " + hex_text(file.sha256)
                  : "  missing";
      out_ += "\n";
    }
    out_ += "\n";
  }

  void add_change(const ChangeEntry& entry) {
    if (!wanted(entry.time)) return;
    if (query_.transaction && !writes_transaction(entry, *query_.transaction)) return;
    // Set anew for each entry because it captures that entry: a record is looked up as it stood
    // after entry.sequence, not as it stands at the end of the log. The spans it returns point
    // into history_ or data_ without a copy.
    context_.record = [this, &entry](char file,
                                     uint32_t record) -> std::optional<std::span<const uint8_t>> {
      if (const std::vector<uint8_t>* bytes = history_.after(file, record, entry.sequence)) {
        return std::span<const uint8_t>(*bytes);
      }
      // Never written by an entry: as the file holds it now.
      const auto place = record_place(file, record);
      const std::optional<DataFile> data_file = data_file_of_letter(file);
      if (!place || !data_file || place->first < 0) return std::nullopt;
      const std::vector<uint8_t>& bytes = data_.of(*data_file);
      const auto from = static_cast<std::size_t>(place->first);
      // A record that lies partly past the bytes read counts as absent. With 250 bytes and records
      // of 100, the one at offset 200 would end at 300 and gives nothing.
      if (from + place->second > bytes.size()) return std::nullopt;
      return std::span<const uint8_t>(bytes).subspan(from, place->second);
    };
    // The lists' history is made when an entry shown first needs it: a
    // transaction's history does not.
    if (!list_entries_ && std::ranges::any_of(entry.writes, [](const RecordWrite& write) {
          return list_entry_of_write(write).has_value();
        })) {
      // Made at most once and then kept for the later entries, so the pointer stored in context_
      // stays valid for the rest of the run.
      list_entries_.emplace(log_, data_.lists);
      context_.list_entries = &*list_entries_;
    }
    std::vector<FieldChange> changes = describe_change(entry, context_);
    if (query_.transaction) {
      // One entry can touch several transactions: if it changed 12 and 13 and the query asks for
      // 12, the fields of 13 go, and so do fields that carry transaction 0.
      std::erase_if(changes, [&](const FieldChange& change) {
        return change.transaction != *query_.transaction;
      });
    }
    const std::string outcome = entry_outcome(log_, entry.sequence);
    if (query_.json) {
      open_object();
      out_ += "\"kind\": \"change\", \"sequence\": " + std::to_string(entry.sequence) +
              ", \"time\": " + json_string(iso_utc_time(entry.time)) +
              ", \"user\": " + json_string(utf8_text(entry.user)) +
              ", \"action\": " + json_string(action_name(entry.action)) +
              ", \"outcome\": " + json_string(outcome) + ", \"writes\": [";
      for (std::size_t n = 0; n < entry.writes.size(); ++n) {
        const RecordWrite& write = entry.writes[n];
        out_ += (n == 0 ? "{" : ", {");
        out_ += "\"file\": " + json_string(letter_text(write.file)) +
                ", \"record\": " + std::to_string(write.record) +
                ", \"offset\": " + std::to_string(write.offset) + list_entry_json(write) +
                ", \"before_size\": " + std::to_string(write.before.size()) +
                ", \"after_size\": " + std::to_string(write.after.size()) + "}";
      }
      out_ += "], \"changes\": [";
      for (std::size_t n = 0; n < changes.size(); ++n) {
        const FieldChange& change = changes[n];
        out_ += (n == 0 ? "{" : ", {");
        out_ += "\"transaction\": " + std::to_string(change.transaction) +
                ", \"field\": " + json_string(change.field) +
                ", \"before\": " + json_string(change.before) +
                ", \"after\": " + json_string(change.after) + "}";
      }
      out_ += "]}";
      return;
    }
    out_ += "Entry " + std::to_string(entry.sequence) + "  " + utc_time_text(entry.time) + "  " +
            utf8_text(entry.user) + "  " + action_name(entry.action) + "  (" + outcome + ")\n";
    // A heading is printed when the transaction number differs from the last one headed. Changes
    // with number 0 get no heading and a smaller indent, and leave the remembered number alone:
    // 12, 12, 0, 13 prints headings for 12 and 13.
    uint32_t shown_transaction = 0;
    for (const FieldChange& change : changes) {
      if (change.transaction != 0 && change.transaction != shown_transaction) {
        out_ += "  Transaction " + std::to_string(change.transaction) + "\n";
        shown_transaction = change.transaction;
      }
      out_ += change.transaction != 0 ? "    " : "  ";
      out_ += change.field + ": " + shown(change.before) + " -> " + shown(change.after) + "\n";
    }
    // Also reached when the transaction filter above has removed every change of the entry.
    if (changes.empty()) out_ += "  no field changed\n";
    out_ += "\n";
  }

  const YearData& data_;
  const ParsedChangeLog& log_;
  const LogQuery& query_;
  RecordHistory history_;
  std::optional<ListEntryHistory> list_entries_;
  // Filled from the year's lists in the constructor's initialiser list, before the constructor
  // body stores its address in context_.
  NumberedNames names_;
  DescribeContext context_;
  std::string out_;
  bool first_ = true;
};

}  // namespace

// The reader tells "nothing there" from "cannot be read": an unknown letter or an offset at or
// past the end gives an empty vector, a negative offset gives nullopt. A read across the end is
// shortened: from 100 bytes, 20 at offset 90 return 10.
RecordReader year_data_reader(const YearData& data) {
  return [&data](char letter, int64_t offset,
                 std::size_t count) -> std::optional<std::vector<uint8_t>> {
    const std::optional<DataFile> file = data_file_of_letter(letter);
    if (!file) return std::vector<uint8_t>{};
    const std::vector<uint8_t>& bytes = data.of(*file);
    if (offset < 0) return std::nullopt;
    // The negative offset has to be ruled out first, as the cast to unsigned would turn it into a
    // huge one.
    if (static_cast<uint64_t>(offset) >= bytes.size()) return std::vector<uint8_t>{};
    const auto from = static_cast<std::size_t>(offset);
    const std::size_t size = std::min(count, bytes.size() - from);
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
  };
}

std::string change_log_history(const YearData& data, const ParsedChangeLog& log,
                               const LogQuery& query, const Settings& settings) {
  return HistoryWriter(data, log, query, settings).run();
}

// The result points at the bytes inside data instead of copying them. An unknown letter gives a
// default ReplayFile.
ReplayFiles year_replay_files(const YearData& data) {
  return [&data](char letter) -> ReplayFile {
    const std::optional<DataFile> file = data_file_of_letter(letter);
    if (!file) return {};
    const std::vector<uint8_t>& bytes = data.of(*file);
    // Read as far as the program's record numbers reach, which for a list
    // or the address file is short of the baseline's reach.
    const bool whole = data.size(*file) <= static_cast<int64_t>(bytes.size()) ||
                       static_cast<int64_t>(bytes.size()) >= baseline_reach(letter);
    // The flag is true if the bytes in memory cover the size the file has, or if they reach as far
    // as the baseline does for this letter; a longer file cut short before that point is marked as
    // not whole.
    return {&bytes, whole};
  };
}

// Findings of the parser come first and carry no file, those of the replay follow. chain_whole
// depends on the parser's findings alone, so a data file that differs from the log does not make
// the chain count as broken.
ChangeLogCheck verify_change_log(const YearData& data, const ParsedChangeLog& log) {
  ChangeLogCheck check;
  check.records = log.records.size();
  check.chain_whole = log.findings.empty();
  for (const LogFinding& finding : log.findings) {
    check.findings.push_back({std::nullopt, finding.text});
  }
  const ReplayReport replay = replay_change_log(log, year_replay_files(data));
  for (const LogFinding& finding : replay.findings) {
    // A letter of 0 marks a finding about the log itself, which is then reported under the log's
    // name.
    check.findings.push_back(
        {finding.file != 0 ? data_file_of_letter(finding.file) : std::nullopt, finding.text});
  }
  check.replayed = replay.from_baseline;
  check.records_named = replay.records_named;
  check.replay_findings = replay.findings.size();
  check.baseline_time = replay.baseline_time;
  return check;
}

std::vector<ChangeLogFinding> check_change_log(const YearData& data, const ParsedChangeLog& log) {
  return verify_change_log(data, log).findings;
}

std::string change_log_verification_line(const ChangeLogCheck& check) {
  std::vector<std::string> parts;
  parts.push_back(check.chain_whole
                      ? "chain verified (" + std::to_string(check.records) + " records)"
                      : "chain not verified (see above)");
  // Tested first, so that baseline_time is printed just when the replay did start from a baseline.
  if (!check.replayed) {
    parts.push_back("replay not verified against a baseline (the log does not begin with one)");
  } else if (check.replay_findings != 0) {
    parts.push_back("replay against the baseline of " + utc_time_text(check.baseline_time) +
                    " not verified (see above)");
  } else {
    // Without record digests the result still counts as verified, but the line adds that a
    // difference could be placed no closer than its file.
    parts.push_back(
        "replay verified against the baseline of " + utc_time_text(check.baseline_time) +
        (check.records_named ? ""
                             : " (whole files: the baseline keeps no record digests, so a change "
                               "would be named by its file alone)"));
  }
  parts.push_back("anchor not checked (no anchor known on this machine)");
  std::string line = "Change log: ";
  for (std::size_t n = 0; n < parts.size(); ++n) line += (n == 0 ? "" : "; ") + parts[n];
  return line;
}

std::string change_log_finding_line(const YearData& data, const std::string& log_name,
                                    const ChangeLogFinding& finding) {
  return (finding.file ? data.name(*finding.file) : log_name) + ": " + finding.text;
}

}  // namespace morvane
