/*
 * Takes a bank's statement file from path prompt to cleared journal items, with a summary and a
 * key in between. import_bank_statement runs the steps in one loop: path, file, account, match
 * against the working set, balances, summary. A file that cannot be used, or Esc at the account
 * choice, leads back to the path prompt; clear_matched runs only on "Y". The steps share
 * app.commands.pending with the rest of the program: once it is set, the screen is given up and
 * the value is left for the caller. Errors in the file travel as text in StatementFile and are
 * shown here.
 */
#include "reconcile/statement_import_screen.h"

#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_menu.h"
#include "balances/balance_check.h"
#include "journal/storage.h"
#include "platform/pc_keyboard.h"
#include "platform/statement_file.h"
#include "reconcile/reconcile_list.h"
#include "reconcile/statement_import.h"
#include "reports/report_output.h"
#include "screen/field_edit.h"
#include "screen/screen.h"

namespace morvane {
namespace {

constexpr int kHeadingRow = 2;
constexpr int kPromptRow = 5;
constexpr int kPathRow = 7;
// First and last column of the path field, both inside it, so its width is 78 - 1 + 1 = 78
// characters.
constexpr int kPathFirst = 1;
constexpr int kPathLast = 78;
constexpr int kSummaryRow = 4;
// Middle of the message block: text starts two rows above it (15), and "Press Any Key" goes one
// row below (18), which leaves the title on row 20 untouched.
constexpr int kMessageRow = 17;
constexpr int kTitleRow = 20;
// A bank's statement is small; this keeps a mistaken choice of file from
// filling memory.
constexpr std::size_t kLargestStatementFile = 64u << 20;

// Wipes rows 1 to 23, so it has to come before a step's own text. It leaves the normal attribute
// in use for what the caller writes next.
void draw_frame(App& app, const std::string& title) {
  Screen& screen = app.screen;
  clear_rows(screen, 1, 23);
  hide_cursor(screen);
  use_attribute(screen, Attribute::heading);
  put_text_centred(screen, "IMPORT BANK STATEMENT", kHeadingRow);
  use_attribute(screen, Attribute::normal);
  put_text_centred(screen, title, kTitleRow);
  set_attributes(screen, kTitleRow, 0, 80, kReverseAttribute);
}

// A message in the frame, under the prompt or the summary, and a key.
void show_problem(App& app, const std::vector<std::string>& rows) {
  Screen& screen = app.screen;
  use_attribute(screen, Attribute::error);
  int row = kMessageRow - 2;
  // Rows 15, 16 and 17 are all there is room for; a fourth row of a long reason is dropped, and
  // each row is cut at 80 columns.
  for (std::size_t i = 0; i < rows.size() && row <= kMessageRow; ++i)
    put_text(screen, rows[i].substr(0, 80), row++, 0);
  use_attribute(screen, Attribute::normal);
  put_text(screen, "Press Any Key", kMessageRow + 1, 0);
  screen.last_key = acknowledge_key(screen);
}

// A long reason split at blanks into rows of 80.
std::vector<std::string> wrapped(const std::string& text) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t from = 0;
  while (from < text.size()) {
    auto end = text.find(' ', from);
    if (end == std::string::npos) end = text.size();
    // A word is never split: one longer than 80 becomes a row of its own, and show_problem cuts it
    // when drawing.
    const std::string word = text.substr(from, end - from);
    // The 1 is the blank that would join the word on. A row of 75 takes a word of 4 (75 + 1 + 4 =
    // 80), while a word of 5 makes 81 and starts a new row.
    if (!row.empty() && row.size() + 1 + word.size() > 80) {
      rows.push_back(row);
      row.clear();
    }
    row += (row.empty() ? "" : " ") + word;
    // Steps over the blank; after the last word this is size + 1, which ends the loop.
    from = end + 1;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

// The host directory that the data files' prefix points into. "C:\BOOKS\AB" gives "C:\BOOKS\", and
// a prefix without a backslash, such as "C:AB", gives just the drive "C:". Empty when the drive
// mapping has no host path for it.
std::string data_directory(App& app) {
  const std::string& prefix = app.years.files.prefix;
  const auto slash = prefix.find_last_of('\\');
  const std::string dos =
      slash == std::string::npos ? prefix.substr(0, 2) : prefix.substr(0, slash + 1);
  return app.drives.host_path(dos).value_or("");
}

// The path field: the proposal, edited; nothing on Esc or a global key.
std::optional<std::string> ask_path(App& app, const std::string& title) {
  Screen& screen = app.screen;
  draw_frame(app, title);
  put_text(screen, "Statement File (OFX, QFX or CSV) of This Bank:", kPromptRow, kPathFirst);
  put_text(screen,
           "\"Enter\" = Read the File                ESC = Go Back in Prog    F10 = Main Menu", 23,
           0);
  const std::string proposal =
      newest_statement_file({data_directory(app), app.drives.working_dir()});
  set_attributes(screen, kPathRow, kPathFirst, kPathLast - kPathFirst + 1, kReverseAttribute);
  const std::string shown = proposal.substr(0, kPathLast - kPathFirst + 1);
  put_text(screen, shown, kPathRow, kPathFirst);
  set_field(screen, kPathRow, kPathFirst, kPathLast);
  // The cursor starts right after the proposal: 20 characters from column 1 put it on column 21. A
  // proposal that fills all 78 is held at 1 + 77 = 78, so the cursor stays within the field.
  screen.field.cursor = static_cast<uint8_t>(
      kPathFirst + std::min<int>(static_cast<int>(shown.size()), kPathLast - kPathFirst));
  screen.field.end = screen.field.cursor;
  bool insert_mode = true;
  while (true) {
    show_field_cursor(screen);
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEsc) return std::nullopt;
    if (is_enter_key(got)) break;
    if (got == key::kExtended) {
      const uint8_t scan = read_scan_code(app);
      // A pending command means the key was a global one: the typed path is abandoned, and the
      // caller tells this from Esc by the pending value.
      if (app.commands.pending != pending::kNone) return std::nullopt;
      edit_field(screen, FieldKey::scan(scan), insert_mode, Typing::insert);
      continue;
    }
    edit_field(screen, FieldKey::typed(got), insert_mode, Typing::insert);
  }
  hide_cursor(screen);
  std::string path = text_at(screen, kPathRow, kPathFirst, kPathLast - kPathFirst + 1);
  // The trimming below looks for blanks only, so a NUL left at the end of the field would
  // otherwise stay in the path.
  for (char& c : path)
    if (c == '\0') c = ' ';
  // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
  // goes. The path is then returned empty, and the caller asks again.
  path.erase(path.find_last_not_of(' ') + 1);
  path.erase(0, path.find_first_not_of(' '));
  // A proposal longer than the field stands whole when it was left as shown.
  if (path == shown && proposal.size() > shown.size()) path = proposal;
  // A relative path is the user's own, from the program's current directory.
  if (!path.empty() && path.front() != '/') path = app.drives.working_dir() + "/" + path;
  return path;
}

// Failures come back as text in `error` with no accounts filled in, so the caller has to test
// `error` first. `month_first` matters to the CSV branch alone, since OFX lines arrive with year,
// month and day already apart.
StatementFile read_statement(const std::string& path, bool month_first) {
  StatementFile statement;
  const HostFileBytes read = read_host_file(path, kLargestStatementFile);
  if (!read.error.empty()) {
    statement.error = "Cannot Read " + path + ": " + read.error;
    return statement;
  }
  if (!looks_like_ofx(read.bytes, path)) return read_statement_csv(read.bytes, month_first);
  // Tested before parsing, so that a download cut short is refused with its own message and its
  // lines are not taken for the full statement.
  if (!ofx_is_whole(read.bytes)) {
    statement.error = "Not a Whole OFX File (It Does Not End With </OFX>): " + path;
    return statement;
  }
  const OfxReading ofx = read_ofx_file(path);
  if (!ofx.parsed) {
    statement.error = "Not an OFX Statement the Program Can Read: " + path;
    return statement;
  }
  for (const OfxAccount& from : ofx.accounts) {
    StatementAccount account{from.id, std::nullopt, {}};
    // Without a ledger balance the field stays nullopt, which keeps "not given" distinct from a
    // balance of zero.
    if (from.ledger_balance) account.ending_balance = cents_of(*from.ledger_balance);
    for (const OfxLine& line : from.lines) {
      // Amounts become whole cents here, so matching compares integers. The memo stands in as
      // description only when the name is empty.
      account.lines.push_back({{line.year, line.month, line.day},
                               cents_of(line.amount),
                               statement_check_number(line.check_number),
                               line.name.empty() ? line.memo : line.name});
    }
    statement.accounts.push_back(std::move(account));
  }
  return statement;
}

// Several accounts in one file: which one; nothing on Esc.
std::optional<std::size_t> choose_account(App& app, const StatementFile& statement,
                                          const std::string& title) {
  // A single account needs no question. The caller must have ruled out an empty list: with no
  // accounts no digit would be accepted below.
  if (statement.accounts.size() == 1) return 0;
  Screen& screen = app.screen;
  draw_frame(app, title);
  put_text(screen, "The File Holds Several Accounts. Key In the Number of This Bank's:", 4, 1);
  // The choice is one digit key, so at most nine accounts are offered.
  const std::size_t shown = std::min<std::size_t>(statement.accounts.size(), 9);
  for (std::size_t i = 0; i < shown; ++i) {
    const StatementAccount& account = statement.accounts[i];
    put_text(screen,
             std::to_string(i + 1) + " = Account " + account.id.substr(0, 40) + " (" +
                 std::to_string(account.lines.size()) + " Lines)",
             6 + static_cast<int>(i), 5);
  }
  put_text(screen, "ESC = Go Back in Prog", 23, 0);
  while (true) {
    const uint8_t got = read_key(screen);
    screen.last_key = got;
    if (got == key::kEsc) return std::nullopt;
    // With three accounts shown, "1" to "3" pass and give positions 0 to 2; other plain keys are
    // ignored and the loop reads on.
    if (got >= '1' && got < '1' + shown) return static_cast<std::size_t>(got - '1');
    if (got == key::kExtended) {
      read_scan_code(app);
      if (app.commands.pending != pending::kNone) return std::nullopt;
    }
  }
}

// The data files' prefix with bank and statement added: bank 2, statement 5 ends in "B2S5.TXT".
// The same bank and statement give the same name again, so a later import replaces the earlier
// list.
std::string follow_up_name(const App& app) {
  return app.years.files.prefix + "B" + std::to_string(app.reconcile.bank) + "S" +
         std::to_string(app.reconcile.statement) + ".TXT";
}

// The lines to follow up, written beside the data as a text file made
// afresh (never through a link of its name). False when it could not be.
bool write_follow_up(App& app, const std::vector<std::string>& text) {
  File file = app.drives.open(follow_up_name(app), OpenMode::create_truncate);
  if (!file.is_open()) return false;
  std::string bytes;
  for (const std::string& row : text) bytes += row + "\n";
  // A short write counts as failure, and the commit is tried only after a full one.
  const bool written =
      file.write(bytes.data(), bytes.size()) == static_cast<long>(bytes.size()) && file.commit();
  // close() stands first so that it runs even when the write failed; the other way round, && would
  // skip it.
  return file.close() && written;
}

// As the lists print: the notice stands while the printer does not take
// the wake-up bytes; a printer that fails keeps it up until a key.
void print_follow_up(App& app, const std::vector<std::string>& text) {
  std::string bytes;
  for (const std::string& row : text) bytes += row + "\r\n";
  bytes += "\r\f";
  // Put up before the first write, because the write itself may wait on the printer; both branches
  // take it down again.
  show_message(app.screen, kMessageRow, kPrinterNotFunctioning);
  if (app.printer.write(kReportPrinterWakeUp) && app.printer.write(bytes)) {
    clear_row_inner(app.screen, kMessageRow);
  } else {
    app.screen.last_key = acknowledge_key(app.screen);
    clear_row_inner(app.screen, kMessageRow);
  }
  // Ends the job after a failure as well as after success.
  app.printer.end_job();
}

// Clears the matched items as '*' does: each journal record read again,
// marked and rewritten (committed, logged as imported from a statement),
// and copied into the working set.
// The number cleared; stops at a failed write (shown, the menu pending).
int clear_matched(App& app, const std::vector<uint16_t>& numbers) {
  TransactionWorkingSet& set = app.reports.working_set;
  const ReconcileState& state = app.reconcile;
  int cleared = 0;
  for (uint16_t number : numbers) {
    if (!read_journal_record(app, number)) continue;
    // A reference on purpose: the rewrite is handed only the number, so the mark must be made in
    // the journal's current record and not in a copy.
    JournalRecord& record = app.journal.current.record;
    // A record that refuses the mark is passed over: neither rewritten nor counted.
    if (!clear_on_statement(record, state.bank, state.statement)) continue;
    if (!rewrite_journal_record(app, number, ChangeAction::statement_imported)) return cleared;
    ++cleared;
    // Reached only after the rewrite succeeded, so the working set does not run ahead of the
    // journal. Item n is expected at index n - 1; the range test comes first, because 0 - 1u would
    // wrap, and an entry with another number is left alone.
    if (number >= 1 && number <= set.entries.size() && set.entries[number - 1u].number == number)
      set.entries[number - 1u].record = record;
  }
  return cleared;
}

}  // namespace

void import_bank_statement(App& app, const std::string& title) {
  Screen& screen = app.screen;
  const ReconcileState& state = app.reconcile;
  // Starts from none, so that a value found later was set during this import.
  app.commands.pending = pending::kNone;
  while (true) {
    const auto path = ask_path(app, title);
    // Esc and a global key both end here; the test after the loop sends Esc back to the list and
    // keeps a global key's command.
    if (!path) break;
    if (path->empty()) continue;
    StatementFile statement = read_statement(*path, app.settings.month_first);
    if (!statement.error.empty() || statement.accounts.empty()) {
      show_problem(
          app, wrapped(statement.error.empty() ? "The File Holds No Statement" : statement.error));
      if (app.commands.pending != pending::kNone) return;
      continue;
    }
    const auto chosen = choose_account(app, statement, title);
    if (app.commands.pending != pending::kNone) return;
    if (!chosen) continue;
    const StatementAccount& account = statement.accounts[*chosen];
    // The statement's date supplies month and day only; the year is that of the open files. With
    // 3/31 in 1994, a line posted 4/2/1994 counts as after the statement.
    const StatementDate date =
        statement_date(app.lists.of(kAccountList), state.bank, state.statement);
    const StatementMatch match =
        match_statement(account.lines, app.reports.working_set.entries, app.years.files.year,
                        state.bank, state.statement, {app.years.files.year, date.month, date.day});
    // Must run before cleared_balance is read below, and may itself leave a command pending.
    compute_bank_balances(app);
    if (app.commands.pending != pending::kNone) return;
    // What the balance will be if "Y" is pressed. Only items still to clear are added, since those
    // already cleared on this statement are in the balance: 100000 cents and matches of -2550 give
    // 97450.
    const int64_t cleared_after =
        int64_t{app.balances.banks.cleared_balance(state.bank, state.statement)} +
        match.to_clear_cents;
    // Built once, before any clearing, so that the printout and the text file carry the same rows.
    std::vector<std::string> follow_up = follow_up_heading(title, *path);
    for (std::string& row : follow_up_lines(account, match, app.settings.month_first))
      follow_up.push_back(std::move(row));

    draw_frame(app, title);
    int row = kSummaryRow;
    put_text(screen, ("From " + *path).substr(0, 80), row++, 0);
    ++row;
    for (const std::string& text :
         import_summary_lines(account, match, cleared_after, app.settings.currency))
      put_text(screen, text, row++, 5);
    put_text(screen,
             "\"Y\" = Clear Matched Items    ALT/P = Print Lines to Follow Up    Other = Go Back",
             23, 0);
    // Printing comes back to this loop, so the user can print first and clear afterwards; any
    // other key leaves without clearing.
    while (true) {
      const uint8_t got = read_key(screen);
      screen.last_key = got;
      if (got == 'Y' || got == 'y') {
        const int cleared = clear_matched(app, match.to_clear);
        // A failed write has left its own message and a pending command, so no count is shown over
        // it.
        if (app.commands.pending != pending::kNone) return;
        clear_rows(screen, kMessageRow - 2, 19);
        put_text(screen, std::to_string(cleared) + " Items Cleared on This Statement",
                 kMessageRow - 2, 0);
        if (follow_up.size() > 3) {
          put_text(screen,
                   write_follow_up(app, follow_up)
                       ? ("Lines to Follow Up in " +
                          app.drives.host_path(follow_up_name(app)).value_or(follow_up_name(app)))
                             .substr(0, 80)
                       : "The Lines to Follow Up Could Not Be Written Beside the Data",
                   kMessageRow - 1, 0);
        }
        put_text(screen, "Press Any Key", kMessageRow + 1, 0);
        screen.last_key = acknowledge_key(screen);
        app.commands.pending = pending::kReconcileListChoice;
        return;
      }
      if (got != key::kExtended) break;
      const uint8_t scan = read_scan_code(app);
      if (app.commands.pending != pending::kNone) return;
      if (scan != alt_letter_scan_code('P')) break;
      print_follow_up(app, follow_up);
    }
    break;
  }
  // Reached by Esc at the path or by declining the summary; a command already pending must not be
  // overwritten.
  if (app.commands.pending == pending::kNone) app.commands.pending = pending::kReconcileListChoice;
}

}  // namespace morvane
