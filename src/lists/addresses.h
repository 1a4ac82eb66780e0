// Payor/payee envelope addresses: three lines of 40 characters each in the
// address file, found through the index at its start.
#pragma once

#include <array>
#include <cstdint>

#include "lists/list_file.h"

namespace morvane {

struct App;
class File;

using AddressRecord = std::array<uint8_t, kAddressSlotSize>;

// Three lines of blanks: the address of a payor/payee that has none.
AddressRecord blank_address();
// The text of `slot`; blanks where the file ends short of it.
AddressRecord read_address(File& file, int slot);

// The slot of payor/payee `payor`'s address, or 0 for none: an index byte
// of 0, one that points into the index itself (below 3) and one past the end
// of a file `file_length` bytes long name no address.
int address_slot(const AddressIndex& index, int payor, int64_t file_length);
// Stores the address of payor/payee `payor`. A stored address is never
// rewritten: the text goes to the lowest slot no index byte names and is
// committed, then index bytes 0-250 are written, committed, naming it; the
// old slot is then free. A torn write thus never touches a stored address,
// and a slot two payor/payees share stays the other's. False when a write
// failed; `index` then stays as it was.
bool store_address(File& file, AddressIndex& index, int payor, const AddressRecord& record);
// Clears the index byte of `payor` and writes the index back, committed;
// the slot's text stays until the slot is reused. False (and `index`
// unchanged) when the write failed.
bool erase_address(File& file, AddressIndex& index, int payor);

// F9 on the payor/payee list: browsing the payor/payees one number at a
// time with their addresses; Enter edits the one shown.
void address_mode(App& app);
// The editor of the address of payor/payee `payor`; `record` is the
// address as shown. Moves `payor` on to the next number after a store.
void edit_address(App& app, int& payor, AddressRecord& record);

}  // namespace morvane
