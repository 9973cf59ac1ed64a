// The 17 highlight colours, by the colour index of a highlight entry (shown
// as the letters A to Q): the frame list paints its lines in them and the
// filter editor shows them in its colour column and its prompt.
#pragma once

#include <cstdint>

constexpr uint8_t kHighlightColourCount = 17;

struct HighlightColour {
    uint8_t foreground, background;
};

extern const HighlightColour highlightColours[kHighlightColourCount];

// The attribute byte of a colour index. An index of 17 or more, which only
// a damaged filter set can hold, is painted as index 0, so that every
// screen shows such an entry alike.
uint8_t HighlightAttribute(uint8_t index);
// The letter of a colour index, 'A' for an index of 17 or more.
char HighlightLetter(uint8_t index);
