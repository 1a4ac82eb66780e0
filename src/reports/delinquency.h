// The delinquency report: what each payor/payee designated for an account
// and a property has paid month by month, gathered in one pass over the
// journal. Plain functions; delinquency_screen.h shows them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "journal/breakdown_chain.h"
#include "lists/list_state.h"

namespace morvane {

inline constexpr int kMonths = 12;

// Row m (1-12): cell 0 the total of month m, cell p (1-250) the part paid
// by payor/payee p. `designated[p]`: p carries the account as its
// tentative account and the property (any, for all properties) as its
// tentative property.
struct DelinquencyTable {
  std::array<bool, kListItemCount + 1> designated{};
  std::array<std::array<int64_t, kListItemCount + 1>, kMonths + 1> months{};
  int highest_month = 1;  // the latest month counted, at least 1
};

// Property 0 is all properties; account 1-250. Deleted records, transfers,
// months outside 1-12, other accounts and, with a property chosen,
// transactions of another property or of none are left out; an allocated
// one counts that property's share and is left out without one.
DelinquencyTable delinquency_table(std::span<const uint8_t> journal, uint32_t next_journal,
                                   const BreakdownImage& breakdown, const ListImage& payors,
                                   int property, int account);

// The lines of month m (1-12), each 72 characters: the designated
// payor/payees in number order, "Other Payor/Payees" when the designated
// ones do not make up a month's total, and "Totals". The month before
// January is blank.
struct DelinquencyLines {
  std::vector<std::string> payors;
  std::string others;  // empty when there is no difference
  std::string totals;
};
DelinquencyLines delinquency_lines(const DelinquencyTable& table, const ListImage& payors,
                                   int month);

// "  JANUARY" ... " DECEMBER"; nine blanks for month 0.
std::string long_month_name(int month);

}  // namespace morvane
