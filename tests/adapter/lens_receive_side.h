// The program's own receive side for the source tests: the receive ring,
// the upcall and the tracing loop's moves into a wrapping pool, as a trace
// runs them, with this thread playing the tracing loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "capture/frame_record.h"

// A wrapping pool of `records` records of `frameSize` bytes, an empty ring
// and no filtering; receiveSide holds the program's own calls.
void SetUpLensPool(uint16_t records, uint16_t frameSize);
void FreeLensPool();

// Frames stored so far (every pass over the pool) and frames missed.
uint64_t LensStored();
uint64_t LensMissed();

// Plays the tracing loop until `done` is true or the time is up; false on
// the time.
bool RunLensTracingLoop(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// The records the pool holds, oldest first, copied.
std::vector<std::vector<uint8_t>> LensHeldRecords();
