// Fixed-width writers for the summary line. Each one writes exactly the
// number of characters its width gives, whatever the value, and returns the
// position after them, so no value can push a column out of place.
#pragma once

#include <cstdint>

// The text without its terminator.
char* PutText(char* at, const char* text);

// `count` copies of `c`; nothing when count is 0 or less.
char* PutRepeated(char* at, char c, int count);

// The low `digits` hex digits of value, upper case.
char* PutHex(char* at, uint32_t value, int digits);

// The value in decimal, right-aligned in `width` characters padded with
// `fill` (' ' for "%3d", '0' for "%.2d"). A value too wide keeps its low
// digits: only damaged records have such values.
char* PutDecimal(char* at, uint32_t value, int width, char fill);
