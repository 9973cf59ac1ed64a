// Frames shorter than the fields the line shows, frames their source
// captured short, and records of the smallest frame size: a field beyond
// the held bytes is blank (separator characters), never a zero and never
// what the record buffer still holds, and nothing outside the record is
// read (the records are allocated at their exact size, so AddressSanitizer
// reports a read past the end).
#include <gtest/gtest.h>

#include <string>

#include "tests/display/test_pool.h"

namespace {

struct ShortCase {
    const char* name;
    uint16_t frameSize;
    Bytes frame;
    int length;  // on the wire; -1 for the frame's byte count
    int16_t decodeMode;
    const char* line;
    uint16_t captured = kAllCaptured;  // of the frame, by its source
    uint8_t marks = 0;
};

const Bytes kFid2Header = {0x2C, 0x00, 0x01, 0x02, 0x00, 0x07};

Bytes Cut(Bytes frame, size_t count) {
    frame.resize(count);
    return frame;
}

const ShortCase kShort[] = {
    {"Empty", 32, {}, 0, DECODE_LLC,
     "   0                                                                0 00 00.00"},
    {"RuntInTheSource", 32, Cut(LlcFrame(0x0040, 0x04, 0x05, 0x73, 0x00), 10), -1, DECODE_LLC,
     "   0 400000000001    02000065                                       0 00 00.00"},
    {"RuntHalfTheType", 32, Cut(DixFrame(0x0040, 0x04, 0x05, 0x73, 0x00), 13), -1, DECODE_LLC,
     "   0 400000000001    020000654321    80                             0 00 00.00"},
    {"RuntBeforeTheControlField", 32, Cut(LlcFrame(0x0040, 0x04, 0x05, 0x73, 0x00), 16), -1, DECODE_LLC,
     "   0 400000000001 04 020000654321 04 0040                           0 00 00.00"},
    {"RuntDixBeforeItsHeader", 32, Cut(DixFrame(0x0040, 0x04, 0x05, 0x73, 0x00), 17), -1, DECODE_LLC,
     "   0 400000000001    020000654321    DIX                            0 00 00.00"},
    {"RuntSnaHeader", 64, Cut(LlcFrame(0x0040, 0x04, 0x04, 0x00, 0x00, kFid2Header), 21), -1, DECODE_SNA,
     "   0 400000000001 04 020000654321 04  2  whole  0  0       1        0 00 00.00"},
    {"LengthShorterThanTheBytesKept", 64, LlcFrame(0x0040, 0x04, 0x05, 0x73, 0x00), 16, DECODE_LLC,
     "   0 400000000001 04 020000654321 04 0040                           0 00 00.00"},
    {"Size20Information", 20, LlcFrame(0x0040, 0x04, 0x05, 0x06, 0x0B, kFid2Header), -1, DECODE_LLC,
     "   0 400000000001 04 020000654321 04 0040 <I>    rsp+ Ns  3, Nr  5  0 00 00.00"},
    {"Size20Sna", 20, LlcFrame(0x0040, 0x04, 0x05, 0x06, 0x0B, kFid2Header), -1, DECODE_SNA,
     "   0 400000000001 04 020000654321 04  2  whole  0  0                0 00 00.00"},
    {"Size20Dix", 20, DixFrame(0x0040, 0x04, 0x05, 0x06, 0x0B, kFid2Header), -1, DECODE_LLC,
     "   0 400000000001 04 020000654321 04 DIX  <I>    rsp  Ns  3, Nr     0 00 00.00"},
    {"Size20DixSna", 20, DixFrame(0x0040, 0x04, 0x05, 0x06, 0x0B, kFid2Header), -1, DECODE_SNA,
     "   0 400000000001 04 020000654321 04                                0 00 00.00"},
    {"Size20Typed", 20, EthernetFrame(kStationA, kStationB, 0x0800, {0x45, 0x00}), -1, DECODE_LLC,
     "   0 400000000001    020000654321    0800 Ethernet                  0 00 00.00"},
    {"Size20LongFrame", 20, LlcFrame(0x05DC, 0x04, 0x04, 0x73, 0x00), 1514, DECODE_LLC,
     "   0 400000000001 04 020000654321 04 05DC <UA>   cmd+               0 00 00.00"},
    // The record holds the whole frame; its source captured only the first bytes.
    {"CapturedInTheSourceWithABreak", 32, LlcFrame(0x0040, 0x04, 0x05, 0x73, 0x00), -1, DECODE_LLC,
     "   0_400000000001____02000065_____________________________________  0 00 00.00", 10, MARK_BREAK},
    {"CapturedWithoutTheSecondControlByte", 64, LlcFrame(0x0040, 0x04, 0x05, 0x01, 0x0B), -1, DECODE_LLC,
     "   0 400000000001 04 020000654321 04 0040 <RR>   rsp  Nr            0 00 00.00", 17},
    {"CapturedWithoutTheSequenceNumber", 64, LlcFrame(0x0040, 0x04, 0x04, 0x00, 0x00, kFid2Header), -1,
     DECODE_SNA, "   0 400000000001 04 020000654321 04  2  whole  0  0   2   1        0 00 00.00", 22},
};

class ShortFrame : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortFrame, ShowsMissingFieldsBlank) {
    const ShortCase& c = GetParam();
    TestPool pool(1, c.frameSize);
    pool.Store(0, c.frame, {}, c.marks, c.length, c.captured);
    EXPECT_EQ(pool.Line(0, Context(c.decodeMode)), c.line);
    for (int16_t mode : {DECODE_LLC, DECODE_TCPIP, DECODE_SNA}) {
        for (int16_t time : {TIME_ABSOLUTE, TIME_RELATIVE, TIME_MARKED}) pool.Line(0, Context(mode, time));
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, ShortFrame, ::testing::ValuesIn(kShort),
                         [](const ::testing::TestParamInfo<ShortCase>& param) { return param.param.name; });

// Every wire length from 0 to past the last field, at the smallest frame
// size and one that holds everything: the line never shows a stale byte.
TEST(EveryShortLength, NeverShowsTheStaleBytes) {
    const Bytes frames[] = {LlcFrame(0x0040, 0x04, 0x05, 0x06, 0x0B, kFid2Header),
                            DixFrame(0x0040, 0x04, 0x05, 0x06, 0x0B, kFid2Header)};
    for (uint16_t frameSize : {kMinFrameSize, uint16_t{40}}) {
        TestPool pool(1, frameSize);
        for (const Bytes& frame : frames) {
            for (int length = 0; length <= 40; ++length) {
                pool.Store(0, frame, {}, 0, length);
                for (int16_t mode : {DECODE_LLC, DECODE_SNA}) {
                    std::string line = pool.Line(0, Context(mode));
                    EXPECT_EQ(line.find("EE"), std::string::npos) << length << ": " << line;
                    if (mode == DECODE_SNA) {
                        EXPECT_NE(line[38], 'E') << length << ": " << line;
                    }
                }
            }
        }
    }
}

}  // namespace
