// The type/length rule that matching and the summary line share.
#include <gtest/gtest.h>

#include "filters/frame_kind.h"
#include "tests/filters/filter_builders.h"

namespace {

struct KindCase {
    uint16_t field;
    FrameKind kind;
    // How many bytes later the LLC header lies than in a plain 802.3 frame.
    uint8_t shift;
};

class TypeField : public ::testing::TestWithParam<KindCase> {};

TEST_P(TypeField, GivesKindAndShift) {
    const KindCase& c = GetParam();
    // The high byte goes first, as in the frame: 0x80D5 is passed as 0x80, 0xD5.
    FrameClass frame = ClassifyTypeField(static_cast<uint8_t>(c.field >> 8), static_cast<uint8_t>(c.field));
    EXPECT_EQ(frame.kind, c.kind) << std::hex << c.field;
    EXPECT_EQ(frame.shift, c.shift) << std::hex << c.field;
    TestRecord record = TestRecord(60).Type(c.field);
    // The same field read out of a whole record must give the same kind as the two bare bytes.
    frame = ClassifyFrame(record.Data(), record.Held());
    EXPECT_EQ(frame.kind, c.kind) << std::hex << c.field;
}

// 0x05DC, 1500, is the last value taken as a length and 0x05DD the first taken as a type. 0x80D5
// must be singled out before that comparison, which would make it Typed; 0x80D4, 0xD580 and 0x00D5
// show that both its bytes count, and in that order.
INSTANTIATE_TEST_SUITE_P(Fields, TypeField,
                         ::testing::Values(KindCase{0x80D5, FrameKind::Dix80D5, 3},
                                           KindCase{0x0800, FrameKind::Typed, 0},
                                           KindCase{0x07FF, FrameKind::Typed, 0},
                                           KindCase{0x0600, FrameKind::Typed, 0},
                                           KindCase{0x05FF, FrameKind::Typed, 0},
                                           KindCase{0x05DD, FrameKind::Typed, 0},
                                           KindCase{0x8137, FrameKind::Typed, 0},
                                           KindCase{0x05DC, FrameKind::Ieee8023, 0},
                                           KindCase{0x0001, FrameKind::Ieee8023, 0},
                                           KindCase{0x80D4, FrameKind::Typed, 0},
                                           KindCase{0xD580, FrameKind::Typed, 0},
                                           KindCase{0x00D5, FrameKind::Ieee8023, 0},
                                           KindCase{0xFFFF, FrameKind::Typed, 0},
                                           KindCase{0x0000, FrameKind::Ieee8023, 0}));

// A type field beyond the held bytes reads as zero, even where the buffer
// has bytes there.
TEST(TypeFieldNotHeld, ReadsAsZero) {
    // The held count covers frame bytes only, while HeldByte takes offsets in the record, whose
    // header is 8 bytes. The type field is therefore frame bytes 12 and 13, or record bytes 20 and
    // 21, and 14 held bytes are the fewest that include it whole.
    TestRecord record = TestRecord(60).Type(0x80D5);
    EXPECT_EQ(ClassifyFrame(record.Data(), 14).kind, FrameKind::Dix80D5);
    EXPECT_EQ(ClassifyFrame(record.Data(), 13).kind, FrameKind::Typed);  // 0x8000
    // Both bytes read as zero, and 0x0000 falls in the length range.
    EXPECT_EQ(ClassifyFrame(record.Data(), 12).kind, FrameKind::Ieee8023);
    EXPECT_EQ(ClassifyFrame(record.Data(), 0).kind, FrameKind::Ieee8023);
    EXPECT_EQ(HeldByte(record.Data(), 13, 20), 0x80);
    // Record byte 21 is frame byte 13, the first one past 13 held bytes.
    EXPECT_EQ(HeldByte(record.Data(), 13, 21), 0);
    EXPECT_EQ(HeldByte(record.Data(), 60, 7), 0) << "the record header is not frame data";
}

}  // namespace
