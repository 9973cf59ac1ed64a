// The hexadecimal dump of a frame, 16 bytes a row: the pieces of a row
// (offset, hex bytes, character column) and of the frame time line, and the
// detail view's whole row with its colours. Everything is built into
// buffers; nothing here draws, so the detail view and the report write the
// same bytes and the same characters.
#pragma once

#include <cstdint>

#include "capture/buffer_pool.h"
#include "platform/os.h"

constexpr int kDumpRowBytes = 16;
constexpr int kDumpHexWidth = 3 * kDumpRowBytes;  // "%02X " for each position
constexpr int kDumpCharsWidth = kDumpRowBytes;

enum class DumpCharset : uint8_t { Ascii, Ebcdic };

// The frame bytes a dump shows. Only positions below `shown` are read;
// from `shown` on a dump shows blanks, whatever the buffer holds there.
struct DumpSource {
    const uint8_t* data;  // frame position 0: the destination address
    uint16_t shown;       // min(length, frameSize) for a stored frame
};

// The character a column shows for a byte: EBCDIC through the display
// table, ASCII when printable; "." for a byte without a display form.
uint8_t DumpChar(uint8_t byte, DumpCharset charset);

// The 16 positions from `first`: "%02X " each, three blanks for a position
// at or beyond `shown`. Writes kDumpHexWidth characters.
char* PutDumpHex(char* at, const DumpSource& source, uint32_t first);
// The character column of the 16 positions from `first`: a blank for a
// position at or beyond `shown`. Writes kDumpCharsWidth characters.
char* PutDumpCharacters(char* at, const DumpSource& source, uint32_t first, DumpCharset charset);

// "Mmm dd yyyy": the capture date as frame times print it; a month outside
// 1..12 (a damaged pool file) shows as "???". Writes 11 characters.
char* PutDumpDate(char* at, const OsDate& date);
// "%2d:%.2d:%.2d.%.2d": a frame's time stamp. Writes 11 characters.
char* PutDumpClock(char* at, const FrameTime& time);

// The detail view's row: "   %.3X  ", the hex bytes, two blanks, the
// character column and four blanks, with one attribute byte a character.
constexpr int kDetailRowWidth = 78;
constexpr int kDetailHexColumn = 8;    // byte k at columns 8 + 3k, 9 + 3k
constexpr int kDetailCharsColumn = 58;  // byte k at column 58 + k

constexpr uint8_t COLOUR_DUMP_OFFSET = 7;    // the offset and the blanks before it
constexpr uint8_t COLOUR_DUMP = 11;          // bytes and characters
constexpr uint8_t COLOUR_DUMP_HEADER = 15;   // the frame's addresses and type
constexpr uint8_t COLOUR_DUMP_LOCATED = 62;  // the pattern Locate found: yellow on cyan

// What the row's colours mark, in frame positions.
struct DumpMarks {
    uint16_t headerEnd;      // positions before it are the frame's header
    uint16_t locatedFirst;   // the located pattern: locatedFirst ..
    uint16_t locatedLength;  // .. locatedFirst + locatedLength - 1; 0 for none
};

struct DetailRow {
    char text[kDetailRowWidth + 1];  // with its terminator
    uint8_t attributes[kDetailRowWidth];
};

void BuildDetailRow(DetailRow* row, const DumpSource& source, uint32_t first, DumpCharset charset,
                    const DumpMarks& marks);
