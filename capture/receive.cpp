#include "capture/receive.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>

#include "adapter/adapter.h"
#include "capture/buffer_pool.h"
#include "capture/rx_ring.h"
#include "filters/frame_accept.h"
#include "filters/filter_table.h"
#include "platform/doorbell.h"
#include "platform/os.h"

// The receive side's state, each bell, and the tracing loop's state sit on
// cache lines of their own: a line that one side writes for every frame or
// batch and the other reads for every frame would travel between their
// processors each time.
namespace {
alignas(64) Doorbell frameBell;  // rung by the receive side for a tracing loop waiting for a frame
alignas(64) Doorbell roomBell;   // rung by the tracing loop for a source waiting for room
uint8_t discardScratch[4];
// Frames the trace filters and triggers turned away this trace: written by
// the receive side only, read by the tracing loop for its progress.
alignas(64) std::atomic<uint32_t> rejectedFrames{0};

// A source waiting for room looks again this often with only a pause
// between (a tracing loop on another processor takes a batch in less),
// unless its thread may run on one processor only, where that would only
// keep the tracing loop off it; then it gives the processor up this often
// before it sleeps: enough for a tracing loop on another processor to
// empty the ring many times over, and on the same processor to run at once.
constexpr int kRoomPauses = 32;
constexpr int kRoomYields = 64;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The receive side's reading of the clock for the batch being delivered,
// taken at its start, and the time the source gave for the frame it is
// delivering. Touched only with the gate held, except `firstDate`, which
// the tracing loop reads once the frame it came with is published.
struct BatchStamp {
    bool open;
    OsTime time;
};
struct SourceStamp {
    bool given;      // the source stamps its frames: this trace's frames carry `time`
    bool firstKept;  // `firstDate` is the date of the trace's first published frame
    int64_t second;  // of the last stamp, whose date and time of day are kept
    OsTime time;
    OsDate date;
    OsDate firstDate;
};
alignas(64) BatchStamp batch = {false, {}};
alignas(64) SourceStamp stamp = {false, false, 0, {}, {}, {}};

uint16_t NextSlot(uint16_t slot) { return static_cast<uint16_t>((slot + 1) % kRingSlots); }

// The ring is full when the slot after the write index is the read index;
// the read index is looked at again only when the last look says full.
bool RingFullAfter(uint16_t next) {
    if (next != rxRing.readSeen) return false;
    rxRing.readSeen = rxRing.readIndex.load(std::memory_order_acquire);
    return next == rxRing.readSeen;
}

// A source about to sleep for room looks at the read index once more after
// it has announced the wait. The read index is stored before the bell looks
// for a sleeper, both in the single total order: one of the two sees the
// other, and no wake-up is lost.
bool RingStillFull() {
    uint16_t next = NextSlot(rxRing.writeIndex.load(std::memory_order_relaxed));
    return next == rxRing.readIndex.load(std::memory_order_seq_cst);
}

// The header as the pool keeps it; MARK_APPEAR is cleared here.
void WriteHeader(FrameRecord* record, uint16_t length, uint8_t marks) {
    OsTime now;
    if (stamp.given) {
        now = stamp.time;
    } else if (batch.open) {
        now = batch.time;
    } else {
        OsGetTime(&now);
    }
    record->hour = now.hour;
    record->minute = now.minute;
    record->second = now.second;
    record->hundredths = now.hundredths;
    SetRecordLength(record, length);
    record->marks = marks;
    record->reserved = 0;
}

void CountRejected() {
    rejectedFrames.store(rejectedFrames.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
}  // namespace

void ReceiveUpcall(uint16_t, uint16_t length, uint8_t) {
    uint16_t w = rxRing.writeIndex.load(std::memory_order_relaxed);
    uint16_t next = NextSlot(w);
    uint8_t flags = static_cast<uint8_t>(rxRing.copyFlags & 0xFF);
    // Once the end trigger has fired nothing more is kept, full ring or
    // not: the ring then holds the trace's last frames, the trigger's own
    // the newest of them.
    if (filteringActive != 0 && endFired.load(std::memory_order_relaxed) != 0) {
        adapterDriver->CopyReceived(0, discardScratch, flags);
        CountRejected();
        return;
    }
    if (RingFullAfter(next)) {
        ++rxRing.slotDropped[w];
        adapterDriver->CopyReceived(0, discardScratch, flags);
        return;
    }
    uint16_t held = length < rxRing.frameSize ? length : rxRing.frameSize;
    FrameRecord* record = rxRing.slots[w];
    adapterDriver->CopyReceived(held, RecordData(record), flags);
    uint16_t captured = kAllCaptured;
    if (adapterDriver->CapturedBytes != nullptr) {
        uint16_t got = adapterDriver->CapturedBytes();
        if (got < held) held = captured = got;
    }
    // Stored only when it changes, so that a stream of whole frames leaves
    // the line the tracing loop reads it from alone.
    if (rxRing.slotCaptured[w] != captured) rxRing.slotCaptured[w] = captured;
    // Frames lost while this slot was the write index were lost just
    // before this frame.
    WriteHeader(record, length, rxRing.slotDropped[w] != 0 ? MARK_BREAK : 0);
    // The filters see the frame just copied, as far as it was captured.
    if (filteringActive != 0 && FrameAccept(RecordBytes(record), held) == 0) {
        CountRejected();
        return;
    }
    if (stamp.given && !stamp.firstKept) {
        stamp.firstDate = stamp.date;
        stamp.firstKept = true;
    }
    rxRing.writeIndex.store(next, std::memory_order_release);
    DoorbellRing(&frameBell);
}

void ReceiveFramesLost(uint32_t count) {
    rxRing.slotDropped[rxRing.writeIndex.load(std::memory_order_relaxed)] += count;
}

bool RingHasRoom() { return !RingFullAfter(NextSlot(rxRing.writeIndex.load(std::memory_order_relaxed))); }

// A source that stamps its frames has no use for the clock: it is read
// only until the trace's first stamp came.
void ReceiveBatchBegins() {
    if (!stamp.given) OsGetTime(&batch.time);
    batch.open = true;
}

// Frames come many to a second: within the last one only the hundredths
// change.
void ReceiveFrameTime(int64_t seconds, int64_t microseconds) {
    if (stamp.given && seconds == stamp.second) {
        stamp.time.hundredths = OsStampHundredths(microseconds);
        return;
    }
    OsStampTime(seconds, microseconds, &stamp.date, &stamp.time);
    stamp.second = seconds;
    stamp.given = true;
}

void ReceiveBatchEnds() { batch.open = false; }

namespace {
// Asked once by each delivery thread.
bool OnOneProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) == 1;
}
}  // namespace

