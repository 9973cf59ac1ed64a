#include "display/ipv6_decode.h"

#include "display/protocol_names.h"

namespace {
constexpr uint8_t kFragmentHeader = 44;
constexpr uint8_t kAuthenticationHeader = 51;

size_t ExtensionLength(uint8_t protocol, uint8_t lengthField) {
    if (protocol == kFragmentHeader) return 8;
    if (protocol == kAuthenticationHeader) return (size_t{lengthField} + 2) * 4;
    return (size_t{lengthField} + 1) * 8;
}

void NoteFragment(const FrameView& frame, const Ipv6Extension& extension, Ipv6Header* ip) {
    uint16_t offsetFlags = FrameWord16(frame, extension.offset + 2);
    ip->fragmented = true;
    ip->fragmentOffset = static_cast<uint16_t>(offsetFlags & 0xFFF8);
    ip->moreFragments = (offsetFlags & 0x0001) != 0;
    ip->fragmentId = FrameWord32(frame, extension.offset + 4);
}

void WalkExtensions(const FrameView& frame, Ipv6Header* ip) {
    uint8_t protocol = ip->nextHeader;
    size_t at = ip->offset + kIpv6Header;
    ip->walkEnd = Ipv6WalkEnd::Upper;
    while (IsIpv6Extension(protocol)) {
        if (ip->extensionCount == kMaxIpv6Extensions) {
            ip->walkEnd = Ipv6WalkEnd::TooMany;
            break;
        }
        if (!FrameHoldsAll(frame, at, 2)) {
            ip->walkEnd = Ipv6WalkEnd::Cut;
            break;
        }
        Ipv6Extension& extension = ip->extensions[ip->extensionCount++];
        extension.protocol = protocol;
        extension.next = FrameByte(frame, at);
        extension.offset = at;
        extension.length = ExtensionLength(protocol, FrameByte(frame, at + 1));
        extension.held = FrameHoldsAll(frame, at, extension.length);
        // A header cut short may be a fragment header whose offset is not
        // held: nothing after it can be told.
        if (!extension.held) {
            ip->walkEnd = Ipv6WalkEnd::Cut;
            break;
        }
        if (protocol == kFragmentHeader) NoteFragment(frame, extension, ip);
        protocol = extension.next;
        at += extension.length;
    }
    ip->upperProtocol = protocol;
    ip->upperOffset = at;
}
}  // namespace

void DecodeIpv6(const FrameView& frame, size_t offset, Ipv6Header* ip) {
    ip->offset = offset;
    ip->held = static_cast<uint16_t>(FrameHeldOf(frame, offset, kIpv6Header));
    uint32_t first = FrameWord32(frame, offset);
    ip->version = static_cast<uint8_t>(first >> 28);
    ip->trafficClass = static_cast<uint8_t>(first >> 20);
    ip->flowLabel = first & 0xFFFFF;
    ip->payloadLength = FrameWord16(frame, offset + 4);
    ip->nextHeader = FrameByte(frame, offset + 6);
    ip->hopLimit = FrameByte(frame, offset + 7);
    ip->extensionCount = 0;
    ip->fragmented = false;
    ip->fragmentOffset = 0;
    ip->moreFragments = false;
    ip->fragmentId = 0;
    if (Ipv6AddressesHeld(*ip)) {
        WalkExtensions(frame, ip);
    } else {
        ip->walkEnd = Ipv6WalkEnd::Cut;
        ip->upperProtocol = ip->nextHeader;
        ip->upperOffset = offset + kIpv6Header;
    }
}

size_t Ipv6End(const FrameView& frame, const Ipv6Header& ip) {
    if (ip.payloadLength == 0) return FrameHeldEnd(frame);
    return ip.offset + kIpv6Header + ip.payloadLength;
}
