/*
 * Lends the frame being delivered to the receive upcall through one shared record.
 * DeliverCapturedFrame fills the record, calls the glue and clears it again. CopyCapturedFrame and
 * CapturedFrameBytes read it in between, so they are of use only inside that call.
 */
#include "adapter/pcap/captured_frame.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kLongestLength = 0xFFFF;

// Only the delivery thread touches it, inside its glue call.
struct CapturedFrame {
    const uint8_t* bytes;
    uint32_t held;  // bytes the capture holds, at most `length`
    uint16_t length;
};
CapturedFrame current = {nullptr, 0, 0};
}  // namespace

uint16_t DeliveredLength(const pcap_pkthdr& header) {
    return static_cast<uint16_t>(std::min<uint32_t>(header.len, kLongestLength));
}

void DeliverCapturedFrame(ReceiveGlue glue, const pcap_pkthdr& header, const uint8_t* bytes) {
    uint16_t length = DeliveredLength(header);
    if (length == 0 || glue == nullptr) return;
    current = {bytes, std::min<uint32_t>(header.caplen, length), length};
    if (receiveSide.frameTime != nullptr) receiveSide.frameTime(header.ts.tv_sec, header.ts.tv_usec);
    glue(0, length, 0);
    // The bytes are only borrowed; with length 0 a later copy gets ADAPTER_BAD_COPY instead of
    // reading a stale pointer.
    current = {nullptr, 0, 0};
}

uint16_t CopyCapturedFrame(uint16_t count, uint8_t* destination, uint8_t flags) {
    if (count == 0) return (flags & COPY_DISCARD_FLAG) != 0 ? ADAPTER_OK : ADAPTER_BAD_COPY;
    if (current.length == 0) return ADAPTER_BAD_COPY;
    uint32_t wanted = std::min<uint32_t>(count, current.length);
    uint32_t held = std::min(wanted, current.held);
    if (held != 0) std::memcpy(destination, current.bytes, held);
    // With 96 bytes held of a 1514-byte frame, a count of 200 copies 96 and zeroes 104; nothing
    // past the frame's length is written.
    std::memset(destination + held, 0, wanted - held);
    return ADAPTER_OK;
}

uint16_t CapturedFrameBytes() { return static_cast<uint16_t>(std::min<uint32_t>(current.held, kLongestLength)); }
