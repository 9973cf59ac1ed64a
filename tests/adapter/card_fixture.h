// The emulated machine with the EtherLink/MC in a slot, for tests that
// drive the card's driver through the adapter boundary and look at the
// card through the same ports and window the driver uses.
#pragma once

#include <cstdint>
#include <vector>

#include "adapter/adapter.h"

constexpr uint8_t kTestPos2 = 0xD3;  // enabled, IRQ 9, segment 0xC400, I/O base 0x1300
constexpr int kTestSlot = 3;
extern const uint8_t kTestStation[6];

// A fresh machine (wire stopped, vectors at their defaults, driver as
// loaded) with the card in `slot`, the driver selected and the tests'
// receiver installed.
void PowerOnWithCard(uint8_t pos2 = kTestPos2, int slot = kTestSlot);
// A trace's opening (stopping false) or closing set-up.
AdapterFailure SetUpCard(bool stopping);

// A frame of `length` bytes whose bytes follow from `seed`.
std::vector<uint8_t> TestFrame(uint32_t length, uint8_t seed);
// Frames that reach the card back to back, before the processor takes the
// interrupt of the first: then the interrupts.
void Burst(const std::vector<std::vector<uint8_t>>& frames, bool crcError = false);
// One frame as the wire gives it, then its interrupt.
bool PutFrame(const std::vector<uint8_t>& frame, bool crcError = false);

// A word of the card's window at a driver offset, read through the memory
// the card maps (segment 0xC400 unless told).
uint16_t WindowWord(uint16_t offset, uint16_t segment = 0xC400);
void SetWindowWord(uint16_t offset, uint16_t value, uint16_t segment = 0xC400);
