// The soak's feed on the emulated card's wire: soak frames numbered on
// from one trace to the next, as fast as the wire goes. The numbers tell
// every frame the card was given apart, so those the pool misses show as
// gaps.
#pragma once

#include <cstdint>

#include "platform/machine/wire.h"

extern const WireFeed soakCardFeed;

// The number the feed gives its next frame. Read while the card's
// receiver is off and its stop settled (WireBacklogAtStop), it is the
// first number of the next trace.
uint64_t SoakCardNextSequence();
