// Whole summary lines: the format's example lines to the character, the
// frame kinds, the break separator and the frame numbers of a wrapped and
// an unwrapped pool.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "display/frame_number.h"
#include "display/summary_line.h"
#include "shell/options.h"
#include "tests/display/test_pool.h"

namespace {

// The recording's first frame was stamped 09:59:59.50, so every example's
// time goes through a borrow from the hours.
constexpr FrameTime kBase = {9, 59, 59, 50};

// One row of the line tests. The row's frame is stored in an unwrapped pool of 10 slots, so the
// index must stay below 10, and it is also the frame number the expected line begins with.
struct LineCase {
    const char* name;
    uint16_t index;
    Bytes frame;
    // Hours, minutes, seconds and hundredths of the capture. The line shows the distance from
    // kBase: 10:00:01.52 less 09:59:59.50 gives "0 00 02.02".
    FrameTime time;
    uint8_t marks;
    int16_t decodeMode;
    // The full line with its trailing blanks: number in columns 0-3, destination from 5, DS at 18,
    // source from 21, SS at 34, the decode in 37-65 and the time from 66.
    const char* line;
};

// In SNA mode the last two bytes are read as if they followed an 802.2 header: 0x12 gives format
// 1, "middle", then 1 and 0 from its two low bits. Nothing follows them here, so the addresses and
// the sequence number come out as zero.
const Bytes kIpv4 = {0x45, 0x00, 0x00, 0x2E, 0x12, 0x34};
// 0x2C reads as format 2 in the high four bits, "whole" from the next two bits (11), then 0 and 0.
// The line shows the fourth byte (2) before the third (1), and the last two bytes as 0007.
const Bytes kFid2Header = {0x2C, 0x00, 0x01, 0x02, 0x00, 0x07};

// The example lines of the line format, to the character.
const LineCase kExampleLines[] = {
    {"TypedIpv4", 7, EthernetFrame(0xFFFFFFFFFFFF, 0x020000112233, 0x0800, kIpv4), {10, 0, 1, 52}, 0,
     DECODE_LLC, "   7 FFFFFFFFFFFF    020000112233    0800 Ethernet                  0 00 02.02"},
    {"InformationCommand", 5, LlcFrame(0x0044, 0x04, 0x04, 0x06, 0x0B), {10, 0, 0, 75}, 0, DECODE_LLC,
     "   5 400000000001 04 020000654321 04 0044 <I>    cmd+ Ns  3, Nr  5  0 00 01.25"},
    {"ReceiveReadyResponse", 6, LlcFrame(0x0044, 0x04, 0x05, 0x01, 0x0B), {10, 0, 0, 81}, 0, DECODE_LLC,
     "   6 400000000001 04 020000654321 04 0044 <RR>   rsp+ Nr  5         0 00 01.31"},
    {"BreakUaFinal", 8, LlcFrame(0x0003, 0x04, 0x05, 0x73, 0x00), {10, 0, 1, 90}, MARK_BREAK, DECODE_LLC,
     "   8_400000000001_04_020000654321_04_0003_<UA>   rsp+ ____________  0 00 02.40"},
    {"SnaFid2", 9, LlcFrame(0x0030, 0x04, 0x04, 0x00, 0x00, kFid2Header), {10, 0, 2, 50}, 0, DECODE_SNA,
     "   9 400000000001 04 020000654321 04  2  whole  0  0   2   1  0007  0 00 03.00"},
};

// The frame kinds, the labels that name no command, the other decode
// modes and break lines.
const LineCase kKindLines[] = {
    {"TypedIpx", 3, EthernetFrame(0xFFFFFFFFFFFF, 0x020000112233, 0x8137, {0xFF, 0xFF}), {9, 59, 59, 50}, 0,
     DECODE_LLC, "   3 FFFFFFFFFFFF    020000112233    8137 Ethernet                  0 00 00.00"},
    {"LongestLength", 4, LlcFrame(0x05DC, 0xF0, 0xF0, 0x03, 0x00), {9, 59, 59, 51}, 0, DECODE_LLC,
     "   4 400000000001 F0 020000654321 F0 05DC <UI>   cmd                0 00 00.01"},
    // Bytes that would read as an I frame, behind types that carry no 802.2 header.
    {"XnsType0600", 4, LlcFrame(0x0600, 0x04, 0x04, 0x88, 0x34), {9, 59, 59, 51}, 0, DECODE_LLC,
     "   4 400000000001    020000654321    0600 Ethernet                  0 00 00.01"},
    {"Type07FF", 4, LlcFrame(0x07FF, 0x04, 0x04, 0x88, 0x34), {9, 59, 59, 51}, 0, DECODE_LLC,
     "   4 400000000001    020000654321    07FF Ethernet                  0 00 00.01"},
    {"NeitherLengthNorType05FF", 4, LlcFrame(0x05FF, 0x04, 0x04, 0x88, 0x34), {9, 59, 59, 51}, 0, DECODE_LLC,
     "   4 400000000001    020000654321    05FF Ethernet                  0 00 00.01"},
    {"Dix80D5", 2, DixFrame(0x0012, 0x04, 0x05, 0x06, 0x0B), {10, 0, 0, 0}, 0, DECODE_LLC,
     "   2 400000000001 04 020000654321 04 DIX  <I>    rsp+ Ns  3, Nr  5  0 00 00.50"},
    {"Dix80D5ShortInnerLength", 2, DixFrame(0x0003, 0x04, 0x04, 0x73, 0x00), {10, 0, 0, 0}, 0, DECODE_LLC,
     "   2 400000000001 04 020000654321 04 DIX  <UA>   cmd+               0 00 00.50"},
    {"UiWithPoll", 1, LlcFrame(0x0010, 0xF0, 0xF0, 0x13, 0x00), {9, 59, 59, 50}, 0, DECODE_LLC,
     "   1 400000000001 F0 020000654321 F0 0010 Bad[13] cmd+              0 00 00.00"},
    {"UndefinedSupervisory", 1, LlcFrame(0x0010, 0x04, 0x04, 0x0D, 0x0A), {9, 59, 59, 50}, 0, DECODE_LLC,
     "   1 400000000001 04 020000654321 04 0010 Bad[0D] cmd  Nr  5        0 00 00.00"},
    {"TypedInTcpipMode", 7, EthernetFrame(0xFFFFFFFFFFFF, 0x020000112233, 0x8137, kIpv4), {10, 0, 1, 52}, 0,
     DECODE_TCPIP, "   7 FFFFFFFFFFFF    020000112233    IPX                            0 00 02.02"},
    {"LlcInTcpipModeWithBreak", 5, LlcFrame(0x0044, 0x04, 0x04, 0x06, 0x0B), {10, 0, 0, 75}, MARK_BREAK,
     DECODE_TCPIP, "   5_400000000001_04_020000654321_04_SNA I________________________  0 00 01.25"},
    {"ReceiveReadyWithBreak", 6, LlcFrame(0x0044, 0x04, 0x05, 0x01, 0x0B), {10, 0, 0, 81}, MARK_BREAK,
     DECODE_LLC, "   6_400000000001_04_020000654321_04_0044_<RR>   rsp+ Nr  5 ______  0 00 01.31"},
    {"TypedWithBreak", 7, EthernetFrame(0xFFFFFFFFFFFF, 0x020000112233, 0x0800, kIpv4), {10, 0, 1, 52},
     MARK_BREAK, DECODE_LLC,
     "   7_FFFFFFFFFFFF____020000112233____0800_Ethernet________________  0 00 02.02"},
    {"SnaWithBreak", 9, LlcFrame(0x0030, 0x04, 0x04, 0x00, 0x00, kFid2Header), {10, 0, 2, 50}, MARK_BREAK,
     DECODE_SNA, "   9_400000000001_04_020000654321_04_ 2  whole  0  0   2   1  0007  0 00 03.00"},
    {"SnaOfTypedFrame", 7, EthernetFrame(0xFFFFFFFFFFFF, 0x020000112233, 0x0800, kIpv4), {10, 0, 1, 52}, 0,
     DECODE_SNA, "   7 FFFFFFFFFFFF    020000112233     1  middle 1  0   0   0  0000  0 00 02.02"},
    {"SnaOfDixFrame", 2, DixFrame(0x0012, 0x04, 0x04, 0x00, 0x00, {0x1F, 0x00, 0x0A, 0x0F, 0x12, 0xAB}),
     {10, 0, 0, 0}, 0, DECODE_SNA,
     "   2 400000000001 04 020000654321 04  1  whole  1  1   F   A  12AB  0 00 00.50"},
};

using LineParam = std::tuple<LineCase, uint16_t>;

// Pairs a row with the frame size of the pool's slots, so the same text is expected whether a slot
// keeps 32 bytes or 1514.
class SummaryLine : public ::testing::TestWithParam<LineParam> {};

TEST_P(SummaryLine, IsExactlyTheExpectedLine) {
    const LineCase& c = std::get<0>(GetParam());
    TestPool pool(10, std::get<1>(GetParam()));
    // bufferPool is global state that the line's time is computed from, so the base has to be set
    // before pool.Line runs below.
    bufferPool.baseTime = kBase;
    pool.Store(c.index, c.frame, c.time, c.marks);
    EXPECT_EQ(pool.Line(c.index, Context(c.decodeMode)), c.line);
}

// Each row runs once per frame size, and GoogleTest rejects duplicate names, so the size is part
// of the name: "TypedIpv4_FrameSize32" and "TypedIpv4_FrameSize1514". Row names must therefore be
// plain identifiers, unique within their table.
std::string CaseName(const ::testing::TestParamInfo<LineParam>& info) {
    return std::string(std::get<0>(info.param).name) + "_FrameSize" + std::to_string(std::get<1>(info.param));
}

// 32 holds every field the line shows; 1514 the whole frame.
INSTANTIATE_TEST_SUITE_P(Examples, SummaryLine,
                         ::testing::Combine(::testing::ValuesIn(kExampleLines), ::testing::Values(32, 1514)),
                         CaseName);
// The same test body over the second table; the differing prefix keeps this instantiation apart
// from Examples.
INSTANTIATE_TEST_SUITE_P(Kinds, SummaryLine,
                         ::testing::Combine(::testing::ValuesIn(kKindLines), ::testing::Values(32, 1514)), CaseName);

// With MARK_BREAK every gap and the padding is "_"; the decode's own
// texts and the time keep their blanks.
TEST(BreakSeparator, FillsEveryGapAndNothingElse) {
    TestPool pool(2, 64);
    pool.Store(0, LlcFrame(0x0044, 0x04, 0x04, 0x06, 0x0B));
    // Same frame and same default time as slot 0. MARK_APPEAR is set as well to show that a second
    // mark bit leaves the separators and the text unchanged.
    pool.Store(1, LlcFrame(0x0044, 0x04, 0x04, 0x06, 0x0B), {}, MARK_BREAK | MARK_APPEAR);
    std::string plain = pool.Line(0, Context());
    std::string broken = pool.Line(1, Context());
    for (size_t column = 0; column < plain.size(); ++column) {
        // The gaps follow the number, destination, DS, source, SS and, at column 41, the length
        // field of the LLC decode. Another decode mode or a shorter command would need a different
        // list.
        bool gap = column == 4 || column == 17 || column == 20 || column == 33 || column == 36 || column == 41;
        if (column == 3) continue;  // the frame numbers differ
        EXPECT_EQ(broken[column], gap ? '_' : plain[column]) << "column " << column;
    }
    EXPECT_EQ(broken[66], ' ') << "the time column keeps its own blanks";
}

// A typed frame has no service access points, in every decode mode.
TEST(TypedFrame, LeavesDsAndSsBlank) {
    TestPool pool(1, 64);
    pool.Store(0, EthernetFrame(kStationA, kStationB, 0x0806, {0x04, 0x04, 0x06, 0x0B}));
    for (int16_t mode : {DECODE_LLC, DECODE_TCPIP, DECODE_SNA}) {
        std::string line = pool.Line(0, Context(mode));
        // Four columns from 17 are the gap, the two DS digits and the gap after them; the four
        // from 33 are the same around SS.
        EXPECT_EQ(line.substr(17, 4), "    ") << "mode " << mode;
        EXPECT_EQ(line.substr(33, 4), "    ") << "mode " << mode;
    }
    // Overwrites slot 0 with a marked frame. The empty DS and SS fields count as padding, so they
    // turn into underscores along with the gaps beside them.
    pool.Store(0, EthernetFrame(kStationA, kStationB, 0x0806, {0x04, 0x04}), {}, MARK_BREAK);
    EXPECT_EQ(pool.Line(0, Context()).substr(17, 4), "____");
    EXPECT_EQ(pool.Line(0, Context()).substr(33, 4), "____");
}

// A decode mode outside 0..2 (-1 after a picker was left by a top-menu
// letter) shows the LLC decode.
TEST(DecodeModeOutOfRange, ShowsTheLlcDecode) {
    TestPool pool(2, 64);
    bufferPool.baseTime = kBase;
    // The data after the 802.2 header makes the SNA decode differ from the LLC one, which the
    // check below depends on.
    pool.Store(0, LlcFrame(0x0044, 0x04, 0x04, 0x06, 0x0B, kFid2Header), {10, 0, 0, 75});
    pool.Store(1, EthernetFrame(kStationA, kStationB, 0x0800, kIpv4), {10, 0, 0, 75});
    for (uint16_t index : {uint16_t{0}, uint16_t{1}}) {
        std::string llc = pool.Line(index, Context(DECODE_LLC));
        // Guards the comparison that follows: if both decodes gave the same line, matching the LLC
        // line would not show which one was chosen.
        EXPECT_NE(llc, pool.Line(index, Context(DECODE_SNA)));
        for (int16_t mode : kOutOfRangeModes) {
            EXPECT_EQ(pool.Line(index, Context(mode)), llc) << "mode " << mode;
        }
    }
}

// A pool state and the number expected for one slot. Unwrapped, the number is the index itself;
// wrapped, it is the distance from nextIndex, going round at allocatedCount.
struct NumberCase {
    const char* name;
    uint16_t allocatedCount;
    bool wrapped;
    // The slot after the newest frame. In a wrapped pool it is also the oldest frame, and it may
    // equal allocatedCount, in which case the oldest is slot 0.
    uint16_t nextIndex;
    uint16_t index;
    uint16_t number;
};

// With 10 slots wrapped at 4, slot 4 is 0, slot 9 is 9 - 4 = 5, slot 0 is 0 - 4 + 10 = 6 and slot
// 3 is 9. With nextIndex 10, slot 0 is 0 - 10 + 10 = 0.
const NumberCase kNumbers[] = {
    {"UnwrappedFirst", 10, false, 10, 0, 0},
    {"UnwrappedLast", 10, false, 10, 9, 9},
    {"UnwrappedPartlyFilled", 10, false, 4, 3, 3},
    {"WrappedOldestIsZero", 10, true, 4, 4, 0},
    {"WrappedBeforeTheEnd", 10, true, 4, 9, 5},
    {"WrappedIndexZero", 10, true, 4, 0, 6},
    {"WrappedNewest", 10, true, 4, 3, 9},
    {"WrappedAtZero", 10, true, 0, 7, 7},
    {"WrappedNextAtTheEnd", 10, true, 10, 0, 0},
    {"FullPoolNewest", 10000, false, 10000, 9999, 9999},
    {"FullPoolWrappedIndexZero", 10000, true, 1, 0, 9999},
    {"FullPoolWrappedOldest", 10000, true, 1, 1, 0},
};

class FrameNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FrameNumbers, CountFromTheOldestFrame) {
    const NumberCase& c = GetParam();
    // No frame is stored, because numbering depends only on the pool's counters; the smallest
    // frame size keeps the 10000-slot pools small.
    TestPool pool(c.allocatedCount, kMinFrameSize);
    if (c.wrapped) pool.SetWrapped(c.nextIndex);
    else bufferPool.nextIndex = c.nextIndex;
    // Checks the number by itself first, so a wrong count can be told from wrong formatting of the
    // line.
    EXPECT_EQ(FrameNumber(c.index), c.number);
    std::string expected = std::to_string(c.number);
    // Right-aligns the number in four columns, "6" becoming three blanks and the digit. A number
    // above 9999 would make the unsigned subtraction wrap, so the table must stay within four
    // digits.
    expected.insert(0, 4 - expected.size(), ' ');
    EXPECT_EQ(pool.Line(c.index, Context()).substr(0, 5), expected + " ");
}

INSTANTIATE_TEST_SUITE_P(Pools, FrameNumbers, ::testing::ValuesIn(kNumbers),
                         [](const ::testing::TestParamInfo<NumberCase>& param) { return param.param.name; });

}  // namespace
