// The LLC decode of the control field: every label, the command/response
// and poll/final texts, the sequence numbers, the bytes that name nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/display/test_pool.h"

namespace {

constexpr size_t kControlColumn = 42;  // after the type column and its separator
constexpr size_t kControlWidth = 24;   // up to the time column

struct ControlCase {
    uint8_t ssap;
    uint8_t c1;
    uint8_t c2;
    const char* decode;  // from column 42, padding left off
};

const ControlCase kControls[] = {
    {0x04, 0x06, 0x0B, "<I>    cmd+ Ns  3, Nr  5"},
    {0x05, 0xFE, 0xFF, "<I>    rsp+ Ns127, Nr127"},
    {0x04, 0x00, 0x00, "<I>    cmd  Ns  0, Nr  0"},
    {0x05, 0x01, 0x0B, "<RR>   rsp+ Nr  5 "},
    {0x04, 0x05, 0x00, "<RNR>  cmd  Nr  0 "},
    {0x04, 0x09, 0xFF, "<REJ>  cmd+ Nr127 "},
    {0x05, 0x0D, 0x02, "Bad[0D] rsp  Nr  1 "},
    {0x04, 0xF1, 0x03, "Bad[F1] cmd+ Nr  1 "},
    {0x04, 0x03, 0xFF, "<UI>   cmd  "},  // the second byte is data: no poll bit
    {0x04, 0x13, 0x00, "Bad[13] cmd+ "},
    {0x04, 0x07, 0x00, "<SIM>  cmd  "},
    {0x04, 0x17, 0x00, "<SIM>  cmd+ "},
    {0x05, 0x0F, 0x01, "<DM>   rsp  "},
    {0x05, 0x1F, 0x00, "<DM>   rsp+ "},
    {0x04, 0x43, 0x00, "<DISC> cmd  "},
    {0x04, 0x53, 0x00, "<DISC> cmd+ "},
    {0x05, 0x63, 0x00, "<UA>   rsp  "},
    {0x05, 0x73, 0x00, "<UA>   rsp+ "},
    {0x04, 0x6F, 0x00, "<SABME>cmd  "},
    {0x04, 0x7F, 0x00, "<SABME>cmd+ "},
    {0x05, 0x87, 0x00, "<FRMR> rsp  "},
    {0x05, 0x97, 0x00, "<FRMR> rsp+ "},
    {0x04, 0xAF, 0x81, "<XID>  cmd  "},
    {0x05, 0xBF, 0x81, "<XID>  rsp+ "},
    {0x04, 0xE3, 0x00, "<TEST> cmd  "},
    {0x05, 0xF3, 0x00, "<TEST> rsp+ "},
    {0x04, 0x23, 0x00, "Bad[23] cmd  "},
    {0x04, 0xCF, 0x00, "Bad[CF] cmd  "},
    {0x04, 0xDF, 0x00, "Bad[DF] cmd+ "},
    {0x04, 0xFF, 0x00, "Bad[FF] cmd+ "},
};

std::string Padded(const char* text) {
    std::string padded = text;
    padded.resize(kControlWidth, ' ');
    return padded;
}

class ControlField : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlField, IsDecodedIn802_3AndDixFramesAlike) {
    const ControlCase& c = GetParam();
    TestPool pool(1, 64);
    pool.Store(0, LlcFrame(0x0040, 0x04, c.ssap, c.c1, c.c2));
    std::string line = pool.Line(0, Context());
    EXPECT_EQ(line.substr(37, 5), "0040 ");
    EXPECT_EQ(line.substr(kControlColumn, kControlWidth), Padded(c.decode));
    EXPECT_EQ(line.substr(34, 2), "04") << "the SS column leaves out the command/response bit";

    pool.Store(0, DixFrame(0x0040, 0x04, c.ssap, c.c1, c.c2));
    line = pool.Line(0, Context());
    EXPECT_EQ(line.substr(37, 5), "DIX  ");
    EXPECT_EQ(line.substr(kControlColumn, kControlWidth), Padded(c.decode));
}

INSTANTIATE_TEST_SUITE_P(Formats, ControlField, ::testing::ValuesIn(kControls));

// Every first and second control byte, in every kind and decode mode: the
// line keeps its 78 characters and its columns, and a label either names a
// command or shows the byte.
TEST(EveryControlByte, KeepsTheColumns) {
    TestPool pool(1, 64);
    for (int c1 = 0; c1 < 256; ++c1) {
        for (int c2 : {0x00, 0x01, 0xFE, 0xFF}) {
            for (bool dix : {false, true}) {
                auto b1 = static_cast<uint8_t>(c1);
                auto b2 = static_cast<uint8_t>(c2);
                pool.Store(0, dix ? DixFrame(0x0040, 0xAB, 0xCD, b1, b2) : LlcFrame(0x0040, 0xAB, 0xCD, b1, b2));
                for (int16_t mode : {DECODE_LLC, DECODE_TCPIP, DECODE_SNA}) {
                    std::string line = pool.Line(0, Context(mode));
                    ASSERT_EQ(line.substr(17, 20), " AB 020000654321 CC ") << c1 << " " << c2;
                    ASSERT_EQ(line.substr(66), "  0 00 00.00") << c1 << " " << c2;
                }
                std::string label = pool.Line(0, Context()).substr(kControlColumn, 8);
                if (label[0] == 'B') {
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02X", c1);
                    EXPECT_EQ(label, std::string("Bad[") + hex + "] ");
                } else {
                    EXPECT_EQ(label[0], '<') << c1;
                }
            }
        }
    }
}

}  // namespace
