// The locate memory: where the last hit of the locate table lies, kept as
// an offset within the record so that it survives the record's buffer
// moving, and the detail view's repeated Locate that resumes after it.
#include <gtest/gtest.h>

#include <string>

#include "filters/match.h"
#include "tests/filters/filter_builders.h"

namespace {

// The second member asks for resuming; the default options, passed as {}, leave it off.
constexpr MatchOptions kResume{false, true};
// Not zero, so it can't be confused with the cleared memory, whose frame is 0.
constexpr uint16_t kFrame = 417;

class Locate : public ::testing::TestWithParam<std::string> {
protected:
    // The tables and the locate memory are globals, so each test starts by clearing what an
    // earlier one may have left.
    void SetUp() override {
        ZeroAllTables();
        ClearLocateMemory();
        // The record is addressed to kStationA, so the first entry fails and a pattern hit is
        // reported as entry 2.
        FillTable(locateFilters, {DestinationEntry(kStationB), PatternEntry(GetParam())});
        // The pattern lies at frame bytes 40 and 90. Offsets in the memory count from the start of
        // the record, 8 bytes earlier, so the hits are 48 and 98.
        record.Addresses(kStationA, kStationB).Text(40, GetParam()).Text(90, GetParam());
    }
    void TearDown() override {
        ZeroAllTables();
        ClearLocateMemory();
    }

    uint16_t Find(const TestRecord& r, uint16_t frameIndex, MatchOptions options = kResume) {
        return MatchTable(locateFilters, r.Data(), r.Held(), frameIndex, options);
    }

    TestRecord record{120};
};

TEST_P(Locate, RepeatedFindsTheSecondOccurrenceThenNone) {
    ASSERT_EQ(Find(record, kFrame), 2);
    EXPECT_EQ(locateOffset, 8 + 40);
    EXPECT_EQ(locateFrame, kFrame);
    EXPECT_EQ(locateLength, GetParam().size());
    // The same call again: the memory names this frame, so the search goes on behind 48 and
    // reaches 98.
    ASSERT_EQ(Find(record, kFrame), 2);
    EXPECT_EQ(locateOffset, 8 + 90);
    EXPECT_EQ(Find(record, kFrame), 0);
    EXPECT_EQ(locateOffset, 8 + 90) << "a miss leaves the memory as it was";
}

TEST_P(Locate, WithoutResumeEveryCallFindsTheFirst) {
    for (int i = 0; i < 3; ++i) {
        // Each hit is still written to the memory, but without the resume option the next call
        // doesn't start from it.
        ASSERT_EQ(Find(record, kFrame, {}), 2);
        EXPECT_EQ(locateOffset, 8 + 40);
    }
}

TEST_P(Locate, AnotherFrameSearchesFromItsStart) {
    ASSERT_EQ(Find(record, kFrame), 2);
    // This leaves the memory at the last occurrence. If the next search ignored the frame number,
    // it would resume behind 98 and find nothing.
    ASSERT_EQ(Find(record, kFrame), 2);
    ASSERT_EQ(Find(record, kFrame + 1), 2);
    EXPECT_EQ(locateOffset, 8 + 40);
    EXPECT_EQ(locateFrame, kFrame + 1);
}

// Records exchange buffers with the receive ring: the memory says where in
// whichever buffer now holds the frame, not where the old buffer was.
TEST_P(Locate, MemoryIsAnOffsetThatFollowsTheRecordToAnotherBuffer) {
    ASSERT_EQ(Find(record, kFrame), 2);
    TestRecord moved = record;
    // The old buffer is wiped after the copy, so a remembered pointer into it would no longer lead
    // to the pattern.
    std::fill(record.bytes.begin(), record.bytes.end(), uint8_t{0});
    // An assertion that ends the test, because the next line reads that range directly.
    ASSERT_LE(size_t{locateOffset} + locateLength, moved.bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.Data()) + locateOffset, locateLength), GetParam());
    ASSERT_EQ(Find(moved, kFrame), 2);
    EXPECT_EQ(locateOffset, 8 + 90);
}

