// Where the editor's columns lie on an entry row and which bytes of the
// entry the four hex columns edit: shared by the row drawing and the field
// editor.
#pragma once

#include <cstdint>

#include "filters/filter_entry.h"

constexpr uint8_t COLOUR_EDITOR_CURSOR = 0x30;  // the cursor's field: black on cyan
constexpr uint8_t COLOUR_EDITOR_DEFINED = 15;   // a defined value: white
constexpr uint8_t COLOUR_EDITOR_TYPING = 0x17;  // a search string being typed: grey on blue
constexpr int kEditorFirstRow = 6;              // entry 0's row
constexpr int kPatternColumn = 6, kColourColumn = 7;
constexpr int kPatternWidth = 13;

// The screen column where the cursor sits in each editor column.
constexpr int kCursorColumns[] = {7, 20, 23, 36, 39, 50, 54, 70};

// Columns 0 to 3: an address or a SAP, typed as hex digits; the column's
// criteria bit is 1 shifted left by the column.
struct HexField {
    uint8_t* bytes;
    int digits;
};

inline HexField HexFieldOf(FilterEntry& entry, int column) {
    switch (column) {
    case 0: return {entry.destination, 12};
    case 1: return {&entry.dsap, 2};
    case 2: return {entry.source, 12};
    default: return {&entry.ssap, 2};
    }
}

inline uint8_t ColumnBit(int column) { return static_cast<uint8_t>(1u << column); }

inline uint8_t FoldToLower(uint8_t key) { return key >= 'A' && key <= 'Z' ? static_cast<uint8_t>(key + 32) : key; }
