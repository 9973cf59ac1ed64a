// Time stamps and the time column: the difference with its borrows and its
// sign, the three time modes, a recording past midnight, and modes outside
// the pickers' items.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/frame_time.h"
#include "display/time_column.h"
#include "tests/display/test_pool.h"

namespace {

// Fields are printed without padding, so 2 and 20 hundredths stay distinct: {0, 0, 2, 2} gives
// "0:0:2.2". Tests compare these texts instead of the structs, which also makes a failure
// readable.
std::string Text(const FrameTime& t) {
    return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) + "." +
           std::to_string(t.hundredths);
}

struct DiffCase {
    FrameTime later;
    FrameTime earlier;
    bool negative;
    FrameTime difference;  // when not negative
};

// The first row by hand: 52 - 50 leaves 2 hundredths; 1 - 59 seconds borrows a minute and leaves
// 2; 0 - 1 - 59 minutes borrows an hour and leaves 0; 10 - 1 - 9 hours leaves 0. The result is
// 2.02 seconds.
const DiffCase kDiffs[] = {
    {{10, 0, 1, 52}, {9, 59, 59, 50}, false, {0, 0, 2, 2}},
    {{12, 30, 15, 40}, {12, 30, 15, 40}, false, {0, 0, 0, 0}},
    {{0, 0, 0, 10}, {0, 0, 0, 5}, false, {0, 0, 0, 5}},
    {{0, 0, 0, 5}, {0, 0, 0, 10}, true, {}},  // the borrow reaches zero hours
    {{1, 0, 0, 0}, {0, 59, 59, 99}, false, {0, 0, 0, 1}},
    {{12, 0, 0, 0}, {12, 0, 0, 1}, true, {}},  // borrowed down to 11 hours, 12 taken
    {{23, 59, 59, 99}, {0, 0, 0, 0}, false, {23, 59, 59, 99}},
    {{5, 0, 0, 0}, {4, 0, 0, 50}, false, {0, 59, 59, 50}},
    {{5, 10, 0, 0}, {5, 9, 59, 99}, false, {0, 0, 0, 1}},
    {{5, 0, 30, 0}, {5, 1, 0, 0}, true, {}},
    {{3, 0, 0, 0}, {4, 0, 0, 0}, true, {}},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, false, {0, 0, 0, 0}},
};

class TimeDifference : public ::testing::TestWithParam<DiffCase> {};

