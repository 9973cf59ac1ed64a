// An IPv6 header and the walk over its extension headers to the upper
// layer. The walk is bounded: at most kMaxIpv6Extensions headers, each
// read only through the held bytes, each length taken from its own field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

constexpr size_t kIpv6Header = 40;
constexpr int kMaxIpv6Extensions = 8;

struct Ipv6Extension {
    uint8_t protocol;  // what this header is: 0, 43, 44, 51, 60 or 135
    uint8_t next;      // the header after it
    size_t offset;
    size_t length;     // in bytes, by its own length field
    bool held;         // every byte of it is held (only the last one walked may not be)
};

enum class Ipv6WalkEnd : uint8_t {
    Upper,     // the walk reached a header that is not an extension
    Cut,       // an extension header is not all held: the walk stops at it
    TooMany,   // more extension headers than the walk steps over
};

struct Ipv6Header {
    size_t offset;
    uint16_t held;           // of the fixed 40 bytes
    uint8_t version;
    uint8_t trafficClass;
    uint32_t flowLabel;
    uint16_t payloadLength;
    uint8_t nextHeader;
    uint8_t hopLimit;
    uint8_t extensionCount;
    Ipv6Extension extensions[kMaxIpv6Extensions];
    Ipv6WalkEnd walkEnd;
    uint8_t upperProtocol;   // the header the walk stopped at
    size_t upperOffset;
    // From a fragment header, when there is one.
    bool fragmented;
    uint16_t fragmentOffset;  // in bytes
    bool moreFragments;
    uint32_t fragmentId;
};

constexpr size_t kIpv6Source = 8;
constexpr size_t kIpv6Destination = 24;

void DecodeIpv6(const FrameView& frame, size_t offset, Ipv6Header* ip);

inline bool Ipv6AddressesHeld(const Ipv6Header& ip) { return ip.held >= kIpv6Header; }
// The record offset where the packet ends by its payload length (0, a
// jumbogram's, is taken as reaching the held end).
size_t Ipv6End(const FrameView& frame, const Ipv6Header& ip);
