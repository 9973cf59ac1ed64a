#include "display/ebcdic.h"

#include <cstddef>

namespace {

// Runs of EBCDIC bytes with a display form: bytes first..last show as
// shownFirst, shownFirst + 1, ... The letters come in runs of nine and
// eight because EBCDIC leaves gaps between i and j and between r and s.
struct EbcdicRun {
    uint8_t first, last;
    char shownFirst;
};

constexpr EbcdicRun kEbcdicRuns[] = {
    {0x40, 0x40, ' '}, {0x4B, 0x4B, '.'}, {0x4D, 0x4D, '('}, {0x4E, 0x4E, '+'}, {0x5D, 0x5D, ')'},
    {0x5E, 0x5E, ';'}, {0x60, 0x60, '-'}, {0x61, 0x61, '/'}, {0x6B, 0x6B, ','}, {0x6F, 0x6F, '?'},
    {0x7A, 0x7A, ':'}, {0x7E, 0x7E, '='}, {0x81, 0x89, 'a'}, {0x91, 0x99, 'j'}, {0xA2, 0xA9, 's'},
    {0xC1, 0xC9, 'A'}, {0xD1, 0xD9, 'J'}, {0xE2, 0xE9, 'S'}, {0xF0, 0xF9, '0'}, {0xFF, 0xFF, ' '},
};

// Every byte not in a run maps to itself: no display form.
constexpr std::array<uint8_t, 256> BuildEbcdicDisplayTable() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (const EbcdicRun& run : kEbcdicRuns)
        for (int byte = run.first; byte <= run.last; ++byte)
            table[static_cast<size_t>(byte)] = static_cast<uint8_t>(run.shownFirst + (byte - run.first));
    return table;
}

}  // namespace

constinit const std::array<uint8_t, 256> EbcdicDisplayTable = BuildEbcdicDisplayTable();