TEST_P(TimeDifference, BorrowsAndReportsTheSign) {
    const DiffCase& c = GetParam();
    // No expected difference contains 77, so a field that TimeDiff leaves unwritten shows up in
    // the comparison.
    FrameTime out = {77, 77, 77, 77};
    // TimeDiff returns true when the result is negative. The difference is compared only for the
    // other rows, so this test demands nothing of the output after a negative result.
    ASSERT_EQ(TimeDiff(c.later, c.earlier, &out), c.negative) << Text(c.later) << " - " << Text(c.earlier);
    if (!c.negative) {
        EXPECT_EQ(Text(out), Text(c.difference)) << Text(c.later) << " - " << Text(c.earlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Stamps, TimeDifference, ::testing::ValuesIn(kDiffs));

// Every stamp against a few others, against plain arithmetic in hundredths.
TEST(TimeDifferenceArithmetic, AgreesWithCountingHundredths) {
    // Everything is done in int, so the difference can go below zero: 10:00:01.52 counts as
    // 3600152 hundredths.
    auto total = [](const FrameTime& t) { return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths; };
    const FrameTime others[] = {{0, 0, 0, 0}, {0, 0, 0, 99}, {0, 59, 59, 99}, {11, 30, 0, 1}, {23, 59, 59, 99}};
    // The steps give 5 hours, 9 minutes, 5 seconds and 4 hundredths values, which makes 900
    // stamps, each checked against the 5 others. The hundredths reach 99, so borrows are met at
    // both ends of that field.
    for (int h = 0; h < 24; h += 5) {
        for (int m = 0; m < 60; m += 7) {
            for (int s = 0; s < 60; s += 13) {
                for (int c = 0; c < 100; c += 33) {
                    FrameTime t = {static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s),
                                   static_cast<uint8_t>(c)};
                    for (const FrameTime& other : others) {
                        FrameTime out;
                        int expected = total(t) - total(other);
                        ASSERT_EQ(TimeDiff(t, other, &out), expected < 0) << Text(t) << " - " << Text(other);
                        if (expected >= 0) {
                            ASSERT_EQ(total(out), expected) << Text(t) << " - " << Text(other);
                        }
                        // These limits are checked for negative results as well: whatever the
                        // sign, minutes, seconds and hundredths must stay in range. The hour is
                        // left out.
                        ASSERT_LT(out.minute, 60);
                        ASSERT_LT(out.second, 60);
                        ASSERT_LT(out.hundredths, 100);
                    }
                }
            }
        }
    }
}

// A stamp earlier than its base is taken to be from the next day: 0:00:01.50 plus 24 hours, less
// 23:59:59.00, is 2.50 seconds. By the same rule 9:00 after 10:00 is 23 hours. Equal stamps give
// zero, not a full day.
TEST(ElapsedTime, AddsADayAfterMidnight) {
    EXPECT_EQ(Text(ElapsedTime({0, 0, 1, 50}, {23, 59, 59, 0})), "0:0:2.50");
    EXPECT_EQ(Text(ElapsedTime({0, 0, 0, 0}, {23, 0, 0, 0})), "1:0:0.0");
    EXPECT_EQ(Text(ElapsedTime({9, 0, 0, 0}, {10, 0, 0, 0})), "23:0:0.0");
    EXPECT_EQ(Text(ElapsedTime({10, 0, 0, 0}, {9, 0, 0, 0})), "1:0:0.0");
    EXPECT_EQ(Text(ElapsedTime({10, 0, 0, 0}, {10, 0, 0, 0})), "0:0:0.0");
}

// The time column is the last 12 of the line's 78 characters, hence position 66. Going through
// Line means that each column test also repeats the checks on width and terminator.
std::string TimeColumn(const TestPool& pool, uint16_t index, const SummaryContext& context) {
    return pool.Line(index, context).substr(66);
}

struct AbsoluteCase {
    FrameTime base;
    FrameTime frame;
    const char* column;
};

// Hours take three places, blank-filled, while the other fields keep their leading zeros. In the
// fourth row 0:00:03.25 plus 24 hours, less 23:59:58.00, leaves 5.25 seconds.
const AbsoluteCase kAbsolute[] = {
    {{9, 59, 59, 50}, {10, 0, 1, 52}, "  0 00 02.02"},
    {{8, 0, 0, 0}, {20, 34, 56, 78}, " 12 34 56.78"},
    {{8, 0, 0, 0}, {8, 0, 0, 0}, "  0 00 00.00"},
    {{23, 59, 58, 0}, {0, 0, 3, 25}, "  0 00 05.25"},  // past midnight
    {{22, 0, 0, 0}, {7, 15, 0, 0}, "  9 15 00.00"},
};

class AbsoluteTime : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsoluteTime, CountsFromTheFirstFrame) {
    const AbsoluteCase& c = GetParam();
    TestPool pool(3, 32);
    // This has to follow the pool's construction, which resets bufferPool and would wipe the base
    // time.
    bufferPool.baseTime = c.base;
    pool.Store(1, LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), c.frame, MARK_APPEAR);
    EXPECT_EQ(TimeColumn(pool, 1, Context(DECODE_LLC, TIME_ABSOLUTE)), c.column);
    // A mode that is none of the three must give the same column as TIME_ABSOLUTE.
    for (int16_t mode : kOutOfRangeModes) {
        EXPECT_EQ(TimeColumn(pool, 1, Context(DECODE_LLC, mode)), c.column) << "time mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Stamps, AbsoluteTime, ::testing::ValuesIn(kAbsolute));

// One walk back from index to the record its time is measured from. The walk stops at the nearest
// earlier record with MARK_APPEAR, or at homeIndex if none comes first. With 3, 10 and 40 shown
// and home at 3, record 40 is measured from 10, and 3 from itself.
struct RelativeCase {
    const char* name;
    bool wrapped;
    uint16_t nextIndex;
    uint16_t homeIndex;
    std::vector<uint16_t> shown;  // records that carry MARK_APPEAR
    uint16_t index;
    uint16_t base;  // the record it is measured against
};

// Frame number n of the 50-record pool is stamped 10:00 plus n * 1.01 s,
// so the column says which record was the base.
const RelativeCase kRelative[] = {
    {"FirstShownFrameIsZero", false, 50, 0, {}, 0, 0},
    {"PreviousShownFrame", false, 50, 0, {0, 1, 2, 3, 4, 5}, 5, 4},
    {"SkipsFramesNotShown", false, 50, 3, {3, 10, 40}, 10, 3},
    {"SkipsFramesNotShownAgain", false, 50, 3, {3, 10, 40}, 40, 10},
    {"HomeIsTheOwnBase", false, 50, 3, {3, 10, 40}, 3, 3},
    {"StopsAtHomeWithoutMarks", false, 50, 2, {}, 10, 2},
    {"StopsAtHomeBeforeOlderMarks", false, 50, 7, {1, 2}, 9, 7},
    {"CrossesThePoolEnd", true, 47, 47, {47, 48, 49, 0, 1}, 0, 49},
    {"CrossesThePoolEndSkipping", true, 47, 47, {47, 48}, 1, 48},
    {"CrossesThePoolEndToHome", true, 45, 46, {}, 2, 46},
};

constexpr int kRecords = 50;
// One step changes both seconds and hundredths, so each distance has its own text: one frame back
// reads 01.01, thirty read 30.30. The largest distance, 49 frames, is 49.49 seconds and stays
// below a minute.
constexpr int kStep = 101;  // hundredths between frames

FrameTime Stamp(int number) {
    int hundredths = number * kStep;
    return {10, static_cast<uint8_t>(hundredths / 6000), static_cast<uint8_t>(hundredths / 100 % 60),
            static_cast<uint8_t>(hundredths % 100)};
}

class RelativeTime : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeTime, MeasuresFromThePreviousShownFrame) {
    const RelativeCase& c = GetParam();
    TestPool pool(kRecords, 32);
    if (c.wrapped) pool.SetWrapped(c.nextIndex);
    // Turns a record index into its age order, with nextIndex as the oldest record once the pool
    // has wrapped. For nextIndex 47, record 47 is number 0, 49 is 2 and 0 is 3, so records 49 and
    // 0 are one step apart. Adding kRecords first keeps the remainder from going negative.
    auto number = [&](int i) { return c.wrapped ? (i + kRecords - c.nextIndex) % kRecords : i; };
    for (uint16_t i = 0; i < kRecords; ++i) pool.Store(i, LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), Stamp(number(i)));
    // Marks are set after the loop because Store resets them to 0.
    for (uint16_t i : c.shown) pool.SetMarks(i, MARK_APPEAR);
    // The base is checked directly first, then through the column, so a failure tells a wrong walk
    // from wrong arithmetic or formatting.
    EXPECT_EQ(RelativeBaseIndex(c.index, c.homeIndex), c.base);
    int elapsed = (number(c.index) - number(c.base)) * kStep;
    char column[32];
    std::snprintf(column, sizeof column, "%3d %.2d %.2d.%.2d", 0, elapsed / 6000, elapsed / 100 % 60, elapsed % 100);
    EXPECT_EQ(TimeColumn(pool, c.index, Context(DECODE_LLC, TIME_RELATIVE, {}, c.homeIndex)), column);
}

