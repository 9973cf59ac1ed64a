#include "display/icmp_decode.h"

void DecodeIcmp(const FrameView& frame, size_t offset, bool v6, IcmpHeader* icmp) {
    icmp->offset = offset;
    icmp->held = static_cast<uint16_t>(FrameHeldOf(frame, offset, kIcmpHeader));
    icmp->v6 = v6;
    icmp->type = FrameByte(frame, offset);
    icmp->code = FrameByte(frame, offset + 1);
    icmp->checksum = FrameWord16(frame, offset + 2);
    icmp->rest = FrameWord32(frame, offset + 4);
}

bool IcmpIsEcho(const IcmpHeader& icmp) {
    return icmp.v6 ? icmp.type == 128 || icmp.type == 129 : icmp.type == 0 || icmp.type == 8;
}

bool IcmpQuotesDatagram(const IcmpHeader& icmp) {
    if (icmp.v6) return icmp.type >= 1 && icmp.type <= 4;
    return icmp.type == 3 || icmp.type == 4 || icmp.type == 5 || icmp.type == 11 || icmp.type == 12;
}
