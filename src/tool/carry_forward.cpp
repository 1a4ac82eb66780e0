/*
 * Works out the transactions that open a year with another year's closing balances, and lays out
 * the records they take. The closing journal is first split by bank and property and checked
 * against the balances of the whole year; only then are receipts and transfers built, taking
 * special, comment and breakdown numbers from a running copy of the request's next numbers. A
 * refused plan holds no transactions. Laying out and printing both read the finished transactions,
 * so the links and chain starts set while planning decide where each record goes.
 */
#include "tool/carry_forward.h"

#include <algorithm>
#include <cstdlib>

#include "journal/dates.h"
#include "journal/money.h"
#include "journal/plain_texts.h"
#include "journal/records.h"
#include "tool/balance_report.h"

namespace morvane {
namespace {

// The bank whose money a receipt or disbursement moves, 0 for a deleted
// record, a transfer (codes summing to 6) and a record that names no bank;
// -1 for one that names several.
int money_bank(uint8_t flags) {
  if ((flags & kDeletedBit) != 0) return 0;
  int sum = 0;
  int bank = 0;
  int banks = 0;
  for (int b = 1; b <= kBankCount; ++b) {
    const int code = bank_effect_in(flags, b);
    sum += code;
    if (code == kReceipt || code == kDisbursement) {
      bank = b;
      ++banks;
    }
  }
  // The transfer test needs the codes of all the banks, so it waits for the end of the loop. A
  // transfer has counted two in `banks` and would otherwise come out as -1.
  if (sum == kReceipt + kDisbursement + kNotUsed || banks == 0) return 0;
  return banks == 1 ? bank : -1;
}

// In cents, with the same limit on either side of zero. Amounts pass this before they are narrowed
// to the int32_t of a record or share: 9,999,999.99 is 999,999,999 cents, well inside that type.
bool writable_amount(int64_t cents) {
  return cents >= -int64_t{kLargestAmount} && cents <= kLargestAmount;
}

// Each bank's code takes two bits, from bit 2 up: bank 1 in bits 2-3, bank 2 in bits 4-5, bank 3
// in bits 6-7. Bits 0 and 1 stay clear.
uint8_t flags_of(const std::array<uint8_t, 3>& effects) {
  uint8_t flags = 0;
  for (int bank = 1; bank <= kBankCount; ++bank) {
    flags = static_cast<uint8_t>(flags | ((effects[bank - 1] & 3) << (2 * bank)));
  }
  return flags;
}

// A transaction as the entry screen leaves it for the storage: the bank
// codes packed, the date and the comment's link given.
CurrentTransaction opening_transaction(const CarryForwardRequest& request,
                                       std::array<uint8_t, 3> effects, int64_t amount,
                                       OpeningRecordNumbers& next) {
  CurrentTransaction t;
  t.bank_effects = effects;
  t.record.flags = flags_of(effects);
  t.record.amount = static_cast<int32_t>(amount);
  t.record.month = request.date.month;
  t.record.day = request.date.day;
  t.comment = kOpeningBalanceComment;
  t.comment_marked = true;
  t.record.comment_link = new_text_link(next.comment++);
  return t;
}

// A receipt into one bank, the others marked not used. The property is left at its default, which
// the caller overwrites for an allocation. One comment number and one special number are used up.
CurrentTransaction opening_receipt(const CarryForwardRequest& request, int from_year, int bank,
                                   int64_t amount, OpeningRecordNumbers& next) {
  std::array<uint8_t, 3> effects{kNotUsed, kNotUsed, kNotUsed};
  effects[static_cast<std::size_t>(bank - 1)] = kReceipt;
  CurrentTransaction t = opening_transaction(request, effects, amount, next);
  t.record.payor_payee = kSpecialPayorPayee;
  t.record.account = static_cast<uint8_t>(request.account);
  t.special_name = balance_forward_name(from_year);
  t.special_marked = true;
  t.record.special_link = new_text_link(next.special++);
  return t;
}

}  // namespace

std::string balance_forward_name(int from_year) {
  return "BALANCE FORWARD FROM " + std::to_string(from_year);
}

BankPropertyBalances bank_property_balances(const YearData& data) {
  const std::vector<uint8_t>& journal = data.of(DataFile::journal);
  std::array<std::vector<uint8_t>, kBankCount> records;
  BankPropertyBalances split;
  const std::size_t count = journal.size() / kJournalRecordSize;
  for (std::size_t i = 0; i < count; ++i) {
    const auto* record = journal.data() + i * kJournalRecordSize;
    const int bank = money_bank(record[kJournalFlagsAt]);
    // A record of several banks is only counted, and a transfer or deleted record is passed over;
    // neither reaches a bank's sums.
    if (bank < 0) ++split.unsplit_records;
    if (bank <= 0) continue;
    auto& into = records[static_cast<std::size_t>(bank - 1)];
    into.insert(into.end(), record, record + kJournalRecordSize);
  }
  BreakdownBlocks blocks = breakdown_blocks_of(data.of(DataFile::breakdown));
  for (std::size_t b = 0; b < kBankCount; ++b)
    add_property_records(split.banks[b], records[b], blocks);
  return split;
}

CarryForwardPlan plan_carry_forward(const YearData& from, const CarryForwardRequest& request) {
  CarryForwardPlan plan;
  const YearBalances closing = year_balances(from);
  const std::string year = std::to_string(from.year);
  if (!closing.breaches.empty()) {
    plan.refusal = "a balance of " + year +
                   " passes the limit of 9,999,999.99, so its closing balances are not known "
                   "(morvane-tool balances names it)";
    return plan;
  }
  const BankPropertyBalances split = bank_property_balances(from);
  // The split is usable only if no record names several banks and the banks' figures add up to the
  // year's, for entry 0 and for every property. The loop stops at the first that differs.
  bool splits = split.unsplit_records == 0;
  for (int p = 0; p <= kListItemCount && splits; ++p) {
    int64_t sum = 0;
    for (const PropertyBalances& bank : split.banks) sum += bank.of(p);
    splits = sum == closing.properties.of(p);
  }
  // What transfers (and records of no one bank) moved into each bank
  // beyond its receipts and disbursements: the banks' transfers between
  // them, which add up to nothing.
  std::array<int64_t, kBankCount> transferred{};
  int64_t transferred_sum = 0;
  for (std::size_t b = 0; b < kBankCount; ++b) {
    // If bank 1 closes at 500 with receipts less disbursements of 700, bank 2 closes at its own
    // figure, and bank 3 closes at 200 with nothing of its own, this gives -200, 0 and 200: bank 1
    // gave bank 3 200.
    transferred[b] = int64_t{closing.banks.current[b]} - split.banks[b].all();
    transferred_sum += transferred[b];
  }
  if (!splits || transferred_sum != 0) {
    plan.refusal = "the journal of " + year +
                   " holds records whose banks its balances cannot be split by "
                   "(morvane-tool check names them)";
    return plan;
  }

  OpeningRecordNumbers next = request.next;
  // Drops the transactions built so far, so that a refusal never hands out part of an opening.
  auto refuse = [&](std::string reason) {
    plan.transactions.clear();
    plan.refusal = std::move(reason);
    return plan;
  };
  for (int bank = 1; bank <= kBankCount; ++bank) {
    const PropertyBalances& held = split.banks[static_cast<std::size_t>(bank - 1)];
    std::vector<int> properties;
    int64_t shared = 0;
    for (int p = 1; p <= kListItemCount; ++p) {
      if (held.of(p) == 0) continue;
      if (!writable_amount(held.of(p))) {
        return refuse("property " + std::to_string(p) + " holds " + amount_text(held.of(p)) +
                      " in bank " + std::to_string(bank) +
                      ", more than one share can hold (9,999,999.99)");
      }
      properties.push_back(p);
      shared += held.of(p);
    }
    const std::string in_bank = " in bank " + std::to_string(bank);
    // The test is on the list and not on the sum: holdings of 100 and -100 add up to 0 but still
    // need a receipt, of amount 0, to carry the two shares.
    if (!properties.empty()) {
      if (!writable_amount(shared)) {
        return refuse("the properties hold " + amount_text(shared) + in_bank +
                      ", more than one receipt can carry (9,999,999.99)");
      }
      // A chain holds one share a property, so never more than 250.
      const auto shares = static_cast<uint32_t>(properties.size());
      // From number 10, three shares take 10, 11 and 12, which is why 1 is taken off. The first
      // number has a limit of its own because it is stored in the property field on top of
      // kAllocationBase. The sum is made in 64 bits so that it cannot wrap.
      if (next.breakdown > kMaxChainStart ||
          uint64_t{next.breakdown} + shares - 1 > kMaxBreakdownRecord) {
        return refuse("the breakdown file of " + std::to_string(request.to_year) +
                      " has no numbers left for the allocation" + in_bank);
      }
      CurrentTransaction receipt = opening_receipt(request, from.year, bank, shared, next);
      receipt.record.property = static_cast<uint16_t>(kAllocationBase + next.breakdown);
      for (int p : properties) receipt.allocation[p].amount = static_cast<int32_t>(held.of(p));
      next.breakdown += shares;
      plan.transactions.push_back(std::move(receipt));
    }
    // What the bank holds beyond its properties' shares. It may be negative, and the receipt then
    // carries a negative amount.
    const int64_t unheld = held.all() - shared;
    if (unheld != 0) {
      if (!writable_amount(unheld)) {
        return refuse("the money no property holds" + in_bank + " is " + amount_text(unheld) +
                      ", more than one receipt can carry (9,999,999.99)");
      }
      plan.transactions.push_back(opening_receipt(request, from.year, bank, unheld, next));
    }
  }
  // Each bank that transfers gave money pays it to those that took it, in
  // bank order.
  for (std::size_t to = 0; to < kBankCount; ++to) {
    // `transferred` is settled towards zero as transfers are made. With -300, 500 and -200, bank 2
    // takes 300 from bank 1 and then 200 from bank 3. As the figures add up to zero, each bank
    // that gained is paid in full.
    for (std::size_t source = 0; source < kBankCount && transferred[to] > 0; ++source) {
      if (transferred[source] >= 0) continue;
      const int64_t amount = std::min(transferred[to], -transferred[source]);
      if (!writable_amount(amount)) {
        return refuse("transfers moved " + amount_text(amount) + " from bank " +
                      std::to_string(source + 1) + " to bank " + std::to_string(to + 1) +
                      ", more than one transfer can carry (9,999,999.99)");
      }
      std::array<uint8_t, 3> effects{kNotUsed, kNotUsed, kNotUsed};
      effects[source] = kDisbursement;
      effects[to] = kReceipt;
      plan.transactions.push_back(opening_transaction(request, effects, amount, next));
      transferred[to] -= amount;
      transferred[source] += amount;
    }
  }
  // next.special is one past the last number given: from 12, two receipts leave it at 14, and the
  // last is 13. When no number was taken there is nothing to fit, wherever the file stands.
  const bool specials_fit =
      next.special == request.next.special || next.special - 1 <= kMaxTextRecord;
  const bool comments_fit =
      next.comment == request.next.comment || next.comment - 1 <= kMaxTextRecord;
  if (!specials_fit || !comments_fit) {
    return refuse("the special or comment file of " + std::to_string(request.to_year) +
                  " has no numbers left for the opening transactions");
  }
  // The new year's pass must take every figure, in the order written.
  std::vector<uint8_t> journal;
  for (const CurrentTransaction& t : plan.transactions) {
    const JournalBytes bytes = encode(t.record);
    journal.insert(journal.end(), bytes.begin(), bytes.end());
  }
  bool breached = false;
  // Amounts that fit one by one can still add up too far: 6,000,000 on properties and 5,000,000 on
  // property 0 take a bank to 11,000,000 before a transfer brings it back to 9,000,000. Running
  // the encoded plan as a journal finds this.
  bank_balances_of(journal, [&](const BalanceBreach&) { breached = true; });
  if (breached) {
    return refuse("the opening transactions would take a bank past 9,999,999.99 on the way");
  }
  return plan;
}

std::vector<PlacedRecord> opening_records(const std::vector<CurrentTransaction>& transactions) {
  std::vector<PlacedRecord> placed;
  uint32_t n = 0;
  for (const CurrentTransaction& t : transactions) {
    ++n;
    const JournalRecord& record = t.record;
    if (record.payor_payee == kSpecialPayorPayee && record.special_link != 0) {
      const auto name = special_record_of(t.special_name).name;
      placed.push_back({kSpecialLetter,
                        record.special_link,
                        special_offset(record.special_link),
                        {name.begin(), name.end()}});
    }
    if (record.comment_link != 0) {
      const auto text = comment_record_of(t.comment).text;
      placed.push_back({kCommentLetter,
                        record.comment_link,
                        comment_offset(record.comment_link),
                        {text.begin(), text.end()}});
    }
    if (record.allocated()) {
      std::vector<int> shares;
      for (int p = 1; p <= kListItemCount; ++p) {
        // Zero shares are left out here as in the plan, so the chain takes as many numbers as were
        // set aside for it.
        if (t.allocation[p].amount != 0) shares.push_back(p);
      }
      uint32_t r = record.first_breakdown();
      for (std::size_t i = 0; i < shares.size(); ++i, ++r) {
        const int p = shares[i];
        // Three shares from record 5 on link to 6, 7 and 0, where 0 ends the chain.
        const uint16_t following = i + 1 < shares.size() ? static_cast<uint16_t>(r + 1) : 0;
        const BreakdownBytes bytes =
            encode(BreakdownRecord{following, static_cast<uint8_t>(p), 0, t.allocation[p].amount});
        placed.push_back({kBreakdownLetter, r, breakdown_offset(r), {bytes.begin(), bytes.end()}});
      }
    }
    const JournalBytes bytes = encode(record);
    placed.push_back({kJournalLetter, n, journal_offset(n), {bytes.begin(), bytes.end()}});
  }
  return placed;
}

std::string opening_transactions_text(const std::vector<CurrentTransaction>& transactions,
                                      int to_year) {
  if (transactions.empty())
    return "Nothing to carry forward into " + std::to_string(to_year) + "\n";
  std::string out;
  uint32_t n = 0;
  for (const CurrentTransaction& t : transactions) {
    const JournalRecord& record = t.record;
    std::string line = std::to_string(++n) + "  " + std::to_string(record.month) + "/" +
                       std::to_string(record.day) + "/" + std::to_string(to_year) + "  ";
    int into = 0;
    int out_of = 0;
    for (int bank = 1; bank <= kBankCount; ++bank) {
      if (t.bank_effect(bank) == kReceipt) into = bank;
      if (t.bank_effect(bank) == kDisbursement) out_of = bank;
    }
    // Only a transfer has a disbursing bank here, because the other opening transactions are all
    // receipts.
    if (out_of != 0) {
      line += "transfer from bank " + std::to_string(out_of) + " to bank " + std::to_string(into);
    } else {
      line += "receipt into bank " + std::to_string(into) + "  " + t.special_name + "  account " +
              std::to_string(record.account);
      line += record.allocated() ? "  allocated" : "  property 0";
    }
    out += line + "  " + amount_text(record.amount) + "  " + t.comment + "\n";
    for (int p = 1; p <= kListItemCount && record.allocated(); ++p) {
      const int32_t share = t.allocation[p].amount;
      if (share != 0) out += "    property " + std::to_string(p) + "  " + amount_text(share) + "\n";
    }
  }
  return out;
}

}  // namespace morvane
