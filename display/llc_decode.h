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

// The command a first control byte names, from the table the filters match
// LLC commands with; nullptr for a byte that names none.
const LlcCommand* LlcNamedCommand(uint8_t c1);
// I and S frames have a second control byte, U frames none.
bool LlcIsInformation(uint8_t c1);
bool LlcIsSupervisory(uint8_t c1);
