// A buffer pool for the fuzz targets, laid into bufferPool and FrameTable
// as start-up lays the program's, but with every record its own allocation
// of exactly frameSize + 8 bytes: AddressSanitizer then stops a read or a
// write past any record's end, which one block of records would hide.
#pragma once

#include <cstdint>

constexpr uint8_t kExactPoolStale = 0xEE;  // what a record holds before a frame is put in it

// `count` records (at least 1) of `frameSize` bytes, each filled with
// kExactPoolStale, every frame counted as wholly captured; the pool empty
// (Bufclear), wrapping when `wrap` is set. Any pool made before is freed.
void MakeExactPool(uint16_t frameSize, uint16_t count, bool wrap);
void FreeExactPool();

// Reads every byte of every held frame as PoolHeldBytes counts them and
// stops the run when the pool's counters or a held count are impossible:
// a reader that believes a length past its record stops here at the latest.
void TouchHeldFrames();
