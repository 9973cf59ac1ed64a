// The soak's frames: each one says which it is and whether it arrived
// whole. Its sequence number stands after the type and again in its last
// 8 bytes, and a checksum of every byte of the frame (its own field read
// as zero) follows the first number, so a frame cut, shifted, padded or
// mixed with another one's bytes is told from the frame that was sent.
// Lengths run from 60 to 1514 as the numbers go, so a pool at frame size
// 1514 keeps every frame whole.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kSoakShortest = 60;
constexpr uint32_t kSoakLongest = 1514;

// Writes frame `sequence` into `bytes` (room for kSoakLongest) and returns
// its length.
uint32_t MakeSoakFrame(uint64_t sequence, uint8_t* bytes);

// True when the `length` bytes are a whole soak frame; its number goes to
// *sequence.
bool ReadSoakFrame(const uint8_t* bytes, uint32_t length, uint64_t* sequence);
