#include "display/sna_detail.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "display/line_text.h"
#include "display/llc_decode.h"
#include "display/sna_fields.h"
#include "filters/llc_commands.h"

namespace {

constexpr uint8_t kTitleColour = 15;    // a header's name and its bytes
constexpr uint8_t kNameColour = 3;      // a field's name
constexpr uint8_t kValueColour = 11;    // its value, and the unit's bytes
constexpr uint8_t kMeaningColour = 7;   // what the value means, and the blanks
constexpr uint8_t kNoteColour = 14;     // why no header follows
constexpr uint8_t kCutColour = 12;      // where the held bytes end
constexpr uint8_t kOffsetColour = COLOUR_DUMP_OFFSET;

// A header's title from column 1, its bytes from 35; under it two fields a
// line, the left one from column 3, the right one from 41.
constexpr int kTitleColumn = 1;
constexpr int kTitleBytesColumn = 35;
constexpr int kIndent = 3;
constexpr int kRightCell = 41;
constexpr int kNameWidth = 6;
constexpr int kValueWidth = 4;
// The unit's rows: offset, 16 bytes in hex and their characters, in the
// columns of the LLC mode's dump.
constexpr int kHexColumn = kDetailHexColumn;
constexpr int kCharsColumn = kDetailCharsColumn;

constexpr uint8_t kPollFinal = 0x10;  // in c1 of the unnumbered formats
constexpr uint8_t kResponseBit = 0x01;  // in the SSAP
constexpr uint16_t kMappingFirst = 2;  // MPF values from 2 on begin a BIU, with its header

// Room for any note or title; a line shows its first kDecodedLineWidth characters.
constexpr size_t kTextSize = 2 * kDecodedLineWidth;

struct Line {
    char text[kDecodedLineWidth + 1];
    uint8_t colours[kDecodedLineWidth];
    int at;
};

void Put(Line* line, const char* text, uint8_t colour, int end = kDecodedLineWidth) {
    for (; *text != '\0' && line->at < end; ++text) {
        line->text[line->at] = *text;
        line->colours[line->at++] = colour;
    }
}

void MoveTo(Line* line, int column) {
    column = std::min(column, kDecodedLineWidth);
    while (line->at < column) {
        line->text[line->at] = ' ';
        line->colours[line->at++] = kMeaningColour;
    }
}

void Emit(DecodedDetail* detail, Line* line) {
    line->text[line->at] = '\0';
    DecodedLine* added = AddDecodedLine(detail, line->text, kMeaningColour);
    if (added != nullptr) std::memcpy(added->attributes, line->colours, static_cast<size_t>(line->at));
}

void EmitText(DecodedDetail* detail, const char* text, uint8_t colour, int column = kTitleColumn) {
    Line line{};
    MoveTo(&line, column);
    Put(&line, text, colour);
    Emit(detail, &line);
}

// A number in as many digits as it needs.
char* PutNumber(char* at, uint32_t value) {
    int digits = 1;
    for (uint32_t rest = value / 10; rest != 0; rest /= 10) ++digits;
    return PutDecimal(at, value, digits, '0');
}

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }

// A name, its value and what the value means, from `column` up to `end`.
void PutCell(Line* line, int column, int end, const char* name, const char* value, const char* meaning) {
    MoveTo(line, column);
    Put(line, name, kNameColour, end);
    MoveTo(line, std::min(end, column + std::max(kNameWidth, Length(name) + 1)));
    const int valueAt = line->at;
    Put(line, value, kValueColour, end);
    MoveTo(line, std::min(end, valueAt + std::max(kValueWidth, Length(value) + 2)));
    Put(line, meaning, kMeaningColour, end);
}

// The frame's length on the wire, from the record's header.
uint16_t WireLength(const FrameView& frame) {
    return RecordLength(reinterpret_cast<const FrameRecord*>(frame.record));
}

