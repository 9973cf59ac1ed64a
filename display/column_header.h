// The words over the summary line's columns, black on cyan with grey gaps.
// The frame list draws them on row 5, the filter editor draws the short
// form (the address columns and LPDU) over its entry rows, and the report
// writes the words. Screen-free: the text with one attribute a character.
#pragma once

#include <cstdint>

#include "display/summary_line.h"

struct ColumnHeader {
    char text[kSummaryLineBuffer];
    uint8_t attributes[kSummaryLineBuffer];
};

// The address columns, the columns of the decode mode (DECODE_...) and the time.
ColumnHeader BuildColumnHeader(int16_t decodeMode);
// The editor's short form: the address columns and LPDU.
ColumnHeader BuildEditorColumnHeader();
