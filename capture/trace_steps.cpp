#include "capture/trace_steps.h"

#include <atomic>

#include "adapter/adapter.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "filters/filter_table.h"
#include "filters/frame_accept.h"
#include "platform/interrupt_gate.h"

bool OpenTrace(AdapterFailure* failure) {
    ArmTriggers();
    ResetRingIndices();
    ForgetRingLosses();   // each trace counts only what it lost itself
    ClearLocateMemory();  // the pool's contents are about to change
    if (AdapterSetUp(false, ReceiveUpcall, failure)) return true;
    DiscardWaitingFrames();
    return false;
}

namespace {
// The receive side sets endFired while it still holds the gate for the
// trigger's frame and publishes that frame before letting the gate go;
// after it, it keeps nothing. Once through the gate, then, the ring holds
// everything the trace is still to store, the trigger's frame last.
TraceStep TakeTheLastFrames(uint32_t limit, uint32_t* moved) {
    { InterruptsDisabled gate; }
    if (RingHoldsFrames()) TakeWaitingFramesUpTo(limit, moved);
    return TraceStep::EndTrigger;
}
}  // namespace

void PollSource() {
    if (adapterDriver != nullptr && adapterDriver->PollReceived != nullptr) adapterDriver->PollReceived();
}

TraceStep StepTrace(uint32_t limit, uint32_t* moved) {
    *moved = 0;
    if (endFired.load(std::memory_order_acquire) != 0) return TakeTheLastFrames(limit, moved);
    if (!RingHoldsFrames()) PollSource();
    if (RingHoldsFrames()) {
        bool goOn = TakeWaitingFramesUpTo(limit, moved);
        NoteFramesTaken(*moved);
        return goOn ? TraceStep::Took : TraceStep::PoolFull;
    }
    if (LookAgainAtOnce()) return TraceStep::Again;  // a burst goes on: look again soon
    // The source delivers nothing more: what it delivered before is taken
    // first (the report follows its last frame).
    if (DeliveryFailed()) return RingHoldsFrames() ? TraceStep::Again : TraceStep::SourceEnded;
    return TraceStep::Idle;
}

TraceCounts lastTraceCounts = {};

bool CloseTrace(AdapterFailure* failure, TraceCounts* counts) {
    bool closed = AdapterSetUp(true, ReceiveUpcall, failure);
    lastTraceCounts.stored = static_cast<uint64_t>(bufferPool.earlierPasses) + bufferPool.nextIndex;
    lastTraceCounts.missed = bufferPool.framesMissed + RingLossesPending();
    lastTraceCounts.rejected = FramesRejected();
    lastTraceCounts.discarded = FramesWaiting();
    if (counts != nullptr) *counts = lastTraceCounts;
    DiscardWaitingFrames();
    if (bufferPool.notWrapped) SaveBaseTime();
    FrameTable[NewestIndex()]->marks |= MARK_BREAK;
    UpdateHeldFrames();
    return closed;
}
