// A table's patterns compiled for a single pass over a frame: a shift table
// on hashed 2-byte blocks over the shortest pattern's length, so that a
// frame without any of the patterns is crossed in steps of up to that
// length minus one instead of byte by byte for every entry; and, for a
// window that ends like a pattern and is compared, a second shift by the
// last position where it differs, so that a frame full of near misses is
// crossed about a window per compare.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/filter_table.h"

// Patterns shorter than this leave too little room to skip; they are
// searched one by one.
constexpr int kPlanShortest = 4;
constexpr int kPlanHashBits = 12;
constexpr size_t kPlanHashSize = size_t{1} << kPlanHashBits;

// A step table entry: how far the window may move when its last two bytes
// hash there, or, with kEndsHere set, the entries whose first window ends
// with such a block (the window must be compared, then moves as far as
// the compare allows).
constexpr uint16_t kEndsHere = 0x8000;

struct SearchPlan {
    FilterTable builtFrom;         // the table bytes the plan was compiled from
    const FilterTable* builtFor;   // the table it was compiled for
    uint32_t builtAtChange;        // that table's change count then
    bool built;
    uint16_t entries;       // bit i: entry i's pattern is searched through the plan
    uint8_t window;         // the shortest pattern in the plan
    uint16_t step[kPlanHashSize];
    // Once a window has been compared with entry i's first `window` bytes,
    // and the last window position where they differ is m (or none, m =
    // -1), the next window that can hold a pattern ends
    // shiftAfterMiss[i][m + 1] on: the bytes after m are entry i's, the byte
    // at m is not, and no nearer window agrees with that for any entry.
    uint8_t shiftAfterMiss[kTableEntries][kMaxPatternLength + 1];
    // The quick compare reads entry i's first window as two words that may
    // overlap: its first and its last 8 bytes (4 when the window is shorter
    // than 8), in memory order. The same shifts, by the differing byte of
    // the word that differs: the tail's if it does, else the head's.
    uint64_t head[kTableEntries];
    uint64_t tail[kTableEntries];
    uint8_t shiftAfterHeadMiss[kTableEntries][8];
    uint8_t shiftAfterTailMiss[kTableEntries][8];
};

// The plan for a table, compiled again whenever the table's change count
// has moved since (its writers raise it) or the table is another one than
// it was built for, so a plan is never stale and an unchanged table costs
// no compare of its bytes. Each thread keeps its own plans: the receive
// side matches the trace and trigger tables while the main thread may
// match others, and they share no mutable plan state.
const SearchPlan& PlanFor(const FilterTable& table);

// Searches record bytes [from, end) once for the wanted entries (a subset
// of plan.entries). Returns the bits of the entries found; for each,
// positions[i] is the record offset of its first occurrence. Stops as soon
// as the lowest-numbered wanted entry that occurs is known, so bits above
// the lowest may be missing.
uint16_t ScanWithPlan(const SearchPlan& plan, const uint8_t* record, size_t from, size_t end, uint16_t wanted,
                      uint16_t positions[kTableEntries]);
