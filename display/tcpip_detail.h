// The detail view of the TCP/IP mode: a frame's headers decoded a layer
// at a time, each field named and valued as the usual dissectors give it,
// then the data after the last header in the dump's rows of hex and
// characters, and a notice where the held bytes end inside a header or
// the data. The same lines serve the screen and `lens report --detail`.
#pragma once

#include "display/decoded_detail.h"
#include "display/frame_view.h"
#include "display/hex_dump.h"

void DecodeTcpipDetail(const FrameView& frame, DumpCharset charset, DecodedDetail* detail);