// The row's name becomes part of the test name, so it may hold only letters and digits and must be
// unique.
INSTANTIATE_TEST_SUITE_P(Marks, RelativeTime, ::testing::ValuesIn(kRelative),
                         [](const ::testing::TestParamInfo<RelativeCase>& param) { return param.param.name; });

TEST(RelativeTimeColumn, ShowsZeroAtHomeAndCrossesMidnight) {
    TestPool pool(3, 32);
    pool.Store(0, LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), {23, 59, 59, 90}, MARK_APPEAR);
    // Measured from record 0 across midnight: 0.40 seconds plus 24 hours, less 23:59:59.90, is
    // 0.50. Record 2 is then measured from this one, 12.00 - 0.40 = 11.60.
    pool.Store(1, LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), {0, 0, 0, 40}, MARK_APPEAR);
    pool.Store(2, LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), {0, 0, 12, 0}, MARK_APPEAR);
    SummaryContext relative = Context(DECODE_LLC, TIME_RELATIVE, {}, 0);
    EXPECT_EQ(TimeColumn(pool, 0, relative), "  0 00 00.00");
    EXPECT_EQ(TimeColumn(pool, 1, relative), "  0 00 00.50");
    EXPECT_EQ(TimeColumn(pool, 2, relative), "  0 00 11.60");
}

