// The summary line in each decode mode on the same 10000 frames of the
// simulated segment (frame size 1514): the whole pool's lines built once
// an iteration, as a report or a full scroll through the list builds
// them. Run with --benchmark_enable_random_interleaving=true and
// --benchmark_repetitions=N so that the modes' runs alternate; the TCP/IP
// decode's detail lines of the same frames are timed beside them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "adapter/simulated/traffic.h"
#include "capture/buffer_pool.h"
#include "display/decoded_detail.h"
#include "display/frame_view.h"
#include "display/summary_line.h"
#include "display/tcpip_detail.h"

namespace {
constexpr uint16_t kFrames = 10000;
constexpr uint16_t kFrameSize = 1514;

void FillPoolOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    bufferPool = {};
    bufferPool.frameSize = kFrameSize;
    bufferPool.recordSize = kFrameSize + kRecordHeaderSize;
    bufferPool.allocatedCount = kFrames;
    bufferPool.nextIndex = kFrames;
    bufferPool.notWrapped = true;
    static SimulatedTraffic traffic;
    static SimulatedFrame frame;
    InitSimulatedTraffic(&traffic, kSimulatedDefaultSeed);
    for (uint16_t i = 0; i < kFrames; ++i) {
        NextSimulatedFrame(&traffic, &frame);
        auto* record = reinterpret_cast<FrameRecord*>(new uint8_t[bufferPool.recordSize]());
        record->second = static_cast<uint8_t>(i / 100 % 60);
        record->hundredths = static_cast<uint8_t>(i % 100);
        SetRecordLength(record, frame.length);
        std::memcpy(RecordData(record), frame.bytes, frame.length);
        FrameTable[i] = record;
    }
    UpdateHeldFrames();
    SaveBaseTime();
}

void BM_SummaryLines(benchmark::State& state) {
    FillPoolOnce();
    const SummaryContext context{static_cast<int16_t>(state.range(0)), TIME_ABSOLUTE, {}, 0};
    char line[kSummaryLineBuffer];
    for (auto _ : state) {
        for (uint16_t i = 0; i < kFrames; ++i) {
            BuildSummaryLine(line, i, context);
            benchmark::DoNotOptimize(line);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    static const char* const kModes[] = {"LLC", "TCP/IP", "SNA"};
    state.SetLabel(kModes[state.range(0)]);
}
BENCHMARK(BM_SummaryLines)->Arg(DECODE_LLC)->Arg(DECODE_TCPIP)->Arg(DECODE_SNA)->Unit(benchmark::kMillisecond);

void BM_TcpipDetailLines(benchmark::State& state) {
    FillPoolOnce();
    static DecodedDetail detail;
    uint64_t lines = 0;
    for (auto _ : state) {
        for (uint16_t i = 0; i < kFrames; ++i) {
            DecodeTcpipDetail(ViewPoolRecord(i), DumpCharset::Ascii, &detail);
            lines += detail.count;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["lines_per_frame"] = static_cast<double>(lines) / static_cast<double>(state.iterations() * kFrames);
}
BENCHMARK(BM_TcpipDetailLines)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