void WaitForRoom(long nanoseconds) {
    thread_local const int pauses = OnOneProcessor() ? 0 : kRoomPauses;
    for (int i = 0; i < pauses; ++i) {
        if (RingHasRoom()) return;
        CpuRelax();
    }
    for (int i = 0; i < kRoomYields; ++i) {
        if (RingHasRoom()) return;
        sched_yield();
    }
    DoorbellWait(&roomBell, nanoseconds, RingStillFull);
}

bool SourceWaitsForRoom() { return roomBell.waiting.load(std::memory_order_relaxed); }

uint16_t ReceiveBytesKept() { return bufferPool.allocatedCount != 0 ? bufferPool.frameSize : 0; }

bool RingHoldsFrames() {
    return rxRing.readIndex.load(std::memory_order_relaxed) != rxRing.writeIndex.load(std::memory_order_acquire);
}

namespace {
// The pool record at nextIndex and the ring buffer holding the frame change
// places; the frame is never copied again. The count of frames lost before
// it is charged here; its slot is free again only once the read index
// moves past it.
void MoveFrame(uint16_t slot, uint16_t index) {
    std::swap(rxRing.slots[slot], FrameTable[index]);
    FrameCaptured[index] = rxRing.slotCaptured[slot];
    uint32_t dropped = rxRing.slotDropped[slot];
    if (dropped == 0) return;
    bufferPool.framesMissed += dropped;
    rxRing.slotDropped[slot] = 0;
}

// Moves the frames from *r up to the write index, advancing *r; false when
// the pool became full with wrapping off. The pool's next index is kept
// here and stored once: the receive side reads the frame size, which
// shares the pool's cache line.
bool MoveWaitingFrames(uint16_t* r, uint32_t limit, uint32_t* moved) {
    uint16_t w = rxRing.writeIndex.load(std::memory_order_acquire);
    uint16_t next = bufferPool.nextIndex;
    bool goOn = true;
    while (*r != w && *moved < limit) {
        MoveFrame(*r, next);
        *r = NextSlot(*r);
        ++*moved;
        if (++next < bufferPool.allocatedCount) continue;
        if (bufferPool.wrapEnabled == 0) {  // full: the trace stops
            goOn = false;
            break;
        }
        bufferPool.earlierPasses += bufferPool.allocatedCount;
        bufferPool.nextIndex = 0;
        if (bufferPool.notWrapped) SaveBaseTime();
        bufferPool.notWrapped = false;
        next = 0;
    }
    bufferPool.nextIndex = next;
    return goOn;
}

}  // namespace

bool TakeWaitingFrames(uint32_t* moved) { return TakeWaitingFramesUpTo(UINT32_MAX, moved); }

