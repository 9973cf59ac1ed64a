// The simulated segment's traffic as the feed of the emulated card's wire:
// the same seeded frames at the same times, from the start at every start
// of the card's receiver.
#pragma once

#include "platform/machine/wire.h"

extern const WireFeed simulatedWireFeed;
