// A UDP header: ports, length and checksum.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

constexpr size_t kUdpHeader = 8;

struct UdpHeader {
    size_t offset;
    uint16_t held;  // of the eight bytes
    uint16_t sourcePort;
    uint16_t destinationPort;
    uint16_t length;  // header and data
    uint16_t checksum;
};

void DecodeUdp(const FrameView& frame, size_t offset, UdpHeader* udp);

inline bool UdpPortsHeld(const UdpHeader& udp) { return udp.held >= 4; }
