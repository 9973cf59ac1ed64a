// A bounded walk over the type-length-value options of a header: IPv4 and
// TCP options, IPv6 hop-by-hop and destination options, neighbour
// discovery options. The walk never leaves the option area the header's
// own length gives, never reads a byte that is not held, and stops at a
// length that cannot be right, so a damaged header cannot send it astray.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

struct OptionRules {
    int16_t endType;      // the type that ends the list (-1 for none)
    int16_t paddingType;  // the other one-byte type (-1 for none)
    uint8_t lengthUnit;   // the length field counts this many bytes
    bool lengthCountsTypeAndLength;  // or only the value after them
};

constexpr OptionRules kIpv4OptionRules = {0, 1, 1, true};
constexpr OptionRules kTcpOptionRules = {0, 1, 1, true};
constexpr OptionRules kIpv6OptionRules = {-1, 0, 1, false};
constexpr OptionRules kNdOptionRules = {-1, -1, 8, true};

enum class OptionStatus : uint8_t {
    Whole,    // every byte of the option is held
    Cut,      // the option runs past the held bytes: its value is not all there
    Bad,      // its length is impossible or runs past the option area
};

struct Option {
    uint8_t type;
    size_t offset;   // record offset of its type byte
    size_t length;   // in bytes, type and length included
    OptionStatus status;
};

struct OptionWalk {
    size_t at;   // record offset of the next option
    size_t end;  // end of the option area
    OptionRules rules;
    bool done;
};

inline OptionWalk StartOptionWalk(size_t start, size_t end, const OptionRules& rules) {
    return {start, end, rules, start >= end};
}

// The next option, or false when the area is done. After a Cut or Bad
// option, or the end type, the walk is done.
bool NextOption(const FrameView& frame, OptionWalk* walk, Option* option);
