/*
 * Builds the texts of a selected-transaction report: the report file's name, the heading, the line
 * for one transaction and the totals line. Nothing here writes output or keeps state; results go
 * back as strings, and the caller keeps the running ReportTotals. List names go through
 * report_name, which cuts and blanks the stored bytes with report_text and then pads them so that
 * columns line up. Special payor/payee names have no list entry to number, so they go to
 * report_text directly.
 */
#include "reports/selected_report.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "journal/listing_block.h"
#include "journal/money.h"
#include "lists/list_file.h"

namespace morvane {
namespace {

// The empty entry at 0 lets a month number from 1 to 12 index the table directly.
constexpr std::array<const char*, 13> kMonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};
// Indexed by the ReportView value, so the order has to follow that enum: full, payor_payee,
// property, account.
constexpr std::array<const char*, 4> kExtensions = {".RSL", ".RSN", ".RSP", ".RSA"};
constexpr std::array<const char*, 3> kKindTexts = {"Receipts and Disbursements", "Receipts Only",
                                                   "Disbursements Only"};
constexpr char kTransfersText[] = "Bank Transfers Only";
constexpr char kTransferLineText[] = "      This is a Bank Transfer";
constexpr char kAllocatedLineText[] = "      Allocated To Several Properties";
constexpr std::size_t kYearDigitsDropped = 4;
// The number takes 5 characters and the date 6, so the name text starts at 11. A three-digit
// "(123) " adds 6 and the name up to 33, which ends exactly at 50.
constexpr std::size_t kNameColumnEnd = 50;
constexpr std::size_t kLineNameWidth = 33;
constexpr std::size_t kNumberWidth = 5;

const char* month_name(int month) {
  return month >= 1 && month <= 12 ? kMonthNames[static_cast<std::size_t>(month)] : "";
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string two_digits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// Both forms begin with a separating blank and leave room for the currency sign and the amount, so
// an empty receipts column keeps the disbursements column in its place.
std::string money_column(bool shown, int32_t amount, uint8_t currency) {
  if (!shown) return " " + std::string(kAmountWidth + 1, ' ');
  return " " + std::string(1, static_cast<char>(currency)) + format_amount(amount);
}

std::string numbered_name(int number, const ListImage& list) {
  return "(" + std::to_string(number) + ") " + report_name(list, number, kLineNameWidth);
}

std::string view_text(const WorkingEntry& entry, ReportView view, const ListState& lists,
                      const SpecialNames& specials) {
  const JournalRecord& record = entry.record;
  const bool transfer = is_transfer(record);
  switch (view) {
    case ReportView::property:
      // Tested before the transfer and the property number, so an allocated record shows this text
      // whatever its property field holds.
      if (record.allocated()) return kAllocatedLineText;
      if (transfer) return kTransferLineText;
      return numbered_name(record.property, lists.of(kPropertyList));
    case ReportView::account:
      if (transfer) return kTransferLineText;
      return numbered_name(record.account, lists.of(kAccountList));
    default:
      if (transfer) return kTransferLineText;
      if (record.payor_payee == kSpecialPayorPayee)
        return "(SPC) " + report_text(specials.name(record.special_link), kLineNameWidth);
      return numbered_name(record.payor_payee, lists.of(kPayorPayeeList));
  }
}

std::string property_title(int property, const ListState& lists) {
  if (property < 1 || property > kListItemCount) return "TRANSACTIONS FROM ALL PROPERTIES";
  std::string name = report_name(lists.of(kPropertyList), property, kItemNameSize);
  // For a name of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // name is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return "Property No. " + std::to_string(property) + " - " + name;
}

std::string payor_payee_heading(int payor_payee, const ListState& lists) {
  if (payor_payee == kSpecialPayorPayee) return "Special Payor/Payees Only";
  if (payor_payee < 1 || payor_payee > kListItemCount) return "All Payor/Payees";
  return "Only Payor/Payee No. " + std::to_string(payor_payee) + " - " +
         report_name(lists.of(kPayorPayeeList), payor_payee, kItemNameSize);
}

std::string account_heading(int account, const ListState& lists) {
  if (account < 1 || account > kListItemCount) return "All Accounts";
  return "Only Account No. " + std::to_string(account) + " - " +
         report_name(lists.of(kAccountList), account, kItemNameSize);
}

}  // namespace

std::string report_file_name(const std::string& prefix, int year, int property, ReportView view) {
  // Drops the four year digits: "B:\MVN1991" becomes "B:\MVN". The min keeps the subtraction from
  // wrapping round on a prefix shorter than four characters, which then becomes empty.
  std::string name = prefix.substr(0, prefix.size() - std::min(prefix.size(), kYearDigitsDropped));
  if (property < 0 || property > kListItemCount) property = 0;
  char digits[16];
  // Adding 100 before the second remainder keeps the two digits non-negative: 1991 gives 91, and
  // -1 gives 99.
  std::snprintf(digits, sizeof digits, "%02d%03d", ((year % 100) + 100) % 100, property);
  // The mask keeps the index inside the four extensions even for a value outside the enum.
  return name + digits + kExtensions[static_cast<std::size_t>(view) & 3];
}

std::string months_text(int first_month, int last_month) {
  if (first_month <= 1 && last_month >= 12) return "All Months";
  if (first_month == last_month) return std::string("Only ") + month_name(first_month);
  return std::string(month_name(first_month)) + " thru " + month_name(last_month);
}

std::string column_heading() {
  return std::string(51, ' ') + "     Receipts   Disbursements";
}

std::string report_heading(const ReportHeadingFacts& facts, const ListState& lists) {
  // The extra line feed leaves a blank line under the title. With it the heading's own line ends
  // hold eight line feeds, the number SheetCounter starts from in the one-line views.
  std::string text = facts.year_line + "     " + property_title(facts.property, lists) + "\n\r\n";
  text += months_text(facts.first_month, facts.last_month) + "\r\n";
  if (facts.kind == SelectedKind::transfers) {
    // Two line feeds stand for the payor/payee and account lines left out,
    // so the heading takes as many lines either way.
    text += std::string(kTransfersText) + "\n\n\r\n";
  } else {
    text += std::string(kKindTexts[static_cast<std::size_t>(facts.kind)]) + "\r\n";
    text += payor_payee_heading(facts.payor_payee, lists) + "\r\n";
    text += account_heading(facts.account, lists) + "\r\n";
  }
  return text + column_heading() + "\r\n" + kDottedLine + "\r\n";
}

std::string report_text(std::string text, std::size_t width) {
  // The cut at the NUL has to come before the blanking below, which would turn the NUL into a
  // blank and let the bytes behind it show.
  text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
  if (text.size() > width) text.resize(width);
  // The cast matters where char is signed: a byte of 128 or more would be negative there and would
  // be blanked as a control code.
  std::replace_if(
      text.begin(), text.end(), [](char ch) { return static_cast<uint8_t>(ch) < 32; }, ' ');
  return text;
}

std::string report_name(const ListImage& list, int number, std::size_t width) {
  if (number < 1 || number > kListItemCount) return std::string(width, ' ');
  return padded(report_text(item_name_text(list, number), width), width);
}

std::string format_report_line(const WorkingEntry& entry, ReportView view, const ListState& lists,
                               const SpecialNames& specials, const ReportLineSettings& settings) {
  const JournalRecord& record = entry.record;
  const int first = settings.month_first ? record.month : record.day;
  const int second = settings.month_first ? record.day : record.month;
  std::string line = padded(std::to_string(entry.number), kNumberWidth);
  line += two_digits(first) + "/" + two_digits(second) + " ";
  line += view_text(entry, view, lists, specials);
  // Pads a short name and cuts a long one, so the money columns start at 50 in either case.
  line.resize(kNameColumnEnd, ' ');
  // The two effects are tested separately, so a transfer, which has both, fills both columns.
  line += money_column(has_effect(record, kReceipt), record.amount, settings.currency);
  line += money_column(has_effect(record, kDisbursement), record.amount, settings.currency);
  return line;
}

void ReportTotals::add(const JournalRecord& record) {
  if (has_effect(record, kReceipt)) receipts += record.amount;
  if (has_effect(record, kDisbursement)) disbursements += record.amount;
}

std::string totals_line(const ReportTotals& totals, uint8_t currency) {
  const std::string symbol(1, static_cast<char>(currency));
  return "Total Receipts " + symbol + format_total(totals.receipts) +
         "                 Total Disbursements " + symbol + format_total(totals.disbursements);
}

}  // namespace morvane