// Where the held bytes end, after the last field they hold: where the
// frame size or the capture cut the frame, or where a runt ends.
void PutHeldEnd(DecodedDetail* detail, const FrameView& frame, const char* where) {
    char text[kTextSize];
    char* at = text;
    if (frame.held == 0) {
        at = PutText(at, "No byte of this frame is held.");
    } else {
        const bool cut = frame.held < WireLength(frame);
        at = PutText(at, cut ? "Held bytes end after byte " : "The frame ends after byte ");
        at = PutNumber(at, frame.held);
        if (cut) at = PutNumber(PutText(at, " of "), WireLength(frame));
        at = PutText(PutText(PutText(at, ", "), where), ".");
    }
    *at = '\0';
    EmitText(detail, text, kCutColour);
}

// A header's name, then its bytes that are held, in hex.
void PutTitle(DecodedDetail* detail, const char* title, const FrameView& frame, size_t first, size_t count) {
    Line line{};
    MoveTo(&line, kTitleColumn);
    Put(&line, title, kTitleColour);
    MoveTo(&line, kTitleBytesColumn);
    for (size_t i = 0; i < count && LlcHolds(frame, first + i); ++i) {
        char hex[4];
        *PutHex(hex, LlcByte(frame, first + i), 2) = '\0';
        if (i != 0) Put(&line, " ", kTitleColour);
        Put(&line, hex, kTitleColour);
    }
    Emit(detail, &line);
}

// ---------------------------------------------------------------------------
// The SNA fields, two a line.

constexpr SnaField kNone = SnaField::Count;

struct FieldRow {
    SnaField left, right;
};

const FieldRow kThRows[] = {
    {SnaField::Fid, SnaField::Mpf},
    {SnaField::Odai, SnaField::Efi},
    {SnaField::Daf, SnaField::Oaf},
    {SnaField::Snf, SnaField::ThReserved},
};
const FieldRow kRhByte0Rows[] = {
    {SnaField::Rri, SnaField::RuCategory},
    {SnaField::Fi, SnaField::Sdi},
    {SnaField::Bci, SnaField::Eci},
};
const FieldRow kRequestByte1Rows[] = {
    {SnaField::Dr1, SnaField::Dr2},
    {SnaField::Eri, SnaField::Lcci},
    {SnaField::Rlwi, SnaField::Qri},
    {SnaField::Pi, kNone},
};
const FieldRow kResponseByte1Rows[] = {
    {SnaField::Dr1, SnaField::Dr2},
    {SnaField::Rti, SnaField::Qri},
    {SnaField::Pi, kNone},
};
const FieldRow kRequestByte2Rows[] = {
    {SnaField::Bbi, SnaField::Ebi},
    {SnaField::Cdi, SnaField::Csi},
    {SnaField::Edi, SnaField::Pdi},
    {SnaField::Cebi, kNone},
};

// ERI means little alone: with the two DR bits it says which response the
// request asks for.
const char* FieldMeaning(const FrameView& frame, SnaField field) {
    const uint16_t value = SnaFieldValue(frame, field);
    if (field != SnaField::Eri) return SnaFieldMeaning(field, value);
    return SnaRequestedResponse(SnaFieldValue(frame, SnaField::Dr1) != 0, SnaFieldValue(frame, SnaField::Dr2) != 0,
                                value != 0);
}

void PutFieldCell(Line* line, int column, int end, const FrameView& frame, SnaField field) {
    char value[8];
    *PutSnaFieldValue(value, field, SnaFieldValue(frame, field)) = '\0';
    PutCell(line, column, end, SnaFieldOf(field).name, value, FieldMeaning(frame, field));
}

// The rows' fields that are held; false, after a line that says where the
// held bytes end, when a field of them is not.
bool PutFieldRows(DecodedDetail* detail, const FrameView& frame, const FieldRow* rows, size_t count,
                  const char* where) {
    bool whole = true;
    for (size_t i = 0; i < count; ++i) {
        Line line{};
        const SnaField fields[2] = {rows[i].left, rows[i].right};
        const int columns[2] = {kIndent, kRightCell};
        const int ends[2] = {kRightCell - 1, kDecodedLineWidth};
        for (int side = 0; side < 2; ++side) {
            if (fields[side] == kNone) continue;
            if (!SnaFieldHeld(frame, fields[side])) {
                whole = false;
                continue;
            }
            PutFieldCell(&line, columns[side], ends[side], frame, fields[side]);
        }
        if (line.at != 0) Emit(detail, &line);
    }
    if (!whole) PutHeldEnd(detail, frame, where);
    return whole;
}

