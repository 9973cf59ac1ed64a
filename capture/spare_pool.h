// A second pool's records beside the trace's: while another thread saves
// the records of a full pool, the trace goes on into these. Records change
// places by their pointers in the frame table, never by their bytes.
#pragma once

#include <array>
#include <cstdint>

#include "capture/buffer_pool.h"

struct SparePool {
    FrameRecord* records[kMaxFrames];
    std::array<uint16_t, kMaxFrames> captured;
    uint16_t count;  // records held, as many as the pool's
};

// As many records as the pool has, of its record size, from far memory;
// false when memory runs out (those obtained stay counted, for
// FreeSparePool).
bool AllocateSparePool(SparePool* spare);
void FreeSparePool(SparePool* spare);

// The frame table's first `count` records and their captured counts
// change places with the spare's: the spare then holds the pool's frames,
// and the pool fresh records.
void ExchangeWithSpare(SparePool* spare, uint16_t count);
