/*
 * Checks money held as whole cents on its way between a screen field and a transaction.
 * `format_amount` and `amount_edit_text` turn cents into text, one for display and one for
 * editing, and `parse_amount` turns field text back. While a field is typed in,
 * `scan_amount_field` sums up its cells and `amount_key_verdict` judges the next key from that,
 * the cursor and the key. `AmountField` plays the editor around the key filters, which store the
 * parsed cents when Enter is accepted.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/app.h"
#include "journal/money.h"
#include "journal/money_fields.h"
#include "screen/screen.h"
#include "support/harness.h"

namespace morvane {
namespace {

using testing::Harness;

// The result is 13 characters wide, right-aligned. `INT32_MAX` just fits as "21,474,836.47", while
// -1,000,000,000 cents would need the 14 characters of "-10,000,000.00" and becomes asterisks.
TEST(FormatAmount, TableAndExtremes) {
  struct Case {
    int32_t cents;
    const char* text;
  } cases[] = {
      {0, "         0.00"},
      {5, "         0.05"},
      {-5, "        -0.05"},
      {345, "         3.45"},
      {100'000, "     1,000.00"},
      {-100'000, "    -1,000.00"},
      {999'999'999, " 9,999,999.99"},
      {-999'999'999, "-9,999,999.99"},
      {99'999, "       999.99"},
      {-99'999, "      -999.99"},
      {100'000'000, " 1,000,000.00"},
      {10, "         0.10"},
      {INT32_MAX, "21,474,836.47"},
      // No room for these in 13 characters: shown as asterisks, never cut.
      {-1'000'000'000, "*************"},
      {INT32_MIN, "*************"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_amount(c.cents), c.text) << c.cents;
    EXPECT_EQ(format_amount(c.cents).size(), 13u);
  }
}

// No commas and no padding, so the text can be edited and parsed again; zero gives an empty field.
// `INT32_MIN` is included because its magnitude does not fit in 32 bits.
TEST(AmountEditText, ShowsPlainDigits) {
  EXPECT_EQ(amount_edit_text(345), "3.45");
  EXPECT_EQ(amount_edit_text(5), "0.05");
  EXPECT_EQ(amount_edit_text(-50), "-0.50");
  EXPECT_EQ(amount_edit_text(0), "");
  EXPECT_EQ(amount_edit_text(999'999'999), "9999999.99");
  EXPECT_EQ(amount_edit_text(INT32_MIN), "-21474836.48");
}

// Up to seven integer digits and two decimals are taken, and missing decimals count as zeros:
// "3.4" is 340. Blanks are skipped, so "1 234" is 123,400 cents. An empty text is a valid 0,
// distinct from the nullopt for a malformed one.
TEST(ParseAmount, Cases) {
  struct Case {
    const char* cells;
    std::optional<int32_t> cents;
  } cases[] = {
      {"3", 300},
      {"3.", 300},
      {"3.4", 340},
      {"3.45", 345},
      {"-.5", -50},
      {"0", 0},
      {"0.00", 0},
      {"", 0},
      {"9999999.99", 999'999'999},
      {"-9999999.99", -999'999'999},
      {"9999999", 999'999'900},
      {"1 234", 123'400},
      {"12345678", std::nullopt},
      {"-12345678", std::nullopt},
      {"1.234", std::nullopt},
      {"3-4", std::nullopt},
      {"--3", std::nullopt},
      {"1.2.3", std::nullopt},
      {"12A", std::nullopt},
      {"99999999999999", std::nullopt},
  };
  // The check after this loop passes the length 5 explicitly, because a string built from the bare
  // literal would already end at the zero byte and never show the parser the "99" behind it.
  for (const auto& c : cases) EXPECT_EQ(parse_amount(c.cells), c.cents) << '"' << c.cells << '"';
  // The text ends at the first empty cell.
  EXPECT_EQ(parse_amount(std::string("12\0"
                                     "99",
                                     5)),
            1200);
}

TEST(AmountKeyVerdict, Rules) {
  auto scan = [](const char* cells) { return scan_amount_field(cells); };
  // The cursor decides as much as the text. In "3.45" a "." at position 1 replaces the point
  // already there and is accepted, while at position 2 it would make a second one. On the sign of
  // "-12" a blank is accepted, since it removes the minus, but a digit is not.
  struct Case {
    const char* cells;
    int cursor;
    uint8_t key;
    KeyVerdict verdict;
  } cases[] = {
      {"", 0, '5', KeyVerdict::accept},
      {"", 0, '-', KeyVerdict::accept},
      {"", 0, 'A', KeyVerdict::refuse},
      {"", 0, ' ', KeyVerdict::accept},
      {"12", 2, '-', KeyVerdict::refuse},
      {"1234567", 7, '8', KeyVerdict::refuse},  // an eighth integer digit
      {"1234567", 7, '.', KeyVerdict::accept},
      {"1234567", 7, key::kEnter, KeyVerdict::enter},
      {"-1234567", 8, '8', KeyVerdict::refuse},
      {"-1234567", 8, '.', KeyVerdict::accept},
      {"-123456", 7, '7', KeyVerdict::accept},
      {"-12", 0, '5', KeyVerdict::refuse},  // the sign is not typed over
      {"-12", 0, '-', KeyVerdict::refuse},
      {"-12", 0, ' ', KeyVerdict::accept},
      {"3.45", 4, '6', KeyVerdict::refuse},  // at most two decimals
      {"3.4", 3, '6', KeyVerdict::accept},
      {"3.45", 4, key::kEnter, KeyVerdict::enter},
      {"3.45", 4, key::kEnterOnBlank, KeyVerdict::enter},
      {"3.45", 2, '.', KeyVerdict::refuse},
      {"3.45", 1, '.', KeyVerdict::accept},
      {"3.45", 4, key::kBackspace, KeyVerdict::pass},
      {"3.45", 4, key::kExtended, KeyVerdict::pass},
      {"3.45", 4, key::kEsc, KeyVerdict::pass},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(amount_key_verdict(scan(c.cells), c.cursor, c.key), c.verdict)
        << '"' << c.cells << "\" cursor " << c.cursor << " key " << int{c.key};
  }
}

// The amount field of the entry screen with `text` in it and the cursor after it.
struct AmountField {
  // The field is the 12 cells from column 24 to 35 of row 7. It is cleared before the text goes
  // in, and cursor and end are both put just after the text, at column 27 for "3.4".
  explicit AmountField(std::string_view keys, std::string_view text = {}) : h(keys) {
    set_field(h.app.screen, 7, 24, 35);
    field_clear(h.app.screen, kReverseAttribute);
    h.app.screen.current_attribute = kReverseAttribute;
    put_text(h.app.screen, text, 7, 24);
    h.app.screen.current_attribute = kPlainAttribute;
    h.app.screen.field.cursor = h.app.screen.field.end = static_cast<uint8_t>(24 + text.size());
  }
  // Types through the filter into the field in overtype mode, as the editor
  // does, until Enter is accepted or the keys run out. Returns whether Enter was.
  bool type(bool allocation = false) {
    // Stays false if the script runs out first, which is how a refused Enter shows: the filter
    // waits for another key and there is none.
    bool entered = false;
    h.run_step([&](App& app) {
      while (true) {
        uint8_t got = allocation ? allocation_amount_key_filter(app, 9) : amount_key_filter(app);
        if (got == key::kEnter) {
          entered = true;
          return;
        }
        // The filter judges keys but does not edit the field, so the loop has to apply what it
        // returns. Codes from 32 up are characters to write; lower ones other than Enter and
        // Backspace change nothing.
        if (got == key::kBackspace) {
          field_backspace(app.screen);
        } else if (got >= 32) {
          field_overwrite(app.screen);
        }
      }
    });
    return entered;
  }
  std::string cells() const { return h.text(7, 24, 12); }
  Harness h;
};

TEST(AmountKeyFilter, TypingSevenNinesAndTwoDecimals) {
  AmountField field("99999999.999{Enter}");
  EXPECT_TRUE(field.type());
  EXPECT_EQ(field.cells().substr(0, 10), "9999999.99")
      << "the eighth digit and third decimal refused";
  // An accepted Enter stores the amount twice: in the record, and in `last_amount`, which
  // `repeat_dollar_entry` copies later.
  EXPECT_EQ(field.h.app.journal.current.record.amount, 999'999'999);
  EXPECT_EQ(field.h.app.journal.last_amount, 999'999'999);
}

TEST(AmountKeyFilter, MinusRules) {
  // The second minus is refused and typing goes on, leaving "-1234567.89", or -123,456,789 cents.
  AmountField negative("-12-34567.89{Enter}");
  EXPECT_TRUE(negative.type());
  EXPECT_EQ(negative.h.app.journal.current.record.amount, -123'456'789);

  AmountField late_minus("5-{Enter}");
  EXPECT_TRUE(late_minus.type());
  EXPECT_EQ(late_minus.h.app.journal.current.record.amount, 500);
}

TEST(AmountKeyFilter, ZeroRefusesEnterAndSmallAmountsParse) {
  // All four texts amount to zero, including an empty field and a lone minus, and a transaction
  // may not be entered with that.
  for (const char* zero : {"0", "0.00", "", "-"}) {
    AmountField field("{Enter}", zero);
    EXPECT_FALSE(field.type()) << '"' << zero << '"';
    EXPECT_EQ(field.h.app.journal.current.record.amount, 0);
  }
  struct Case {
    const char* text;
    int32_t cents;
  } cases[] = {{"3", 300}, {"3.", 300}, {"3.4", 340}, {"-.5", -50}};
  for (const auto& c : cases) {
    AmountField field("{Enter}", c.text);
    EXPECT_TRUE(field.type()) << c.text;
    EXPECT_EQ(field.h.app.journal.current.record.amount, c.cents) << c.text;
  }
}

TEST(AllocationAmountKeyFilter, AcceptsZeroIntoTheRowsProperty) {
  AmountField zero("{Enter}", "0.00");
  // Starts at 700 so that the 0 found afterwards must have been written by Enter. An allocation
  // row takes zero where the transaction's own amount refuses it.
  zero.h.app.journal.current.allocation[9].amount = 700;
  EXPECT_TRUE(zero.type(true));
  EXPECT_EQ(zero.h.app.journal.current.allocation[9].amount, 0);

  AmountField some("12.5{Enter}");
  EXPECT_TRUE(some.type(true));
  EXPECT_EQ(some.h.app.journal.current.allocation[9].amount, 1250);
  EXPECT_EQ(some.h.app.journal.current.record.amount, 0) << "the transaction's amount is untouched";
}

TEST(RepeatDollarEntry, CopiesTheLastAmountWhenThereIsOne) {
  AmountField field("");
  App& app = field.h.app;
  // `last_amount` is still 0 here, which counts as having nothing to repeat.
  EXPECT_FALSE(repeat_dollar_entry(app));
  app.journal.last_amount = -50;
  EXPECT_TRUE(repeat_dollar_entry(app));
  EXPECT_EQ(app.journal.current.record.amount, -50);
  EXPECT_EQ(field.cells().substr(0, 5), "-0.50");
  EXPECT_EQ(app.screen.display.character(7, 29), 0) << "cells after the text hold code 0";
  // "-0.50" fills columns 24 to 28, so 29 is the first empty cell and also the field's end. Code 0
  // there is what ends the text for `parse_amount`. The cursor goes back to the start of the
  // field.
  EXPECT_EQ(app.screen.field.cursor, 24);
  EXPECT_EQ(app.screen.field.end, 29);
}

}  // namespace
}  // namespace morvane
