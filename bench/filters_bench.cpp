// FrameAccept as the receive side runs it: the worst case of the trace
// table (13 entries, each a 13-byte pattern that no frame holds) on
// full-size frames, the same against payloads built to defeat the search,
// one address entry on minimum-size frames, and for comparison the plain
// search of every entry on its own.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "filters/frame_accept.h"
#include "filters/match.h"

namespace {

constexpr int kFrames = 64;
constexpr uint16_t kFullFrame = 1514;
constexpr uint16_t kMinFrame = 64;

using Record = std::vector<uint8_t>;

bool Holds(const Record& record, const uint8_t* pattern, size_t length) {
    for (size_t at = 26; at + length <= record.size(); ++at)
        if (std::memcmp(record.data() + at, pattern, length) == 0) return true;
    return false;
}

Record RandomRecord(std::mt19937& rng, uint16_t held) {
    Record record(size_t{8} + held);
    for (size_t i = 8; i < record.size(); ++i) record[i] = static_cast<uint8_t>(rng());
    return record;
}

// 13 random patterns of 13 bytes as the trace table, none of which occurs
// in any of the frames.
void LoadAbsentPatterns(std::mt19937& rng, const std::vector<Record>& frames) {
    std::memset(&traceFilters, 0, sizeof traceFilters);
    for (FilterEntry& entry : traceFilters.entry) {
        bool present = true;
        while (present) {
            for (uint8_t& b : entry.pattern) b = static_cast<uint8_t>(rng());
            present = false;
            for (const Record& frame : frames) present = present || Holds(frame, entry.pattern, kMaxPatternLength);
        }
        entry.criteria = PATTERN_HEX;
        SetPatternLength(entry, kMaxPatternLength);
    }
    NoteFilterTableChanged(traceFilters);
    ArmTriggers();
}

void RunAccept(benchmark::State& state, const std::vector<Record>& frames, uint16_t held) {
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FrameAccept(frames[next].data(), held));
        next = (next + 1) % frames.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

std::vector<Record> RandomFrames(std::mt19937& rng, uint16_t held) {
    std::vector<Record> frames;
    for (int i = 0; i < kFrames; ++i) frames.push_back(RandomRecord(rng, held));
    return frames;
}

// Every byte value equally likely, no pattern present.
void TraceAbsentPatterns(benchmark::State& state) {
    std::mt19937 rng(1);
    std::vector<Record> frames = RandomFrames(rng, kFullFrame);
    LoadAbsentPatterns(rng, frames);
    RunAccept(state, frames, kFullFrame);
}

// Payloads made only of the patterns' first bytes: a search that looks for
// first bytes finds a candidate at every position.
void TraceFirstBytePayload(benchmark::State& state) {
    std::mt19937 rng(2);
    std::vector<Record> frames = RandomFrames(rng, kFullFrame);
    LoadAbsentPatterns(rng, frames);
    for (Record& frame : frames)
        for (size_t i = 8; i < frame.size(); ++i) frame[i] = traceFilters.entry[rng() % kTableEntries].pattern[0];
    for (const FilterEntry& entry : traceFilters.entry)
        for (const Record& frame : frames)
            if (Holds(frame, entry.pattern, kMaxPatternLength)) state.SkipWithError("a pattern occurs");
    RunAccept(state, frames, kFullFrame);
}

// Payloads made of the patterns with their first byte changed, one after
// the other: every pattern-sized window that starts at a copy ends like a
// pattern, so the search stops there and compares.
void TraceNearMissPayload(benchmark::State& state) {
    std::mt19937 rng(3);
    std::vector<Record> frames = RandomFrames(rng, kFullFrame);
    LoadAbsentPatterns(rng, frames);
    for (Record& frame : frames) {
        for (size_t i = 8; i + kMaxPatternLength <= frame.size(); i += kMaxPatternLength) {
            const uint8_t* pattern = traceFilters.entry[rng() % kTableEntries].pattern;
            std::memcpy(frame.data() + i, pattern, kMaxPatternLength);
            frame[i] = static_cast<uint8_t>(~pattern[0]);
        }
    }
    for (const FilterEntry& entry : traceFilters.entry)
        for (const Record& frame : frames)
            if (Holds(frame, entry.pattern, kMaxPatternLength)) state.SkipWithError("a pattern occurs");
    RunAccept(state, frames, kFullFrame);
}

// One trace entry on the destination address, minimum-size frames.
void TraceDestination(benchmark::State& state) {
    std::mt19937 rng(4);
    std::vector<Record> frames = RandomFrames(rng, kMinFrame);
    std::memset(&traceFilters, 0, sizeof traceFilters);
    traceFilters.entry[0].criteria = CRIT_DEST;
    const uint8_t address[kAddressLength] = {0x02, 0x60, 0x8C, 0x01, 0x02, 0x03};
    std::memcpy(traceFilters.entry[0].destination, address, kAddressLength);
    NoteFilterTableChanged(traceFilters);
    ArmTriggers();
    RunAccept(state, frames, kMinFrame);
}

// For comparison: each entry's pattern searched on its own, first byte
// then the rest, as the one-entry search does.
void EveryEntryOnItsOwn(benchmark::State& state) {
    std::mt19937 rng(1);
    std::vector<Record> frames = RandomFrames(rng, kFullFrame);
    LoadAbsentPatterns(rng, frames);
    size_t next = 0;
    for (auto _ : state) {
        bool any = false;
        for (int i = 0; i < kTableEntries; ++i)
            any = any || FindPattern(traceFilters, i, frames[next].data(), kFullFrame, 0, {});
        benchmark::DoNotOptimize(any);
        next = (next + 1) % frames.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK(TraceAbsentPatterns);
BENCHMARK(TraceFirstBytePayload);
BENCHMARK(TraceNearMissPayload);
BENCHMARK(TraceDestination);
BENCHMARK(EveryEntryOnItsOwn);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("hardware_concurrency", std::to_string(std::thread::hardware_concurrency()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
