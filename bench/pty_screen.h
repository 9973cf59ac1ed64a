// What a terminal shows after the bytes the program wrote: enough of an
// xterm's control sequences to follow what curses sends, so that a
// benchmark can tell that a key really brought its screen and not only
// that some bytes came.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PtyScreen {
    int rows = 0, columns = 0;
    std::vector<std::string> cells;  // one UTF-8 character per cell, row by row
    int row = 0, column = 0;         // the cursor, from 0
    bool wrapPending = false;        // the last column was written: the next character wraps
    int top = 0, bottom = 0;         // the scrolling region, rows from 0
    int savedRow = 0, savedColumn = 0;
    bool graphicsG0 = false, graphicsG1 = false, shiftedOut = false;
    std::string last;                // the last character written, for the repeat sequence
    std::string pending;             // an incomplete sequence or character held for the next bytes
};

void ResetPtyScreen(PtyScreen* screen, int rows, int columns);

// Takes the next bytes the terminal received; a sequence split between two
// calls is finished by the second.
void FeedPtyScreen(PtyScreen* screen, const std::string& bytes);

// Row `row` (from 1, as the program counts) as text.
std::string PtyScreenRow(const PtyScreen& screen, int row);
