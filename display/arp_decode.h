// An ARP (or RARP) packet: its fixed fields and where its four addresses
// lie, each as long as the packet's own size fields say.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

constexpr size_t kArpFixed = 8;

struct ArpPacket {
    size_t offset;
    uint16_t held;  // of the whole packet, addresses included
    uint16_t hardwareType;
    uint16_t protocolType;
    uint8_t hardwareSize;
    uint8_t protocolSize;
    uint16_t operation;
};

void DecodeArp(const FrameView& frame, size_t offset, ArpPacket* arp);

inline size_t ArpLength(const ArpPacket& arp) { return kArpFixed + 2 * (size_t{arp.hardwareSize} + arp.protocolSize); }
inline size_t ArpSenderHardware(const ArpPacket& arp) { return arp.offset + kArpFixed; }
inline size_t ArpSenderProtocol(const ArpPacket& arp) { return ArpSenderHardware(arp) + arp.hardwareSize; }
inline size_t ArpTargetHardware(const ArpPacket& arp) { return ArpSenderProtocol(arp) + arp.protocolSize; }
inline size_t ArpTargetProtocol(const ArpPacket& arp) { return ArpTargetHardware(arp) + arp.hardwareSize; }
// Ethernet and IPv4 addresses, which the summary spells out.
inline bool ArpIsEthernetIpv4(const ArpPacket& arp) {
    return arp.hardwareSize == 6 && arp.protocolSize == 4 && arp.protocolType == 0x0800;
}
