// The receive side of the ring and the tracing loop's half of it: the
// upcall a frame source calls once per frame, and the move of waiting
// frames into the pool.
#pragma once

#include <cstdint>

// Copies the frame into the slot at the write index, writes the record's
// header there (length, marks, time stamp), asks the triggers and trace
// filters, and publishes it; once the end trigger has fired it keeps
// nothing more. Runs on the source's delivery thread with the interrupt
// gate held.
void ReceiveUpcall(uint16_t accumulator, uint16_t length, uint8_t flag);

// Frames the source lost before the ring: charged to the slot at the write
// index, so they count as missed and mark the break. Gate held.
void ReceiveFramesLost(uint32_t count);
bool RingHasRoom();

// A source delivering several frames in one holding of the gate brackets
// them with these: the clock is read once, at the start, and every frame
// of the batch carries that time. The frame is thus stamped before the
// tracing loop takes it, never after. Outside a batch the upcall reads the
// clock for each frame. Gate held.
void ReceiveBatchBegins();
void ReceiveBatchEnds();

// The time stamp of the frame the source delivers next (seconds and
// microseconds since the epoch): the frame's record carries its local time
// of day, cut to the hundredth as a capture file's conversion cuts it, in
// place of the clock's. A source that calls it once calls it before every
// frame of the trace. Gate held.
void ReceiveFrameTime(int64_t seconds, int64_t microseconds);

// The delivery thread's wait, without the gate, for the tracing loop to
// take frames out of a full ring: it gives the processor up a few times
// first (a tracing loop on the same processor then runs at once) and then
// sleeps until the tracing loop rings or the time is up.
void WaitForRoom(long nanoseconds);
// True while a source sleeps in WaitForRoom.
bool SourceWaitsForRoom();
// A source between its bursts: LookAgainAtOnce is false meanwhile.
void ReceiveSourceWaits(bool waiting);

// The frame size once the pool is set up (0 before): a source need not
// hold more of each frame than this.
uint16_t ReceiveBytesKept();

// Moves every frame waiting in the ring into the pool: each buffer changes
// places with the pool record at nextIndex and the index moves on; the
// receive side wrote the header already. Rings for a source waiting for
// room. Returns false when the pool became full with wrapping off (the
// trace must stop); *moved counts the frames moved.
bool TakeWaitingFrames(uint32_t* moved);
// The same, moving at most `limit` frames: the rest stay in the ring.
bool TakeWaitingFramesUpTo(uint32_t limit, uint32_t* moved);

bool RingHoldsFrames();

// Waits up to the given time for a frame to arrive in an empty ring.
void WaitForFrame(long nanoseconds);
// How long a loop waits at a time on a quiet segment. A frame rings the
// doorbell whatever the limit: it bounds only how late the loop sees what
// rings no bell (a key, a stop, the source's end), and the wake-ups it
// costs are what an idle trace costs.
constexpr long kQuietWaitNanoseconds = 5000000;

// While frames are flowing the ring is looked at again at once instead of
// waited on: waking a sleeping thread takes longer than a busy segment
// needs to fill 24 slots. A stream counts as flowing for a few empty looks
// after its last frame and then for about this long.
constexpr long kFlowingNanoseconds = 50000;
// Notes that `moved` frames were just taken. FramesFlowing counts an empty
// look and is true while the stream still counts as flowing (then the
// caller looks again without waiting); a stream whose frames come one at a
// time after quiet spells never counts as flowing.
void NoteFramesTaken(uint32_t moved);
bool FramesFlowing();
// What the tracing loop asks when it found the ring empty: true when it
// should look again at once, which is while the stream flows (a bounded
// time) and the source is not waiting between bursts. It gives the processor up once before it answers true, so that a
// source on the same processor, just woken for room, runs at once instead
// of waiting for the loop's time slice to end. A loop that slept instead
// would have to be woken for the very next frame.
bool LookAgainAtOnce();

// Empties the ring's indices: before a trace and after it.
void ResetRingIndices();
// Forgets the frames the ring lost after its last kept frame: a trace that
// stopped with the ring full leaves counts in its slots that would
// otherwise be charged to the next trace. The count of rejected frames
// starts again too. Called while nothing is delivered.
void ForgetRingLosses();

// Frames the trace filters and triggers rejected since ForgetRingLosses: a
// count of the receive side, read while it runs only as a progress figure.
uint32_t FramesRejected();
// Frames in the ring not yet taken, and the frames lost before the ring
// that no taken frame has been charged with yet: what a stop leaves. Read
// once the source is closed.
uint32_t FramesWaiting();
uint64_t RingLossesPending();
void DiscardWaitingFrames();
