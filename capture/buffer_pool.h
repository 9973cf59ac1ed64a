// The buffer pool: up to 10000 fixed-size records in far memory, reached
// only through the frame table, and the counters that say where the next
// frame goes, whether the pool has wrapped and which frames it holds.
#pragma once

#include <array>
#include <cstdint>

#include "capture/frame_record.h"
#include "platform/os.h"

constexpr uint16_t kMaxFrames = 10000;
constexpr uint16_t kMinFrameSize = 20;
constexpr uint16_t kMaxFrameSize = 1514;
constexpr uint16_t kDefaultFrameSize = 32;
constexpr uint16_t kRecordHeaderSize = 8;
constexpr int32_t kMeasureBlock = 1024;
constexpr int32_t kFarReserve = 30720;  // kept back for everything else

struct FrameTime {
    uint8_t hour, minute, second, hundredths;
};

struct BufferPool {
    uint16_t frameSize;        // bytes of each frame kept, 20..1514
    uint16_t recordSize;       // frameSize + 8
    uint16_t allocatedCount;   // records in the pool
    uint16_t nextIndex;        // where the next frame goes; frames held while not wrapped
    bool notWrapped;           // from Bufclear until the pool first wraps
    uint32_t earlierPasses;    // frames stored in earlier passes over the pool
    uint8_t wrapEnabled;       // 0: tracing stops when the pool is full
    uint16_t oldestIndex;      // set by UpdateHeldFrames
    uint16_t heldCount;        // set by UpdateHeldFrames
    FrameTime baseTime;        // the first frame stored since Bufclear
    int32_t farMemoryAvailable;
    uint32_t framesMissed;     // frames the receive ring had no room for
};

extern BufferPool bufferPool;
extern FrameRecord* FrameTable[kMaxFrames];

// How many bytes of each record's frame its source captured, beside the
// frame table: a capture made with a short snapshot holds fewer bytes than
// the frame size and the frame's length would say, and the record's own
// layout, which is the buffer-pool file's, has no field for it. Whoever
// puts a frame into a record sets its entry (kAllCaptured for a source that
// holds every byte: the card, the simulated segment, a buffer-pool file).
extern std::array<uint16_t, kMaxFrames> FrameCaptured;
// The frame bytes the record at `index` holds: the first
// min(length, frameSize, captured). Nothing past them is shown, matched,
// dumped or written out as the frame's.
uint16_t PoolHeldBytes(uint16_t index);

// The local date of the first frame stored since Bufclear, when its source
// stamped it (a live interface, a capture file or stream): the pool's
// capture date. Not known for frames the receive side stamped with its
// clock (the card, the simulated segment), whose date is the day's.
struct PoolDate {
    bool known;
    OsDate date;
};
extern PoolDate stampedPoolDate;

// Called whenever Bufclear has emptied the pool, so that views of the pool
// above this layer forget what they showed. Start-up fills it.
extern void (*poolClearedHook)();

void Bufclear();
void UpdateHeldFrames();
void SaveBaseTime();

// Holds 1024-byte blocks of far memory in the frame table until none is
// left or 10000 are held, and sets farMemoryAvailable from their number.
void MeasureFarMemory();
void ReleaseMeasuringBlocks();

// How many records the pool aims for: what far memory holds after the
// receive ring, or 10000 when that is out of range, not even one record or
// more than 10000 (so that too little memory runs out while allocating and
// stops the program).
uint16_t PoolTargetCount(int32_t farMemoryAvailable, uint16_t recordSize);

// The pool without the screen: the ring and 10000 records of frameSize
// bytes, or with a far-memory budget as many as start-up's measure of it
// gives (10000 at most); the pool empty. false when memory runs out on the way
// (the records obtained so far stay counted, for FreeBufferPool). At most
// `mostRecords` records; with `pools` of 2 the memory is to hold two pools
// of the records found (the second a SparePool): without a budget each
// has its records, with one each gets half of what the budget leaves after
// the ring.
bool SizePoolWithoutScreen(uint16_t frameSize, uint16_t mostRecords = kMaxFrames, uint16_t pools = 1);

// The frame size an answer to the frame-size prompt gives.
uint16_t FrameSizeFromAnswer(const char* answer);

// Gives back every record and ring buffer. The program keeps its pool to
// the end; tests that start the program again use this between runs.
void FreeBufferPool();

// The record of display position `position` (0 = the oldest held frame).
uint16_t DisplayIndex(uint16_t position);

// The pool's records in the ring's order: the last record is followed by
// the first. Every walk over the held frames steps with these and ends at
// the newest frame, so that it ends within one lap wherever it starts.
uint16_t PoolFollowing(uint16_t index);
uint16_t PoolPreceding(uint16_t index);
// The newest held frame is the record before nextIndex in the ring's order,
// whatever nextIndex is: once the last record has taken a frame, nextIndex
// is 0 (wrapping on) or allocatedCount (wrapping off), and the newest frame
// is the last record either way. With nothing stored yet it is still the
// record before nextIndex: the last record of an empty pool.
uint16_t NewestIndex();
bool IsNewest(uint16_t index);
