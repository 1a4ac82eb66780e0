// The fields of the transaction screens: key filters that apply the date
// rules of dates.h to the current text field and store what they accept, and
// the reading of the number fields.
#pragma once

#include <cstdint>

namespace morvane {

struct App;

// Key filters on the current text field (see money_fields.h for the contract).
// Date: Enter stores the part into the current record and the last month or day.
uint8_t date_key_filter(App& app, int field);
// Check number: Enter stores the four cells' value into `check_number`.
uint8_t check_number_key_filter(App& app);
// Text: letters upper-cased; Enter copies the field into the special name
// (setting its mark) or the comment.
enum class TextTarget { special_name, comment };
uint8_t text_key_filter(App& app, TextTarget target);
// The text field's cells into the special name or comment, as Enter does.
void copy_text_field(App& app, TextTarget target);
// The payor/payee, property and account numbers: digits, Space and, where
// allowed, '*'; Enter is returned for the caller to check the number.
uint8_t list_number_key_filter(App& app, bool star_allowed);

// F7: shows today's date line on the message row and waits for a key. A
// second F7 puts today's month and day into the current record and the last
// date and returns true, unless the active year has no such day ("Not a
// Valid Date" then stays on the message row); F10, F5 and F4 act through
// map_global_key; other keys are dropped.
bool offer_todays_date(App& app);

// The transaction screens' number fields: kind 5 (payor/payee) and kind 7
// (property) read '*' as the current payor/payee or allocation; other kinds
// read the plain number.
int read_field_number(const App& app, int kind);

}  // namespace morvane
