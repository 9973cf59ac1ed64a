// The matcher against the plain entry-by-entry reference, on seeded random
// tables and frames built to hit the interesting cases often: fields and
// patterns copied from the frame, patterns near the end of the held bytes,
// small alphabets full of near misses, frames made of the patterns with a
// byte changed, damaged lengths, empty entries in the middle, the locate
// table with and without resuming, pattern-only searches, and tables
// edited in place between calls.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "filters/match.h"
#include "tests/filters/differential_cases.h"
#include "tests/filters/reference_match.h"

namespace {

struct Outcome {
    uint16_t result;
    ReferenceState state;
};

bool operator==(const ReferenceState& a, const ReferenceState& b) {
    return a.lastMatchCriteria == b.lastMatchCriteria && a.locateOffset == b.locateOffset &&
           a.locateFrame == b.locateFrame && a.locateLength == b.locateLength;
}

Outcome RunFast(const FilterTable& table, const std::vector<uint8_t>& record, uint16_t frameIndex,
                MatchOptions options, const ReferenceState& before) {
    lastMatchCriteria = before.lastMatchCriteria;
    locateOffset = before.locateOffset;
    locateFrame = before.locateFrame;
    locateLength = before.locateLength;
    const auto held = static_cast<uint16_t>(record.size() - 8);
    uint16_t result = MatchTable(table, record.data(), held, frameIndex, options);
    return {result, {lastMatchCriteria, locateOffset, locateFrame, locateLength}};
}

Outcome RunReference(const FilterTable& table, const std::vector<uint8_t>& record, uint16_t frameIndex,
                     MatchOptions options, ReferenceState state) {
    const auto held = static_cast<uint16_t>(record.size() - 8);
    uint16_t result = ReferenceMatch(table, &table == &locateFilters, {record.data(), held}, frameIndex, options, state);
    return {result, state};
}

class Differential : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Differential, MatcherAgreesWithTheReference) {
    std::mt19937 rng(GetParam());
    FilterTable local;
    constexpr int kCases = 20000;
    int matched = 0;
    for (int n = 0; n < kCases; ++n) {
        DifferentialCase c = RandomCase(rng);
        FilterTable& table = c.target == 0 ? locateFilters : c.target == 1 ? traceFilters : local;
        std::memcpy(&table, &c.table, sizeof table);
        NoteFilterTableChanged(table);
        for (int edit = 0; edit < 3; ++edit) {
            Outcome fast = RunFast(table, c.record, c.frameIndex, c.options, c.before);
            Outcome slow = RunReference(table, c.record, c.frameIndex, c.options, c.before);
            ASSERT_EQ(fast.result, slow.result) << "seed " << GetParam() << " case " << n << " edit " << edit;
            ASSERT_TRUE(fast.state == slow.state) << "seed " << GetParam() << " case " << n << " edit " << edit;
            matched += fast.result != 0 && TableInUse(table);
            // The same table edited in place, as the editor does between calls.
            EditInPlace(table, rng);
            NoteFilterTableChanged(table);
        }
        // One entry searched on its own gives the reference's answer too.
        int index = static_cast<int>(rng() % kTableEntries);
        const auto held = static_cast<uint16_t>(c.record.size() - 8);
        locateOffset = 0;
        bool found = FindPattern(table, index, c.record.data(), held, c.frameIndex, {});
        ASSERT_EQ(found, ReferenceFind(table.entry[index], {c.record.data(), held}, 26) >= 0) << "case " << n;
    }
    // The generator must keep producing matches, or the comparison says little.
    EXPECT_GT(matched, kCases / 4);
    std::memset(&locateFilters, 0, sizeof locateFilters);
    std::memset(&traceFilters, 0, sizeof traceFilters);
    NoteFilterTableChanged(locateFilters);
    NoteFilterTableChanged(traceFilters);
    ClearLocateMemory();
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, ::testing::Values(1u, 2u, 3u, 4u, 20240611u));

}  // namespace
