// The emulated machine's memory above the programs: the ranges that
// adapter cards map their RAM into (a window of the card's shared memory
// appears at a physical address its slot configuration chose). Real mode
// addresses are segment * 16 + offset.
#pragma once

#include <cstdint>

// Maps `size` bytes at `bytes` to the physical address `physical`; a
// second mapping with the same bytes moves it. Unmapping makes the range
// read as nothing again.
void MapMemory(uint8_t* bytes, uint32_t physical, uint32_t size);
void UnmapMemory(uint8_t* bytes);

// The host address of `length` bytes at segment:offset, or nullptr when
// any of them is not mapped memory.
uint8_t* FarMemory(uint16_t segment, uint16_t offset, uint32_t length);
