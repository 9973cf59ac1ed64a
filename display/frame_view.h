// One stored frame as the decoders see it: the record's bytes, how many
// frame bytes it holds (past a runt's end, or where its capture stopped,
// there is no byte of the frame) and how its type/length field reads.
// Every field is fetched through HeldByte, so nothing outside the held
// bytes is ever read, and a field the record does not hold is shown blank
// (FrameHolds), never as the zero HeldByte gives for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/buffer_pool.h"
#include "capture/frame_record.h"
#include "display/line_text.h"
#include "filters/frame_kind.h"

struct FrameView {
    const uint8_t* record;  // from the record header on
    uint16_t held;          // frame bytes valid from record byte 8
    FrameClass frameClass;  // kind, and how far the 802.2 header is moved
};

// The record at pool index `index`, as far as its frame was captured.
inline FrameView ViewPoolRecord(uint16_t index) {
    const uint8_t* bytes = RecordBytes(FrameTable[index]);
    uint16_t held = PoolHeldBytes(index);
    return {bytes, held, ClassifyFrame(bytes, held)};
}

// The byte at a record offset.
inline uint8_t FrameByte(const FrameView& frame, size_t offset) {
    return HeldByte(frame.record, frame.held, offset);
}

// The byte at a record offset counted as for an 802.3 frame: 0x80D5 frames
// carry their 802.2 header (and what follows it) three bytes later.
inline uint8_t LlcByte(const FrameView& frame, size_t offset) {
    return FrameByte(frame, offset + frame.frameClass.shift);
}

inline bool FrameHolds(const FrameView& frame, size_t offset) { return IsHeld(frame.held, offset); }

// Big-endian fields as the network headers carry them; a byte beyond the
// held ones reads as zero, so check FrameHoldsAll first where it matters.
inline uint16_t FrameWord16(const FrameView& frame, size_t offset) {
    return static_cast<uint16_t>(FrameByte(frame, offset) << 8 | FrameByte(frame, offset + 1));
}
inline uint32_t FrameWord32(const FrameView& frame, size_t offset) {
    return uint32_t{FrameWord16(frame, offset)} << 16 | FrameWord16(frame, offset + 2);
}

// The record offset just past the last held frame byte.
inline size_t FrameHeldEnd(const FrameView& frame) { return kRecordHeader + frame.held; }

// Whether the `count` bytes from the record offset are all held.
inline bool FrameHoldsAll(const FrameView& frame, size_t offset, size_t count) {
    return offset >= kRecordHeader && offset + count <= FrameHeldEnd(frame);
}

// How many of the `count` bytes from the record offset are held.
inline size_t FrameHeldOf(const FrameView& frame, size_t offset, size_t count) {
    size_t end = FrameHeldEnd(frame);
    if (offset < kRecordHeader || offset >= end) return 0;
    return end - offset < count ? end - offset : count;
}
inline bool LlcHolds(const FrameView& frame, size_t offset) {
    return FrameHolds(frame, offset + frame.frameClass.shift);
}

// A byte as two hex digits, or `blank` twice where the record holds none.
inline char* PutFrameHex(char* at, const FrameView& frame, size_t offset, char blank) {
    return FrameHolds(frame, offset) ? PutHex(at, FrameByte(frame, offset), 2) : PutRepeated(at, blank, 2);
}
inline char* PutLlcHex(char* at, const FrameView& frame, size_t offset, char blank) {
    return PutFrameHex(at, frame, offset + frame.frameClass.shift, blank);
}
