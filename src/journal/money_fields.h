// The amount fields on screen: key filters that apply the amount rules of
// money.h to the current text field and store what they accept.
#pragma once

#include <cstdint>

namespace morvane {

struct App;

// Key filters on the current text field. Each reads keys until one may go to
// the editor (returned as read) or Enter parses (returns Enter). The
// transaction amount refuses Enter on a zero amount; an accepted one is
// stored in the current record and becomes the last amount. The allocation
// amount accepts zero and stores into `property`'s allocation entry.
uint8_t amount_key_filter(App& app);
uint8_t allocation_amount_key_filter(App& app, int property);

// Shows `cents` as the edit text in the current field (code 0 after it) and
// puts the cursor at the field's start and the end column after the text.
void show_amount_edit_text(App& app, int32_t cents);
// F3 in the amount field: the last amount, when there is one, into the
// current record and the field. Returns whether it did.
bool repeat_dollar_entry(App& app);

}  // namespace morvane
