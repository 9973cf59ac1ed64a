// A frame source for the benchmarks of the receive path: no thread and no
// device of its own (the benchmark delivers through the upcall itself);
// every frame it copies out is the same bytes.
#pragma once

#include <cstdint>

// The source selected as the adapter driver; `frame` (at least as long as
// any frame delivered) stays the benchmark's.
void SelectFixedFrameSource(const uint8_t* frame);
