// A capture file or a live interface as the feed of the emulated card's
// wire (`--adapter emulated`): the frames reach the card as they would
// reach its connector, and nothing holds one back for the receive ring.
#pragma once

#include <cstddef>

#include "platform/machine/wire.h"

// The file is replayed from its start at every start of the card's
// receiver, at the pace of its time stamps (the wire's speed 1) or as fast
// as the wire goes (speed 0).
extern const WireFeed replayWireFeed;
void SetReplayWireFile(const char* path);

// Frames as the interface sees them, at once. The interface is opened at
// the wire's first start and kept open while it works. Its kernel buffer
// is the slack in front of the card: the frames the kernel drops count as
// missed, and those still waiting there when the receiver stops are the
// stopped trace's backlog (WireBacklogAtStop).
extern const WireFeed liveWireFeed;
void SetLiveWireInterface(const char* name);

// Opens the feed's file or interface now, while the program still holds
// the privileges to: the file is then read through the descriptor kept
// from here, and the interface's handle serves every start of the wire
// until it fails. True for any other feed; false with a message when it
// cannot be opened.
bool OpenWireSourceNow(const WireFeed* feed, char* message, size_t size);
