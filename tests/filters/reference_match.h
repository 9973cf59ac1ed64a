// A plain, entry-by-entry matcher written straight from the matching rules,
// with its own frame-kind and command tests, against which the library's
// matcher is compared. It keeps its side effects in its own state so that
// both can start from the same one.
#pragma once

#include <cstdint>

#include "filters/filter_table.h"
#include "filters/match.h"

// Decides which entry of a table a frame matches, testing the header criteria first and searching
// for a pattern only when they hold. The caller keeps one state from call to call, because a hit
// in the locate table is stored there and a later call on the same frame can resume one byte past
// it. Offsets count from the start of the record, whose frame begins at byte 8.
struct ReferenceState {
    uint8_t lastMatchCriteria;
    uint16_t locateOffset;
    uint16_t locateFrame;
    uint16_t locateLength;
};

struct ReferenceFrame {
    const uint8_t* record;
    uint16_t held;

    // Record byte at offset; anything outside the held frame bytes is 0.
    uint8_t At(int offset) const { return Has(offset) ? record[offset] : 0; }
    // The eight record bytes before the frame count as not held, just like those past its end.
    bool Has(int offset) const { return offset >= 8 && offset - 8 < held; }
};

inline bool ReferenceCommand(uint8_t letter, bool typed, uint8_t control) {
    if (typed) return letter == 'n';
    // Clears the poll/final bit 0x10, so 0xBF and 0xAF both become 0xAF.
    const auto noPollFinal = static_cast<uint8_t>(control & 0xEF);
    switch (letter) {
        case 'a': return (control & 1) == 0;
        case 'b': return control == 0x01;
        case 'c': return control == 0x05;
        case 'd': return control == 0x09;
        case 'e': return noPollFinal == 0xAF;
        case 'f': return control == 0x03;
        case 'g': return noPollFinal == 0x63;
        case 'h': return noPollFinal == 0xE3;
        case 'i': return noPollFinal == 0x07;
        case 'j': return noPollFinal == 0x6F;
        case 'k': return noPollFinal == 0x87;
        case 'l': return noPollFinal == 0x0F;
        case 'm': return noPollFinal == 0x43;
        default: return false;
    }
}

// Byte-by-byte search from `start`; the hit offset or -1.
inline int ReferenceFind(const FilterEntry& entry, ReferenceFrame frame, int start) {
    const auto* raw = reinterpret_cast<const uint8_t*>(&entry);
    // Builds the signed 16-bit length from its low and high bytes; FF FF gives -1, which the range
    // check below rejects.
    int length = static_cast<int16_t>(raw[4] | raw[5] << 8);
    if (length < 1 || length > 13) return -1;
    int end = 8 + frame.held;
    // The whole pattern must fit in the held bytes: with 60 held, end is 68 and a pattern of 4 is
    // last tried at 64.
    for (int pos = start; pos + length <= end; ++pos) {
        int k = 0;
        while (k < length && frame.record[pos + k] == raw[26 + k]) ++k;
        if (k == length) return pos;
    }
    return -1;
}

inline uint16_t ReferenceMatch(const FilterTable& table, bool isLocateTable, ReferenceFrame frame,
                               uint16_t frameIndex, MatchOptions options, ReferenceState& state) {
    const uint8_t type0 = frame.At(20);
    const uint8_t type1 = frame.At(21);
    const bool dix = type0 == 0x80 && type1 == 0xD5;
    const bool typed = !dix && (type0 << 8 | type1) > 1500;  // 1500 is the longest 802.3 length
    const int shift = dix ? 3 : 0;
    // Record byte 26 is frame byte 18, where a fresh search begins.
    int start = 26;
    // An offset of 0 means there is no earlier hit to resume from.
    if (isLocateTable && options.resumeLocate && state.locateOffset != 0 && frameIndex == state.locateFrame)
        start = state.locateOffset + 1;
    for (int i = 0; i < 13; ++i) {
        const FilterEntry& e = table.entry[i];
        const uint8_t c = e.criteria;
        // An entry without criteria ends the table, even if later ones are filled.
        if (c == 0) break;
        const bool hasPattern = (c & 0xE0) != 0;
        if (options.patternOnly && !hasPattern) continue;
        bool ok = true;
        // A criterion on a byte the record does not hold never holds.
        for (int k = 0; k < 6; ++k) {
            if ((c & CRIT_DEST) && (!frame.Has(8 + k) || frame.At(8 + k) != e.destination[k])) ok = false;
            if ((c & CRIT_SOURCE) && (!frame.Has(14 + k) || frame.At(14 + k) != e.source[k])) ok = false;
        }
        // The type field must be held whole to know the frame's kind; the control byte is needed
        // only when the frame is not typed.
        if ((c & CRIT_COMMAND) && (!frame.Has(21) || (!typed && !frame.Has(24 + shift)) ||
                                   !ReferenceCommand(e.command, typed, frame.At(24 + shift))))
            ok = false;
        if (typed && (c & (CRIT_DSAP | CRIT_SSAP))) ok = false;
        if ((c & CRIT_DSAP) && (!frame.Has(22 + shift) || frame.At(22 + shift) != e.dsap)) ok = false;
        // The lowest SSAP bit marks command or response and is masked on both sides.
        if ((c & CRIT_SSAP) && (!frame.Has(23 + shift) || (frame.At(23 + shift) & 0xFE) != (e.ssap & 0xFE)))
            ok = false;
        if (!ok) continue;
        if (hasPattern) {
            int hit = ReferenceFind(e, frame, start);
            if (hit < 0) continue;
            if (isLocateTable) {
                const auto* raw = reinterpret_cast<const uint8_t*>(&e);
                state.locateOffset = static_cast<uint16_t>(hit);
                state.locateFrame = frameIndex;
                // The low byte is the whole length here, since a hit requires 1 to 13.
                state.locateLength = raw[4];
            }
        }
        state.lastMatchCriteria = c;
        return static_cast<uint16_t>(i + 1);
    }
    // An empty table accepts every frame as entry 1 and leaves the state untouched.
    return table.entry[0].criteria == 0 ? 1 : 0;
}