bool TakeWaitingFramesUpTo(uint32_t limit, uint32_t* moved) {
    *moved = 0;
    uint16_t r = rxRing.readIndex.load(std::memory_order_relaxed);
    bool poolEmpty = bufferPool.nextIndex == 0 && bufferPool.notWrapped && bufferPool.earlierPasses == 0;
    bool goOn = MoveWaitingFrames(&r, limit, moved);
    if (*moved == 0) return goOn;
    // The first frame stored since Bufclear is the first this trace
    // published: its source's date, if it gave one, is the pool's.
    if (poolEmpty && stamp.firstKept) stampedPoolDate = {true, stamp.firstDate};
    // One store for the batch: the receive side's line is taken once. A
    // source can sleep for room only on a full ring; when this batch found
    // the ring full, the store is ordered before the bell's look for a
    // sleeper (a full barrier, too dear for every batch). Otherwise any
    // source that found the ring full since left frames in it, and the next
    // batch sees it waiting.
    if (*moved == kRingSlots - 1) {
        rxRing.readIndex.store(r, std::memory_order_seq_cst);
        DoorbellRing(&roomBell);
    } else {
        rxRing.readIndex.store(r, std::memory_order_release);
        if (SourceWaitsForRoom()) DoorbellRing(&roomBell);
    }
    return goOn;
}

namespace {
// Looks that found the ring empty since frames were last taken. A busy
// stream leaves the ring empty for a few looks at a time: the clock is read
// only from the kFreeLooks-th look on, once per kFreeLooks looks.
constexpr uint32_t kFreeLooks = 16;
struct QuietLooks {
    uint32_t emptyLooks;
    bool over;    // the stream stopped flowing; it flows again with frames
    bool sparse;  // frames come one at a time, far apart
    std::chrono::steady_clock::time_point since;
};
alignas(64) QuietLooks quiet = {0, false, false, {}};
// Written by the source once a burst, read by the loop when the ring is
// empty: a line of its own.
alignas(64) std::atomic<bool> sourceBetweenBursts{false};
}  // namespace

void ReceiveSourceWaits(bool waiting) { sourceBetweenBursts.store(waiting, std::memory_order_relaxed); }

// A lone frame after a quiet spell is a sparse stream's (a paced segment
// of a thousand frames a second): looking again for the next one would
// give the processor up for the whole flowing time after every frame, so
// the loop sleeps as soon as the ring is empty. Frames that came together
// while the loop woke say the stream is dense again.
void NoteFramesTaken(uint32_t moved) {
    quiet.sparse = (quiet.over || quiet.sparse) && moved == 1;
    quiet.emptyLooks = 0;
    quiet.over = false;
}

// Once the time is up the stream stays quiet until frames are taken: the
// looks between two readings of the clock must not count it as flowing
// again, or every idle pass would give the processor up 15 times.
bool FramesFlowing() {
    if (quiet.over || quiet.sparse) return false;
    uint32_t look = ++quiet.emptyLooks;
    if (look % kFreeLooks != 0) return true;
    auto now = std::chrono::steady_clock::now();
    if (look == kFreeLooks) quiet.since = now;
    quiet.over = now - quiet.since >= std::chrono::nanoseconds(kFlowingNanoseconds);
    return !quiet.over;
}

bool LookAgainAtOnce() {
    if (sourceBetweenBursts.load(std::memory_order_relaxed) || !FramesFlowing()) return false;
    sched_yield();
    return true;
}

void WaitForFrame(long nanoseconds) {
    DoorbellWait(&frameBell, nanoseconds, [] { return !RingHoldsFrames(); });
}

void ResetRingIndices() {
    stamp.given = false;
    stamp.firstKept = false;
    rxRing.readIndex.store(0, std::memory_order_release);
    rxRing.writeIndex.store(0, std::memory_order_release);
    rxRing.readSeen = 0;
    rxRing.frameSize = bufferPool.frameSize;
}

void ForgetRingLosses() {
    for (uint32_t& dropped : rxRing.slotDropped) dropped = 0;
    rejectedFrames.store(0, std::memory_order_relaxed);
}

uint32_t FramesRejected() { return rejectedFrames.load(std::memory_order_relaxed); }

uint32_t FramesWaiting() {
    uint16_t r = rxRing.readIndex.load(std::memory_order_relaxed);
    uint16_t w = rxRing.writeIndex.load(std::memory_order_acquire);
    return static_cast<uint32_t>((w + kRingSlots - r) % kRingSlots);
}

uint64_t RingLossesPending() {
    uint64_t pending = 0;
    for (uint32_t dropped : rxRing.slotDropped) pending += dropped;
    return pending;
}

void DiscardWaitingFrames() {
    rxRing.readIndex.store(rxRing.writeIndex.load(std::memory_order_acquire), std::memory_order_release);
}
