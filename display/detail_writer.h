// Writes the decoded lines of a detail view: a layer's title at the left
// in white, then its fields as "name value" pairs, names in grey and
// values in light cyan, two blanks apart, going on at the field column of
// the next line when a pair does not fit the 76 columns; notices in light
// red on lines of their own; data in the dump's rows of hex and
// characters. Once the detail is full the rest is left out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/decoded_detail.h"
#include "display/frame_view.h"
#include "display/hex_dump.h"

constexpr int kDetailFieldColumn = 10;  // titles are at most 9 characters

constexpr uint8_t COLOUR_DETAIL_TITLE = 15;
constexpr uint8_t COLOUR_DETAIL_NAME = 7;
constexpr uint8_t COLOUR_DETAIL_VALUE = 11;
constexpr uint8_t COLOUR_DETAIL_NOTICE = 12;

struct DetailWriter {
    DecodedDetail* detail;
    DecodedLine* line;  // the line being filled; nullptr before the first and once full
    int column;         // where the next field may start on it
};

void StartDetailWriter(DetailWriter* writer, DecodedDetail* detail);
// A new line with the title; its fields follow on it.
void BeginLayer(DetailWriter* writer, const char* title);
void AddField(DetailWriter* writer, const char* name, const char* value);
// A field whose value is a number.
void AddNumberField(DetailWriter* writer, const char* name, uint32_t value);
void AddNotice(DetailWriter* writer, const char* text);
// The frame bytes [from, end) in rows of 16, offsets counted from `from`;
// nothing past the held bytes.
void AddHexRows(DetailWriter* writer, const FrameView& frame, size_t from, size_t end, DumpCharset charset);
