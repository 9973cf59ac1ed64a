#include "display/sna_decode.h"

#include "display/line_text.h"

namespace {

// Record offsets of the transmission header fields, as for an 802.3 frame.
constexpr size_t kThFlags = 26;
constexpr size_t kThDaf = 28;
constexpr size_t kThOaf = 29;
constexpr size_t kThSequence = 30;

const char* const kMappingWords[4] = {"middle ", "last   ", "first  ", "whole  "};

char Digit(int bit) { return static_cast<char>('0' + bit); }

// OAF and DAF have one character under their headings. An address of 0x10
// or more has no single hex digit; "+" says it is larger than F rather
// than show a digit that would read as another address.
char AddressCharacter(uint8_t address) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    return address < 0x10 ? kHexDigits[address] : '+';
}

}  // namespace

char* PutSnaColumns(char* at, const FrameView& frame, char blank) {
    at = PutText(at, " ");
    if (LlcHolds(frame, kThFlags)) {
        uint8_t flags = LlcByte(frame, kThFlags);
        at = PutHex(at, flags >> 4, 1);
        at = PutText(at, "  ");
        at = PutText(at, kMappingWords[(flags >> 2) & 0x03]);
        *at++ = Digit((flags >> 1) & 0x01);
        at = PutText(at, "  ");
        *at++ = Digit(flags & 0x01);
    } else {  // the type, the mapping word with the ODAI bit, and the EFI bit
        at = PutRepeated(at, blank, 1);
        at = PutText(at, "  ");
        at = PutRepeated(at, blank, 8);
        at = PutText(at, "  ");
        at = PutRepeated(at, blank, 1);
    }
    at = PutText(at, "   ");
    *at++ = LlcHolds(frame, kThOaf) ? AddressCharacter(LlcByte(frame, kThOaf)) : blank;
    at = PutText(at, "   ");
    *at++ = LlcHolds(frame, kThDaf) ? AddressCharacter(LlcByte(frame, kThDaf)) : blank;
    at = PutText(at, "  ");
    at = PutLlcHex(at, frame, kThSequence, blank);
    return PutLlcHex(at, frame, kThSequence + 1, blank);
}
