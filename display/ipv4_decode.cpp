#include "display/ipv4_decode.h"

void DecodeIpv4(const FrameView& frame, size_t offset, Ipv4Header* ip) {
    ip->offset = offset;
    uint8_t first = FrameByte(frame, offset);
    ip->version = static_cast<uint8_t>(first >> 4);
    ip->headerLength = static_cast<uint8_t>((first & 0x0F) * 4);
    size_t length = ip->headerLength > kIpv4MinHeader ? ip->headerLength : kIpv4MinHeader;
    ip->held = static_cast<uint16_t>(FrameHeldOf(frame, offset, length));
    ip->tos = FrameByte(frame, offset + 1);
    ip->totalLength = FrameWord16(frame, offset + 2);
    ip->identification = FrameWord16(frame, offset + 4);
    uint16_t flagsOffset = FrameWord16(frame, offset + 6);
    ip->flags = static_cast<uint8_t>(flagsOffset >> 13);
    ip->fragmentOffset = static_cast<uint16_t>((flagsOffset & 0x1FFF) * 8);
    ip->ttl = FrameByte(frame, offset + 8);
    ip->protocol = FrameByte(frame, offset + 9);
    ip->checksum = FrameWord16(frame, offset + 10);
}

size_t Ipv4End(const FrameView& frame, const Ipv4Header& ip) {
    if (ip.totalLength < ip.headerLength || ip.totalLength == 0) return FrameHeldEnd(frame);
    return ip.offset + ip.totalLength;
}

uint16_t Ipv4ComputedChecksum(const FrameView& frame, const Ipv4Header& ip) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < ip.held; i += 2) {
        if (i != 10) sum += FrameWord16(frame, ip.offset + i);
    }
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}
