/*
 * Keeps a bounded list of fixed-width coloured lines and tells how many pages they fill.
 */
#include "display/decoded_detail.h"

#include <cstring>

// Old lines stay in the array until new ones overwrite them.
void ClearDecodedDetail(DecodedDetail* detail) { detail->count = 0; }

DecodedLine* AddDecodedLine(DecodedDetail* detail, const char* text, uint8_t colour) {
    if (detail->count >= kMaxDecodedLines) return nullptr;
    DecodedLine* line = &detail->lines[detail->count++];
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(kDecodedLineWidth)) length = kDecodedLineWidth;
    std::memcpy(line->text, text, length);
    std::memset(line->text + length, ' ', kDecodedLineWidth - length);
    line->text[kDecodedLineWidth] = '\0';
    std::memset(line->attributes, colour, sizeof line->attributes);
    return line;
}

uint16_t DecodedLastPage(const DecodedDetail& detail) {
    // Pages count from 0: 11 lines end on page 0, 12 on page 1.
    return detail.count == 0 ? 0 : static_cast<uint16_t>((detail.count - 1) / kDecodedLinesPerPage);
}
