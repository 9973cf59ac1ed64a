// The SNA mode's detail of a frame: its 802.2 header, the format 2
// transmission header and the request/response header with every field
// named and its value's meaning, any sense data, and the first bytes of
// the request or response unit in hex with a character column. A frame
// without a transmission header (a typed frame, another SAP, a frame other
// than an I frame) says so in one line; where the held bytes end inside
// the headers, a line says so and nothing beyond them is read.
#pragma once

#include <cstdint>

#include "display/decoded_detail.h"
#include "display/frame_view.h"
#include "display/hex_dump.h"

// At most this many bytes of a request or response unit are shown in hex;
// the LLC mode's dump shows the rest.
constexpr uint16_t kSnaUnitBytesShown = 256;

void DecodeSnaDetail(const FrameView& frame, DumpCharset charset, DecodedDetail* detail);
