// What a summary line depends on besides its record and the pool's
// counters: the two display modes and the frame list's time references.
// The frame list fills it from its own state and the shell's pickers; the
// report fills it the same way, so both show the same lines.
#pragma once

#include <cstdint>

#include "capture/buffer_pool.h"

// The modes carry the pickers' item numbers. A picker left by a top-menu
// letter gives -1; any value outside 0..2 shows as the first item. The
// shell's pickers use these values too.
enum TimeModeValue : int16_t { TIME_ABSOLUTE = 0, TIME_RELATIVE = 1, TIME_MARKED = 2 };
enum DecodeModeValue : int16_t { DECODE_LLC = 0, DECODE_TCPIP = 1, DECODE_SNA = 2 };

struct SummaryContext {
    int16_t decodeMode;  // kLineDecode...: LLC, TCP/IP or SNA columns
    int16_t timeMode;    // kLineTime...: Absolute, Relative or Marked
    FrameTime markTime;  // the Marked reference: the stamp of the frame chosen with Time
    uint16_t homeIndex;  // the first frame the list shows; Relative time looks back no further
    // The record Relative time measures from, for a caller that walks the
    // frames shown in order and so knows it (the report); kBaseFromMarks:
    // the nearest record before that carries the appear mark.
    int32_t relativeBase = kBaseFromMarks;
    static constexpr int32_t kBaseFromMarks = -1;
};
