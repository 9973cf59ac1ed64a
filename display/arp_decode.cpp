/*
 * Reads an ARP packet's fixed fields and works out how much of the packet is held.
 */
#include "display/arp_decode.h"

void DecodeArp(const FrameView& frame, size_t offset, ArpPacket* arp) {
    arp->offset = offset;
    arp->hardwareType = FrameWord16(frame, offset);
    arp->protocolType = FrameWord16(frame, offset + 2);
    arp->hardwareSize = FrameByte(frame, offset + 4);
    arp->protocolSize = FrameByte(frame, offset + 5);
    arp->operation = FrameWord16(frame, offset + 6);
    // The first six bytes take in both size fields; without them only the fixed part is counted.
    size_t length = FrameHoldsAll(frame, offset, 6) ? ArpLength(*arp) : kArpFixed;
    arp->held = static_cast<uint16_t>(FrameHeldOf(frame, offset, length));
}
