// The capture-time decision over a stream of frames: the start trigger, the
// end trigger and the trace filters, and the state a trace starts from.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "filters/frame_accept.h"
#include "filters/match.h"
#include "tests/filters/filter_builders.h"

namespace {

struct ArmCase {
    const char* name;
    bool trace, start, end;
    uint8_t filtering, started;
};

void PrintTo(const ArmCase& c, std::ostream* out) { *out << c.name; }

class Arming : public ::testing::TestWithParam<ArmCase> {
protected:
    void TearDown() override { ZeroAllTables(); }
};

TEST_P(Arming, SetsTheTriggerStateFromTheTablesInUse) {
    const ArmCase& c = GetParam();
    ZeroAllTables();
    if (c.trace) FillTable(traceFilters, {DsapEntry(0x04)});
    if (c.start) FillTable(startTriggers, {DsapEntry(0x04)});
    if (c.end) FillTable(endTriggers, {DsapEntry(0x04)});
    FillTable(appearFilters, {DsapEntry(0x04)});  // never part of capture
    endFired.store(1);
    startFired.store(c.started ? 0 : 1);
    filteringActive = c.filtering ? 0 : 1;
    ArmTriggers();
    EXPECT_EQ(filteringActive, c.filtering);
    EXPECT_EQ(startFired.load(), c.started);
    EXPECT_EQ(endFired.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Arming,
                         ::testing::Values(ArmCase{"NoTables", false, false, false, 0, 1},
                                           ArmCase{"TraceOnly", true, false, false, 1, 1},
                                           ArmCase{"StartOnly", false, true, false, 1, 0},
                                           ArmCase{"EndOnly", false, false, true, 1, 1},
                                           ArmCase{"All", true, true, true, 1, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Frames are told apart by their DSAP; SAP 0x42 is the start, 0xFE the end.
TestRecord Frame(uint8_t dsap) { return TestRecord(60).Addresses(kStationA, kStationB).Llc(dsap, 0x04, 0x03); }

struct StreamCase {
    const char* name;
    std::vector<FilterEntry> trace, start, end;
    std::vector<uint8_t> dsaps;      // the frames, in order
    std::string kept;                // 'k' keep, '-' drop, one per frame
    std::string started, ended;      // startFired and endFired after each frame
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class Stream : public ::testing::TestWithParam<StreamCase> {
protected:
    void TearDown() override { ZeroAllTables(); }
};

void Load(FilterTable& table, const std::vector<FilterEntry>& entries) {
    FillTable(table, {});
    for (size_t i = 0; i < entries.size(); ++i) table.entry[i] = entries[i];
    NoteFilterTableChanged(table);
}

TEST_P(Stream, KeepsAndFiresFrameByFrame) {
    const StreamCase& c = GetParam();
    ZeroAllTables();
    Load(traceFilters, c.trace);
    Load(startTriggers, c.start);
    Load(endTriggers, c.end);
    ArmTriggers();
    std::string kept, started, ended;
    for (uint8_t dsap : c.dsaps) {
        TestRecord record = Frame(dsap);
        kept += FrameAccept(record.Data(), record.Held()) ? 'k' : '-';
        started += static_cast<char>('0' + startFired.load(std::memory_order_acquire));
        ended += static_cast<char>('0' + endFired.load(std::memory_order_acquire));
    }
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(ended, c.ended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stream,
    ::testing::Values(
        StreamCase{"NoTablesKeepsAll", {}, {}, {}, {0x04, 0xF0, 0x42}, "kkk", "111", "000"},
        StreamCase{"TraceFilterOnly", {DsapEntry(0xF0)}, {}, {}, {0x04, 0xF0, 0x42, 0xF0}, "-k-k", "1111", "0000"},
        StreamCase{"StartTriggerKeepsItsFrameDespiteTheTraceFilter",
                   {DsapEntry(0xF0)}, {DsapEntry(0x42)}, {},
                   {0xF0, 0x04, 0x42, 0x04, 0xF0, 0x42},
                   "--k-k-", "001111", "000000"},
        StreamCase{"StartTriggerAloneKeepsEverythingAfter",
                   {}, {DsapEntry(0x42)}, {}, {0x04, 0x42, 0x04, 0xF0}, "-kkk", "0111", "0000"},
        StreamCase{"EndTriggerKeepsItsFrameDespiteTheTraceFilter",
                   {DsapEntry(0xF0)}, {}, {DsapEntry(0xFE)},
                   {0xF0, 0x04, 0xFE, 0x04, 0xF0},
                   "k-k-k", "11111", "00111"},
        StreamCase{"EndTriggerBeforeTheStartIsNotSeen",
                   {}, {DsapEntry(0x42)}, {DsapEntry(0xFE)},
                   {0xFE, 0x42, 0x04, 0xFE}, "-kkk", "0111", "0001"},
        StreamCase{"StartFrameThatAlsoEndsOnlyStarts",
                   {}, {DsapEntry(0x42)}, {DsapEntry(0x42)},
                   {0x42, 0x04, 0x42}, "kkk", "111", "001"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The receive side matches on a thread of its own while the main thread
// matches other tables. Each side here switches between two tables on every
// call, so each call recompiles its search; a search plan shared between
// the threads would be rebuilt under the other's scan. Only the main side
// ever matches, so lastMatchCriteria has one writer.
TEST(Threads, MatchingOnTwoThreadsSharesNoSearchState) {
    constexpr int kRounds = 20000;
    TestRecord wanted = TestRecord(600).Text(300, "SESSION-START").Text(500, "CICS");
    TestRecord unwanted = TestRecord(600).Text(100, "SESSION-STAR").Text(400, "CIC");
    std::atomic<int> receiveMismatches{0};
    std::thread receiver([&] {
        FilterTable first, second;
        FillTable(first, {PatternEntry("SESSION-START"), PatternEntry("LOGOFF")});
        FillTable(second, {PatternEntry("CICS"), PatternEntry("SESSION-START"), PatternEntry("IMS")});
        for (int i = 0; i < kRounds; ++i) {
            const FilterTable& table = i % 2 ? first : second;
            if (MatchTable(table, unwanted.Data(), unwanted.Held(), 0, {}) != 0) ++receiveMismatches;
        }
    });
    FilterTable third, fourth;
    FillTable(third, {PatternEntry("LOGOFF"), PatternEntry("SESSION-START")});
    FillTable(fourth, {PatternEntry("CICS"), PatternEntry("SESSION-START")});
    int mainMismatches = 0;
    for (int i = 0; i < kRounds; ++i) {
        const bool odd = i % 2 != 0;
        if (MatchTable(odd ? third : fourth, wanted.Data(), wanted.Held(), 0, {}) != (odd ? 2 : 1)) ++mainMismatches;
    }
    receiver.join();
    EXPECT_EQ(mainMismatches, 0);
    EXPECT_EQ(receiveMismatches.load(), 0);
}

}  // namespace
