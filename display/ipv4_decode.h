// An IPv4 header: its fields, where its options lie and where the layer
// above it starts. The header's own lengths are believed only as far as
// the held bytes go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

constexpr size_t kIpv4MinHeader = 20;

struct Ipv4Header {
    size_t offset;          // record offset of the version byte
    uint16_t held;          // header bytes held, at most the header's length
    uint8_t version;
    uint8_t headerLength;   // in bytes, IHL x 4
    uint8_t tos;            // DSCP (6 bits) and ECN (2)
    uint16_t totalLength;
    uint16_t identification;
    uint8_t flags;          // reserved, don't fragment, more fragments
    uint16_t fragmentOffset;  // in bytes
    uint8_t ttl;
    uint8_t protocol;
    uint16_t checksum;
};

constexpr uint8_t kIpv4DontFragment = 0x2;
constexpr uint8_t kIpv4MoreFragments = 0x1;

// Offsets within the header.
constexpr size_t kIpv4Source = 12;
constexpr size_t kIpv4Destination = 16;

void DecodeIpv4(const FrameView& frame, size_t offset, Ipv4Header* ip);

// The whole fixed part, addresses included, is held.
inline bool Ipv4AddressesHeld(const Ipv4Header& ip) { return ip.held >= kIpv4MinHeader; }
// The header length is one a header can have.
inline bool Ipv4LengthSane(const Ipv4Header& ip) { return ip.headerLength >= kIpv4MinHeader; }
// The record offset where the datagram ends by its total length (0 and a
// length shorter than the header are taken as reaching the held end).
size_t Ipv4End(const FrameView& frame, const Ipv4Header& ip);
// The header checksum over the held header; meaningful when it is all held.
uint16_t Ipv4ComputedChecksum(const FrameView& frame, const Ipv4Header& ip);
