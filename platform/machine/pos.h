// The emulated machine's Micro Channel slot configuration: the system
// board setup port 0x94, the adapter setup port 0x96 (8 + slot puts the
// slot into setup, 0 ends it) and, for the slot in setup, its POS registers
// at ports 0x100..0x107: the adapter ID (low byte at 0x100, high at 0x101)
// and POS bytes 2 to 7. Eight slots, numbered 0..7.
#pragma once

#include <cstdint>

constexpr int kSlotCount = 8;

// What a card in a slot answers in setup.
struct SlotCard {
    uint16_t adapterId;
    uint8_t pos[6];  // POS bytes 2..7
    // Told of every write to POS byte 2..7 (index 0..5) while in setup.
    void (*posWritten)(int index, uint8_t value);
};

void ResetSlots();
// Puts `card` in `slot` (nullptr empties it).
void InsertCard(int slot, SlotCard* card);
void StartPos();  // claims ports 0x94, 0x96 and 0x100..0x107
