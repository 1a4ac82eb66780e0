/*
 * Finds, loads and parses bank statement files of the host. newest_statement_file picks a path,
 * read_host_file loads raw bytes within a limit, and read_ofx_file gives a path to libofx, whose
 * callbacks fill one OfxReading through the context pointer. The callbacks look their account up
 * by id and create it when it is new, so it does not matter which of them names an account first.
 */
#include "platform/statement_file.h"

#include <fcntl.h>
#include <libofx/libofx.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace morvane {
namespace {

// Standard error sent to /dev/null while it lasts, so that the parser's
// messages never reach the terminal the screens are drawn on.
class QuietStandardError {
 public:
  // Flushing first sends text already buffered to the old target. The switch is made on the
  // descriptor, so it holds for the whole process; if either descriptor cannot be had, standard
  // error stays as it is.
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    // What the parser left in the buffer must go to /dev/null before the old target is back.
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// Callers use the reference at once and do not keep it, since a later call may add an account.
OfxAccount& account_named(OfxReading& reading, const char* id) {
  for (OfxAccount& account : reading.accounts)
    if (account.id == id) return account;
  reading.accounts.push_back({id, std::nullopt, {}});
  return reading.accounts.back();
}

// libofx gives a date as a time_t of its own reckoning: read back in UTC,
// a date without a time stands on the day the file names.
void set_date(OfxLine& line, time_t when) {
  std::tm parts{};
  // A time that cannot be broken down leaves the line's date fields as they were.
  if (gmtime_r(&when, &parts) == nullptr) return;
  // tm counts years from 1900 and months from 0: 124 and 0 mean January 2024.
  line.year = parts.tm_year + 1900;
  line.month = parts.tm_mon + 1;
  line.day = parts.tm_mday;
}

int on_transaction(const OfxTransactionData data, void* context) {
  auto& reading = *static_cast<OfxReading*>(context);
  // A transaction without an account, an amount or a posting date is left out of the reading.
  if (!data.account_id_valid || !data.amount_valid || !data.date_posted_valid) return 0;
  OfxLine line;
  set_date(line, data.date_posted);
  line.amount = data.amount;
  if (data.check_number_valid) line.check_number = data.check_number;
  if (data.name_valid) line.name = data.name;
  if (data.memo_valid) line.memo = data.memo;
  account_named(reading, data.account_id).lines.push_back(std::move(line));
  return 0;
}

int on_statement(const OfxStatementData data, void* context) {
  auto& reading = *static_cast<OfxReading*>(context);
  if (!data.account_id_valid) return 0;
  OfxAccount& account = account_named(reading, data.account_id);
  if (data.ledger_balance_valid) account.ledger_balance = data.ledger_balance;
  return 0;
}

// Enters the account even when no transaction follows, so that a statement without any still
// counts as parsed.
int on_account(const OfxAccountData data, void* context) {
  auto& reading = *static_cast<OfxReading*>(context);
  if (data.account_id_valid) account_named(reading, data.account_id);
  return 0;
}

}  // namespace

HostFileBytes read_host_file(const std::string& path, std::size_t limit) {
  HostFileBytes read;
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the check below then
  // turns it away.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    read.error = std::strerror(errno);
    return read;
  }
  struct stat facts {};
  // The check is made on the open descriptor, so it describes the very file that is read, even if
  // the path is replaced meanwhile.
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    read.error = "Not a Regular File";
  } else if (static_cast<std::uintmax_t>(facts.st_size) > limit) {
    read.error = "File Too Large";
  } else {
    read.bytes.resize(static_cast<std::size_t>(facts.st_size));
    std::size_t done = 0;
    // A read may return less than was asked for, so it goes on until the size found above is
    // reached or the file ends early.
    while (done < read.bytes.size()) {
      const ssize_t got = ::read(fd, read.bytes.data() + done, read.bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        read.error = std::strerror(errno);
        break;
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    // Cuts off the unfilled tail when the file shrank while it was read.
    read.bytes.resize(done);
  }
  close(fd);
  // A failure halfway leaves no partial contents beside the error text.
  if (!read.error.empty()) read.bytes.clear();
  return read;
}

// The order of the directories is their priority: the first with a matching file wins, even if a
// later one holds a newer file. An empty name means the current directory, and one that cannot be
// opened is passed over.
std::string newest_statement_file(const std::vector<std::string>& directories) {
  namespace fs = std::filesystem;
  for (const std::string& directory : directories) {
    std::error_code error;
    fs::directory_iterator it(directory.empty() ? "." : directory, error);
    std::string newest;
    fs::file_time_type newest_time{};
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      std::string extension = it->path().extension().string();
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (extension != ".ofx" && extension != ".qfx" && extension != ".csv") continue;
      std::error_code ignored;
      if (!it->is_regular_file(ignored)) continue;
      const auto when = it->last_write_time(ignored);
      // A file whose time cannot be read, perhaps because it has just been removed, is skipped.
      if (ignored) continue;
      const std::string name = it->path().string();
      // Equal times are settled by the greater path, so the choice does not depend on the order in
      // which the directory lists its files.
      if (newest.empty() || when > newest_time || (when == newest_time && name > newest)) {
        newest = name;
        newest_time = when;
      }
    }
    if (!newest.empty()) return newest;
  }
  return {};
}

OfxReading read_ofx_file(const std::string& path) {
  OfxReading reading;
  ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = 0;
  ofx_DEBUG3_msg = ofx_DEBUG4_msg = ofx_DEBUG5_msg = 0;
  ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
  // Lasts until the function returns, so it covers the parse and the freeing of the context.
  QuietStandardError quiet;
  LibofxContextPtr context = libofx_get_new_context();
  // The callbacks write straight into the local reading, so the context must not outlive this
  // call.
  ofx_set_account_cb(context, on_account, &reading);
  ofx_set_statement_cb(context, on_statement, &reading);
  ofx_set_transaction_cb(context, on_transaction, &reading);
  const int result = libofx_proc_file(context, path.c_str(), OFX);
  libofx_free_context(context);
  // libofx counts every departure from the DTD (a bank that leaves out its
  // sign-on) as a failure; what it delivered stands, and a file cut short
  // is told by its missing end before this is called.
  reading.parsed = !reading.accounts.empty();
  reading.clean = result == 0;
  return reading;
}

}  // namespace morvane
