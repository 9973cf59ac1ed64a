#include "display/sna_decode.h"

#include "display/line_text.h"
#include "display/sna_fields.h"

namespace {

const char* const kMappingWords[4] = {"middle ", "last   ", "first  ", "whole  "};

// OAF and DAF have one character under their headings. An address of 0x10
// or more has no single hex digit; "+" says it is larger than F rather
// than show a digit that would read as another address.
char AddressCharacter(uint16_t address) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    return address < 0x10 ? kHexDigits[address] : '+';
}

char* PutBit(char* at, const FrameView& frame, SnaField field) {
    return PutHex(at, SnaFieldValue(frame, field), 1);
}

char* PutAddress(char* at, const FrameView& frame, SnaField field, char blank) {
    *at++ = SnaFieldHeld(frame, field) ? AddressCharacter(SnaFieldValue(frame, field)) : blank;
    return at;
}

}  // namespace

// The columns show the fields where a format 2 header would stand whatever
// the frame carries: only the detail view judges whether it is one.
char* PutSnaColumns(char* at, const FrameView& frame, char blank) {
    at = PutText(at, " ");
    if (SnaFieldHeld(frame, SnaField::Fid)) {  // byte 0: FID, MPF, ODAI and EFI
        at = PutSnaFieldValue(at, SnaField::Fid, SnaFieldValue(frame, SnaField::Fid));
        at = PutText(at, "  ");
        at = PutText(at, kMappingWords[SnaFieldValue(frame, SnaField::Mpf)]);
        at = PutBit(at, frame, SnaField::Odai);
        at = PutText(at, "  ");
        at = PutBit(at, frame, SnaField::Efi);
    } else {  // the type, the mapping word with the ODAI bit, and the EFI bit
        at = PutRepeated(at, blank, 1);
        at = PutText(at, "  ");
        at = PutRepeated(at, blank, 8);
        at = PutText(at, "  ");
        at = PutRepeated(at, blank, 1);
    }
    at = PutText(at, "   ");
    at = PutAddress(at, frame, SnaField::Oaf, blank);
    at = PutText(at, "   ");
    at = PutAddress(at, frame, SnaField::Daf, blank);
    at = PutText(at, "  ");
    // Each byte of the sequence number on its own: a record may end between them.
    const size_t sequence = kSnaThOffset + SnaFieldOf(SnaField::Snf).offset;
    at = PutLlcHex(at, frame, sequence, blank);
    return PutLlcHex(at, frame, sequence + 1, blank);
}
