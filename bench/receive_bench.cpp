// The receive path end to end: a producer thread delivering 64-byte frames
// through the upcall, as a frame source's delivery thread does, and the
// tracing loop's move into a wrapping pool on this thread. No trace table.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bench/fixed_frame_source.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "capture/rx_ring.h"
#include "filters/frame_accept.h"
#include "platform/interrupt_gate.h"

namespace {
constexpr uint32_t kFrames = 10'000'000;
constexpr uint16_t kFrameLength = 64;
constexpr int kBatch = 32;  // frames delivered per holding of the gate
uint8_t frame[kFrameLength];

void SetUpPool() {
    static bool done = false;
    if (done) return;
    done = true;
    SetUpFixedFramePool(frame, kFrameLength);
}

void StartTrace() {
    Bufclear();
    bufferPool.wrapEnabled = 1;
    ArmTriggers();
}

uint64_t Stored() { return bufferPool.earlierPasses + bufferPool.nextIndex; }

// The tracing loop's part: drain until everything sent is stored or missed.
void Consume(const std::atomic<bool>& producerDone) {
    for (;;) {
        bool done = producerDone.load(std::memory_order_acquire);
        uint32_t moved = 0;
        TakeWaitingFrames(&moved);
        if (moved != 0) NoteFramesTaken(moved);
        if (done && !RingHoldsFrames()) return;
        if (moved == 0 && !LookAgainAtOnce()) WaitForFrame(100000);
    }
}

// (a) The producer waits for a free slot, so nothing is missed. With the
// argument 1 it is a source that stamps its frames, as a live interface or
// a capture file does: a time handed over before each frame, a microsecond
// after the last (so a new second every million frames), in place of the
// receive side's one clock reading per batch.
void ReceiveWaitingForRoom(benchmark::State& state) {
    SetUpPool();
    bool stamped = state.range(0) != 0;
    for (auto _ : state) {
        StartTrace();
        std::atomic<bool> done{false};
        std::thread producer([&] {
            uint32_t sent = 0;
            while (sent < kFrames) {
                InterruptsDisabled gate;
                ReceiveBatchBegins();
                for (int i = 0; i < kBatch && sent < kFrames; ++i) {
                    while (!RingHasRoom()) {}
                    if (stamped) ReceiveFrameTime(1700000000 + sent / 1000000, sent % 1000000);
                    ReceiveUpcall(0, kFrameLength, 0);
                    ++sent;
                }
                ReceiveBatchEnds();
            }
            done.store(true, std::memory_order_release);
        });
        Consume(done);
        producer.join();
        if (Stored() != kFrames || bufferPool.framesMissed != 0) state.SkipWithError("frames were lost");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

// Delivers kFrames at `rate` frames per second; returns the frames missed.
uint64_t PacedRun(double rate) {
    StartTrace();
    for (uint32_t& dropped : rxRing.slotDropped) dropped = 0;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        auto start = std::chrono::steady_clock::now();
        uint32_t sent = 0;
        double interval = 1e9 / rate;
        while (sent < kFrames) {
            InterruptsDisabled gate;
            ReceiveBatchBegins();
            for (int i = 0; i < kBatch && sent < kFrames; ++i, ++sent) {
                auto due = start + std::chrono::nanoseconds(static_cast<int64_t>(sent * interval));
                while (std::chrono::steady_clock::now() < due) {}
                ReceiveUpcall(0, kFrameLength, 0);
            }
            ReceiveBatchEnds();
        }
        done.store(true, std::memory_order_release);
    });
    Consume(done);
    producer.join();
    uint64_t pending = 0;
    for (uint32_t dropped : rxRing.slotDropped) pending += dropped;
    return bufferPool.framesMissed + pending;
}

// (b) Frames missed when 10 million arrive at a paced rate (millions of
// frames per second as the argument). With 24 slots, a stall of the tracing
// loop longer than 24 frame times loses frames.
void ReceivePaced(benchmark::State& state) {
    SetUpPool();
    double rate = static_cast<double>(state.range(0)) * 1e6;
    uint64_t missed = 0;
    for (auto _ : state) missed = PacedRun(rate);
    state.counters["missed"] = static_cast<double>(missed);
    state.counters["offered_per_second"] = rate;
    state.counters["cores"] = std::thread::hardware_concurrency();
}
}  // namespace

BENCHMARK(ReceiveWaitingForRoom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReceivePaced)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Arg(15)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