TEST_P(Locate, ClearingTheMemoryStartsOver) {
    ASSERT_EQ(Find(record, kFrame), 2);
    ClearLocateMemory();
    EXPECT_EQ(locateOffset, 0);
    EXPECT_EQ(locateFrame, 0);
    EXPECT_EQ(locateLength, 0);
    ASSERT_EQ(Find(record, kFrame), 2);
    EXPECT_EQ(locateOffset, 8 + 40);
}

TEST_P(Locate, AnEntryWithoutPatternLeavesTheMemoryAlone) {
    ASSERT_EQ(Find(record, kFrame), 2);
    // Addressed to kStationB, so the first entry matches by destination alone and there is no
    // pattern position to record; frame 9 must not be stored either.
    TestRecord addressed = TestRecord(120).Addresses(kStationB, kStationA);
    ASSERT_EQ(Find(addressed, 9), 1);
    EXPECT_EQ(locateOffset, 8 + 40);
    EXPECT_EQ(locateFrame, kFrame);
}

// Only the locate table writes the memory or resumes from it.
TEST_P(Locate, OtherTablesNeitherWriteNorResume) {
    FillTable(appearFilters, {PatternEntry(GetParam())});
    ASSERT_EQ(MatchTable(appearFilters, record.Data(), record.Held(), kFrame, kResume), 1);
    EXPECT_EQ(locateOffset, 0);
    ASSERT_EQ(Find(record, kFrame), 2);
    ASSERT_EQ(Find(record, kFrame), 2);  // the second occurrence: nothing left after it
    // The memory stands at the last occurrence in this very frame, yet appearFilters still
    // matches, so its search began at the start.
    EXPECT_EQ(MatchTable(appearFilters, record.Data(), record.Held(), kFrame, kResume), 1);
    EXPECT_EQ(locateOffset, 8 + 90);
}

TEST_P(Locate, FindPatternAloneKeepsTheSameMemory) {
    // The entry index counts from zero here, so 1 is the entry that MatchTable reports as 2.
    ASSERT_TRUE(FindPattern(locateFilters, 1, record.Data(), record.Held(), kFrame, kResume));
    EXPECT_EQ(locateOffset, 8 + 40);
    ASSERT_TRUE(FindPattern(locateFilters, 1, record.Data(), record.Held(), kFrame, kResume));
    EXPECT_EQ(locateOffset, 8 + 90);
    EXPECT_FALSE(FindPattern(locateFilters, 1, record.Data(), record.Held(), kFrame, kResume));
    // Entry 0 has only a destination, and with no pattern there is nothing to find.
    EXPECT_FALSE(FindPattern(locateFilters, 0, record.Data(), record.Held(), kFrame, kResume));
}

// Overlapping occurrences: resuming one byte after the hit finds the next.
TEST(LocateOverlap, ResumesOneByteAfterTheHit) {
    ZeroAllTables();
    ClearLocateMemory();
    for (const std::string pattern : {"AA", "AAAAA"}) {
        FillTable(locateFilters, {PatternEntry(pattern)});
        TestRecord record = TestRecord(40).Text(20, "AAAAAAA");
        // Both rounds use frame 5, so a hit left over from "AA" would make the search for "AAAAA"
        // resume too late.
        ClearLocateMemory();
        // The seven letters fill record bytes 28 to 34. "AA" is found at 28 to 33, six times, and
        // "AAAAA" at 28 to 30, three times; resuming behind the whole hit would skip some of
        // these.
        for (uint16_t expected = 8 + 20; expected + pattern.size() <= 8 + 27; ++expected) {
            ASSERT_EQ(MatchTable(locateFilters, record.Data(), record.Held(), 5, kResume), 1);
            EXPECT_EQ(locateOffset, expected) << pattern;
        }
        EXPECT_EQ(MatchTable(locateFilters, record.Data(), record.Held(), 5, kResume), 0) << pattern;
    }
    ZeroAllTables();
    ClearLocateMemory();
}

INSTANTIATE_TEST_SUITE_P(Patterns, Locate, ::testing::Values("IP", "SNA", "LOGON", "APPLID-CICS13"),
                         [](const auto& testInfo) { return "Length" + std::to_string(testInfo.param.size()); });

}  // namespace
