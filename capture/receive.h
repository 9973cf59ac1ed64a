// The receive side of the ring and the tracing loop's half of it: the
// upcall a frame source calls once per frame, and the move of waiting
// frames into the pool.
#pragma once

#include <cstdint>

// Copies the frame into the slot at the write index, asks the triggers and
// trace filters, and publishes it. Runs on the source's delivery thread
// with the interrupt gate held.
void ReceiveUpcall(uint16_t accumulator, uint16_t length, uint8_t flag);

// Frames the source lost before the ring: charged to the slot at the write
// index, so they count as missed and mark the break. Gate held.
void ReceiveFramesLost(uint32_t count);
bool RingHasRoom();

// Moves every frame waiting in the ring into the pool, stamped with one
// reading of the clock. Returns false when the pool became full with
// wrapping off (the trace must stop); *moved counts the frames moved.
bool TakeWaitingFrames(uint32_t* moved);

bool RingHoldsFrames();

// Waits up to the given time for a frame to arrive in an empty ring.
void WaitForFrame(long nanoseconds);

// While frames are flowing the ring is looked at again at once instead of
// waited on: waking a sleeping thread takes longer than a busy segment
// needs to fill 24 slots. A stream counts as flowing for this long after
// its last frame.
constexpr long kFlowingNanoseconds = 50000;
// Notes that frames were just taken; true while the stream still counts as
// flowing (then the caller looks again without waiting).
void NoteFramesTaken();
bool FramesFlowing();

// Empties the ring's indices: before a trace and after it.
void ResetRingIndices();
// Forgets the frames the ring lost after its last kept frame: a trace that
// stopped with the ring full leaves counts in its slots that would
// otherwise be charged to the next trace. Called while nothing is delivered.
void ForgetRingLosses();
void DiscardWaitingFrames();
