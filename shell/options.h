// The display options and the shell-wide state that the frame display
// reads: character set, time mode, decode mode, capture date, and the
// directory the program started in.
#pragma once

#include <cstdint>

#include "display/summary_context.h"
#include "platform/os.h"

extern bool CharsetIsEbcdic;  // the detail view's character column; EBCDIC by default

// The time mode and the decode mode are the current items of the two
// pickers: choosing an item is what sets them. -1 when a picker was left by
// a top-menu letter; readers treat any value outside 0..2 as the default.
// The values (TIME_..., DECODE_...) are the decode's, in
// display/summary_context.h.
int16_t TimeMode();
int16_t DecodeMode();

extern OsDate CaptureDate;

constexpr int kStartDirectorySize = 128;  // 127 characters and the terminator
extern char StartDirectory[kStartDirectorySize];

// Back to the state of a fresh start: every filter table unused, the pool
// empty, the capture date today.
void ResetAll();
