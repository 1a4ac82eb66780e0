/*
 * Wraps the in-place writers of text_writing so that each call returns a string of its own; only
 * the ISO date is built here.
 */
#include "journal/plain_texts.h"

#include "journal/dates.h"

namespace morvane {

using namespace text_writing;

std::string iso_date(int year, bool leap_year, uint8_t month, uint8_t day) {
  if (day < 1 || day > days_in_month(month, leap_year)) return "";
  std::string text = "0000-00-00";
  // Fills the year from its last digit backwards, so 87 gives "0087".
  for (int at = 3, rest = year; at >= 0; --at, rest /= 10) {
    text[static_cast<std::size_t>(at)] = static_cast<char>('0' + rest % 10);
  }
  text[5] = static_cast<char>('0' + month / 10);
  text[6] = static_cast<char>('0' + month % 10);
  text[8] = static_cast<char>('0' + day / 10);
  text[9] = static_cast<char>('0' + day % 10);
  return text;
}

std::string amount_text(int64_t cents) {
  std::string text;
  append_amount(text, cents, true);
  return text;
}

std::string plain_amount_text(int64_t cents) {
  std::string text;
  append_amount(text, cents, false);
  return text;
}

std::string utf8_text(std::string_view text, bool keep_line_feeds) {
  std::string out;
  append_utf8(out, text, keep_line_feeds);
  return out;
}

std::string journal_name(std::string_view text) {
  std::string out;
  // Three bytes a character is the most needed, since a high glyph is stored as three bytes even
  // when shorter; the unused room is then cut off. " A: ;B " gives "A B".
  append_written(out, kUtf8Room * text.size(),
                 [&](char* at) { return put_journal_name(at, text); });
  return out;
}

std::string csv_field(std::string_view text) {
  // Bytes are copied unconverted, so PC text must go through utf8_text first.
  std::string out;
  append_csv_field(out, text);
  return out;
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

}  // namespace morvane
