// The tracing loop's pauses while the series writer writes: a producer
// thread delivers 1514-byte frames through the upcall at a paced rate, as
// a live source's capture thread does; this thread is the loop of
// `lens record --series`: it takes the ring's frames into the pool and,
// when the pool is full and the writer has given the second pool back,
// hands the pool over (HandOverPool, the real writer thread writing real
// files into DIRECTORY). While a file is being written, each pass of the
// loop is timed: its own work (the wait for a frame left out), and the
// time from its end to the next pass's start where the loop did not wait
// between them (a thread put off the processor shows there).
//   series-pause DIRECTORY [FRAMES_PER_SECOND] [SECONDS]
// Prints one line: files written, frames stored, lost and the longest
// backlog in the kernel's buffer (below), the work's
// p50/p99/p999/longest and the longest time between passes, in
// microseconds,
// the longest hand-over, and how long full pools waited for the writer
// to give the other back (the disk behind the segment: then the frames
// wait in the ring, and past it are missed).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/fixed_frame_source.h"
#include "app/record_series.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "filters/frame_accept.h"
#include "platform/interrupt_gate.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr uint16_t kFrameLength = 1514;
constexpr int kBatch = 8;  // frames a capture thread hands over at once
uint8_t frame[kFrameLength];

void SetUpPool() {
    for (uint16_t i = 0; i < kFrameLength; ++i) frame[i] = static_cast<uint8_t>(i * 7);
    SetUpFixedFramePool(frame, kFrameLength);
    Bufclear();
    bufferPool.wrapEnabled = 0;
    ArmTriggers();
}

// The capture thread of a live source in block mode: the segment's frames
// arrive at `rate` a second into the kernel's buffer (kKernelFrames of
// them); every kBlockTime, or at once while frames are waiting, the
// thread delivers what has arrived, a batch at a time, waiting for room in
// the ring as the live source does. A frame that finds the kernel's
// buffer full is lost. The longest backlog says how far the tracing loop
// fell behind the segment.
constexpr uint64_t kKernelFrames = (32u << 20) / 1600;  // 32 MiB, a frame and its block header
constexpr auto kBlockTime = std::chrono::milliseconds(4);
struct Delivery {
    uint64_t lost = 0;
    uint64_t longestBacklog = 0;
};

void Deliver(double rate, double seconds, Delivery* delivery, std::atomic<bool>* done) {
    auto start = Clock::now();
    uint64_t total = static_cast<uint64_t>(rate * seconds);
    for (uint64_t delivered = 0; delivered < total;) {
        double since = std::chrono::duration<double>(Clock::now() - start).count();
        uint64_t arrived = std::min(total, static_cast<uint64_t>(since * rate));
        if (arrived - delivered > kKernelFrames) {
            delivery->lost += arrived - delivered - kKernelFrames;
            delivered = arrived - kKernelFrames;
        }
        delivery->longestBacklog = std::max(delivery->longestBacklog, arrived - delivered);
        if (arrived == delivered) {
            std::this_thread::sleep_for(kBlockTime);
            continue;
        }
        InterruptsDisabled gate;
        ReceiveBatchBegins();
        for (int i = 0; i < kBatch && delivered < arrived; ++i, ++delivered) {
            while (!RingHasRoom()) WaitForRoom(1000000);
            ReceiveUpcall(0, kFrameLength, 0);
        }
        ReceiveBatchEnds();
    }
    done->store(true, std::memory_order_release);
}

double Micro(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double At(std::vector<double>* all, double share) {
    if (all->empty()) return 0;
    size_t place = std::min(all->size() - 1, static_cast<size_t>(share * static_cast<double>(all->size())));
    std::nth_element(all->begin(), all->begin() + static_cast<long>(place), all->end());
    return (*all)[place];
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: series-pause DIRECTORY [FRAMES_PER_SECOND] [SECONDS]\n");
        return 2;
    }
    std::string out = std::string(argv[1]) + "/pause.log";
    double rate = argc > 2 ? std::atof(argv[2]) : 200000;
    double seconds = argc > 3 ? std::atof(argv[3]) : 10;
    SetUpPool();
    std::atomic<int> stops{0};
    if (!StartSeries({out.c_str(), 0, &stops})) {
        std::fprintf(stderr, "series-pause: no memory for the second pool\n");
        return 1;
    }
    std::vector<double> writing, handOvers;
    double longestGap = 0;
    Clock::time_point lastEnd{};
    bool lastBusy = false, lastWaited = false;
    Clock::duration waited{};
    writing.reserve(static_cast<size_t>(rate * seconds));
    std::atomic<bool> done{false};
    Delivery delivery;
    std::thread producer(Deliver, rate, seconds, &delivery, &done);
    for (;;) {
        bool last = done.load(std::memory_order_acquire);
        auto begun = Clock::now();
        bool busy = !SeriesSpareFree();
        if (busy && lastBusy && !lastWaited) longestGap = std::max(longestGap, Micro(begun - lastEnd));
        lastBusy = busy;
        lastWaited = false;
        if (bufferPool.nextIndex >= bufferPool.allocatedCount) {
            if (busy) {
                WaitForSpare(1000000);  // the writer a pool behind: frames wait in the ring
                lastEnd = Clock::now();
                waited += lastEnd - begun;
                lastWaited = true;
                continue;
            }
            HandOverPool();
            lastEnd = Clock::now();
            handOvers.push_back(Micro(lastEnd - begun));
            continue;
        }
        uint32_t moved = 0;
        TakeWaitingFrames(&moved);
        if (moved != 0) NoteFramesTaken(moved);
        lastEnd = Clock::now();
        if (busy) writing.push_back(Micro(lastEnd - begun));
        if (last && !RingHoldsFrames()) break;
        if (moved == 0 && !LookAgainAtOnce()) {
            WaitForFrame(100000);
            lastWaited = true;
        }
    }
    producer.join();
    uint64_t stored = bufferPool.earlierPasses + bufferPool.nextIndex;
    EndSeries(true);
    double longestHandOver = handOvers.empty() ? 0 : *std::max_element(handOvers.begin(), handOvers.end());
    std::printf("files %u stored %llu lost %llu longest-backlog %llu frames passes-while-writing %zu p50 %.1f p99 %.1f p999 %.1f longest %.1f between-passes %.1f us"
                " hand-overs %zu longest %.1f us waited-for-the-spare %.1f ms\n",
                SeriesFilesWritten(), static_cast<unsigned long long>(stored),
                static_cast<unsigned long long>(delivery.lost + bufferPool.framesMissed),
                static_cast<unsigned long long>(delivery.longestBacklog), writing.size(),
                At(&writing, 0.5), At(&writing, 0.99), At(&writing, 0.999),
                writing.empty() ? 0 : *std::max_element(writing.begin(), writing.end()), longestGap, handOvers.size(),
                longestHandOver, Micro(waited) / 1000);
    return 0;
}
