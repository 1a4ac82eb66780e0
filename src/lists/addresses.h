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

// Stores the address of payor/payee `payor` (its slot, or the lowest free
// one for a first address): the text first, then index bytes 0-250, each
// committed, so the index never names a slot whose text is not yet on
// disk. False when a write failed; `index` then stays as it was.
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
