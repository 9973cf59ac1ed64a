// Minimum-size frames (60 bytes, 64 with the FCS) from the emulated card's
// wire through the 82586 model, the card's driver and its interrupt
// handler, the receive upcall and the ring into a wrapping pool, as a
// trace of the default run takes them. The wire runs on its own thread;
// this thread plays the tracing loop. Nothing holds a frame back: a frame
// the card or the ring has no room for is lost and counted as missed.
//   (a) the wire as fast as it can go, 10 million frames;
//   (b) 1 million frames paced at 10, 100 and 1000 times the 10 Mb/s
//       minimum-size rate (14,880.95 frames per second).
// Beside frames missed, each run tells how many frames the handler took
// per interrupt it served: above 1 only when frames gather in the card
// while an interrupt waits or runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "adapter/adapter.h"
#include "adapter/etherlink/etherlink.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "capture/rx_ring.h"
#include "filters/filter_table.h"
#include "filters/frame_accept.h"
#include "platform/far_heap.h"
#include "platform/interrupt_gate.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/machine.h"
#include "platform/machine/wire.h"

namespace {
constexpr uint16_t kFrameLength = 60;
constexpr double kLineRate = 14880.95;  // minimum-size frames per second at 10 Mb/s

// The feed: `feedCount` frames of 60 bytes, at the line rate of their
// times, or all at time 0 for the top speed. Called on the wire's thread.
uint64_t feedCount = 0;
uint64_t feedSent = 0;
bool feedPaced = false;

const WireFeed benchFeed = {
    [] {
        feedSent = 0;
        return true;
    },
    [](WireFrame* frame, bool) {
        if (feedSent >= feedCount) return WIRE_END;
        frame->microseconds =
            feedPaced ? static_cast<uint64_t>(std::llround(static_cast<double>(feedSent) * 1e6 / kLineRate)) : 0;
        frame->length = kFrameLength;
        frame->crcError = false;
        std::memset(frame->bytes, 0, kFrameLength);
        std::memcpy(frame->bytes, &feedSent, sizeof feedSent);  // the destination address changes
        ++feedSent;
        return WIRE_FRAME;
    },
    [] { return ""; },
    nullptr,  // holds nothing back
};

// The frames the card's side lost (the chip had no descriptor or buffer,
// or the driver skipped them), as the driver tells the receive side.
uint64_t lostAtCard = 0;
void CountCardLosses(uint32_t count) {
    lostAtCard += count;
    ReceiveFramesLost(count);
}

void SetUpPool() {
    static bool done = false;
    if (done) return;
    done = true;
    bufferPool.frameSize = kFrameLength;
    bufferPool.recordSize = kFrameLength + kRecordHeaderSize;
    InitRing(bufferPool.recordSize);
    for (uint16_t i = 0; i < kMaxFrames; ++i) FrameTable[i] = static_cast<FrameRecord*>(FarAlloc(bufferPool.recordSize));
    bufferPool.allocatedCount = kMaxFrames;
    ClearAllFilterTables();
    receiveSide = {CountCardLosses, RingHasRoom, WaitForRoom, ReceiveBatchBegins, ReceiveBatchEnds, ReceiveBytesKept,
                   ReceiveSourceWaits, ReceiveFrameTime};
    {
        InterruptsDisabled gate;
        PowerOnMachine();
        InsertEtherlinkCard({0, 0xD3, {0x02, 0x00, 0x00, 0x4C, 0x45, 0x4D}, kCardAdapterId});
    }
    SetWireFeed(&benchFeed);
    SelectAdapterDriver(&etherlinkDriver);
    StartWire();
}

uint64_t Stored() { return bufferPool.earlierPasses + bufferPool.nextIndex; }

struct RunResult {
    uint64_t stored;
    uint64_t missed;
    uint64_t atCard;   // of the missed
    uint64_t refused;  // offered while the card's receiver was off, or without room
    uint64_t delivered;   // frames the driver handed to the upcall
    uint64_t interrupts;  // the card's interrupts its handler served
};

// One trace: the receiver on, the tracing loop's part until the feed has
// ended and the ring is empty, the receiver off.
RunResult Trace(uint64_t frames, bool paced, double speed) {
    feedCount = frames;
    feedPaced = paced;
    SetWireSpeed(speed);
    Bufclear();
    lostAtCard = 0;
    bufferPool.wrapEnabled = 1;
    for (uint32_t& dropped : rxRing.slotDropped) dropped = 0;
    ArmTriggers();
    AdapterFailure failure{};
    uint64_t offeredBefore = WireCounters().offered;
    uint64_t refusedBefore = WireCounters().refused;
    uint32_t deliveredBefore, interruptsBefore;
    {
        InterruptsDisabled gate;
        deliveredBefore = EtherlinkFramesDelivered();
        interruptsBefore = EtherlinkInterruptsServed();
    }
    if (!AdapterSetUp(false, ReceiveUpcall, &failure)) return {0, frames, 0, 0, 0, 0};
    // The feed has ended for this run once all its frames were offered;
    // the end is noted after the last one's interrupt was taken.
    auto allOffered = [&] { return WireCounters().offered - offeredBefore >= frames && WireFeedEnded(); };
    for (;;) {
        uint32_t moved = 0;
        TakeWaitingFrames(&moved);
        if (moved != 0) NoteFramesTaken(moved);
        if (moved != 0 || FramesFlowing()) continue;
        // Quiet for a while: asked only now, since the counts take the
        // gate the wire's thread takes twice a frame. Once everything was
        // offered nothing more arrives: what the ring still holds is
        // taken at the next pass.
        if (allOffered()) {
            TakeWaitingFrames(&moved);
            if (!RingHoldsFrames()) break;
        }
        WaitForFrame(100000);
    }
    AdapterSetUp(true, ReceiveUpcall, &failure);
    uint64_t pending = 0;
    for (uint32_t dropped : rxRing.slotDropped) pending += dropped;
    uint64_t refused = WireCounters().refused - refusedBefore;
    InterruptsDisabled gate;
    uint64_t delivered = EtherlinkFramesDelivered() - deliveredBefore;
    uint64_t interrupts = EtherlinkInterruptsServed() - interruptsBefore;
    return {Stored(), bufferPool.framesMissed + pending, lostAtCard, refused, delivered, interrupts};
}

void Report(benchmark::State& state, const RunResult& result, uint64_t frames) {
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["missed"] = static_cast<double>(result.missed);
    state.counters["missed_at_card"] = static_cast<double>(result.atCard);
    state.counters["refused"] = static_cast<double>(result.refused);
    state.counters["unaccounted"] = static_cast<double>(frames - result.stored - result.missed);
    state.counters["interrupts"] = static_cast<double>(result.interrupts);
    state.counters["frames_per_interrupt"] =
        result.interrupts != 0 ? static_cast<double>(result.delivered) / static_cast<double>(result.interrupts) : 0;
    state.counters["cores"] = std::thread::hardware_concurrency();
}

// (a) Top speed: frames per second through card and driver, and missed.
void CardTopSpeed(benchmark::State& state) {
    SetUpPool();
    constexpr uint64_t kFrames = 10'000'000;
    RunResult result{};
    for (auto _ : state) result = Trace(kFrames, false, 0);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFrames));
    Report(state, result, kFrames);
}

// (b) Paced at `range(0)` times the 10 Mb/s minimum-size rate.
void CardPaced(benchmark::State& state) {
    SetUpPool();
    constexpr uint64_t kFrames = 1'000'000;
    RunResult result{};
    for (auto _ : state) result = Trace(kFrames, true, static_cast<double>(state.range(0)));
    Report(state, result, kFrames);
    state.counters["offered_per_second"] = kLineRate * static_cast<double>(state.range(0));
}
}  // namespace

BENCHMARK(CardTopSpeed)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(CardPaced)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopWire();
    return 0;
}
