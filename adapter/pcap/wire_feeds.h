// A capture file or a live interface as the feed of the emulated card's
// wire (`--adapter emulated`): the frames reach the card as they would
// reach its connector, and nothing holds one back for the receive ring.
#pragma once

#include "platform/machine/wire.h"

// The file is replayed from its start at every start of the card's
// receiver, at the pace of its time stamps (the wire's speed 1) or as fast
// as the wire goes (speed 0).
extern const WireFeed replayWireFeed;
void SetReplayWireFile(const char* path);

// Frames as the interface sees them, at once.
extern const WireFeed liveWireFeed;
void SetLiveWireInterface(const char* name);
