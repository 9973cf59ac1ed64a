/*
 * Turns a highlight index into a screen attribute or a letter, both through one range check, so
 * the two agree for any index.
 */
#include "display/highlight_colours.h"

const HighlightColour highlightColours[kHighlightColourCount] = {
    {7, 0},  {15, 0}, {0, 3},  {0, 2},  {15, 1}, {15, 4}, {15, 5}, {14, 1}, {0, 7},
    {1, 7},  {14, 7}, {4, 7},  {5, 7},  {9, 7},  {10, 7}, {11, 7}, {15, 7},
};

namespace {
uint8_t Usable(uint8_t index) { return index < kHighlightColourCount ? index : 0; }
}  // namespace

uint8_t HighlightAttribute(uint8_t index) {
    const HighlightColour& pair = highlightColours[Usable(index)];
    // Index 7, {14, 1}, gives 0x1E.
    return static_cast<uint8_t>(pair.background << 4 | pair.foreground);
}

char HighlightLetter(uint8_t index) { return static_cast<char>('A' + Usable(index)); }
