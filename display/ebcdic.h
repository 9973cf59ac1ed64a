// The characters shown for EBCDIC bytes: the detail view's character
// column, the report's EBCDIC column and the filter editor's EBCDIC
// patterns all read this one table.
#pragma once

#include <array>
#include <cstdint>

// EbcdicDisplayTable[b] is the character shown for the EBCDIC byte b. An
// entry equal to its own index means that the byte has no display form.
extern const std::array<uint8_t, 256> EbcdicDisplayTable;

// The character the EBCDIC column shows for a byte: "." for a byte without
// a display form.
inline uint8_t EbcdicDisplayChar(uint8_t byte) {
    const uint8_t shown = EbcdicDisplayTable[byte];
    return shown == byte ? uint8_t{'.'} : shown;
}

// The character the ASCII column shows for a byte: the byte itself when it
// is printable, else ".".
inline uint8_t AsciiDisplayChar(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E ? byte : uint8_t{'.'}; }
