// The number a stored frame is shown with: its place from the oldest
// frame, which is 0.
#pragma once

#include <cstdint>

// The number of the record at pool index `index` (below allocatedCount),
// from the pool's counters: the index itself until the pool first wraps,
// then counted from nextIndex, where the oldest frame is.
uint16_t FrameNumber(uint16_t index);
