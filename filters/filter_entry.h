// One entry of a filter table: a template laid out like the head of a
// frame record, so that its addresses, SAPs and control letter sit at the
// record offsets they are compared with. Filter-set files store entries
// byte for byte, hence byte arrays for the multi-byte fields and no
// padding anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t CRIT_DEST = 0x01;     // destination address equals destination
constexpr uint8_t CRIT_DSAP = 0x02;     // DSAP equals dsap
constexpr uint8_t CRIT_SOURCE = 0x04;   // source address equals source
constexpr uint8_t CRIT_SSAP = 0x08;     // SSAP equals ssap, command/response bit ignored
constexpr uint8_t CRIT_COMMAND = 0x10;  // the LLC control field is of the kind the letter names

// How the pattern was entered; any of them makes the pattern a criterion.
// Matching compares the stored bytes whatever the kind.
constexpr uint8_t PATTERN_HEX = 0x20;
constexpr uint8_t PATTERN_ASCII = 0x40;
constexpr uint8_t PATTERN_EBCDIC = 0x80;
constexpr uint8_t PATTERN_KIND_MASK = 0xE0;

constexpr int kMaxPatternLength = 13;
constexpr size_t kAddressLength = 6;

struct FilterEntry {
    uint8_t reserved0[4];
    uint8_t patternLength[2];  // signed, little-endian; 0 = no pattern
    uint8_t criteria;          // 0 = empty entry
    uint8_t reserved7;
    uint8_t destination[kAddressLength];
    uint8_t source[kAddressLength];
    uint8_t reserved20[2];
    uint8_t dsap;
    uint8_t ssap;
    uint8_t command;  // LLC command letter 'a'..'n'
    uint8_t colour;   // highlight colour 0..16, highlight table only
    uint8_t pattern[kMaxPatternLength];
    uint8_t reserved39;
};

static_assert(sizeof(FilterEntry) == 40);
static_assert(offsetof(FilterEntry, patternLength) == 4);
static_assert(offsetof(FilterEntry, criteria) == 6);
static_assert(offsetof(FilterEntry, destination) == 8);
static_assert(offsetof(FilterEntry, source) == 14);
static_assert(offsetof(FilterEntry, dsap) == 22);
static_assert(offsetof(FilterEntry, ssap) == 23);
static_assert(offsetof(FilterEntry, command) == 24);
static_assert(offsetof(FilterEntry, colour) == 25);
static_assert(offsetof(FilterEntry, pattern) == 26);
static_assert(offsetof(FilterEntry, reserved39) == 39);

// The stored length as written; a damaged file can hold anything here.
inline int16_t PatternLength(const FilterEntry& entry) {
    return static_cast<int16_t>(static_cast<uint16_t>(entry.patternLength[0] | entry.patternLength[1] << 8));
}

inline void SetPatternLength(FilterEntry& entry, int16_t length) {
    uint16_t bits = static_cast<uint16_t>(length);
    entry.patternLength[0] = static_cast<uint8_t>(bits & 0xFF);
    entry.patternLength[1] = static_cast<uint8_t>(bits >> 8);
}

inline bool HasPatternKind(uint8_t criteria) { return (criteria & PATTERN_KIND_MASK) != 0; }

// A pattern that can be searched for: 1..13 bytes. Anything else (0 with a
// kind set, negative, too long) makes the entry fail.
inline bool PatternLengthUsable(int16_t length) { return length >= 1 && length <= kMaxPatternLength; }
