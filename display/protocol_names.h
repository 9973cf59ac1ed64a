// The names of the numbers the TCP/IP decode shows: EtherTypes, 802.2
// service access points, SNAP protocols, IP protocols and options, DSCP
// and ECN code points, ARP operations, ICMP and ICMPv6 types and codes,
// neighbour-discovery options and TCP options. Each table is here and
// nowhere else, so the summary columns and the detail view name a value
// alike. A `brief` name fits the summary columns; a `full` name is the one
// the detail view gives, as the usual dissectors spell it.
#pragma once

#include <cstdint>

struct ProtocolName {
    uint64_t value;
    const char* brief;
    const char* full;
};

// The entry for `value`, or nullptr when the table has none.
const ProtocolName* EtherTypeName(uint16_t type);
const ProtocolName* LlcSapName(uint8_t sap);  // by the address without its group bit; FF is global
const ProtocolName* SnapProtocolName(uint32_t oui, uint16_t pid);
const ProtocolName* SnapOrganisationName(uint32_t oui);
const ProtocolName* IpProtocolName(uint8_t protocol);
const ProtocolName* Ipv4OptionName(uint8_t type);
const ProtocolName* Ipv6OptionName(uint8_t type);  // in hop-by-hop and destination options
const ProtocolName* DscpName(uint8_t dscp);
const ProtocolName* EcnName(uint8_t ecn);
const ProtocolName* ArpOperationName(uint16_t operation);
const ProtocolName* ArpHardwareName(uint16_t hardware);
const ProtocolName* IcmpTypeName(uint8_t type);
const ProtocolName* IcmpCodeName(uint8_t type, uint8_t code);
const ProtocolName* Icmpv6TypeName(uint8_t type);
const ProtocolName* Icmpv6CodeName(uint8_t type, uint8_t code);
const ProtocolName* NdOptionName(uint8_t type);
const ProtocolName* TcpOptionName(uint8_t kind);

// Whether an IP protocol number is an IPv6 extension header that the walk
// to the upper layer steps over (hop-by-hop, routing, fragment,
// destination options, authentication, mobility).
bool IsIpv6Extension(uint8_t protocol);
