// The simulated segment: a seeded, deterministic stream of realistic LAN
// traffic behind the adapter boundary, the program's default frame source.
#pragma once

#include "adapter/adapter.h"

extern const AdapterDriver simulatedSegmentDriver;

// How much faster than the wire the frames are paced: 1 is the segment's
// own pace. Read when the receiver starts; tests raise it to get through
// more traffic in less time.
extern double simulatedSpeedFactor;
