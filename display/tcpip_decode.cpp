/*
 * Walks a frame from the link layer upwards and records in one TcpipDecode what each layer says
 * and where the data after the last header lies. The link kind leads to an EtherType, an 802.2
 * header or raw data; a SNAP header with organisation code 0 leads back to an EtherType, and IP
 * leads on to its upper protocol. Deeper layers overwrite dataOffset and dataEnd, so the last one
 * decoded settles them. Structs of layers not met are not filled in, so readers must first go by
 * link.kind, hasLlc, hasSnap, network and upper.
 */
#include "display/tcpip_decode.h"

namespace {
constexpr uint16_t kTypeIpv4 = 0x0800, kTypeArp = 0x0806, kTypeRarp = 0x8035, kTypeIpv6 = 0x86DD;
constexpr uint8_t kIcmp = 1, kTcp = 6, kUdp = 17, kIcmpv6 = 58;
constexpr size_t kSnapLength = 5;
constexpr size_t kDixPrefix = 3;  // the 0x80D5 frame's length and pad byte

size_t Smaller(size_t a, size_t b) { return a < b ? a : b; }

void DecodeUpper(const FrameView& frame, bool v6, size_t end, TcpipDecode* decode) {
    size_t at = decode->upperOffset;
    decode->dataOffset = at;
    decode->dataEnd = end;
    switch (decode->upper) {
    case UpperKind::Tcp:
        DecodeTcp(frame, at, &decode->tcp);
        // This may pass dataEnd when the header claims more than the datagram has, so readers must
        // compare the two before they subtract.
        decode->dataOffset = at + TcpHeaderSpan(decode->tcp);
        break;
    case UpperKind::Udp:
        DecodeUdp(frame, at, &decode->udp);
        decode->dataOffset = at + kUdpHeader;
        // The nearer end wins: bytes that IP counts beyond the UDP length are not data. A UDP
        // length below 8 cannot be right and leaves the IP end in force.
        if (decode->udp.length >= kUdpHeader) decode->dataEnd = Smaller(end, at + decode->udp.length);
        break;
    case UpperKind::Icmp:
    case UpperKind::Icmpv6:
        DecodeIcmp(frame, at, v6, &decode->icmp);
        decode->dataOffset = at + kIcmpHeader;
        break;
    default: break;
    }
}

UpperKind UpperOf(uint8_t protocol, bool v6) {
    switch (protocol) {
    case kTcp: return UpperKind::Tcp;
    case kUdp: return UpperKind::Udp;
    case kIcmp: return UpperKind::Icmp;
    // Protocol 58 is read as ICMPv6 over IPv6 only; over IPv4 it is one more protocol without a
    // decoder here.
    case kIcmpv6: return v6 ? UpperKind::Icmpv6 : UpperKind::Other;
    default: return UpperKind::Other;
    }
}

void DecodeOverIpv4(const FrameView& frame, TcpipDecode* decode) {
    const Ipv4Header& ip = decode->ipv4;
    decode->upperProtocol = ip.protocol;
    decode->upperOffset = ip.offset + ip.headerLength;
    size_t end = Ipv4End(frame, ip);
    // The whole header must be held, options included: with a length of 24 and 20 bytes held, the
    // upper header's start is out of reach. Equal data offsets then stand for no data.
    if (!Ipv4AddressesHeld(ip) || !Ipv4LengthSane(ip) || ip.held < ip.headerLength) {
        decode->upper = UpperKind::None;
        decode->dataOffset = decode->dataEnd = ip.offset + ip.held;
        return;
    }
    // Only the fragment at offset 0 starts with the upper header; in a later one, payload would be
    // misread as ports and flags.
    decode->upper = ip.fragmentOffset != 0 ? UpperKind::Fragment : UpperOf(ip.protocol, false);
    DecodeUpper(frame, false, end, decode);
}

void DecodeOverIpv6(const FrameView& frame, TcpipDecode* decode) {
    const Ipv6Header& ip = decode->ipv6;
    decode->upperProtocol = ip.upperProtocol;
    decode->upperOffset = ip.upperOffset;
    size_t end = Ipv6End(frame, ip);
    if (ip.walkEnd == Ipv6WalkEnd::Cut) {
        decode->upper = UpperKind::None;
        decode->dataOffset = decode->dataEnd = FrameHeldEnd(frame);
        return;
    }
    // Other keeps DecodeUpper from reading an upper header where the walk gave up, so the rest
    // counts as data.
    if (ip.walkEnd == Ipv6WalkEnd::TooMany) decode->upper = UpperKind::Other;
    else if (ip.fragmented && ip.fragmentOffset != 0) decode->upper = UpperKind::Fragment;
    else decode->upper = UpperOf(ip.upperProtocol, true);
    DecodeUpper(frame, true, end, decode);
}

void DecodeNetwork(const FrameView& frame, uint16_t type, size_t offset, TcpipDecode* decode) {
    decode->networkType = type;
    decode->networkOffset = offset;
    decode->dataOffset = offset;
    decode->dataEnd = FrameHeldEnd(frame);
    switch (type) {
    case kTypeIpv4:
        decode->network = NetworkKind::Ipv4;
        DecodeIpv4(frame, offset, &decode->ipv4);
        DecodeOverIpv4(frame, decode);
        break;
    case kTypeIpv6:
        decode->network = NetworkKind::Ipv6;
        DecodeIpv6(frame, offset, &decode->ipv6);
        DecodeOverIpv6(frame, decode);
        break;
    case kTypeArp:
    case kTypeRarp:
        decode->network = NetworkKind::Arp;
        DecodeArp(frame, offset, &decode->arp);
        // ARP carries no data, so what is held behind the packet (28 bytes for Ethernet and IPv4)
        // is left to count as padding.
        decode->dataOffset = decode->dataEnd = offset + ArpLength(decode->arp);
        break;
    default: decode->network = NetworkKind::Other; break;
    }
}

// Behind an 802.3 length or the 0x80D5 prefix: the 802.2 header, a SNAP
// header after it, and under SNAP's own organisation code an EtherType.
void DecodeLlcFrame(const FrameView& frame, size_t offset, size_t end, TcpipDecode* decode) {
    decode->hasLlc = true;
    DecodeLlc(frame, offset, &decode->llc);
    decode->dataOffset = offset + decode->llc.length;
    decode->dataEnd = end;
    if (!CarriesSnap(decode->llc)) return;
    decode->hasSnap = true;
    // The 5 bytes of SNAP follow the 3 of the 802.2 header, which puts the network layer at 3 + 5
    // = 8.
    DecodeSnap(frame, offset + 3, &decode->snap);
    decode->dataOffset = offset + 3 + kSnapLength;
    if (decode->snap.held && decode->snap.oui == 0) DecodeNetwork(frame, decode->snap.pid, offset + 8, decode);
}
}  // namespace

