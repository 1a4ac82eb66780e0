// Accounts, properties and journal records for the account totals and
// print transactions tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/startup.h"
#include "journal/breakdown_chain.h"
#include "journal/records.h"
#include "lists/list_file.h"
#include "support/year_data.h"
#include "test_journal_fixture.h"

namespace morvane::testing {

// Builds a small year in memory for the tests to extend. receipt(), disbursement() and transfer()
// append journal records, allocated() then spreads one over several properties, and
// write_totals_year puts the result on disk. The adders return a reference into `records`, which
// the next added record may invalidate, so finish changing one before adding another.
struct Totals {
  // Accounts 1 RENT (R), 2 LATE FEES (R), 5 REPAIRS (D), 6 TAXES (D), 9
  // erased (no kind); properties 3 ELM STREET and 7 OAK "THE" AVENUE.
  Totals() {
    for (auto& image : lists.images) make_blank_list(image);
    account(1, "RENT", 'R');
    account(2, "LATE FEES", 'R');
    account(5, "REPAIRS", 'D');
    account(6, "TAXES", 'D');
    set_item_name(lists.of(kAccountList), 9, "OLD ACCOUNT");
    set_item_name(lists.of(kPropertyList), 3, "ELM STREET");
    set_item_name(lists.of(kPropertyList), 7, "OAK \"THE\" AVENUE");
    set_item_name(lists.of(kPayorPayeeList), 4, "SMITH REALTY");
    // Fills breakdown record 0 with blanks. Link 0 ends a chain, so real shares have to start at
    // record 1.
    breakdown.assign(kBreakdownRecordSize, ' ');
  }

  void account(int number, const std::string& name, uint8_t kind) {
    set_item_name(lists.of(kAccountList), number, name);
    // Byte 40 of an account's item holds its kind, 'R' for receipts or 'D' for disbursements.
    set_item_byte_40(lists.of(kAccountList), number, kind);
  }

  JournalRecord& receipt(int32_t amount, uint8_t month, uint8_t account, uint16_t property = 3) {
    return add(journal_record(amount, kReceipt), month, account, property);
  }
  JournalRecord& disbursement(int32_t amount, uint8_t month, uint8_t account,
                              uint16_t property = 3) {
    // Bank 1 is not used and bank 2 pays, whereas receipt() pays into bank 1, so the two kinds
    // touch different banks.
    return add(journal_record(amount, kNotUsed, kDisbursement), month, account, property);
  }
  JournalRecord& transfer(int32_t amount, uint8_t month) {
    return add(journal_record(amount, kDisbursement, kReceipt), month, 0, 0);
  }
  // An allocation over properties 3 and 7 (and 4); the shares are appended
  // to the breakdown file as one chain.
  JournalRecord& allocated(JournalRecord& record, std::vector<std::pair<uint8_t, int32_t>> shares) {
    // The chain starts where the file now ends. With only the blank record there, two shares
    // become records 1 and 2: the first links to 2, the second has link 0, and the journal
    // record's property becomes kAllocationBase + 1, replacing the one it was added with. The
    // shares' sum is not compared with the record's amount.
    const auto first = static_cast<uint32_t>(breakdown.size() / kBreakdownRecordSize);
    record.property = static_cast<uint16_t>(kAllocationBase + first);
    for (std::size_t at = 0; at < shares.size(); ++at) {
      BreakdownRecord part;
      part.next = at + 1 < shares.size() ? static_cast<uint16_t>(first + at + 1) : 0;
      part.property = shares[at].first;
      part.amount = shares[at].second;
      auto bytes = encode(part);
      breakdown.insert(breakdown.end(), bytes.begin(), bytes.end());
    }
    return record;
  }

  std::vector<uint8_t> journal() const { return journal_bytes(records); }
  BreakdownImage breakdown_image() const { return BreakdownImage(breakdown); }

  ListState lists;
  std::vector<JournalRecord> records;
  std::vector<uint8_t> breakdown;

 private:
  // Sets what the three adders share. Payor/payee 4 is the SMITH REALTY named in the constructor,
  // and it goes on transfers too.
  JournalRecord& add(JournalRecord record, uint8_t month, uint8_t account, uint16_t property) {
    record.month = month;
    record.account = account;
    record.property = property;
    record.payor_payee = 4;
    records.push_back(record);
    return records.back();
  }
};

inline constexpr int kTotalsYear = 2026;

// Writes the lists, journal and breakdown of `t` as year 2026 on drive C.
inline void write_totals_year(const std::filesystem::path& dir, const Totals& t) {
  // The blank year comes first, as it would otherwise overwrite the files written below.
  write_blank_year(dir, kTotalsYear, 'C');
  auto file = [&](char letter) { return year_file(dir, kTotalsYear, 'C', letter); };
  auto image = [](const ListImage& list) { return std::vector<uint8_t>(list.begin(), list.end()); };
  write_bytes(file('I'), image(t.lists.of(kPropertyList)));
  write_bytes(file('A'), image(t.lists.of(kAccountList)));
  write_bytes(file('P'), image(t.lists.of(kPayorPayeeList)));
  write_bytes(file('J'), t.journal());
  write_bytes(file('B'), t.breakdown);
}

struct FailingPrinter : Printer {
  using Printer::write;
  // Overriding one overload hides the base class's others, so the using-declaration above brings
  // them back.
  bool write(const void*, std::size_t) override { return false; }
};

// The program on a printer that takes nothing, from start-up with `script`.
struct FailingPrinterRun {
  FailingPrinterRun(std::string_view script, const Totals& t)
      : console(script),
        drives(dir.path().string(),
               [](const std::string&) -> std::optional<std::string> { return std::nullopt; }),
        clock({kTotalsYear, 12, 20, 0}),
        app(Platform{console, drives, printer, clock, Settings{}}) {
    // Runs after the members are built but before run(), so the files are there when the program
    // starts.
    write_totals_year(dir.path(), t);
  }
  void run() {
    try {
      run_program(app);
    } catch (const ScriptExhausted&) {
    }
  }
  bool shows(const std::string& text) const {
    return console.screen_text().find(text) != std::string::npos;
  }

  // Members are built in this order: `drives` needs the directory's path, and `app` is given the
  // four devices above it, so it comes last and is destroyed first.
  TempDir dir;
  ScriptedConsole console;
  Drives drives;
  FailingPrinter printer;
  FixedClock clock;
  App app;
};

}  // namespace morvane::testing
