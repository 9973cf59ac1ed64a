// A frame decoded layer by layer for the TCP/IP mode: the link layer,
// then ARP, IPv4 or IPv6, then TCP, UDP, ICMP or ICMPv6, and where the
// data after the last header lies. The summary columns and the detail
// view both read this one record, so they never tell a frame differently.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/arp_decode.h"
#include "display/frame_view.h"
#include "display/icmp_decode.h"
#include "display/ipv4_decode.h"
#include "display/ipv6_decode.h"
#include "display/link_decode.h"
#include "display/tcp_decode.h"
#include "display/udp_decode.h"

enum class NetworkKind : uint8_t {
    None,   // nothing behind the link layer is decoded (cut, 802.2, a SNAP protocol)
    Ipv4,
    Ipv6,
    Arp,    // ARP or RARP
    Other,  // an EtherType this decode knows only by name
};

enum class UpperKind : uint8_t {
    None,      // the IP header is cut or damaged: nothing above it is read
    Tcp,
    Udp,
    Icmp,
    Icmpv6,
    Fragment,  // a fragment after the first: no upper header in it
    Other,     // another IP protocol
};

struct TcpipDecode {
    LinkHeader link;
    bool hasLlc;
    LlcHeader llc;
    bool hasSnap;
    SnapHeader snap;
    NetworkKind network;
    uint16_t networkType;  // the EtherType the network layer came under
    size_t networkOffset;
    Ipv4Header ipv4;
    Ipv6Header ipv6;
    ArpPacket arp;
    UpperKind upper;
    uint8_t upperProtocol;  // the IP protocol number of the upper layer
    size_t upperOffset;
    TcpHeader tcp;
    UdpHeader udp;
    IcmpHeader icmp;
    // The data after the last header decoded, and where its own layer's
    // lengths end it (which may lie beyond the held bytes, or before the
    // frame's end when Ethernet padding follows).
    size_t dataOffset;
    size_t dataEnd;
};

void DecodeTcpip(const FrameView& frame, TcpipDecode* decode);

// The IP datagram is a fragment: the first of several (its upper header
// is there) or a later one.
bool IsFirstFragment(const TcpipDecode& decode);
