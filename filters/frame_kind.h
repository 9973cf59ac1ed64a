// How a frame's type/length field is read. Matching and the summary-line
// decode apply the same rule, on plain record bytes: an 8-byte record
// header, then the frame from record byte 8, of which `held` bytes are
// valid. A field beyond the held bytes reads as a zero byte; nothing
// outside them is read.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FrameKind : uint8_t {
    Typed,     // type/length above 0x05DC: an Ethernet type, no 802.2 header
    Ieee8023,  // a length: the 802.2 header follows at record byte 22
    Dix80D5,   // type 0x80D5: a 2-byte length and a pad byte come before the 802.2 header
};

struct FrameClass {
    FrameKind kind;
    uint8_t shift;  // how far the 802.2 header lies beyond record byte 22
};

constexpr size_t kRecordHeader = 8;
constexpr size_t kTypeOffset = 20;  // big-endian type or length
constexpr size_t kDsapOffset = 22;
constexpr size_t kSsapOffset = 23;
constexpr size_t kControlOffset = 24;
constexpr uint8_t kDix80D5Shift = 3;
constexpr uint16_t kLongestLength = 0x05DC;  // 1500, the most data an 802.3 frame carries

// Whether the record byte at offset is one of the held frame bytes.
inline bool IsHeld(uint16_t held, size_t offset) { return offset >= kRecordHeader && offset - kRecordHeader < held; }

// The record byte at offset, or 0 when it is not one of the held frame bytes.
inline uint8_t HeldByte(const uint8_t* record, uint16_t held, size_t offset) {
    return IsHeld(held, offset) ? record[offset] : 0;
}

// 0x80 0xD5 is tested first: it is a type, but it carries 802.2. Only a
// field that can be an 802.3 length has an 802.2 header behind it: types
// start at 0x0600 (XNS, 0x0600, has no such header), and 0x05DD to 0x05FF
// is neither a length nor a type, so it too is read as a type rather than
// make up SAPs and a command from bytes that are not an 802.2 header.
constexpr FrameClass ClassifyTypeField(uint8_t high, uint8_t low) {
    if (high == 0x80 && low == 0xD5) return {FrameKind::Dix80D5, kDix80D5Shift};
    if ((high << 8 | low) > kLongestLength) return {FrameKind::Typed, 0};
    return {FrameKind::Ieee8023, 0};
}

inline FrameClass ClassifyFrame(const uint8_t* record, uint16_t held) {
    return ClassifyTypeField(HeldByte(record, held, kTypeOffset), HeldByte(record, held, kTypeOffset + 1));
}
