// The decode columns of the LLC mode: the type column, then "Ethernet" for
// a typed frame or the 802.2 control field with its command/response and
// poll/final texts and its sequence numbers.
#pragma once

#include "display/frame_view.h"
#include "filters/llc_commands.h"

constexpr int kDecodeColumnsWidth = 29;

// Writes at most kDecodeColumnsWidth characters; `separator` stands after
// the type column.
char* PutLlcColumns(char* at, const FrameView& frame, char separator);

// The command the first control byte names, or nullptr for a byte that
// names none.
const LlcCommand* LlcCommandOf(uint8_t c1);
