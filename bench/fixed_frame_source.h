// A frame source for the benchmarks of the receive path, and the pool it
// fills: no thread and no device of its own (the benchmark delivers
// through the upcall itself); every frame it copies out is the same bytes.
#pragma once

#include <cstdint>

// The source selected as the adapter driver; `frame` (at least as long as
// any frame delivered) stays the benchmark's.
void SelectFixedFrameSource(const uint8_t* frame);

// A pool of every record the frame table holds, at frame size `length`,
// the receive ring for it, no filter, and the source above selected.
void SetUpFixedFramePool(const uint8_t* frame, uint16_t length);