// ---------------------------------------------------------------------------
// The 802.2 header.

// "I: Ns 7, Nr 8, poll": the command, its numbers and the poll/final bit
// when it is set (poll in a command, final in a response).
void PutControlMeaning(char* at, uint8_t c1, uint8_t c2, bool haveC2, bool response) {
    const LlcCommand* command = LlcNamedCommand(c1);
    at = PutText(at, command != nullptr ? command->shownAs : "no command");
    const bool numbered = LlcIsInformation(c1) || LlcIsSupervisory(c1);
    if (LlcIsInformation(c1)) {
        at = PutText(at, ": Ns ");
        at = PutNumber(at, c1 >> 1);
    }
    if (numbered && haveC2) {
        at = PutText(at, LlcIsInformation(c1) ? ", Nr " : ": Nr ");
        at = PutNumber(at, c2 >> 1);
    }
    const bool pollFinal = numbered ? haveC2 && (c2 & 0x01) != 0 : (c1 & kPollFinal) != 0;
    if (pollFinal) at = PutText(at, response ? ", final" : ", poll");
    *at = '\0';
}

// DSAP and SSAP; false, after the line that says so, when one is not held.
bool PutSapRow(DecodedDetail* detail, const FrameView& frame) {
    Line line{};
    char value[4];
    const bool haveDsap = LlcHolds(frame, kDsapOffset);
    const bool haveSsap = LlcHolds(frame, kSsapOffset);
    if (haveDsap) {
        const uint8_t dsap = LlcByte(frame, kDsapOffset);
        *PutHex(value, dsap, 2) = '\0';
        PutCell(&line, kIndent, kRightCell - 1, "DSAP", value, IsSnaSap(dsap) ? "SNA" : "not an SNA SAP");
    }
    if (haveSsap) {
        const uint8_t ssap = LlcByte(frame, kSsapOffset);
        *PutHex(value, ssap & ~kResponseBit, 2) = '\0';
        PutCell(&line, kRightCell, kDecodedLineWidth, "SSAP", value,
                (ssap & kResponseBit) != 0 ? "response" : "command");
    }
    if (line.at != 0) Emit(detail, &line);
    if (haveDsap && haveSsap) return true;
    PutHeldEnd(detail, frame, "in the 802.2 header");
    return false;
}

bool PutControlRow(DecodedDetail* detail, const FrameView& frame) {
    if (!LlcHolds(frame, kControlOffset)) {
        PutHeldEnd(detail, frame, "in the 802.2 header");
        return false;
    }
    const uint8_t c1 = LlcByte(frame, kControlOffset);
    const bool numbered = LlcIsInformation(c1) || LlcIsSupervisory(c1);
    const bool haveC2 = LlcHolds(frame, kControlOffset + 1);
    char value[8];
    char* at = PutHex(value, c1, 2);
    if (numbered && haveC2) at = PutHex(PutText(at, " "), LlcByte(frame, kControlOffset + 1), 2);
    *at = '\0';
    char meaning[kTextSize];
    PutControlMeaning(meaning, c1, LlcByte(frame, kControlOffset + 1), haveC2,
                      (LlcByte(frame, kSsapOffset) & kResponseBit) != 0);
    Line line{};
    PutCell(&line, kIndent, kDecodedLineWidth, "Control", value, meaning);
    Emit(detail, &line);
    if (!numbered || haveC2) return true;
    PutHeldEnd(detail, frame, "in the 802.2 header");
    return false;
}

