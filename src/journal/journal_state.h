// State of the journal: the current transaction and its companions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "journal/records.h"
#include "platform/clock.h"

namespace morvane {

inline constexpr int kSpecialNameLength = kSpecialRecordSize;
inline constexpr int kCommentLength = kCommentRecordSize;

// The one transaction that the entry, correction, listing and report
// screens share.
struct CurrentTransaction {
  JournalRecord record;
  std::string special_name;  // at most 40 characters
  std::string comment;       // at most 70 characters; empty without a comment
  // Unpacked bank-effect codes of banks 1-3 (index 0-2).
  std::array<uint8_t, 3> bank_effects{kDisbursement, kNotUsed, kNotUsed};
  AllocationTable allocation;
  // Set when the field holds a character above Space.
  bool special_marked = false;
  bool comment_marked = false;

  uint8_t& bank_effect(int bank) { return bank_effects[bank - 1]; }
  uint8_t bank_effect(int bank) const { return bank_effects[bank - 1]; }
};

// The entry and correction screen: what it records the transaction as.
struct EntryState {
  uint16_t number = 0;  // the transaction number it is recorded under
  char kind = 0;        // 'R', 'D', 'T', or 0 before the bank selection decided it
  bool insert_mode = false;
  // The property value (250 + first record) of the chain a corrected
  // transaction was read with, 0 when it had none.
  uint16_t chain_head = 0;
  // The shares were made by an interest allocation: the change log names
  // the transaction's recording so.
  bool interest_allocated = false;
  // Set while the form holds a transaction being entered or corrected:
  // F10, F5, F4 and the form's other ways off then ask before they drop
  // what was typed since it was opened (`opened`), or into the field being
  // edited since it was set up (`field_shown`, its cells with blanks as
  // spaces, while `field_open`).
  bool form_open = false;
  CurrentTransaction opened;
  bool field_open = false;
  std::string field_shown;
  // Where that question stands on the screen shown: a message row inside a
  // frame, or a help row blanked whole for it.
  uint8_t question_row = 0;
  bool question_on_help_row = false;
};

// The transaction-number prompt's state across calls and screens.
struct TransactionLookup {
  // Set when a browse stopped at the last (first) transaction; the next
  // browse in that direction wraps around and clears it.
  bool forward_wrap = false;
  bool backward_wrap = false;
  // Set when the prompt returned from a browse that stopped at an end and
  // said so; the next key clears it, as it clears the message.
  bool end_shown = false;
  // The calling screen's chosen flag: the prompt clears it for every key
  // but Enter, so a prompt that ends with Enter and the flag still set
  // chooses the transaction shown.
  uint8_t chosen = 0;
};
inline constexpr uint8_t kNotChosen = 0;
inline constexpr uint8_t kShown = 1;
inline constexpr uint8_t kBackToFirstField = 2;  // Esc on a screen's second number field

// Repeat Prior Transactions: the range, kept for the run of the program.
// The date its copies carry is JournalState::new_month and new_day.
struct RepeatState {
  uint16_t first = 1;
  uint16_t last = 0;
};

struct JournalState {
  CurrentTransaction current;
  EntryState entry;
  TransactionLookup lookup;
  RepeatState repeat;
  // Kept for the whole run, across changes of year: prefill and F3.
  uint8_t last_month = 0;
  uint8_t last_day = 0;
  int32_t last_amount = 0;
  // The repeat screen's new month and day, kept for the run. An interest
  // allocation's period begins on this same date, so the repeat screen then
  // proposes the period's beginning.
  uint8_t new_month = 0;
  uint8_t new_day = 0;
  // The allocation screen's last amount accepted with Enter, for its F3.
  int32_t last_allocated_amount = 0;
  // Today as last asked for the date line, for F7.
  CalendarDate today;
};

}  // namespace morvane
