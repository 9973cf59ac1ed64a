/*
 * Emulates one network card: its POS bytes, eight I/O ports, a RAM window and an 82586 chip, all
 * in a single static record. A write to the first POS byte runs Decode, which moves the ports and
 * the window. Control register writes reset or prompt the chip, and received frames go straight to
 * it. After either, UpdateOutputs carries the chip's state to the interrupt line and the receiver
 * callback.
 */
#include "platform/machine/etherlink_card.h"

#include <cstring>

#include "platform/machine/io_ports.h"
#include "platform/machine/memory.h"
#include "platform/machine/pic.h"
#include "platform/machine/pos.h"

void (*cardReceiverChanged)() = nullptr;

namespace {
constexpr uint8_t CONTROL_RUN = 0x80;        // the 82586 out of reset
constexpr uint8_t CONTROL_ATTENTION = 0x40;  // channel attention while set
constexpr uint8_t CONTROL_INTERRUPT = 0x04;  // the chip's interrupt reaches the line
constexpr uint16_t kWindowFirst = 0xC000;    // chip addresses of the RAM

const uint8_t kIrqs[4] = {12, 7, 3, 9};
const uint32_t kWindows[4] = {0xC0000, 0xC8000, 0xD0000, 0xD8000};
const uint16_t kIoBases[4] = {0x0300, 0x1300, 0x2300, 0x3300};

struct Card {
    bool present;
    SlotCard slot;
    uint8_t address[6];
    uint8_t control;
    uint8_t ram[kCardMemorySize];
    bool windowMissing;
    bool lineHigh;
    bool receiving;
    I82586 chip;
};

Card card;

bool Enabled() { return card.present && (card.slot.pos[0] & 0x01); }
uint8_t Irq() { return kIrqs[card.slot.pos[0] >> 6]; }

// The chip's INT pin through the control register's enable onto the line,
// and the receiver's state as the wire sees it.
void UpdateOutputs() {
    bool high = Enabled() && card.chip.interruptPin && (card.control & CONTROL_INTERRUPT);
    // Only changes are passed on, so repeated calls cause no extra line or callback activity.
    if (high != card.lineHigh) {
        card.lineHigh = high;
        SetIrqLine(Irq(), high);
    }
    bool receiving = Enabled() && card.chip.initialised && card.chip.rus != SCB_RUS_IDLE;
    if (receiving != card.receiving) {
        // Stored before the callback, which can then read the new state through CardReceiving.
        card.receiving = receiving;
        if (cardReceiverChanged != nullptr) cardReceiverChanged();
    }
}

void WriteControl(uint8_t value) {
    uint8_t before = card.control;
    card.control = value;
    if (!(value & CONTROL_RUN)) I82586Reset(&card.chip);
    // Only a rising attention bit counts: 0x80 then 0xC0 prompts the chip once, and a second 0xC0
    // does nothing until the bit has been cleared.
    if ((value & CONTROL_RUN) && (value & CONTROL_ATTENTION) && !(before & CONTROL_ATTENTION)) {
        I82586ChannelAttention(&card.chip);
    }
    UpdateOutputs();
}

uint8_t CardIn(uint16_t offset) {
    if (offset < 6) return card.address[offset];
    if (offset == 6) return card.control;
    return 0xFF;
}

void CardOut(uint16_t offset, uint8_t value) {
    if (offset == 6) WriteControl(value);
}

const PortDevice kCardPorts = {CardIn, CardOut};

// POS byte 2 decides where the card answers. A line the card leaves is let
// go first.
void Decode() {
    if (card.lineHigh) {
        SetIrqLine(Irq(), false);
        card.lineHigh = false;
    }
    ReleasePorts(&kCardPorts);
    UnmapMemory(card.ram);
    if (!Enabled()) return;
    // For example, 0x4B enables the card with ports at 0x1300, RAM at 0xC8000 and interrupt 7.
    uint8_t pos2 = card.slot.pos[0];
    ClaimPorts(&kCardPorts, kIoBases[(pos2 >> 1) & 3], 8);
    if (!card.windowMissing) MapMemory(card.ram, kWindows[(pos2 >> 3) & 3], kCardMemorySize);
    UpdateOutputs();
}

void PosWritten(int index, uint8_t) {
    if (index == 0) Decode();
}
}  // namespace

void InsertEtherlinkCard(const CardSetting& setting) {
    // Lets go of an earlier card's ports and RAM before the record is overwritten.
    RemoveEtherlinkCard();
    card.present = true;
    card.slot = {setting.adapterId, {setting.pos2, 0, 0, 0, 0, 0}, PosWritten};
    std::memcpy(card.address, setting.stationAddress, 6);
    card.control = 0;
    std::memset(card.ram, 0, sizeof card.ram);
    card.windowMissing = false;
    card.chip = {};
    card.chip.memory = {card.ram, 0xFFFF, kWindowFirst, kCardMemorySize};
    I82586Reset(&card.chip);
    InsertCard(setting.slot, &card.slot);
    // The POS byte was set directly above, not through PosWritten, so the decoding is started
    // here.
    Decode();
}

void RemoveEtherlinkCard() {
    if (!card.present) return;
    // Clears the enable bit, so Decode releases the ports and RAM and claims nothing new.
    card.slot.pos[0] = 0;
    Decode();
    card.present = false;
    for (int slot = 0; slot < kSlotCount; ++slot) InsertCard(slot, nullptr);
    // Decode returns early for a disabled card, so the receiver's stop is reported here.
    UpdateOutputs();
}

bool EtherlinkCardPresent() { return card.present; }

I82586* CardChip() { return &card.chip; }

void SetCardWindowMissing(bool missing) {
    // The ports keep answering while the window is missing; only the RAM mapping is left out.
    card.windowMissing = missing;
    Decode();
}

void CardSetPos2ForTests(uint8_t pos2) {
    card.slot.pos[0] = pos2;
    Decode();
}

uint8_t CardControlRegister() { return card.control; }
uint8_t CardPos2() { return card.slot.pos[0]; }
uint8_t CardPos(int index) { return index >= 0 && index < 6 ? card.slot.pos[index] : 0xFF; }

bool CardReceiving() { return card.receiving; }

bool CardReceiveFrame(const uint8_t* bytes, uint32_t length, bool crcError) {
    if (!card.receiving) return false;
    bool stored = I82586Receive(&card.chip, bytes, length, crcError);
    // Storing a frame can raise the chip's interrupt or change its receiver state.
    UpdateOutputs();
    return stored;
}
