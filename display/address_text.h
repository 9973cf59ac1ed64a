// Network addresses and numbers as text, read from a frame's held bytes:
// IPv4 in dotted decimal, IPv6 in its shortest form (lower-case groups,
// the longest run of zero groups as "::"), station addresses in hex. The
// caller checks that the bytes are held; each writer returns the position
// after what it wrote and writes no terminator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

constexpr int kIpv4TextMax = 15;  // 255.255.255.255
constexpr int kIpv6TextMax = 39;
constexpr int kMacTextMax = 17;   // 02:00:00:11:22:33

char* PutIpv4Text(char* at, const FrameView& frame, size_t offset);
char* PutIpv6Text(char* at, const FrameView& frame, size_t offset);
// Twelve upper-case hex digits, as the summary line writes its addresses.
char* PutMacDigits(char* at, const FrameView& frame, size_t offset);
// Six bytes as hex pairs between colons, as the detail view shows them.
char* PutMacText(char* at, const FrameView& frame, size_t offset);
// `count` bytes as hex digits, no separator (an unusual hardware address).
char* PutHexBytes(char* at, const FrameView& frame, size_t offset, size_t count);

// A number in decimal with no padding.
char* PutNumber(char* at, uint32_t value);
// "0x" and `digits` lower-case hex digits, as the dissectors show field values.
char* PutHexValue(char* at, uint32_t value, int digits);

// An address shortened to fit the summary columns: `level` 0 is the whole
// text, each level leaves out one more of its groups and shows a "*" where
// they stood. IPv4 keeps its last groups ("*.1.20"): on a segment the
// leading ones are the network that every station shares. IPv6 keeps its
// first group, which tells the kind of address (fe80 link-local, ff02
// link-local multicast, 2001 global), and its last ones, the station's
// own ("fe80*fec8:d646"), and at its last level only the final group.
struct AddressCut {
    char text[kIpv6TextMax + 1];
    uint8_t length;
    uint8_t levels;  // how many levels there are beyond 0
    bool ipv6;
    // At each level beyond 0: how much of the text's start it keeps before
    // the "*", and where the part it keeps after the "*" begins.
    uint8_t headKept[9];
    uint8_t tailFrom[9];
};

// The whole address as text, at level 0.
void MakeAddressCut(AddressCut* cut, const char* text, int length, bool ipv6);
// The address at `level` (0..levels) into `at`; returns the position after it.
char* PutAddressCut(char* at, const AddressCut& cut, int level);
// The length PutAddressCut writes at `level`.
int AddressCutLength(const AddressCut& cut, int level);
