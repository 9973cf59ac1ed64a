// The display options and the shell-wide state that the frame display
// reads: character set, time mode, decode mode, capture date, and the
// directory the program started in.
#pragma once

#include <cstdint>

#include "platform/os.h"

extern bool CharsetIsEbcdic;  // the detail view's character column; EBCDIC by default

// The time mode and the decode mode are the current items of the two
// pickers: choosing an item is what sets them. -1 when a picker was left by
// a top-menu letter; readers treat any value outside 0..2 as the default.
enum TimeModeValue : int16_t { TIME_ABSOLUTE = 0, TIME_RELATIVE = 1, TIME_MARKED = 2 };
enum DecodeModeValue : int16_t { DECODE_LLC = 0, DECODE_TCPIP = 1, DECODE_SNA = 2 };
int16_t TimeMode();
int16_t DecodeMode();

extern OsDate CaptureDate;

constexpr int kStartDirectorySize = 128;  // 127 characters and the terminator
extern char StartDirectory[kStartDirectorySize];

// Back to the state of a fresh start: every filter table unused, the pool
// empty, the capture date today.
void ResetAll();
