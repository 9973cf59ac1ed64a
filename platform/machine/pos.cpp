/*
 * Models slot setup: a write to port 0x96 selects a slot, and ports 0x100 to 0x107 then reach that
 * slot's card until setup ends. The slot table only points at cards held elsewhere, so a card must
 * stay alive while it is inserted.
 */
#include "platform/machine/pos.h"

#include "platform/machine/io_ports.h"

namespace {
SlotCard* slots[kSlotCount];
int setupSlot = -1;  // the slot in setup, -1 for none

uint8_t SetupIn(uint16_t offset) {
    // 0x94 and 0x96 read back nothing useful here.
    (void)offset;
    return 0xFF;
}

void SetupOut(uint16_t offset, uint8_t value) {
    if (offset != 2) return;  // 0x94: the system board's own setup, not modelled
    // 0x0B selects slot 3; 0x03 lacks bit 3 and ends setup.
    setupSlot = (value & 0x08) ? (value & 0x07) : -1;
}

uint8_t PosIn(uint16_t offset) {
    if (setupSlot < 0 || slots[setupSlot] == nullptr) return 0xFF;
    const SlotCard& card = *slots[setupSlot];
    if (offset == 0) return static_cast<uint8_t>(card.adapterId & 0xFF);
    if (offset == 1) return static_cast<uint8_t>(card.adapterId >> 8);
    return card.pos[offset - 2];
}

void PosOut(uint16_t offset, uint8_t value) {
    // The adapter ID at offsets 0 and 1 is read-only.
    if (setupSlot < 0 || slots[setupSlot] == nullptr || offset < 2) return;
    SlotCard& card = *slots[setupSlot];
    // Stored before the callback, so posWritten finds the new value in the card.
    card.pos[offset - 2] = value;
    if (card.posWritten != nullptr) card.posWritten(offset - 2, value);
}

const PortDevice kSetupPorts = {SetupIn, SetupOut};
const PortDevice kPosPorts = {PosIn, PosOut};
}  // namespace

void ResetSlots() {
    for (SlotCard*& slot : slots) slot = nullptr;
    setupSlot = -1;
}

void InsertCard(int slot, SlotCard* card) {
    if (slot >= 0 && slot < kSlotCount) slots[slot] = card;
}

void StartPos() {
    ClaimPorts(&kSetupPorts, 0x94, 3);
    ClaimPorts(&kPosPorts, 0x100, 8);
}
