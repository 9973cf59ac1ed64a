// The link layer of a frame as the TCP/IP decode reads it: the Ethernet
// header with any 802.1Q and 802.1ad tags, and behind an 802.3 length the
// 802.2 header and a SNAP header. Every field comes through the frame's
// held bytes; a tag's fields that are not held end the walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

// Tags stacked deeper than this are left undecoded: the innermost type
// then reads as the next tag's protocol identifier.
constexpr int kMaxVlanTags = 4;

enum class LinkKind : uint8_t {
    Cut,        // the type/length field, the frame's or a tag's, is not held
    Typed,      // an EtherType
    Ieee8023,   // an 802.3 length with the 802.2 header behind it
    Dix80D5,    // 0x80D5: a length and a pad byte before the 802.2 header
    NovellRaw,  // an 802.3 length with an IPX header straight behind it (FF FF)
};

struct VlanTag {
    uint16_t protocol;  // the tag protocol identifier: 8100, 88A8 or 9100
    uint16_t control;   // priority (3 bits), drop eligible (1), VLAN id (12)
    bool held;          // the control field is held
};

struct LinkHeader {
    LinkKind kind;
    uint8_t tagCount;
    VlanTag tags[kMaxVlanTags];
    uint16_t typeOrLength;  // the innermost type/length field
    size_t typeOffset;      // its record offset
    size_t next;            // record offset after it
};

constexpr bool IsVlanProtocol(uint16_t type) { return type == 0x8100 || type == 0x88A8 || type == 0x9100; }
constexpr uint16_t VlanId(const VlanTag& tag) { return tag.control & 0x0FFF; }

void DecodeLink(const FrameView& frame, LinkHeader* link);

struct LlcHeader {
    size_t offset;   // record offset of the DSAP
    uint8_t held;    // of DSAP, SSAP and the two control bytes, how many are held
    uint8_t dsap, ssap, c1, c2;
    uint8_t length;  // 3 with an unnumbered control field, else 4
};

void DecodeLlc(const FrameView& frame, size_t offset, LlcHeader* llc);
// DSAP and SSAP AA and a UI: a SNAP header follows the control byte.
bool CarriesSnap(const LlcHeader& llc);

struct SnapHeader {
    size_t offset;
    bool held;      // all five bytes
    uint32_t oui;   // the organisation; 000000 makes the protocol an EtherType
    uint16_t pid;
};

void DecodeSnap(const FrameView& frame, size_t offset, SnapHeader* snap);
