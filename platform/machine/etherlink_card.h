// The card glue: the Micro Channel adapter that carries an 82586 and 16 KiB
// of shared memory, in a slot of the emulated machine. Its POS byte 2
// chooses, while bit 0 enables it, its interrupt line (bits 7..6: IRQ 12,
// 7, 3, 9), its window (bits 4..3: physical 0xC0000, 0xC8000, 0xD0000,
// 0xD8000 for the card's top 16 KiB of chip addresses) and its I/O base
// (bits 2..1: 0x0300, 0x1300, 0x2300, 0x3300). At base + 0..5 it reads its
// station-address PROM; base + 6 is its control register: bit 7 releases
// the 82586 from reset, a set bit 6 is a channel attention, bit 2 lets the
// chip's interrupt onto the line.
#pragma once

#include <cstdint>

#include "platform/machine/i82586.h"

constexpr uint16_t kCardAdapterId = 0x6042;
constexpr uint32_t kCardMemorySize = 0x4000;

struct CardSetting {
    int slot;
    uint8_t pos2;
    uint8_t stationAddress[6];
    uint16_t adapterId;  // kCardAdapterId
};

// Puts the card in its slot, powered on: chip in reset, control register 0.
void InsertEtherlinkCard(const CardSetting& setting);
void RemoveEtherlinkCard();
bool EtherlinkCardPresent();

// The chip, for tests that make it misbehave (gate held while the wire runs).
I82586* CardChip();
// A card whose RAM does not answer at its window (a broken memory decode):
// the window reads as the open bus does, all bits high.
void SetCardWindowMissing(bool missing);

// Writes POS byte 2 as the slot's setup would (tests switch the card off
// with it).
void CardSetPos2ForTests(uint8_t pos2);
uint8_t CardControlRegister();
uint8_t CardPos2();
// POS byte 2 + index as the card holds it (index 1 is POS byte 3).
uint8_t CardPos(int index);

// What the wire sees of the card: whether its receiver takes frames, and
// the frame itself, given with the interrupt gate held. Returns true when
// the chip stored it.
bool CardReceiving();
bool CardReceiveFrame(const uint8_t* bytes, uint32_t length, bool crcError);

// Told when the card's receiver starts or stops (gate held): the wire
// waits for it.
extern void (*cardReceiverChanged)();
