// The segment the card is on: the frames that arrive at its connector. A
// feed supplies them (the simulated traffic, a capture file, a live
// interface); the wire runs on a thread of its own and paces them by their
// times. It hands each frame to the card while it holds the interrupt gate,
// lets go of the gate, and only then lets the processor take the card's
// interrupt, on the same thread. The processor answers a while after the
// line rose (the machine's interrupt latency, in the segment's time), so
// the frames that arrive meanwhile, or while it serves the card, wait in
// the card and one interrupt takes them; at top speed it answers every
// frame. While the card's receiver is off the wire waits (it never spins);
// each time the receiver starts, the feed starts from its beginning again.
// Nothing holds a frame back: a frame the card has no room for is lost, as
// on a real segment.
#pragma once

#include <cstdint>

constexpr uint32_t kWireMaxFrame = 65535;

struct WireFrame {
    uint64_t microseconds;  // when it arrives, from the feed's start
    uint32_t length;        // destination address to the end of the data, no FCS
    bool crcError;          // damaged on the wire
    uint8_t bytes[kWireMaxFrame];
};

enum WireNext {
    WIRE_FRAME,  // `frame` is filled
    WIRE_QUIET,  // nothing yet: ask again (the feed waited a little, if it might)
    WIRE_END,    // the feed has no more frames
};

// What a feed still held when the card's receiver stopped: frames that had
// reached it and waited for the wire (a live interface's kernel queue),
// and frames it lost before them that it had not yet told of.
struct WireBacklog {
    uint64_t queued;
    uint64_t lost;
};

struct WireFeed {
    // Back to the first frame; false when the feed cannot start (a file
    // that went away).
    bool (*start)();
    // The next frame. With `mayWait` a feed that has none ready yet may
    // wait a little for one (an idle wire then costs no processor); without
    // it, it says so at once: the wire asks that way while the processor
    // has yet to answer the card, whose interrupt must not wait for a
    // frame that is not there.
    WireNext (*next)(WireFrame* frame, bool mayWait);
    // Why the feed could not start or stopped early ("" when it has not).
    const char* (*failure)();
    // At each stop of the receiver: drops what waits and says how much it
    // was. nullptr for a feed that holds nothing back (its frames come
    // when they are asked for).
    WireBacklog (*stopped)();
};

// What the wire tells of its feed, on its own thread and without the gate:
// "" when a run of the feed starts, the feed's failure text when it could
// not start or ended early on a failure (a file damaged part way, an
// interface that could not be opened). Set while the wire is stopped.
extern void (*wireFeedReport)(const char* text);

// A descriptor that is readable while the wire has a change to see to (a
// stop, a start or stop of the receiver, an interrupt to take): a feed
// that waits for its source in poll() when asked with `mayWait` watches it
// too, so that its wait may be long and still end at once. -1 until the
// wire first starts.
int WireAttentionDescriptor();

// The feed the wire carries; nullptr for a silent wire.
void SetWireFeed(const WireFeed* feed);
// How much faster than their times frames arrive; 0 is as fast as the wire
// can go. Read when the receiver starts.
void SetWireSpeed(double factor);
// The factor as last set: a feed that passes over frames of its own keeps
// the pace the wire would have kept them at.
double WireSpeed();

// Starts the wire's thread (once); program end stops and joins it.
void StartWire();
// Stops and joins the thread; never with the gate held.
void StopWire();

// Frames the wire handed to the card, and those the card could not take
// (its receiver was off, or it had no room): for tests and benchmarks.
struct WireCounts {
    uint64_t offered;
    uint64_t refused;
};
WireCounts WireCounters();

// The feed's backlog at the receiver's last stop by the program, once the
// wire's thread has dealt with that stop (waited for, up to a second): the
// frames a trace's count still lacks. Nothing while the wire is stopped.
WireBacklog WireBacklogAtStop();
bool WireFeedEnded();

// Without the thread: one frame to the card as the wire gives it (gate
// taken and let go), then the interrupts it raised. For tests that step.
bool WirePutFrame(const uint8_t* bytes, uint32_t length, bool crcError);
