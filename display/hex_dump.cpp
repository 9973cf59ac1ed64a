#include "display/hex_dump.h"

#include <cstring>

#include "display/ebcdic.h"
#include "display/line_text.h"

namespace {

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int kOffsetEnd = 6;  // the offset's colour covers the blanks before it and its digits

void MarkByte(DetailRow* row, int k, uint8_t attribute, bool characterToo) {
    std::memset(row->attributes + kDetailHexColumn + 3 * k, attribute, 3);
    if (characterToo) row->attributes[kDetailCharsColumn + k] = attribute;
}

// Header bytes first, then the located pattern over them, though a pattern
// search never starts inside the header.
void MarkRow(DetailRow* row, uint32_t first, const DumpMarks& marks) {
    std::memset(row->attributes, COLOUR_DUMP_OFFSET, kOffsetEnd);
    std::memset(row->attributes + kOffsetEnd, COLOUR_DUMP, kDetailRowWidth - kOffsetEnd);
    const uint32_t locatedEnd = uint32_t{marks.locatedFirst} + marks.locatedLength;
    for (int k = 0; k < kDumpRowBytes; ++k) {
        const uint32_t position = first + static_cast<uint32_t>(k);
        if (position < marks.headerEnd) MarkByte(row, k, COLOUR_DUMP_HEADER, false);
        if (position >= marks.locatedFirst && position < locatedEnd) MarkByte(row, k, COLOUR_DUMP_LOCATED, true);
    }
}

}  // namespace

uint8_t DumpChar(uint8_t byte, DumpCharset charset) {
    return charset == DumpCharset::Ebcdic ? EbcdicDisplayChar(byte) : AsciiDisplayChar(byte);
}

namespace {
// A report with dumps is nearly all rows, so the pieces of a row are built
// from tables: two hex digits and a blank for each byte, and the character
// each column shows for it. (The EBCDIC table is constant-initialised, so
// it is ready before these are built.)
struct DumpTables {
    char hexPiece[256][3];
    char column[2][256];  // by DumpCharset
};

DumpTables BuildTables() {
    DumpTables built{};
    static const char kHexDigits[] = "0123456789ABCDEF";
    for (int byte = 0; byte < 256; ++byte) {
        built.hexPiece[byte][0] = kHexDigits[byte >> 4];
        built.hexPiece[byte][1] = kHexDigits[byte & 0x0F];
        built.hexPiece[byte][2] = ' ';
        for (DumpCharset charset : {DumpCharset::Ascii, DumpCharset::Ebcdic})
            built.column[static_cast<int>(charset)][byte] = static_cast<char>(DumpChar(static_cast<uint8_t>(byte), charset));
    }
    return built;
}

const DumpTables dumpTables = BuildTables();

// How many of the 16 positions from `first` the dump shows.
uint32_t ShownInRow(const DumpSource& source, uint32_t first) {
    if (first >= source.shown) return 0;
    uint32_t left = source.shown - first;
    return left < kDumpRowBytes ? left : kDumpRowBytes;
}

}  // namespace

char* PutDumpHex(char* at, const DumpSource& source, uint32_t first) {
    const uint32_t shown = ShownInRow(source, first);
    const uint8_t* bytes = source.data + first;
    for (uint32_t k = 0; k < shown; ++k, at += 3) std::memcpy(at, dumpTables.hexPiece[bytes[k]], 3);
    for (uint32_t k = shown; k < kDumpRowBytes; ++k, at += 3) std::memset(at, ' ', 3);
    return at;
}

char* PutDumpCharacters(char* at, const DumpSource& source, uint32_t first, DumpCharset charset) {
    const char* column = dumpTables.column[static_cast<int>(charset)];
    const uint32_t shown = ShownInRow(source, first);
    const uint8_t* bytes = source.data + first;
    for (uint32_t k = 0; k < shown; ++k) at[k] = column[bytes[k]];
    for (uint32_t k = shown; k < kDumpRowBytes; ++k) at[k] = ' ';
    return at + kDumpRowBytes;
}

char* PutDumpDate(char* at, const OsDate& date) {
    const bool known = date.month >= 1 && date.month <= 12;
    at = PutText(at, known ? kMonthNames[date.month - 1] : "???");
    *at++ = ' ';
    at = PutDecimal(at, date.day, 2, '0');
    *at++ = ' ';
    return PutDecimal(at, date.year, 4, '0');
}

char* PutDumpClock(char* at, const FrameTime& time) {
    at = PutDecimal(at, time.hour, 2, ' ');
    *at++ = ':';
    at = PutDecimal(at, time.minute, 2, '0');
    *at++ = ':';
    at = PutDecimal(at, time.second, 2, '0');
    *at++ = '.';
    return PutDecimal(at, time.hundredths, 2, '0');
}

// "   %.3X  " + "%02X " x 16 + "  " + 16 characters + "    ": the hex part
// ends in the blank after its last byte, so two more blanks make the three
// before the character column.
void BuildDetailRow(DetailRow* row, const DumpSource& source, uint32_t first, DumpCharset charset,
                    const DumpMarks& marks) {
    char* at = PutRepeated(row->text, ' ', 3);
    at = PutHex(at, first, 3);
    at = PutRepeated(at, ' ', 2);
    at = PutDumpHex(at, source, first);
    at = PutRepeated(at, ' ', 2);
    at = PutDumpCharacters(at, source, first, charset);
    at = PutRepeated(at, ' ', 4);
    *at = '\0';
    MarkRow(row, first, marks);
}
