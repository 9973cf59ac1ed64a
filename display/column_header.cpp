#include "display/column_header.h"

namespace {
// The screen's header colour and its ordinary text colour.
constexpr uint8_t kWords = 0x30, kGaps = 0x07;

struct HeaderPiece {
    const char* text;
    const char* colours;  // 'c' black on cyan, 'g' grey on black, one a character
};
constexpr HeaderPiece kAddressColumns = {" Num Dest Address DS Src  Address SS ",
                                         "ccccgccccccccccccgccgccccccccccccgccg"};
constexpr HeaderPiece kLlcColumns = {"TYPE LPDU                    ", "ccccgcccccccccccccccccccccccc"};
// The TCP/IP columns read source first, the other way round from the
// station addresses before them: the heading says so.
constexpr HeaderPiece kTcpipColumns = {"TCP/IP Src>Dst           Info", "ccccccccccccccccccccccccccccc"};
constexpr HeaderPiece kSnaColumns = {"FID MPF ODAI EFI OAF DAF SNF ", "ccccccccccccccccccccccccccccc"};
constexpr HeaderPiece kEditorColumns = {"LPDU      ", "cccccccccc"};
constexpr HeaderPiece kTimeColumns = {" Hr Mn Secnd", "gccccccccccc"};

const HeaderPiece& ModeColumns(int16_t decodeMode) {
    switch (decodeMode) {
    case DECODE_TCPIP: return kTcpipColumns;
    case DECODE_SNA: return kSnaColumns;
    default: return kLlcColumns;
    }
}

void Append(ColumnHeader* header, size_t* length, const HeaderPiece& piece) {
    for (size_t i = 0; piece.text[i] != '\0'; ++i, ++*length) {
        header->text[*length] = piece.text[i];
        header->attributes[*length] = piece.colours[i] == 'g' ? kGaps : kWords;
    }
    header->text[*length] = '\0';
}
}  // namespace

ColumnHeader BuildColumnHeader(int16_t decodeMode) {
    ColumnHeader header{};
    size_t length = 0;
    Append(&header, &length, kAddressColumns);
    Append(&header, &length, ModeColumns(decodeMode));
    Append(&header, &length, kTimeColumns);
    return header;
}

ColumnHeader BuildEditorColumnHeader() {
    ColumnHeader header{};
    size_t length = 0;
    Append(&header, &length, kAddressColumns);
    Append(&header, &length, kEditorColumns);
    return header;
}
