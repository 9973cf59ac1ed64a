// The capture code without a screen: a frame source, the receive ring and
// the tracing loop's move into a wrapping pool, for measuring what capture
// itself loses and what memory it holds.
//
//   lens-headless-capture (-i IFACE | -r FILE [--topspeed] | --simulated)
//                         [--seconds S] [--frame-size N] [-f EXPRESSION]
//
// Runs the screen's trace steps for S seconds or, replaying, until the
// file's last frame is stored (whichever is first), then prints one line:
//   received R stored S missed M pool_bytes P rss_first_wrap_kb A rss_last_wrap_kb B rss_end_kb C seconds T
// T is the time from the source's start to the end.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "adapter/adapter.h"
#include "adapter/expression/capture_expression.h"
#include "adapter/pcap/live_source.h"
#include "adapter/pcap/replay_source.h"
#include "adapter/simulated/simulated_segment.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "capture/trace_steps.h"
#include "filters/filter_table.h"
#include "platform/far_heap.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The pool as start-up sizes it with all the memory it wants, every record
// touched as a trace would touch it.
bool AllocatePool(uint16_t frameSize) {
    if (!SizePoolWithoutScreen(frameSize)) return false;
    for (uint16_t i = 0; i < bufferPool.allocatedCount; ++i) std::memset(FrameTable[i], 0, bufferPool.recordSize);
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: lens-headless-capture (-i IFACE | -r FILE [--topspeed] | --simulated) "
                         "[--seconds S] [--frame-size N] [-f EXPRESSION]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    const AdapterDriver* source = nullptr;
    double seconds = 10;
    uint16_t frameSize = 1514;
    char message[256] = "";
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "-i" && value) {
            if (!SelectLiveInterface(value, message, sizeof message)) return std::fprintf(stderr, "%s\n", message), 2;
            source = &liveCaptureDriver;
            ++i;
        } else if (option == "-r" && value) {
            if (!SelectReplayFile(value, message, sizeof message)) return std::fprintf(stderr, "%s\n", message), 2;
            source = &replayDriver;
            ++i;
        } else if (option == "--topspeed") {
            SetReplayTopSpeed(true);
        } else if (option == "--simulated") {
            source = &simulatedSegmentDriver;
        } else if (option == "--seconds" && value) {
            seconds = std::atof(value);
            ++i;
        } else if (option == "-f" && value) {
            // Before any source opens: the live one takes it into the kernel.
            if (!CompileCaptureExpression(value, message, sizeof message)) return std::fprintf(stderr, "%s\n", message), 2;
            ++i;
        } else if (option == "--frame-size" && value) {
            frameSize = static_cast<uint16_t>(std::atoi(value));
            ++i;
        } else {
            return Usage();
        }
    }
    if (source == nullptr) return Usage();
    if (!AllocatePool(frameSize)) return std::fprintf(stderr, "out of memory\n"), 1;
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);

    SelectAdapterDriver(source);
    receiveSide = {ReceiveFramesLost, RingHasRoom, WaitForRoom, ReceiveBatchBegins, ReceiveBatchEnds, ReceiveBytesKept,
                   ReceiveSourceWaits, ReceiveFrameTime};
    ClearAllFilterTables();
    Bufclear();
    bufferPool.wrapEnabled = 1;
    AdapterFailure failure{};
    if (!OpenTrace(&failure)) {
        std::fprintf(stderr, "%s: %s\n", failure.message, failure.reason);
        return 1;
    }
    long rssAtFirstWrap = -1, rssAtLastWrap = -1;
    uint32_t passes = 0;
    bool replaying = source == &replayDriver;
    auto start = std::chrono::steady_clock::now();
    auto end = start + std::chrono::duration<double>(seconds);
    // The clock is read once every kLoopsPerClockRead passes, as the
    // tracing loop does: a pass costs less than reading it.
    constexpr uint32_t kLoopsPerClockRead = 256;
    bool waited = false;  // after a wait the clock is read at once
    for (uint32_t loop = 0; stopRequested == 0; ++loop) {
        if ((waited || loop % kLoopsPerClockRead == 0) && std::chrono::steady_clock::now() >= end) break;
        waited = false;
        // The replay's end is looked at before the ring: its last frames
        // are in the ring by the time it says so.
        if (replaying && ReplayEnded() && !RingHoldsFrames()) break;
        uint32_t moved = 0;
        TraceStep step = StepTrace(UINT32_MAX, &moved);
        if (step == TraceStep::Took) {
            if (bufferPool.earlierPasses / bufferPool.allocatedCount != passes) {
                passes = bufferPool.earlierPasses / bufferPool.allocatedCount;
                rssAtLastWrap = ResidentKilobytes();
                if (rssAtFirstWrap < 0) rssAtFirstWrap = rssAtLastWrap;
            }
        } else if (step == TraceStep::Idle) {
            WaitForFrame(kQuietWaitNanoseconds);
            waited = true;
        } else if (step != TraceStep::Again) {
            break;  // the source's delivery ended
        }
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The frames still in the ring at the stop count as missed here: the
    // capture did not keep them.
    TraceCounts counts{};
    CloseTrace(&failure, &counts);
    uint64_t stored = counts.stored;
    uint64_t missed = counts.missed + counts.discarded;
    std::printf("received %llu stored %llu missed %llu pool_bytes %llu rss_first_wrap_kb %ld rss_last_wrap_kb %ld "
                "rss_end_kb %ld seconds %.3f\n",
                static_cast<unsigned long long>(stored + missed), static_cast<unsigned long long>(stored),
                static_cast<unsigned long long>(missed),
                static_cast<unsigned long long>(bufferPool.allocatedCount) * bufferPool.recordSize, rssAtFirstWrap,
                rssAtLastWrap, ResidentKilobytes(), elapsed);
    return 0;
}
