// The SNA decode of a format 2 transmission header, and how it stands under
// its column header.
#include <gtest/gtest.h>

#include <string>

#include "tests/display/test_pool.h"

namespace {

constexpr size_t kDecodeColumn = 37;
constexpr size_t kDecodeWidth = 29;

struct ThCase {
    Bytes header;  // the six header bytes after the 4-byte 802.2 header
    const char* decode;
};

const ThCase kHeaders[] = {
    {{0x2C, 0x00, 0x01, 0x02, 0x00, 0x07}, " 2  whole  0  0   2   1  0007"},
    {{0x20, 0x00, 0x03, 0x04, 0x12, 0x34}, " 2  middle 0  0   4   3  1234"},
    {{0x24, 0x00, 0x00, 0x00, 0x00, 0x00}, " 2  last   0  0   0   0  0000"},
    {{0x28, 0xFF, 0x0F, 0x0E, 0xFF, 0xFF}, " 2  first  0  0   E   F  FFFF"},
    {{0x2E, 0x00, 0x01, 0x01, 0x00, 0x01}, " 2  whole  1  0   1   1  0001"},
    {{0x2D, 0x00, 0x01, 0x01, 0x00, 0x01}, " 2  whole  0  1   1   1  0001"},
    {{0xF3, 0x00, 0x0A, 0x0B, 0xAB, 0xCD}, " F  middle 1  1   B   A  ABCD"},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, " 0  middle 0  0   0   0  0000"},
    // An address that needs two hex digits has no digit in its column.
    {{0x2C, 0x00, 0x10, 0x02, 0x00, 0x07}, " 2  whole  0  0   2   +  0007"},
    {{0x2C, 0x00, 0x01, 0xFF, 0x00, 0x07}, " 2  whole  0  0   +   1  0007"},
    {{0x2C, 0x00, 0x80, 0x10, 0x00, 0x07}, " 2  whole  0  0   +   +  0007"},
};

class TransmissionHeader : public ::testing::TestWithParam<ThCase> {};

TEST_P(TransmissionHeader, ShowsItsFieldsIn29Characters) {
    const ThCase& c = GetParam();
    TestPool pool(1, 64);
    pool.Store(0, LlcFrame(0x0040, 0x04, 0x04, 0x02, 0x04, c.header));
    EXPECT_EQ(pool.Line(0, Context(DECODE_SNA)).substr(kDecodeColumn, kDecodeWidth), c.decode);
    pool.Store(0, DixFrame(0x0040, 0x04, 0x04, 0x02, 0x04, c.header));
    EXPECT_EQ(pool.Line(0, Context(DECODE_SNA)).substr(kDecodeColumn, kDecodeWidth), c.decode)
        << "0x80D5 frames carry the header three bytes later";
}

INSTANTIATE_TEST_SUITE_P(Headers, TransmissionHeader, ::testing::ValuesIn(kHeaders));

// Each field stands where its heading says: FID, EFI, OAF and DAF under
// the middle letter, the ODAI bit under the last, the mapping word from the
// M, the sequence number under SNF and the blank after it.
TEST(SnaColumnHeader, FieldsStandUnderTheirHeadings) {
    const std::string header = std::string(" Num Dest Address DS Src  Address SS ") +
                               "FID MPF ODAI EFI OAF DAF SNF " + " Hr Mn Secnd";
    ASSERT_EQ(header.size(), 78u);
    TestPool pool(1, 64);
    pool.Store(0, LlcFrame(0x0040, 0x04, 0x04, 0x02, 0x04, {0x5B, 0x00, 0x0C, 0x0D, 0x9A, 0xBC}));
    std::string line = pool.Line(0, Context(DECODE_SNA));
    EXPECT_EQ(line[header.find("FID") + 1], '5');
    EXPECT_EQ(line.substr(header.find("MPF"), 7), "first  ");
    EXPECT_EQ(line[header.find("ODAI") + 3], '1');
    EXPECT_EQ(line[header.find("EFI") + 1], '1');
    EXPECT_EQ(line[header.find("OAF") + 1], 'D');
    EXPECT_EQ(line[header.find("DAF") + 1], 'C');
    EXPECT_EQ(line.substr(header.find("SNF"), 4), "9ABC");
    EXPECT_EQ(line.substr(header.find("Hr") - 1, 3), "  0");
}

}  // namespace
