// Code page 437: the character set of the program's text, and the Unicode
// character each byte shows on a terminal.
#pragma once

#include <cstdint>

// Every byte's glyph: 0x01..0x1F and 0x7F are the PC's pictures, not control
// codes; 0x00 shows as a blank, 0xFF as a no-break space.
extern const char32_t cp437ToUnicode[256];

// The byte that shows this character, or -1 when code page 437 has none.
// A blank is byte 0x20, never 0x00.
int Cp437FromUnicode(char32_t character);