// The 802.2 header's lines; false when no transmission header follows,
// with the line that says why.
bool PutLlcHeader(DecodedDetail* detail, const FrameView& frame) {
    const uint8_t c1 = LlcByte(frame, kControlOffset);
    const bool twoControlBytes = !LlcHolds(frame, kControlOffset) || LlcIsInformation(c1) || LlcIsSupervisory(c1);
    const bool dix = frame.frameClass.kind == FrameKind::Dix80D5;
    PutTitle(detail, dix ? "802.2 header (80D5 frame)" : "802.2 header", frame, kDsapOffset,
             twoControlBytes ? 4 : 3);
    if (!PutSapRow(detail, frame) || !PutControlRow(detail, frame)) return false;
    const uint8_t dsap = LlcByte(frame, kDsapOffset);
    if (!IsSnaSap(dsap)) {
        char text[kTextSize];
        char* at = PutText(text, "No SNA transmission header: DSAP ");
        at = PutHex(at, dsap, 2);
        *PutText(at, " is not an SNA SAP.") = '\0';
        EmitText(detail, text, kNoteColour);
        return false;
    }
    if (!LlcIsInformation(c1)) {
        EmitText(detail, "No SNA transmission header: only I frames carry one.", kNoteColour);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The request or response unit: its first bytes, 16 a row.

// Where the frame's bytes end by its 802.2 length, as an 802.3 frame's
// record offset (the 0x80D5 frame's length counts from its 802.2 header too).
size_t UnitEnd(const FrameView& frame) {
    const size_t lengthAt = frame.frameClass.kind == FrameKind::Dix80D5 ? kTypeOffset + 2 : kTypeOffset;
    const size_t length = static_cast<size_t>(FrameByte(frame, lengthAt) << 8 | FrameByte(frame, lengthAt + 1));
    return kDsapOffset + length;
}

// The end of the held bytes, counted as UnitEnd counts.
size_t HeldEnd(const FrameView& frame) { return kRecordHeader + frame.held - frame.frameClass.shift; }

void PutUnitRow(DecodedDetail* detail, const FrameView& frame, size_t start, uint16_t offset, uint16_t count,
                DumpCharset charset) {
    Line line{};
    char text[8];
    MoveTo(&line, kIndent);
    *PutHex(text, offset, 3) = '\0';
    Put(&line, text, kOffsetColour);
    MoveTo(&line, kHexColumn);
    for (uint16_t k = 0; k < kDumpRowBytes; ++k) {
        const uint16_t position = static_cast<uint16_t>(offset + k);
        if (position < count) *PutText(PutHex(text, LlcByte(frame, start + position), 2), " ") = '\0';
        else std::strcpy(text, "   ");
        Put(&line, text, kValueColour);
    }
    MoveTo(&line, kCharsColumn);
    for (uint16_t k = 0; k < kDumpRowBytes; ++k) {
        const uint16_t position = static_cast<uint16_t>(offset + k);
        text[0] = position < count ? static_cast<char>(DumpChar(LlcByte(frame, start + position), charset)) : ' ';
        text[1] = '\0';
        Put(&line, text, kValueColour);
    }
    Emit(detail, &line);
}

struct Unit {
    const char* title;  // "Request unit"
    const char* where;  // "in the request unit"
    size_t start;       // record offset, as for an 802.3 frame
};

// "Request unit, 80 bytes (20 held)" over the character column's name.
void PutUnitTitle(DecodedDetail* detail, const Unit& unit, size_t length, size_t held, DumpCharset charset) {
    char text[kTextSize];
    char* at = PutText(text, unit.title);
    at = PutText(at, ", ");
    at = PutNumber(at, static_cast<uint32_t>(length));
    at = PutText(at, length == 1 ? " byte" : " bytes");
    if (held < length) {
        at = PutNumber(PutText(at, " ("), static_cast<uint32_t>(held));
        at = PutText(at, " held)");
    }
    *at = '\0';
    Line line{};
    MoveTo(&line, kTitleColumn);
    Put(&line, text, kTitleColour);
    MoveTo(&line, kCharsColumn);
    Put(&line, charset == DumpCharset::Ebcdic ? "EBCDIC" : "ASCII", kTitleColour);
    Emit(detail, &line);
}

void PutUnit(DecodedDetail* detail, const FrameView& frame, const Unit& unit, DumpCharset charset) {
    const size_t end = UnitEnd(frame);
    const size_t length = end > unit.start ? end - unit.start : 0;
    const size_t heldEnd = std::min(end, HeldEnd(frame));
    const size_t held = heldEnd > unit.start ? heldEnd - unit.start : 0;
    PutUnitTitle(detail, unit, length, held, charset);
    const auto shown = static_cast<uint16_t>(std::min<size_t>(held, kSnaUnitBytesShown));
    for (uint16_t offset = 0; offset < shown; offset = static_cast<uint16_t>(offset + kDumpRowBytes))
        PutUnitRow(detail, frame, unit.start, offset, shown, charset);
    if (held > shown) {
        char text[kTextSize];
        char* at = PutNumber(PutText(text, "and "), static_cast<uint32_t>(held - shown));
        *PutText(at, held - shown == 1 ? " byte more: the LLC mode's dump shows every byte."
                                       : " bytes more: the LLC mode's dump shows every byte.") = '\0';
        EmitText(detail, text, kNoteColour, kIndent);
    } else if (held < length && frame.held < WireLength(frame)) {
        PutHeldEnd(detail, frame, unit.where);
    } else if (held < length) {
        char text[kTextSize];
        char* at = PutNumber(PutText(text, "The frame ends after byte "), frame.held);
        at = PutNumber(PutText(at, ", "), static_cast<uint32_t>(length - held));
        *PutText(at, length - held == 1 ? " byte short of its 802.2 length." : " bytes short of its 802.2 length.") = '\0';
        EmitText(detail, text, kCutColour);
    }
}

// ---------------------------------------------------------------------------
// The SNA headers.

// A format other than 2 is named, and its bytes follow undecoded.
void PutOtherFormat(DecodedDetail* detail, const FrameView& frame, uint16_t fid, DumpCharset charset) {
    char title[40];
    *PutHex(PutText(title, "Transmission header, format "), fid, 1) = '\0';
    PutTitle(detail, title, frame, kSnaThOffset, 1);
    const FieldRow row{SnaField::Fid, kNone};
    PutFieldRows(detail, frame, &row, 1, "in the transmission header");
    EmitText(detail, "Only format 2 headers are decoded: the unit's bytes follow.", kNoteColour);
    PutUnit(detail, frame, {"Path information unit", "in the path information unit", kSnaThOffset}, charset);
}

// False when the held bytes end before the header ends.
bool PutTransmissionHeader(DecodedDetail* detail, const FrameView& frame) {
    PutTitle(detail, "Transmission header, format 2", frame, kSnaThOffset, kSnaThLength);
    return PutFieldRows(detail, frame, kThRows, std::size(kThRows), "in the transmission header");
}

bool PutSenseData(DecodedDetail* detail, const FrameView& frame) {
    const size_t at = kSnaRhOffset + kSnaRhLength;
    if (!LlcHolds(frame, at + kSnaSenseLength - 1)) {
        PutHeldEnd(detail, frame, "in the sense data");
        return false;
    }
    char value[12];
    char* end = value;
    for (size_t i = 0; i < kSnaSenseLength; ++i) end = PutHex(end, LlcByte(frame, at + i), 2);
    *end = '\0';
    Line line{};
    PutCell(&line, kIndent, kDecodedLineWidth, "Sense data", value, SnaSenseCategory(LlcByte(frame, at)));
    Emit(detail, &line);
    return true;
}

bool PutResponseByte2(DecodedDetail* detail, const FrameView& frame) {
    const size_t at = kSnaRhOffset + 2;
    if (!LlcHolds(frame, at)) {
        PutHeldEnd(detail, frame, "in the response header");
        return false;
    }
    char value[4];
    *PutHex(value, LlcByte(frame, at), 2) = '\0';
    Line line{};
    PutCell(&line, kIndent, kDecodedLineWidth, "Byte 2", value, "reserved in a response");
    Emit(detail, &line);
    return true;
}

// The request or response header, and its sense data; false when the held
// bytes end in them.
bool PutRequestResponseHeader(DecodedDetail* detail, const FrameView& frame, bool response) {
    const char* where = response ? "in the response header" : "in the request header";
    PutTitle(detail, response ? "Response header" : "Request header", frame, kSnaRhOffset, kSnaRhLength);
    if (!PutFieldRows(detail, frame, kRhByte0Rows, std::size(kRhByte0Rows), where)) return false;
    const bool byte1 = response ? PutFieldRows(detail, frame, kResponseByte1Rows, std::size(kResponseByte1Rows), where)
                                : PutFieldRows(detail, frame, kRequestByte1Rows, std::size(kRequestByte1Rows), where);
    if (!byte1) return false;
    const bool byte2 = response ? PutResponseByte2(detail, frame)
                                : PutFieldRows(detail, frame, kRequestByte2Rows, std::size(kRequestByte2Rows), where);
    if (!byte2) return false;
    return SnaFieldValue(frame, SnaField::Sdi) == 0 || PutSenseData(detail, frame);
}

// Past the transmission header: the first segment of a BIU (or the whole
// of one) begins with the request/response header, a later one goes on
// with the unit's bytes.
void PutUnitAfterTh(DecodedDetail* detail, const FrameView& frame, DumpCharset charset) {
    if (SnaFieldValue(frame, SnaField::Mpf) < kMappingFirst) {
        EmitText(detail, "No request/response header: this segment goes on with the unit.", kNoteColour);
        PutUnit(detail, frame, {"Segment of a request/response unit", "in the segment", kSnaRhOffset}, charset);
        return;
    }
    if (!SnaFieldHeld(frame, SnaField::Rri)) {
        PutHeldEnd(detail, frame, "before the request/response header");
        return;
    }
    const bool response = SnaFieldValue(frame, SnaField::Rri) != 0;
    if (!PutRequestResponseHeader(detail, frame, response)) return;
    const size_t sense = SnaFieldValue(frame, SnaField::Sdi) != 0 ? kSnaSenseLength : 0;
    const size_t start = kSnaRhOffset + kSnaRhLength + sense;
    PutUnit(detail, frame,
            response ? Unit{"Response unit", "in the response unit", start}
                     : Unit{"Request unit", "in the request unit", start},
            charset);
}

}  // namespace

void DecodeSnaDetail(const FrameView& frame, DumpCharset charset, DecodedDetail* detail) {
    ClearDecodedDetail(detail);
    if (!FrameHolds(frame, kTypeOffset + 1)) {
        PutHeldEnd(detail, frame, "before the type/length field ends");
        return;
    }
    if (frame.frameClass.kind == FrameKind::Typed) {
        char text[kTextSize];
        char* at = PutText(text, "No SNA transmission header: a frame of type ");
        at = PutHex(at, static_cast<uint32_t>(FrameByte(frame, kTypeOffset) << 8 | FrameByte(frame, kTypeOffset + 1)), 4);
        *PutText(at, " has no 802.2 header.") = '\0';
        EmitText(detail, text, kNoteColour);
        return;
    }
    if (!LlcHolds(frame, kDsapOffset)) {
        PutHeldEnd(detail, frame, "before the 802.2 header");
        return;
    }
    if (!PutLlcHeader(detail, frame)) return;
    if (!SnaFieldHeld(frame, SnaField::Fid)) {
        PutHeldEnd(detail, frame, "before the transmission header");
        return;
    }
    const uint16_t fid = SnaFieldValue(frame, SnaField::Fid);
    if (fid != 2) {
        PutOtherFormat(detail, frame, fid, charset);
        return;
    }
    if (PutTransmissionHeader(detail, frame)) PutUnitAfterTh(detail, frame, charset);
}
