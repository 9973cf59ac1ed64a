// The decode columns of the SNA mode: the fields of a format 2
// transmission header, read where it stands after a 4-byte 802.2 header.
#pragma once

#include "display/frame_view.h"

// Writes exactly 29 characters, for a frame of any kind; a field the
// record does not hold is `blank` in each of its places.
char* PutSnaColumns(char* at, const FrameView& frame, char blank);
