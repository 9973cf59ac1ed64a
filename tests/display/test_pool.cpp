/*
 * Builds raw Ethernet frames for the tests and sets up the global bufferPool and FrameTable that
 * the display code reads. The frame builders end in EthernetFrame, which lays out the header and
 * pads the result. A TestPool fills the globals on construction and clears them on destruction, so
 * only one may be alive at a time. Tests then store frames by index and ask for their summary
 * line, which is checked as it is built.
 */
#include "tests/display/test_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "display/summary_line.h"

namespace {
void PutMac(Bytes* frame, uint64_t address) {
    // Most significant of the six bytes first: 0x020000654321 becomes 02 00 00 65 43 21.
    for (int shift = 40; shift >= 0; shift -= 8) frame->push_back(static_cast<uint8_t>(address >> shift));
}
}  // namespace

Bytes EthernetFrame(uint64_t destination, uint64_t source, uint16_t typeLength, const Bytes& rest, size_t minimum) {
    Bytes frame;
    PutMac(&frame, destination);
    PutMac(&frame, source);
    frame.push_back(static_cast<uint8_t>(typeLength >> 8));
    frame.push_back(static_cast<uint8_t>(typeLength));
    frame.insert(frame.end(), rest.begin(), rest.end());
    // Only ever grows the frame; one already longer than the minimum keeps its size.
    if (frame.size() < minimum) frame.resize(minimum, 0);
    return frame;
}

// The length field is written as given, not computed from `after`, so a test can make the two
// disagree.
Bytes LlcFrame(uint16_t length, uint8_t dsap, uint8_t ssap, uint8_t c1, uint8_t c2, const Bytes& after) {
    Bytes rest = {dsap, ssap, c1, c2};
    rest.insert(rest.end(), after.begin(), after.end());
    return EthernetFrame(kStationA, kStationB, length, rest);
}

Bytes DixFrame(uint16_t innerLength, uint8_t dsap, uint8_t ssap, uint8_t c1, uint8_t c2, const Bytes& after) {
    Bytes rest = {static_cast<uint8_t>(innerLength >> 8), static_cast<uint8_t>(innerLength), 0, dsap, ssap, c1, c2};
    rest.insert(rest.end(), after.begin(), after.end());
    return EthernetFrame(kStationA, kStationB, 0x80D5, rest);
}

SummaryContext Context(int16_t decodeMode, int16_t timeMode, FrameTime markTime, uint16_t homeIndex) {
    return {decodeMode, timeMode, markTime, homeIndex};
}

TestPool::TestPool(uint16_t count, uint16_t frameSize) : count_(count) {
    bufferPool = {};
    bufferPool.frameSize = frameSize;
    // Set before the loop, because both the allocation and Store size their writes by it.
    bufferPool.recordSize = static_cast<uint16_t>(frameSize + kRecordHeaderSize);
    bufferPool.allocatedCount = count;
    bufferPool.notWrapped = true;
    bufferPool.nextIndex = count;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t* record = new uint8_t[bufferPool.recordSize];
        std::memset(record, kStale, bufferPool.recordSize);
        FrameTable[i] = reinterpret_cast<FrameRecord*>(record);
        Store(i, {});
    }
}

TestPool::~TestPool() {
    for (uint16_t i = 0; i < count_; ++i) {
        // Freed as the uint8_t array it was allocated as, not as a FrameRecord.
        delete[] reinterpret_cast<uint8_t*>(FrameTable[i]);
        FrameTable[i] = nullptr;
    }
    bufferPool = {};
}

void TestPool::Store(uint16_t index, const Bytes& frame, FrameTime time, uint8_t marks, int length,
                     uint16_t captured) {
    FrameRecord* record = FrameTable[index];
    FrameCaptured[index] = captured;
    uint8_t* bytes = RecordBytes(record);
    // Wipes the record's header along with its data, so the time, marks and length must be written
    // after this.
    std::memset(bytes, kStale, bufferPool.recordSize);
    SetTime(index, time);
    record->marks = marks;
    SetRecordLength(record, static_cast<uint16_t>(length < 0 ? frame.size() : static_cast<size_t>(length)));
    // A frame longer than frameSize is cut here, yet the recorded length stays that of the whole
    // frame.
    size_t copied = std::min(frame.size(), static_cast<size_t>(bufferPool.frameSize));
    std::copy_n(frame.begin(), copied, bytes + REC_DATA);
}

void TestPool::SetTime(uint16_t index, FrameTime time) {
    FrameRecord* record = FrameTable[index];
    record->hour = time.hour;
    record->minute = time.minute;
    record->second = time.second;
    record->hundredths = time.hundredths;
}

void TestPool::SetMarks(uint16_t index, uint8_t marks) { FrameTable[index]->marks = marks; }

void TestPool::SetWrapped(uint16_t nextIndex) {
    bufferPool.notWrapped = false;
    bufferPool.nextIndex = nextIndex;
}

std::string TestPool::Line(uint16_t index, const SummaryContext& context) const {
    constexpr char kUntouched = '#';
    // The extra 8 bytes keep their '#' fill unless the builder overruns; the first of them is
    // checked below.
    char buffer[kSummaryLineBuffer + 8];
    std::memset(buffer, kUntouched, sizeof buffer);
    char* end = BuildSummaryLine(buffer, index, context);
    EXPECT_EQ(end - buffer, kSummaryLineWidth);
    EXPECT_EQ(buffer[kSummaryLineWidth], '\0');
    EXPECT_EQ(buffer[kSummaryLineBuffer], kUntouched) << "wrote past the terminator";
    // Catches a terminator inside the line, which the two position checks above would miss.
    EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(kSummaryLineWidth));
    return std::string(buffer, std::strlen(buffer));
}
