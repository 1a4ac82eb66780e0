/*
 * Pins the byte layout of the journal, breakdown and text records by comparing encoded bytes with
 * hand-written ones, then decoding those same bytes back. Checking the two directions apart means
 * an encoder and decoder that agree on a wrong layout still fail. Later tests cover the in-memory
 * allocation table and the arithmetic that turns a record number into a file offset. No files are
 * opened and no state is shared, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "journal/records.h"

namespace morvane {
namespace {

// Encoders return fixed-size arrays; a vector lets them be compared directly with the golden
// bytes.
template <std::size_t N>
std::vector<uint8_t> as_vector(const std::array<uint8_t, N>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(JournalRecord, EncodesEveryFieldLittleEndianAndBack) {
  JournalRecord record;
  // In binary 11 11 01 00: bank 1 is in bits 2-3, bank 2 in bits 4-5, bank 3 in bits 6-7, and the
  // low two bits are clear.
  record.flags = 0xF4;  // receipt into bank 1, banks 2 and 3 not used
  // One hex digit a bank, lowest first: 3 for bank 1, 0 for bank 2, 0xA = 10 for bank 3.
  record.cleared_statements = 0x0A03;
  record.amount = 123456;
  // Above 250 this is a chain start plus 250, so 251 leads to breakdown record 1.
  record.property = 251;
  record.month = 12;
  record.day = 31;
  record.payor_payee = 251;
  record.account = 17;
  record.check_number = 1234;
  record.comment_link = 2;
  record.special_link = 0x0102;
  const std::vector<uint8_t> golden = {0xF4, 0x00, 0x03, 0x0A, 0x40, 0xE2, 0x01, 0x00,
                                       0xFB, 0x00, 0x0C, 0x1F, 0xFB, 0x11, 0x00, 0x00,
                                       0x00, 0x00, 0xD2, 0x04, 0x02, 0x00, 0x02, 0x01};
  EXPECT_EQ(as_vector(encode(record)), golden);
  JournalBytes bytes;
  std::copy(golden.begin(), golden.end(), bytes.begin());
  EXPECT_EQ(decode_journal_record(bytes), record);

  EXPECT_EQ(record.bank_effect(1), kReceipt);
  EXPECT_EQ(record.bank_effect(2), kNotUsed);
  EXPECT_EQ(record.cleared_statement(1), 3);
  EXPECT_EQ(record.cleared_statement(2), 0);
  EXPECT_EQ(record.cleared_statement(3), 10);
  EXPECT_TRUE(record.allocated());
  EXPECT_EQ(record.first_breakdown(), 1u);
}

TEST(JournalRecord, NegativeAmountsAndReservedBytesSurviveARoundTrip) {
  // Byte 1 and bytes 14 to 17 (DE AD BE EF) are the reserved ones, non-zero here so that losing
  // them in a rewrite would show.
  const std::vector<uint8_t> golden = {0x09, 0x7E, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF,
                                       0xFA, 0x00, 0x02, 0x1C, 0x05, 0xFA, 0xDE, 0xAD,
                                       0xBE, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  JournalBytes bytes;
  std::copy(golden.begin(), golden.end(), bytes.begin());
  JournalRecord record = decode_journal_record(bytes);
  EXPECT_TRUE(record.deleted());
  EXPECT_EQ(record.bank_effect(1), kDisbursement);
  EXPECT_EQ(record.amount, -5);
  // 250 is the last plain property number, so there is no chain.
  EXPECT_EQ(record.property, 250);
  EXPECT_FALSE(record.allocated());
  EXPECT_EQ(record.first_breakdown(), 0u);
  EXPECT_EQ(record.account, 250);
  EXPECT_EQ(as_vector(encode(record)), golden) << "reserved bytes are kept as read";
}

TEST(BreakdownRecord, EncodesLittleEndianAndBack) {
  BreakdownRecord record{0x0203, 250, 0, -100000};
  const std::vector<uint8_t> golden = {0x03, 0x02, 0xFA, 0x00, 0x60, 0x79, 0xFE, 0xFF};
  EXPECT_EQ(as_vector(encode(record)), golden);
  BreakdownBytes bytes;
  std::copy(golden.begin(), golden.end(), bytes.begin());
  EXPECT_EQ(decode_breakdown_record(bytes), record);
}

TEST(TextRecords, ArePaddedWithSpacesAndEndAtTheFirstEmptyCell) {
  SpecialPayorPayeeRecord special = special_record_of("ACME ROOFING");
  std::vector<uint8_t> golden(40, ' ');
  std::string name = "ACME ROOFING";
  std::copy(name.begin(), name.end(), golden.begin());
  EXPECT_EQ(as_vector(special.name), golden);
  EXPECT_EQ(text_of(special), "ACME ROOFING" + std::string(28, ' '));

  // The text of a field ends at its first empty cell; a longer text is cut.
  EXPECT_EQ(text_of(comment_record_of(std::string("AB\0CD", 5))), "AB" + std::string(68, ' '));
  EXPECT_EQ(text_of(comment_record_of(std::string(80, 'X'))), std::string(70, 'X'));

  // Stored NULs end the text as they read.
  CommentRecord stored = comment_record_of("");
  stored.text[3] = 0;
  EXPECT_EQ(text_of(stored), "   ");
}

TEST(AllocationTable, TotalsWithoutOverflowAndKnowsWhetherItHasRecords) {
  AllocationTable table;
  EXPECT_FALSE(table.has_records());
  // The sum is 249,999,999,750, far beyond 32 bits, so the total must be 64 bits wide.
  for (int p = 1; p <= kListItemCount; ++p) table[p].amount = 999'999'999;
  EXPECT_EQ(table.total(), int64_t{999'999'999} * 250);
  table[250].record = 7;
  EXPECT_TRUE(table.has_records());
  table.clear();
  EXPECT_EQ(table.total(), 0);
  EXPECT_EQ(table.highest, 0u);
}

TEST(RecordOffsets, FollowEachFilesNumbering) {
  EXPECT_EQ(journal_offset(1), 0);
  EXPECT_EQ(journal_offset(11), 240);
  EXPECT_EQ(journal_offset(9999), 9998 * 24);
  // Breakdown record r lies at r * 8, with the filler as record 0; the other files count from 1.
  EXPECT_EQ(breakdown_offset(1), 8);
  EXPECT_EQ(breakdown_offset(65535), 65535 * 8);
  EXPECT_EQ(special_offset(2), 40);
  EXPECT_EQ(comment_offset(2), 70);
  // The 16-bit property holds start + 250, and 65535 - 250 = 65285.
  EXPECT_EQ(kMaxChainStart, 65285u);
  EXPECT_EQ(kMaxBreakdownRecord, 65535u);
  // One below the 16-bit limit, so the next number after it, 65535, still fits a link.
  EXPECT_EQ(kMaxTextRecord, 65534u);
}

}  // namespace
}  // namespace morvane
