/*
 * Reads the TCP header fields out of a frame and turns the flag bits into letters for display.
 */
#include "display/tcp_decode.h"

#include "display/line_text.h"

namespace {
struct FlagLetter {
    uint16_t flag;
    char letter;
};
// The order of the table is the order of the letters written: flags 0x018 give "P.", as PSH stands
// before ACK.
constexpr FlagLetter kFlagLetters[] = {{TCP_FIN, 'F'}, {TCP_SYN, 'S'}, {TCP_RST, 'R'}, {TCP_PSH, 'P'}, {TCP_ACK, '.'},
                                       {TCP_URG, 'U'}, {TCP_ECE, 'E'}, {TCP_CWR, 'W'}, {TCP_AE, 'e'}};
}  // namespace

void DecodeTcp(const FrameView& frame, size_t offset, TcpHeader* tcp) {
    tcp->offset = offset;
    tcp->sourcePort = FrameWord16(frame, offset);
    tcp->destinationPort = FrameWord16(frame, offset + 2);
    tcp->sequence = FrameWord32(frame, offset + 4);
    tcp->acknowledgement = FrameWord32(frame, offset + 8);
    uint16_t offsetFlags = FrameWord16(frame, offset + 12);
    tcp->headerLength = static_cast<uint8_t>((offsetFlags >> 12) * 4);
    tcp->flags = offsetFlags & 0x0FFF;  // the reserved bits too, as the header holds them
    tcp->window = FrameWord16(frame, offset + 14);
    tcp->checksum = FrameWord16(frame, offset + 16);
    tcp->urgentPointer = FrameWord16(frame, offset + 18);
    // The data offset counts only if its own byte is held; otherwise 20 bytes are assumed. A data
    // offset of 8 gives a span of 32.
    size_t span = FrameHoldsAll(frame, offset + 12, 1) ? TcpHeaderSpan(*tcp) : kTcpMinHeader;
    tcp->held = static_cast<uint16_t>(FrameHeldOf(frame, offset, span));
}

char* PutTcpFlagLetters(char* at, uint16_t flags) {
    // The reserved bits are masked out, so a header with only those set still gives "none".
    if ((flags & 0x1FF) == 0) return PutText(at, "none");
    for (const FlagLetter& letter : kFlagLetters)
        if ((flags & letter.flag) != 0) *at++ = letter.letter;
    return at;
}
