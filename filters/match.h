// Matching a frame record against a filter table. Everything works on the
// record's bytes and the number of frame bytes it holds (min(length,
// frameSize), valid from record byte 8 on), so the receive side can call it
// on a ring buffer and the display on a pool record alike. A field beyond
// the held bytes reads as zero; no byte outside them is read.
#pragma once

#include <cstdint>

#include "filters/filter_table.h"
#include "filters/frame_kind.h"

struct MatchOptions {
    bool patternOnly;   // skip entries that have no pattern (the frame list's pattern search)
    bool resumeLocate;  // repeated Locate in the frame the detail view shows: resume after the last hit
};

// Patterns are searched from record byte 26 (frame byte 18) on, the same for
// every frame kind.
constexpr uint16_t kPatternStart = 26;

// 0 = no match; k = entry k-1 is the first entry that matches; 1 also for a
// table that is not in use. Sets lastMatchCriteria on a match, and the
// locate memory when the table is locateFilters and a pattern was hit.
uint16_t MatchTable(const FilterTable& table, const uint8_t* record, uint16_t held, uint16_t frameIndex,
                    MatchOptions options);

// The entry's LLC command letter against the frame: typed frames match only
// 'n'; 802.2 frames are tested on their first control byte, and 'n' or a
// letter outside 'a'..'n' never matches them.
bool CommandMatches(const FilterEntry& entry, const uint8_t* record, uint16_t held, FrameClass frame);

// Entry `entryIndex` (0-based) of the table: does its pattern occur in the
// held part of the frame? One entry on its own, byte scan and compare; a
// hit in locateFilters sets the locate memory.
bool FindPattern(const FilterTable& table, int entryIndex, const uint8_t* record, uint16_t held,
                 uint16_t frameIndex, MatchOptions options);
