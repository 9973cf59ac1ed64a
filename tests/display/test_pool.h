// A buffer pool for the summary-line tests, in bufferPool and FrameTable as
// the program keeps it. Every record is allocated at exactly frameSize + 8
// bytes, so AddressSanitizer reports any read past a record's end, and the
// record bytes beyond a frame's held bytes hold kStale, as a reused buffer
// would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/buffer_pool.h"
#include "display/summary_context.h"

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kStale = 0xEE;

// Mode values no picker item has: -1 is what a picker left by a top-menu
// letter gives.
constexpr int16_t kOutOfRangeModes[] = {-1, 3, 255, INT16_MIN, INT16_MAX};
constexpr uint64_t kStationA = 0x400000000001;  // the examples' destination
constexpr uint64_t kStationB = 0x020000654321;  // and source

// Destination, source, type/length, then `rest`, zero-padded to `minimum`.
Bytes EthernetFrame(uint64_t destination, uint64_t source, uint16_t typeLength, const Bytes& rest,
                    size_t minimum = 60);
// An 802.3 frame from station B to A with an 802.2 header and `after` it.
Bytes LlcFrame(uint16_t length, uint8_t dsap, uint8_t ssap, uint8_t c1, uint8_t c2, const Bytes& after = {});
// The same 802.2 header in a DIX 0x80D5 frame: 2-byte length, pad byte, header.
Bytes DixFrame(uint16_t innerLength, uint8_t dsap, uint8_t ssap, uint8_t c1, uint8_t c2, const Bytes& after = {});

SummaryContext Context(int16_t decodeMode = DECODE_LLC, int16_t timeMode = TIME_ABSOLUTE,
                       FrameTime markTime = {}, uint16_t homeIndex = 0);

class TestPool {
public:
    // `count` records, empty (length 0), the pool not wrapped and full.
    explicit TestPool(uint16_t count, uint16_t frameSize = kMaxFrameSize);
    ~TestPool();
    TestPool(const TestPool&) = delete;
    TestPool& operator=(const TestPool&) = delete;

    // Stores the frame at `index`; its length on the wire is the number of
    // bytes unless `length` gives another. `captured` is how many of them
    // its source captured: the record holds the rest too, as a buffer holds
    // an earlier frame's bytes, and nothing may show them.
    void Store(uint16_t index, const Bytes& frame, FrameTime time = {}, uint8_t marks = 0, int length = -1,
               uint16_t captured = kAllCaptured);
    void SetTime(uint16_t index, FrameTime time);
    void SetMarks(uint16_t index, uint8_t marks);
    void SetWrapped(uint16_t nextIndex);

    // The summary line, checked to be exactly 78 characters with its
    // terminator where the returned position says.
    std::string Line(uint16_t index, const SummaryContext& context) const;

private:
    uint16_t count_;
};
