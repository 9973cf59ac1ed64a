// Frames of the TCP/IP protocols for the decode's tests, built field by
// field: IPv4 with options and fragments, IPv6 with extension headers,
// VLAN tags single and double, ARP and RARP, ICMP and ICMPv6 with
// neighbour discovery, TCP with every option, UDP, SNAP. Lengths and the
// IPv4 and ICMP checksums are computed; the TCP and UDP checksums are
// left zero (UDP's "none").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/display/test_pool.h"

namespace tcpip {

Bytes Join(std::initializer_list<Bytes> parts);
Bytes Word16(uint16_t value);
Bytes Word32(uint32_t value);
Bytes Mac(uint64_t address);
Bytes V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
// An IPv6 address from its eight groups.
Bytes V6(std::initializer_list<uint16_t> groups);
Bytes Filler(size_t count, uint8_t first = 0x41);

struct Ipv4Fields {
    Bytes source, destination;
    uint8_t protocol;
    uint8_t tos = 0;
    uint16_t id = 0x1c46;
    uint8_t flags = 0x2;      // don't fragment
    uint16_t offset = 0;      // in bytes, a multiple of 8
    uint8_t ttl = 64;
    Bytes options = {};       // padded to a multiple of four by the caller
    bool badChecksum = false;
};
Bytes Ipv4(const Ipv4Fields& fields, const Bytes& payload);

struct Ipv6Fields {
    Bytes source, destination;
    uint8_t next;
    uint8_t hopLimit = 64;
    uint8_t trafficClass = 0;
    uint32_t flow = 0;
};
Bytes Ipv6(const Ipv6Fields& fields, const Bytes& payload);
// Hop-by-hop or destination options: `options` padded with PadN to the
// header's multiple of eight.
Bytes Ipv6Options(uint8_t next, const Bytes& options);
Bytes Ipv6Routing(uint8_t next, uint8_t type, uint8_t segmentsLeft, const std::vector<Bytes>& addresses);
Bytes Ipv6Fragment(uint8_t next, uint16_t offset, bool more, uint32_t id);
Bytes Ipv6Authentication(uint8_t next, uint32_t spi, uint32_t sequence);

constexpr uint16_t FIN = 0x01, SYN = 0x02, RST = 0x04, PSH = 0x08, ACK = 0x10, URG = 0x20, ECE = 0x40,
                   CWR = 0x80, AE = 0x100;
struct TcpFields {
    uint16_t sourcePort, destinationPort;
    uint32_t sequence = 0x01020304, acknowledgement = 0;
    uint16_t flags = SYN;
    uint16_t window = 8760;
    uint16_t urgent = 0;
    Bytes options = {};  // padded to a multiple of four by the caller
};
Bytes Tcp(const TcpFields& fields, const Bytes& payload);
Bytes Udp(uint16_t sourcePort, uint16_t destinationPort, const Bytes& payload);
Bytes Icmp(uint8_t type, uint8_t code, uint32_t rest, const Bytes& body);
Bytes Arp(uint16_t operation, uint64_t senderMac, const Bytes& senderIp, uint64_t targetMac, const Bytes& targetIp,
          uint16_t etherType = 0x0800);

// An Ethernet II frame from station B to A, padded to 60 bytes.
Bytes Ether(uint16_t type, const Bytes& payload, uint64_t destination = kStationA, uint64_t source = kStationB);
// The same with tags before the type: each (protocol identifier, control).
Bytes Tagged(const std::vector<std::pair<uint16_t, uint16_t>>& tags, uint16_t type, const Bytes& payload);
// An 802.3 frame with 802.2 AA AA 03 and a SNAP header.
Bytes Snap(uint32_t oui, uint16_t pid, const Bytes& payload);

struct NamedFrame {
    std::string name;
    Bytes frame;
};

// The cases the real captures lack, one frame each.
std::vector<NamedFrame> GeneratedFrames();
// Frames with several layers that the tests cut at every length.
std::vector<NamedFrame> FramesToCut();

}  // namespace tcpip
