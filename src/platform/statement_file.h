// A bank's statement file, at a host path the user types: its bytes, the
// newest such file of a directory, and an OFX or QFX download (OFX 1.x SGML
// or 2.x XML) read through libofx into plain statement lines. libofx writes
// its diagnostics on standard error: they are kept off the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

struct OfxLine {
  int year = 0;
  int month = 0;
  int day = 0;
  double amount = 0;  // as the bank signs it: positive into the account
  std::string check_number;
  std::string name;
  std::string memo;
};

struct OfxAccount {
  std::string id;
  std::optional<double> ledger_balance;  // LEDGERBAL, when the statement has one
  std::vector<OfxLine> lines;
};

struct OfxReading {
  std::vector<OfxAccount> accounts;  // in the order the file gives them
  bool parsed = false;               // false: libofx could not read the file as OFX
  bool clean = false;                // the file followed the OFX DTD throughout
};

// The bytes of a regular file (never waiting on a FIFO or device), at most
// `limit` of them; or why not, in words.
struct HostFileBytes {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty when read
};
HostFileBytes read_host_file(const std::string& path, std::size_t limit);
// The newest regular file ending in .ofx, .qfx or .csv (any case) in the
// first of `directories` that has one; empty when none has.
std::string newest_statement_file(const std::vector<std::string>& directories);

// Reads the OFX file at host path `path` (a regular file, checked by the
// caller). Dates are the posting dates as the file writes them.
OfxReading read_ofx_file(const std::string& path);

}  // namespace morvane