// A homeIndex the backward walk cannot reach ends after one lap.
TEST(RelativeTimeColumn, HomeOutsideThePoolEndsTheWalk) {
    TestPool pool(4, 32);
    // The other records are stamped 0:00, so taking one of them as the base would show an hour
    // instead of zero.
    pool.Store(2, LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), {1, 0, 0, 0});
    EXPECT_EQ(RelativeBaseIndex(2, 60000), 2);
    EXPECT_EQ(TimeColumn(pool, 2, Context(DECODE_LLC, TIME_RELATIVE, {}, 60000)), "  0 00 00.00");
}

struct MarkedCase {
    FrameTime mark;
    FrameTime frame;
    const char* column;
};

// The sign stands directly before the hours and must appear even when they are 0, as in " -0 05
// 03.00" for a frame 5 minutes 3 seconds before the mark. Unlike the other two modes, no day is
// added: 0:00:01 against a mark at 23:59:59 reads -23 59 58.
const MarkedCase kMarked[] = {
    {{0, 0, 0, 10}, {0, 0, 0, 5}, " -0 00 00.05"},
    {{10, 5, 3, 0}, {10, 0, 0, 0}, " -0 05 03.00"},
    {{22, 0, 0, 0}, {10, 0, 0, 0}, "-12 00 00.00"},
    {{10, 0, 0, 0}, {9, 0, 0, 0}, " -1 00 00.00"},
    {{10, 0, 0, 0}, {10, 0, 1, 0}, "  0 00 01.00"},
    {{10, 0, 0, 0}, {10, 0, 0, 0}, "  0 00 00.00"},
    {{1, 0, 0, 0}, {13, 30, 0, 0}, " 12 30 00.00"},
    {{23, 59, 59, 0}, {0, 0, 1, 0}, "-23 59 58.00"},  // the mark keeps its sign across midnight
};

class MarkedTime : public ::testing::TestWithParam<MarkedCase> {};

TEST_P(MarkedTime, CountsFromTheMarkWithItsSign) {
    const MarkedCase& c = GetParam();
    TestPool pool(2, 32);
    bufferPool.baseTime = {0, 0, 0, 0};
    pool.Store(1, LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), c.frame, MARK_APPEAR);
    EXPECT_EQ(TimeColumn(pool, 1, Context(DECODE_LLC, TIME_MARKED, c.mark)), c.column);
    // SetMarks replaces the whole mark byte, so MARK_APPEAR has to be given again beside
    // MARK_BREAK.
    pool.SetMarks(1, MARK_APPEAR | MARK_BREAK);
    EXPECT_EQ(TimeColumn(pool, 1, Context(DECODE_LLC, TIME_MARKED, c.mark)), c.column)
        << "the time keeps its blanks in a break line";
}

INSTANTIATE_TEST_SUITE_P(Stamps, MarkedTime, ::testing::ValuesIn(kMarked));

// Stamps no clock gives (a file can hold anything) still make a
// 12-character column.
TEST(DamagedStamps, KeepTheColumnWidth) {
    TestPool pool(2, 32);
    pool.Store(0, LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), {0, 0, 0, 0});
    pool.Store(1, LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), {255, 255, 255, 255});
    for (int16_t mode : {TIME_ABSOLUTE, TIME_RELATIVE, TIME_MARKED}) {
        for (uint16_t index : {uint16_t{0}, uint16_t{1}}) {
            // The returned text is dropped on purpose: the checks inside Line are the test. The
            // two calls swap the mark between 200s and zeros and the home between the two records,
            // so both large and negative differences occur.
            pool.Line(index, Context(DECODE_LLC, mode, {200, 200, 200, 200}, 0));
            pool.Line(index, Context(DECODE_LLC, mode, {0, 0, 0, 0}, 1));
        }
    }
    // A minus sign and 200 hours would need four places where the column has three, so the sign
    // stays and the hours are cut to two digits, 00.
    EXPECT_EQ(TimeColumn(pool, 0, Context(DECODE_LLC, TIME_MARKED, {200, 0, 0, 0})), "-00 00 00.00");
}

}  // namespace
