// The file chooser under a file prompt's line input: the matching files of
// the working directory, eight names a row, the highlighted one with its
// version, frame size, frame count and date.
#pragma once

#include <cstdint>

// Lists the files that match the pattern and highlights entry
// `selection`; selection 0 scans afresh, opening every file, and any other
// selection redraws from that scan. Returns the index of the last entry
// listed, -1 when none. Leaves the cursor where it was, on, in colour 0x30.
int16_t ChooseFile(const char* pattern, int16_t selection);

// The most entries a scan decides on; later ones are not listed.
constexpr int kAcceptanceEntries = 4096;
