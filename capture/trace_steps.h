// The parts of a trace without its screen: the set-up before the source
// opens, one step of the tracing loop and the stop sequence. The Xecute
// menu's Trace and the headless record run the same steps.
#pragma once

#include <cstdint>

struct AdapterFailure;

// Arms the triggers, empties the ring and its counts and opens the source
// for delivery into the ring. false with the failure filled in; the ring
// is empty again then.
bool OpenTrace(AdapterFailure* failure);

enum class TraceStep {
    Took,         // frames moved into the pool
    Again,        // nothing moved; the stream flows or the ring still holds frames: step again at once
    Idle,         // the ring is empty and quiet: the caller may wait (WaitForFrame) or look at keys
    PoolFull,     // the pool became full with wrapping off
    EndTrigger,   // the end trigger fired: the frames up to its own were taken
    SourceEnded,  // the source delivers nothing more and everything it delivered was taken
};

// Lets a source that delivers on the loop's own thread (a file replayed
// at top speed) fill the ring; nothing for any other source. StepTrace
// calls it when it finds the ring empty.
void PollSource();

// One pass of the loop: moves up to `limit` waiting frames (*moved says
// how many), or says why it moved none.
TraceStep StepTrace(uint32_t limit, uint32_t* moved);

// What a trace's frames came to, once it has stopped: every frame the
// source delivered or lost is one of stored, missed, rejected and discarded.
struct TraceCounts {
    uint64_t stored;     // moved into the pool since Bufclear
    uint64_t missed;     // no ring slot, or lost before the ring
    uint32_t rejected;   // turned away by the trace filters and triggers
    uint32_t discarded;  // still in the ring at the stop
    uint64_t Received() const { return stored + missed + rejected + discarded; }
};

// The stop: the source back to idle, the frames left in the ring counted
// (into lastTraceCounts, and *counts when given) and dropped, the base
// time, the break mark on the newest frame and the held frames. false when
// closing the source failed (the failure filled in).
bool CloseTrace(AdapterFailure* failure, TraceCounts* counts);

// The counts of the trace that stopped last, the screen's Trace as well as
// record's: the frames left in the ring at a stop are dropped, and only
// this keeps their number.
extern TraceCounts lastTraceCounts;
