// One stored frame as the decoders see it: the record's bytes, how many
// frame bytes it holds and how its type/length field reads. Every field is
// fetched through HeldByte, so a field beyond the held bytes is a zero byte
// and nothing outside the record is ever read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/buffer_pool.h"
#include "capture/frame_record.h"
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
