// The detail view of the TCP/IP and SNA modes: a frame's headers decoded
// as lines of text, each character with its colour, built into a buffer by
// the mode's decoder; nothing here draws. The detail view shows them a
// page at a time where the LLC mode shows its dump, and `lens report
// --detail` writes all of them, so the screen and the report never differ.
#pragma once

#include <cstdint>

#include "display/frame_view.h"
#include "display/hex_dump.h"

constexpr int kDecodedLineWidth = 76;  // the detail area, columns 2 to 77
// Enough for every header of a 1514-byte frame and its payload in hex.
constexpr uint16_t kMaxDecodedLines = 160;
// Rows 7 to 17: the frame length and time keep their rows 18 and 19.
constexpr uint16_t kDecodedLinesPerPage = 11;

struct DecodedLine {
    char text[kDecodedLineWidth + 1];  // always kDecodedLineWidth characters and a terminator
    uint8_t attributes[kDecodedLineWidth];
};

struct DecodedDetail {
    uint16_t count;
    DecodedLine lines[kMaxDecodedLines];
};

void ClearDecodedDetail(DecodedDetail* detail);
// Appends a line of `text` in one colour, cut at the width and filled with
// blanks; nullptr once the detail is full (the rest of a frame too long for
// it is left out). The caller may colour parts of the line afterwards.
DecodedLine* AddDecodedLine(DecodedDetail* detail, const char* text, uint8_t colour);
// The pages a detail fills: at least one, an empty detail's blank.
uint16_t DecodedLastPage(const DecodedDetail& detail);
