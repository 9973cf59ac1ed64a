// A stored frame: an 8-byte header and the first frameSize bytes of the
// frame. Records are stored byte for byte in buffer-pool files, so this is
// the layout on disk as well as in memory.
#pragma once

#include <cstddef>
#include <cstdint>

struct FrameRecord {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
    uint8_t length[2];  // little-endian: the frame's length on the wire, may exceed frameSize
    uint8_t marks;
    uint8_t reserved;
    // frameSize bytes of frame data follow, from the destination address on
};

static_assert(sizeof(FrameRecord) == 8);
static_assert(offsetof(FrameRecord, length) == 4);
static_assert(offsetof(FrameRecord, marks) == 6);

constexpr uint8_t MARK_BREAK = 0x01;   // frames were lost before this one, or the trace stopped here
constexpr uint8_t MARK_APPEAR = 0x02;  // passes the appear filters

// Record offsets of the fields the program reads.
constexpr size_t REC_DATA = 8;
constexpr size_t REC_DESTINATION = 8;
constexpr size_t REC_SOURCE = 14;
constexpr size_t REC_TYPE = 20;  // big-endian type or length
constexpr size_t REC_DSAP = 22;
constexpr size_t REC_SSAP = 23;
constexpr size_t REC_CONTROL = 24;

inline uint8_t* RecordBytes(FrameRecord* record) { return reinterpret_cast<uint8_t*>(record); }
inline const uint8_t* RecordBytes(const FrameRecord* record) { return reinterpret_cast<const uint8_t*>(record); }
inline uint8_t* RecordData(FrameRecord* record) { return RecordBytes(record) + REC_DATA; }

inline uint16_t RecordLength(const FrameRecord* record) {
    return static_cast<uint16_t>(record->length[0] | record->length[1] << 8);
}

inline void SetRecordLength(FrameRecord* record, uint16_t length) {
    record->length[0] = static_cast<uint8_t>(length & 0xFF);
    record->length[1] = static_cast<uint8_t>(length >> 8);
}

// A frame's captured count (kept beside its record, not in it) when its
// source captured every byte of it.
constexpr uint16_t kAllCaptured = 0xFFFF;

// The frame bytes the record holds: only the first min(length, frameSize)
// data bytes are the frame's, and of them only those its source captured.
inline uint16_t HeldBytes(const FrameRecord* record, uint16_t frameSize) {
    uint16_t length = RecordLength(record);
    return length < frameSize ? length : frameSize;
}
