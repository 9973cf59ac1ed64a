/*
 * Turns protocol numbers into display names through constant tables, one for each number space. A
 * name lookup hands its value, or a key joined from two values, to one shared search, which
 * returns the table's own entry or nullptr for an unlisted number. The caller must choose the
 * function by the field the number came from, since the tables overlap: 5 is a redirect as an ICMP
 * type and an MTU as a neighbour discovery option. The extension header test at the end uses no
 * table.
 */
#include "display/protocol_names.h"

#include <cstddef>

namespace {

// Compares entry by entry from the top, so the tables need no sorting, but of two entries with the
// same value only the first would be found. The array is taken by reference so that N is deduced,
// and the value is 64 bits wide because a SNAP key needs 40.
template <size_t N>
const ProtocolName* Find(const ProtocolName (&table)[N], uint64_t value) {
    for (const ProtocolName& entry : table)
        if (entry.value == value) return &entry;
    return nullptr;
}

// The lowest entry, 0x0600, is 1536, above the 1500 an 802.3 length can reach, so a length passed
// here finds no name.
const ProtocolName kEtherTypes[] = {
    {0x0600, "XNS", "XNS Internet Datagram Protocol"},
    {0x0800, "IPv4", "IPv4"},
    {0x0806, "ARP", "ARP"},
    {0x0842, "WoL", "Wake on LAN"},
    {0x22F3, "TRILL", "TRILL"},
    {0x6002, "DEC MOP", "DEC MOP Remote Console"},
    {0x6003, "DECnet", "DECnet Phase IV"},
    {0x6004, "LAT", "DEC LAT"},
    {0x8035, "RARP", "RARP"},
    {0x809B, "AppleTalk", "AppleTalk LLAP bridging"},
    {0x80D5, "SNA", "SNA over Ethernet"},
    {0x80F3, "AARP", "AppleTalk ARP"},
    {0x8100, "802.1Q", "802.1Q Virtual LAN"},
    {0x8137, "IPX", "Netware IPX/SPX"},
    {0x8138, "IPX", "Novell, Inc."},
    {0x86DD, "IPv6", "IPv6"},
    {0x8808, "Pause", "MAC Control"},
    {0x8809, "Slow", "Slow Protocols (LACP, OAM)"},
    {0x8847, "MPLS", "MPLS label switched packet"},
    {0x8848, "MPLS mcast", "MPLS multicast label switched packet"},
    {0x8863, "PPPoE disc", "PPPoE Discovery"},
    {0x8864, "PPPoE", "PPPoE Session"},
    {0x886D, "Intel ANS", "Intel ANS probe"},
    {0x888E, "EAPOL", "802.1X Authentication"},
    {0x8892, "PROFINET", "PROFINET"},
    {0x889A, "HyperSCSI", "HyperSCSI"},
    {0x88A2, "AoE", "ATA over Ethernet"},
    {0x88A4, "EtherCAT", "EtherCAT"},
    {0x88A8, "802.1ad", "802.1ad Provider Bridge (Q-in-Q)"},
    {0x88B5, "Exp 1", "Local Experimental Ethertype 1"},
    {0x88B6, "Exp 2", "Local Experimental Ethertype 2"},
    {0x88CC, "LLDP", "802.1 Link Layer Discovery Protocol (LLDP)"},
    {0x88E5, "MACsec", "802.1AE (MACsec)"},
    {0x88E7, "PBB", "802.1ah Provider Backbone Bridge"},
    {0x88F7, "PTP", "PTPv2 over Ethernet (IEEE1588)"},
    {0x8902, "CFM", "IEEE 802.1Q Connectivity Fault Management (CFM)"},
    {0x8906, "FCoE", "Fibre Channel over Ethernet"},
    {0x8914, "FIP", "FCoE Initialization Protocol"},
    {0x893A, "1905.1", "IEEE 1905.1a"},
    {0x9000, "Loopback", "Configuration Test Protocol (loopback)"},
    {0x9100, "Q-in-Q", "VLAN-tagged frame (Q-in-Q)"},
};

// By the address with its group (I/G) bit clear, except the global FF.
const ProtocolName kLlcSaps[] = {
    {0x00, "Null", "NULL LSAP"},
    {0x02, "LLC mgmt", "LLC Sub-Layer Management"},
    {0x04, "SNA", "SNA Path Control"},
    {0x06, "IP", "TCP/IP"},
    {0x08, "SNA", "SNA"},
    {0x0C, "SNA", "SNA"},
    {0x0E, "PROWAY", "PROWAY Network Management"},
    {0x18, "TI", "Texas Instruments"},
    {0x42, "STP", "Spanning Tree BPDU"},
    {0x4E, "MMS", "EIA RS-511 MMS"},
    {0x5E, "ISI IP", "ISI IP"},
    {0x7E, "X.25", "ISO 8208 (X.25 over 802.2)"},
    {0x80, "XNS", "XNS"},
    {0x82, "BACnet", "BACnet"},
    {0x86, "Nestar", "Nestar"},
    {0x8E, "PROWAY", "PROWAY Active Station List"},
    {0x98, "ARP", "ARP"},
    {0xAA, "SNAP", "SNAP"},
    {0xBC, "VINES", "Banyan VINES"},
    {0xE0, "IPX", "NetWare"},
    {0xF0, "NetBIOS", "NetBIOS"},
    {0xF4, "LAN mgmt", "IBM Net Management"},
    {0xF8, "RPL", "HP Extended LLC / Remote Program Load"},
    {0xFA, "UB", "Ungermann-Bass"},
    {0xFC, "RPL", "Remote Program Load"},
    {0xFE, "OSI", "ISO Network Layer"},
    {0xFF, "Global", "Global LSAP"},
};

// Protocol identifiers under an organisation other than 000000, whose
// identifiers are EtherTypes. Keyed by OUI << 16 | PID.
const ProtocolName kSnapProtocols[] = {
    {0x00000C0104ull, "PAgP", "Port Aggregation Protocol"},
    {0x00000C010Bull, "PVST+", "PVSTP+"},
    {0x00000C0111ull, "UDLD", "Unidirectional Link Detection"},
    {0x00000C2000ull, "CDP", "Cisco Discovery Protocol"},
    {0x00000C2003ull, "VTP", "VLAN Trunking Protocol"},
    {0x00000C2004ull, "DTP", "Dynamic Trunking Protocol"},
    {0x0080C20007ull, "BPDU", "Bridged 802.1D BPDU"},
};

// Keyed by the OUI alone, so that a PID kSnapProtocols does not list can still be given its
// organisation.
const ProtocolName kSnapOrganisations[] = {
    {0x000000, "Ethernet", "Encapsulated Ethernet"},
    {0x00000C, "Cisco", "Cisco"},
    {0x0000F8, "Cisco 90", "Cisco IOS 9.0 Compatible"},
    {0x0080C2, "802.1", "IEEE 802.1 Bridged Frames"},
    {0x080007, "Apple", "Apple"},
};

// Serves both the IPv4 protocol field and the IPv6 next header field, which share their numbers.
// The six numbers IsIpv6Extension accepts are all listed here.
const ProtocolName kIpProtocols[] = {
    {0, "HOPOPT", "IPv6 Hop-by-Hop Option"},
    {1, "ICMP", "ICMP"},
    {2, "IGMP", "IGMP"},
    {3, "GGP", "Gateway-to-Gateway"},
    {4, "IPIP", "IPv4 in IP"},
    {6, "TCP", "TCP"},
    {8, "EGP", "Exterior Gateway Protocol"},
    {9, "IGP", "IGRP"},
    {17, "UDP", "UDP"},
    {27, "RDP", "Reliable Data Protocol"},
    {33, "DCCP", "Datagram Congestion Control Protocol"},
    {41, "IPv6", "IPv6"},
    {43, "Routing", "Routing Header for IPv6"},
    {44, "Fragment", "Fragment Header for IPv6"},
    {46, "RSVP", "Reservation Protocol"},
    {47, "GRE", "Generic Routing Encapsulation"},
    {50, "ESP", "Encap Security Payload"},
    {51, "AH", "Authentication Header"},
    {58, "ICMPv6", "ICMPv6"},
    {59, "NoNext", "No Next Header for IPv6"},
    {60, "DstOpts", "Destination Options for IPv6"},
    {88, "EIGRP", "EIGRP"},
    {89, "OSPF", "Open Shortest Path First"},
    {94, "IPIP", "IP-within-IP Encapsulation"},
    {97, "EtherIP", "Ethernet-within-IP Encapsulation"},
    {103, "PIM", "Protocol Independent Multicast"},
    {108, "IPComp", "IP Payload Compression Protocol"},
    {112, "VRRP", "Virtual Router Redundancy Protocol"},
    {115, "L2TP", "Layer Two Tunneling Protocol"},
    {132, "SCTP", "Stream Control Transmission Protocol"},
    {135, "Mobility", "Mobility Header for IPv6"},
    {136, "UDPLite", "Lightweight User Datagram Protocol"},
    {137, "MPLS", "MPLS in IP"},
    {139, "HIP", "Host Identity Protocol"},
    {143, "Ethernet", "Ethernet"},
};

// Keyed by the whole type byte, with the copied flag and the class still in it. Loose source route
// is option number 3 with the copied flag, 0x80 + 3 = 131, so a caller must not mask the byte
// first.
const ProtocolName kIpv4Options[] = {
    {0, "EOL", "End of Options List"},
    {1, "NOP", "No Operation"},
    {7, "RR", "Record Route"},
    {68, "TS", "Time Stamp"},
    {82, "TR", "Traceroute"},
    {130, "SEC", "Security"},
    {131, "LSRR", "Loose Source Route"},
    {133, "E-SEC", "Extended Security"},
    {134, "CIPSO", "Commercial IP Security Option"},
    {136, "SID", "Stream ID"},
    {137, "SSRR", "Strict Source Route"},
    {148, "RA", "Router Alert"},
};

// Also keyed by the whole byte, including the top bits that tell a node how to treat the option:
// Jumbo is 0xC2 = 194, not 2. PadN carries a length byte, which is why kIpv6OptionRules has only 0
// as its padding type.
const ProtocolName kIpv6Options[] = {
    {0, "Pad1", "Pad1"},
    {1, "PadN", "PadN"},
    {4, "TEL", "Tunnel Encapsulation Limit"},
    {5, "RA", "Router Alert"},
    {194, "Jumbo", "Jumbo Payload"},
    {201, "HomeAddr", "Home Address"},
};

// Six-bit values. The class selectors are multiples of 8 and AFxy is 8x + 2y, so AF41 is 32 + 2 =
// 34; a new entry can be checked the same way.
const ProtocolName kDscps[] = {
    {0, "CS0", "CS0"},    {1, "LE", "LE"},      {8, "CS1", "CS1"},    {10, "AF11", "AF11"}, {12, "AF12", "AF12"},
    {14, "AF13", "AF13"}, {16, "CS2", "CS2"},   {18, "AF21", "AF21"}, {20, "AF22", "AF22"}, {22, "AF23", "AF23"},
    {24, "CS3", "CS3"},   {26, "AF31", "AF31"}, {28, "AF32", "AF32"}, {30, "AF33", "AF33"}, {32, "CS4", "CS4"},
    {34, "AF41", "AF41"}, {36, "AF42", "AF42"}, {38, "AF43", "AF43"}, {40, "CS5", "CS5"},   {44, "VA", "VOICE-ADMIT"},
    {46, "EF", "EF PHB"}, {48, "CS6", "CS6"},   {56, "CS7", "CS7"},
};

// ECT(1) is 1 and ECT(0) is 2: the digit in the name is not the value, so the two must not be
// swapped. The four entries cover every two-bit value.
const ProtocolName kEcns[] = {
    {0, "Not-ECT", "Not ECN-Capable Transport"},
    {1, "ECT(1)", "ECN-Capable Transport codepoint '01'"},
    {2, "ECT(0)", "ECN-Capable Transport codepoint '10'"},
    {3, "CE", "Congestion Experienced"},
};

const ProtocolName kArpOperations[] = {
    {1, "request", "request"},
    {2, "reply", "reply"},
    {3, "rev request", "reverse request"},
    {4, "rev reply", "reverse reply"},
    {8, "InARP req", "inverse request"},
    {9, "InARP reply", "inverse reply"},
};

const ProtocolName kArpHardware[] = {
    {1, "Ethernet", "Ethernet"},
    {6, "IEEE 802", "IEEE 802 Networks"},
    {15, "Frame Relay", "Frame Relay"},
    {16, "ATM", "ATM"},
    {24, "IEEE 1394", "IEEE 1394.1995"},
    {32, "InfiniBand", "InfiniBand"},
};

// Names the type alone. Types 3, 5, 11 and 12 also have entries by code in kIcmpCodes, which say
// more; for the others this is the only name.
const ProtocolName kIcmpTypes[] = {
    {0, "echo reply", "Echo (ping) reply"},
    {3, "unreach", "Destination unreachable"},
    {4, "src quench", "Source quench (flow control)"},
    {5, "redirect", "Redirect"},
    {8, "echo req", "Echo (ping) request"},
    {9, "router adv", "Router advertisement"},
    {10, "router sol", "Router solicitation"},
    {11, "time excd", "Time-to-live exceeded"},
    {12, "param prob", "Parameter problem"},
    {13, "tstamp req", "Timestamp request"},
    {14, "tstamp rep", "Timestamp reply"},
    {15, "info req", "Information request"},
    {16, "info reply", "Information reply"},
    {17, "mask req", "Address mask request"},
    {18, "mask reply", "Address mask reply"},
    {30, "traceroute", "Traceroute"},
    {42, "ext echo", "Extended Echo request"},
    {43, "ext reply", "Extended Echo reply"},
};

// Keyed by type << 8 | code.
const ProtocolName kIcmpCodes[] = {
    {0x0300, "net unreach", "Network unreachable"},
    {0x0301, "host unreach", "Host unreachable"},
    {0x0302, "proto unreach", "Protocol unreachable"},
    {0x0303, "port unreach", "Port unreachable"},
    {0x0304, "need frag", "Fragmentation needed"},
    {0x0305, "srcrt failed", "Source route failed"},
    {0x0306, "net unknown", "Destination network unknown"},
    {0x0307, "host unknown", "Destination host unknown"},
    {0x0308, "isolated", "Source host isolated"},
    {0x0309, "net prohib", "Network administratively prohibited"},
    {0x030A, "host prohib", "Host administratively prohibited"},
    {0x030B, "net tos", "Network unreachable for TOS"},
    {0x030C, "host tos", "Host unreachable for TOS"},
    {0x030D, "filtered", "Communication administratively filtered"},
    {0x030E, "precedence", "Host precedence violation"},
    {0x030F, "prec cutoff", "Precedence cutoff in effect"},
    {0x0500, "redirect net", "Redirect for network"},
    {0x0501, "redirect host", "Redirect for host"},
    {0x0502, "redirect tos", "Redirect for TOS and network"},
    {0x0503, "redirect tos", "Redirect for TOS and host"},
    {0x0B00, "ttl excd", "Time to live exceeded in transit"},
    {0x0B01, "reasm excd", "Fragment reassembly time exceeded"},
    {0x0C00, "param prob", "Pointer indicates the error"},
    {0x0C01, "param prob", "Required option missing"},
    {0x0C02, "param prob", "Bad length"},
};

// ICMPv6 numbers its types apart from ICMP: 3 is time exceeded here and destination unreachable
// there, so the two tables cannot be merged. Error messages lie below 128, informational ones from
// 128 up.
const ProtocolName kIcmpv6Types[] = {
    {1, "unreach", "Destination Unreachable"},
    {2, "too big", "Packet Too Big"},
    {3, "time excd", "Time Exceeded"},
    {4, "param prob", "Parameter Problem"},
    {128, "echo req", "Echo (ping) request"},
    {129, "echo reply", "Echo (ping) reply"},
    {130, "MLD query", "Multicast Listener Query"},
    {131, "MLD report", "Multicast Listener Report"},
    {132, "MLD done", "Multicast Listener Done"},
    {133, "router sol", "Router Solicitation"},
    {134, "router adv", "Router Advertisement"},
    {135, "neigh sol", "Neighbor Solicitation"},
    {136, "neigh adv", "Neighbor Advertisement"},
    {137, "redirect", "Redirect"},
    {138, "renumber", "Router Renumbering"},
    {139, "node query", "ICMP Node Information Query"},
    {140, "node resp", "ICMP Node Information Response"},
    {141, "inv ND sol", "Inverse Neighbor Discovery Solicitation"},
    {142, "inv ND adv", "Inverse Neighbor Discovery Advertisement"},
    {143, "MLDv2 rep", "Multicast Listener Report Message v2"},
    {151, "MRD adv", "Multicast Router Advertisement"},
    {152, "MRD sol", "Multicast Router Solicitation"},
    {153, "MRD term", "Multicast Router Termination"},
};

// Keyed like kIcmpCodes by type << 8 | code, but with ICMPv6 types: 0x0300 is the hop limit here
// and an unreachable network there. Packet Too Big, type 2, has no entries, so only its type can
// be named.
const ProtocolName kIcmpv6Codes[] = {
    {0x0100, "no route", "No route to destination"},
    {0x0101, "prohibited", "Communication with destination administratively prohibited"},
    {0x0102, "beyond scope", "Beyond scope of source address"},
    {0x0103, "addr unreach", "Address unreachable"},
    {0x0104, "port unreach", "Port unreachable"},
    {0x0105, "src policy", "Source address failed ingress/egress policy"},
    {0x0106, "reject route", "Reject route to destination"},
    {0x0300, "hop limit", "hop limit exceeded in transit"},
    {0x0301, "reasm excd", "fragment reassembly time exceeded"},
    {0x0400, "param prob", "erroneous header field encountered"},
    {0x0401, "param prob", "unrecognized Next Header type encountered"},
    {0x0402, "param prob", "unrecognized IPv6 option encountered"},
};

// A separate number space from the IPv6 options: 5 is MTU here and Router Alert there. None of
// these is a single byte, which is why kNdOptionRules sets both one-byte types to -1.
const ProtocolName kNdOptions[] = {
    {1, "src lladdr", "Source link-layer address"},
    {2, "tgt lladdr", "Target link-layer address"},
    {3, "prefix", "Prefix information"},
    {4, "redirected", "Redirected header"},
    {5, "MTU", "MTU"},
    {14, "nonce", "Nonce"},
    {24, "route", "Route Information"},
    {25, "RDNSS", "Recursive DNS Server"},
    {31, "DNSSL", "DNS Search List"},
};

// Kinds 0 and 1 are the single-byte ones, matching endType and paddingType in kTcpOptionRules.
// Kinds 253 and 254 share a brief name, so only the full name tells them apart.
const ProtocolName kTcpOptions[] = {
    {0, "eol", "End of Option List (EOL)"},
    {1, "nop", "No-Operation (NOP)"},
    {2, "mss", "Maximum segment size"},
    {3, "wscale", "Window scale"},
    {4, "sackOK", "SACK permitted"},
    {5, "sack", "SACK"},
    {6, "echo", "Echo"},
    {7, "echoreply", "Echo reply"},
    {8, "TS", "Timestamps"},
    {19, "md5", "MD5 signature"},
    {27, "quickstart", "Quick-Start Response"},
    {28, "uto", "User Timeout"},
    {29, "tcp-ao", "TCP Authentication Option"},
    {30, "mptcp", "Multipath TCP"},
    {34, "tfo", "TCP Fast Open Cookie"},
    {253, "exp", "RFC3692-style Experiment 1"},
    {254, "exp", "RFC3692-style Experiment 2"},
};

}  // namespace

