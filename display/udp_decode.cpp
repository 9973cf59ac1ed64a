/*
 * Decodes a UDP header into its four 16-bit fields and notes how many of its eight bytes are held.
 */
#include "display/udp_decode.h"

void DecodeUdp(const FrameView& frame, size_t offset, UdpHeader* udp) {
    udp->offset = offset;
    udp->held = static_cast<uint16_t>(FrameHeldOf(frame, offset, kUdpHeader));
    udp->sourcePort = FrameWord16(frame, offset);
    udp->destinationPort = FrameWord16(frame, offset + 2);
    udp->length = FrameWord16(frame, offset + 4);
    udp->checksum = FrameWord16(frame, offset + 6);
}
