// An ICMP or ICMPv6 message's first eight bytes: type, code, checksum and
// the word after them, which an echo splits into identifier and sequence.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

constexpr size_t kIcmpHeader = 8;

struct IcmpHeader {
    size_t offset;
    uint16_t held;  // of the eight bytes
    bool v6;
    uint8_t type;
    uint8_t code;
    uint16_t checksum;
    uint32_t rest;  // bytes 4 to 7
};

void DecodeIcmp(const FrameView& frame, size_t offset, bool v6, IcmpHeader* icmp);

// Echo request or reply, in either version.
bool IcmpIsEcho(const IcmpHeader& icmp);
// The message quotes the datagram it reports on after its header.
bool IcmpQuotesDatagram(const IcmpHeader& icmp);