const ProtocolName* EtherTypeName(uint16_t type) { return Find(kEtherTypes, type); }
// Clearing the low bit lets a group address, or an SSAP with its response bit set, find the plain
// entry: 0x05 becomes 0x04, SNA. 0xFF has to skip this, since 0xFF & 0xFE is 0xFE and would read
// as the ISO network layer.
const ProtocolName* LlcSapName(uint8_t sap) { return Find(kLlcSaps, sap == 0xFF ? 0xFFu : sap & 0xFEu); }
// The OUI is widened before the shift because in 32 bits 0x080007 << 16 would lose its leading 8.
// OUI 0x00000C with PID 0x2000 gives 0x00000C2000, CDP. With OUI 0 the key is just the PID, which
// matches no entry, so the caller needs EtherTypeName.
const ProtocolName* SnapProtocolName(uint32_t oui, uint16_t pid) {
    return Find(kSnapProtocols, uint64_t{oui} << 16 | pid);
}
const ProtocolName* SnapOrganisationName(uint32_t oui) { return Find(kSnapOrganisations, oui); }
const ProtocolName* IpProtocolName(uint8_t protocol) { return Find(kIpProtocols, protocol); }
const ProtocolName* Ipv4OptionName(uint8_t type) { return Find(kIpv4Options, type); }
const ProtocolName* Ipv6OptionName(uint8_t type) { return Find(kIpv6Options, type); }
// Expects the traffic class byte already shifted right by 2. Byte 0x20 is DSCP 8, CS1; passed
// unshifted it is 32 and would be named CS4.
const ProtocolName* DscpName(uint8_t dscp) { return Find(kDscps, dscp); }
const ProtocolName* EcnName(uint8_t ecn) { return Find(kEcns, ecn); }
const ProtocolName* ArpOperationName(uint16_t operation) { return Find(kArpOperations, operation); }
const ProtocolName* ArpHardwareName(uint16_t hardware) { return Find(kArpHardware, hardware); }
const ProtocolName* IcmpTypeName(uint8_t type) { return Find(kIcmpTypes, type); }
// Type 3 with code 4 gives 0x0304, fragmentation needed. A pair with no entry, such as echo
// request 8 with code 0, gives nullptr and leaves the caller with the type's name.
const ProtocolName* IcmpCodeName(uint8_t type, uint8_t code) { return Find(kIcmpCodes, uint32_t{type} << 8 | code); }
const ProtocolName* Icmpv6TypeName(uint8_t type) { return Find(kIcmpv6Types, type); }
const ProtocolName* Icmpv6CodeName(uint8_t type, uint8_t code) {
    return Find(kIcmpv6Codes, uint32_t{type} << 8 | code);
}
const ProtocolName* NdOptionName(uint8_t type) { return Find(kNdOptions, type); }
const ProtocolName* TcpOptionName(uint8_t kind) { return Find(kTcpOptions, kind); }

// Tells only whether the number is an extension header. Finding its length is left to the caller
// and differs by header: the fragment header is a fixed 8 bytes, the authentication header counts
// in 4-byte units and the others in 8-byte units.
bool IsIpv6Extension(uint8_t protocol) {
    switch (protocol) {
    // As this number is 0, a zeroed or unset protocol also counts as an extension header, so the
    // caller must have read the byte before asking.
    case 0:    // hop-by-hop options
    case 43:   // routing
    case 44:   // fragment
    case 51:   // authentication
    case 60:   // destination options
    case 135:  // mobility
        return true;
    // ESP, 50, is named in kIpProtocols but gives false, because its next header number lies
    // inside the encrypted part. 59 gives false too, as no header follows it.
    default: return false;
    }
}
