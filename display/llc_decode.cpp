#include "display/llc_decode.h"

#include "display/line_text.h"
#include "filters/llc_commands.h"

namespace {

constexpr int kLabelWidth = 7;     // "<SABME>"
constexpr int kLabelNameWidth = 5;
constexpr uint8_t kResponseBit = 0x01;   // in the SSAP
constexpr uint8_t kUPollFinal = 0x10;    // in c1 of the unnumbered formats
constexpr uint8_t kIsPollFinal = 0x01;   // in c2 of the I and S formats

bool IsInformation(uint8_t c1) { return (c1 & 0x01) == 0; }
bool IsSupervisory(uint8_t c1) { return (c1 & 0x03) == 0x01; }

// "<UA>   ", or "Bad[13] " for a byte that names no command.
char* PutLabel(char* at, uint8_t c1) {
    const LlcCommand* command = LlcCommandOf(c1);
    if (command == nullptr) {
        at = PutText(at, "Bad[");
        at = PutHex(at, c1, 2);
        return PutText(at, "] ");
    }
    char* start = at;
    *at++ = '<';
    for (int i = 0; i < kLabelNameWidth && command->shownAs[i] != '\0'; ++i) *at++ = command->shownAs[i];
    *at++ = '>';
    return PutRepeated(at, ' ', kLabelWidth - static_cast<int>(at - start));
}

// A number the record does not hold is `blank` in its three places.
char* PutSequenceNumber(char* at, const char* name, uint8_t value, bool held, char blank) {
    at = PutText(at, name);
    return held ? PutDecimal(at, value, 3, ' ') : PutRepeated(at, blank, 3);
}

// Nothing without the first control byte; without the second, the I and S
// formats leave their poll/final text and Nr blank.
char* PutControlField(char* at, const FrameView& frame, char blank) {
    if (!LlcHolds(frame, REC_CONTROL)) return at;
    uint8_t ssap = LlcByte(frame, REC_SSAP);
    uint8_t c1 = LlcByte(frame, REC_CONTROL);
    uint8_t c2 = LlcByte(frame, REC_CONTROL + 1);
    bool numbered = IsInformation(c1) || IsSupervisory(c1);
    bool haveC2 = LlcHolds(frame, REC_CONTROL + 1);
    bool pollFinal = numbered ? (c2 & kIsPollFinal) != 0 : (c1 & kUPollFinal) != 0;
    at = PutLabel(at, c1);
    at = PutText(at, (ssap & kResponseBit) != 0 ? "rsp" : "cmd");
    if (numbered && !haveC2)
        at = PutRepeated(at, blank, 2);
    else
        at = PutText(at, pollFinal ? "+ " : "  ");
    if (IsInformation(c1)) {
        at = PutSequenceNumber(at, "Ns", static_cast<uint8_t>(c1 >> 1), true, blank);
        return PutSequenceNumber(at, ", Nr", static_cast<uint8_t>(c2 >> 1), haveC2, blank);
    }
    if (IsSupervisory(c1)) {
        at = PutSequenceNumber(at, "Nr", static_cast<uint8_t>(c2 >> 1), haveC2, blank);
        return PutText(at, " ");
    }
    return at;
}

}  // namespace

// From the table the filters match LLC commands with, so the list and the
// filters agree on every byte.
const LlcCommand* LlcCommandOf(uint8_t c1) {
    for (const LlcCommand& command : llcCommands) {
        if (!command.typedFrame && (c1 & command.mask) == command.value) return &command;
    }
    return nullptr;
}

// The response/command and poll/final texts are written for 0x80D5 frames
// as for 802.3 ones: they carry the same 802.2 header, only further on.
char* PutLlcColumns(char* at, const FrameView& frame, char separator) {
    if (frame.frameClass.kind == FrameKind::Dix80D5) {
        at = PutText(at, "DIX ");
    } else {
        at = PutFrameHex(at, frame, REC_TYPE, separator);
        at = PutFrameHex(at, frame, REC_TYPE + 1, separator);
    }
    *at++ = separator;
    // Without the whole type field the frame's kind is unknown.
    if (!FrameHolds(frame, REC_TYPE + 1)) return at;
    if (frame.frameClass.kind == FrameKind::Typed) return PutText(at, "Ethernet");
    return PutControlField(at, frame, separator);
}
