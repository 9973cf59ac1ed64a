// The line input field: reads one line typed at the cursor, with the file
// chooser under it when a file pattern is given.
#pragma once

#include <cstdint>

constexpr int kInputLength = 80;

extern char InputBuffer[kInputLength + 1];  // the accepted line
extern uint16_t NonDigitCount;             // characters other than 0-9 typed, deletions not subtracted
extern char ChooserSelection[kInputLength + 1];  // the entry the chooser highlighted last

// 0 when the line was accepted (its text is in InputBuffer), -1 when Esc or
// F3 cancelled it. An empty pattern means no chooser.
int16_t LineInput(const char* pattern);