void DecodeTcpip(const FrameView& frame, TcpipDecode* decode) {
    DecodeLink(frame, &decode->link);
    decode->hasLlc = false;
    decode->hasSnap = false;
    decode->network = NetworkKind::None;
    decode->upper = UpperKind::None;
    const LinkHeader& link = decode->link;
    decode->dataOffset = link.next;
    decode->dataEnd = FrameHeldEnd(frame);
    switch (link.kind) {
    case LinkKind::Typed: DecodeNetwork(frame, link.typeOrLength, link.next, decode); break;
    // The 802.3 length counts from the byte after the length field, so the data's end is known
    // even when fewer bytes are held.
    case LinkKind::Ieee8023: DecodeLlcFrame(frame, link.next, link.next + link.typeOrLength, decode); break;
    case LinkKind::Dix80D5: DecodeLlcFrame(frame, link.next + kDixPrefix, FrameHeldEnd(frame), decode); break;
    case LinkKind::NovellRaw: decode->dataEnd = link.next + link.typeOrLength; break;
    default: break;
    }
}

bool IsFirstFragment(const TcpipDecode& decode) {
    // With later fragments ruled out here, the more-fragments flag alone marks the first one in
    // IPv4.
    if (decode.upper == UpperKind::None || decode.upper == UpperKind::Fragment) return false;
    if (decode.network == NetworkKind::Ipv4) return (decode.ipv4.flags & kIpv4MoreFragments) != 0;
    if (decode.network == NetworkKind::Ipv6) return decode.ipv6.fragmented && decode.ipv6.moreFragments;
    return false;
}
