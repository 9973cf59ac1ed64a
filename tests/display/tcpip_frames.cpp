/*
 * Builds the frames the TCP/IP display tests decode, as plain byte vectors with numbers in network
 * order. A frame is made from the inside out: each layer's function takes the finished bytes of
 * what it carries and puts its header before them, so lengths and checksums come from the real
 * contents. The caller names the protocol that follows, and nothing checks that it matches the
 * payload, which lets a test build odd frames too. The lists at the end combine these functions
 * with a shared set of addresses and options into named frames.
 */
#include "tests/display/tcpip_frames.h"

namespace tcpip {

// Copies the parts one after another. An empty part adds nothing, so callers pass absent options
// or payloads without a special case.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// High byte first: 0x0800 becomes 08 00, whatever the byte order of the machine.
Bytes Word16(uint16_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }
// The high half first, then the low: 0x0A0B0C0D becomes 0A 0B 0C 0D.
Bytes Word32(uint32_t value) { return Join({Word16(static_cast<uint16_t>(value >> 16)), Word16(static_cast<uint16_t>(value))}); }

// Takes the low 48 bits, highest byte first, and drops the 16 above: 0x0180C200000E becomes 01 80
// C2 00 00 0E.
Bytes Mac(uint64_t address) {
    Bytes bytes;
    for (int shift = 40; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(address >> shift));
    return bytes;
}

Bytes V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return {a, b, c, d}; }

// Up to eight groups as they are written in an address. A shorter list is filled with zeros at its
// end, not in its middle as "::" would do, so addresses with a host part need all eight.
Bytes V6(std::initializer_list<uint16_t> groups) {
    Bytes bytes;
    for (uint16_t group : groups) {
        Bytes word = Word16(group);
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    bytes.resize(16, 0);
    return bytes;
}

// Counts up from the first byte and starts over after 26. As 26 is no multiple of 16, neighbouring
// rows of a dump differ, and a row out of place can be seen.
Bytes Filler(size_t count, uint8_t first) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i % 26);
    return bytes;
}

namespace {
// The Internet checksum: the ones' complement of the sum of 16-bit words. The checksum field must
// be zero when this runs. As an example, 0x8001 + 0x8002 = 0x10003; the carry is added back to
// give 0x0004, and the result is 0xFFFB.
uint16_t Checksum(const Bytes& bytes) {
    uint32_t sum = 0;
    // An odd last byte counts as the high half of a word whose low half is zero.
    for (size_t i = 0; i < bytes.size(); i += 2) sum += static_cast<uint32_t>(bytes[i] << 8 | (i + 1 < bytes.size() ? bytes[i + 1] : 0));
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Overwrites two bytes in place, high byte first. Both must exist already, so headers are built
// with a zero there and filled in afterwards.
void SetWord16(Bytes* bytes, size_t at, uint16_t value) {
    (*bytes)[at] = static_cast<uint8_t>(value >> 8);
    (*bytes)[at + 1] = static_cast<uint8_t>(value);
}

// Pads an extension header's body so that the whole header is a
// multiple of eight bytes, with Pad1 or PadN.
Bytes PadOptions(Bytes options) {
    // The 2 stands for the next-header and length bytes that come before the options. Four bytes
    // of options need 8 - 6 = 2 more, and none at all need 6. The outer remainder turns a pad of 8
    // into 0 when the size already fits.
    size_t pad = (8 - (options.size() + 2) % 8) % 8;
    // A gap of one byte takes Pad1, a single zero, because PadN needs two bytes for its own type
    // and length.
    if (pad == 1) options.push_back(0);
    if (pad >= 2) {
        options.push_back(1);
        // PadN's length leaves out its own two bytes: a pad of 6 is written 01 04 and four zeros,
        // a pad of 2 just 01 00.
        options.push_back(static_cast<uint8_t>(pad - 2));
        options.resize(options.size() + pad - 2, 0);
    }
    return options;
}
}  // namespace

// The options must come as a multiple of four bytes, at most 40, since the length field counts
// words in four bits and nothing is padded here. The offset is given in bytes and stored in units
// of eight: 1480 becomes 185, which with flags 1 makes the word 0x20B9.
Bytes Ipv4(const Ipv4Fields& f, const Bytes& payload) {
    auto headerLength = static_cast<uint8_t>(20 + f.options.size());
    // The version is the high half of the byte and the length in words the low half: 20 bytes of
    // options give 40 / 4 = 10, so 0x4A.
    Bytes header = Join({{static_cast<uint8_t>(0x40 | headerLength / 4), f.tos},
                         Word16(static_cast<uint16_t>(headerLength + payload.size())), Word16(f.id),
                         Word16(static_cast<uint16_t>(f.flags << 13 | f.offset / 8)), {f.ttl, f.protocol}, Word16(0),
                         f.source, f.destination, f.options});
    // Done last, over the header alone and with its checksum field still zero. The XOR with a
    // value other than zero makes a damaged checksum differ from the right one: 0x0858 becomes
    // 0x5202.
    SetWord16(&header, 10, static_cast<uint16_t>(Checksum(header) ^ (f.badChecksum ? 0x5A5A : 0)));
    return Join({header, payload});
}

// The payload length covers extension headers too, because callers pass them as part of the
// payload. There is no checksum to fill in.
Bytes Ipv6(const Ipv6Fields& f, const Bytes& payload) {
    // Four bits of version, eight of class and twenty of flow: class 0xB8 and flow 0xABCDE give
    // 0x6B8ABCDE. The mask keeps a larger flow from running into the class.
    uint32_t first = 6u << 28 | uint32_t{f.trafficClass} << 20 | (f.flow & 0xFFFFF);
    return Join({Word32(first), Word16(static_cast<uint16_t>(payload.size())), {f.next, f.hopLimit}, f.source,
                 f.destination, payload});
}

// Serves for both hop-by-hop and destination options, which have the same form; the next value in
// the header before decides which it is. The length counts units of eight bytes after the first,
// so a header of 8 bytes has 0 and one of 16 has 1.
Bytes Ipv6Options(uint8_t next, const Bytes& options) {
    Bytes body = PadOptions(options);
    return Join({{next, static_cast<uint8_t>((body.size() + 2) / 8 - 1)}, body});
}

// Each address is two units of eight bytes, and the first eight bytes of the header aren't
// counted: one address gives a length of 2 and 24 bytes in all.
Bytes Ipv6Routing(uint8_t next, uint8_t type, uint8_t segmentsLeft, const std::vector<Bytes>& addresses) {
    Bytes header = {next, static_cast<uint8_t>(2 * addresses.size()), type, segmentsLeft, 0, 0, 0, 0};
    for (const Bytes& address : addresses) header.insert(header.end(), address.begin(), address.end());
    return header;
}

// The offset is in bytes and must be a multiple of eight. The field holds it in units of eight
// above three low bits, so the byte offset fits unshifted: 1448 is 0x05A8, and the lowest bit is
// free to say that more fragments follow.
Bytes Ipv6Fragment(uint8_t next, uint16_t offset, bool more, uint32_t id) {
    return Join({{next, 0}, Word16(static_cast<uint16_t>(offset | (more ? 1 : 0))), Word32(id)});
}

// This header's length is in words of four bytes less two, unlike the units of eight used by the
// other extension headers: 24 / 4 - 2 = 4.
Bytes Ipv6Authentication(uint8_t next, uint32_t spi, uint32_t sequence) {
    // 12 bytes of fixed fields and 12 of integrity value: a length of 4.
    return Join({{next, 4, 0, 0}, Word32(spi), Word32(sequence), Filler(12, 0xA0)});
}

// The options must fill whole words, at most 40 bytes. The header length goes in the top four bits
// and nine flags in the low ones: 28 bytes of options and SYN give 12 words and 0xC002. The mask
// keeps stray flag bits out of the length. The checksum stays zero, and the detail test expects to
// see it so.
Bytes Tcp(const TcpFields& f, const Bytes& payload) {
    auto words = static_cast<uint16_t>((20 + f.options.size()) / 4);
    return Join({Word16(f.sourcePort), Word16(f.destinationPort), Word32(f.sequence), Word32(f.acknowledgement),
                 Word16(static_cast<uint16_t>(words << 12 | (f.flags & 0x1FF))), Word16(f.window), Word16(0),
                 Word16(f.urgent), f.options, payload});
}

// The length counts the eight bytes of header as well. A zero checksum means over IPv4 that the
// sender computed none. For a length that doesn't match the payload, build the header by hand, as
// Ipv4FirstFragment does.
Bytes Udp(uint16_t sourcePort, uint16_t destinationPort, const Bytes& payload) {
    return Join({Word16(sourcePort), Word16(destinationPort), Word16(static_cast<uint16_t>(8 + payload.size())),
                 Word16(0), payload});
}

// The four bytes after the checksum differ by type, so they are passed as one number: 0x1A2B0001
// is an echo's ID 0x1A2B and sequence 1, while 0x0A010101 in a redirect is the gateway 10.1.1.1.
// The checksum goes in last, over the whole message.
Bytes Icmp(uint8_t type, uint8_t code, uint32_t rest, const Bytes& body) {
    Bytes message = Join({{type, code}, Word16(0), Word32(rest), body});
    SetWord16(&message, 2, Checksum(message));
    return message;
}

// The type given here is the protocol type inside the message, not the frame's own, which the
// caller passes to Ether. The protocol address size is taken from the sender's, so both addresses
// must be equally long. With IPv4 the message is 28 bytes.
Bytes Arp(uint16_t operation, uint64_t senderMac, const Bytes& senderIp, uint64_t targetMac, const Bytes& targetIp,
          uint16_t etherType) {
    return Join({Word16(1), Word16(etherType), {6, static_cast<uint8_t>(senderIp.size())}, Word16(operation),
                 Mac(senderMac), senderIp, Mac(targetMac), targetIp});
}

Bytes Ether(uint16_t type, const Bytes& payload, uint64_t destination, uint64_t source) {
    return EthernetFrame(destination, source, type, payload);
}

// Each pair is a tag's type and its control word, and there must be at least one. In the frame a
// tag's type stands in the place of the type before it, so the pairs are taken apart: the first
// type becomes the frame's, and each later one follows the control word of the tag outside it.
// {0x88A8, 0x0064}, {0x8100, 0x300A} around IPv4 gives 88A8 0064 8100 300A 0800.
Bytes Tagged(const std::vector<std::pair<uint16_t, uint16_t>>& tags, uint16_t type, const Bytes& payload) {
    Bytes inner;
    // Starts at the second tag, so with one tag it adds nothing and the next line writes the
    // control word and the payload's type.
    for (size_t i = 1; i < tags.size(); ++i) inner = Join({inner, Word16(tags[i - 1].second), Word16(tags[i].first)});
    inner = Join({inner, Word16(tags.back().second), Word16(type), payload});
    return EthernetFrame(kStationA, kStationB, tags.front().first, inner, 64);
}

// The field after the addresses holds a length here instead of a type, and it counts the eight
// bytes of 802.2 and SNAP header with the payload. The body must stay within 1500 bytes, as larger
// numbers aren't read as lengths.
Bytes Snap(uint32_t oui, uint16_t pid, const Bytes& payload) {
    Bytes body = Join({{0xAA, 0xAA, 0x03, static_cast<uint8_t>(oui >> 16), static_cast<uint8_t>(oui >> 8),
                        static_cast<uint8_t>(oui)},
                       Word16(pid), payload});
    return EthernetFrame(kStationA, kStationB, static_cast<uint16_t>(body.size()), body);
}

namespace {
// The constants from here on are built at start-up in the order they are written, and some use
// earlier ones, so keep that order. The frame lists use them too and must not be called from
// another file's start-up code.
const Bytes kClient = V4(10, 1, 1, 20), kServer = V4(10, 1, 1, 10), kRouter = V4(192, 168, 100, 254);
const Bytes kLinkLocal = V6({0xfe80, 0, 0, 0, 0x0200, 0x00ff, 0xfe11, 0x2233});
const Bytes kRouterV6 = V6({0xfe80, 0, 0, 0, 0, 0, 0, 1});
const Bytes kGlobal = V6({0x2001, 0x0db8, 0x0001, 0, 0, 0, 0, 0x0020});
const Bytes kGlobalServer = V6({0x2001, 0x0db8, 0x0001, 0, 0, 0, 0, 0x000a});
const Bytes kAllNodes = V6({0xff02, 0, 0, 0, 0, 0, 0, 1});
const Bytes kAllRouters = V6({0xff02, 0, 0, 0, 0, 0, 0, 2});
const Bytes kMldRouters = V6({0xff02, 0, 0, 0, 0, 0, 0, 0x16});
// A solicited-node address ends in the low 24 bits of the address asked for. These are the last 24
// bits of kLinkLocal, 11:2233.
const Bytes kSolicitedNode = V6({0xff02, 0, 0, 0, 0, 1, 0xff11, 0x2233});
constexpr uint8_t kTcp = 6, kUdp = 17, kIcmp = 1, kIcmpv6 = 58;

Bytes V4Frame(const Ipv4Fields& fields, const Bytes& payload) { return Ether(0x0800, Ipv4(fields, payload)); }
Bytes V6Frame(const Ipv6Fields& fields, const Bytes& payload) { return Ether(0x86DD, Ipv6(fields, payload)); }

// Every option TCP names: the maximum segment size, window scale, SACK
// permitted, time stamps, a user timeout, and the list's end.
const Bytes kSynOptions = {2, 4, 0x05, 0xB4, 1, 3, 3, 7, 4, 2, 8, 10, 0, 0, 0x03, 0xE8, 0, 0, 0, 0, 28, 4, 0x80, 0x3C, 0, 0, 0, 0};
// The two NOPs before each option bring it to whole words: 2 + 18 and 2 + 10 make 32 bytes. The
// blocks are 4096 to 8192 and 12288 to 16384, and the time stamps are 1001 and 4000.
const Bytes kSackOptions = {1, 1, 5, 18, 0, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x30, 0, 0, 0, 0x40, 0,
                            1, 1, 8, 10, 0, 0, 0x03, 0xE9, 0, 0, 0x0F, 0xA0};
// Kinds 30, 34 and 253, with lengths 12, 10 and 4. The two zeros end the list and fill it to 28
// bytes. Each length counts its own kind and length bytes, so a wrong one would shift every option
// after it.
const Bytes kOtherOptions = {30, 12, 0x00, 0x81, 1, 2, 3, 4, 5, 6, 7, 8, 34, 10, 9, 8, 7, 6, 5, 4, 3, 2, 253, 4, 0xAB, 0xCD, 0, 0};

// The length is in units of eight bytes and includes the type and length bytes. Nothing is padded,
// so the value must be six bytes, or six and a multiple of eight: a MAC address gives exactly 1.
Bytes NdOption(uint8_t type, const Bytes& value) {
    return Join({{type, static_cast<uint8_t>((value.size() + 2) / 8)}, value});
}
const Bytes kSourceLinkLayer = NdOption(1, Mac(kStationB));
// 32 bytes, hence a length of 4. The prefix is 64 bits long, yet the whole address is stored, so
// the view shows 2001:db8:1::20/64 with the host part. The two lifetimes are 30 and 7 days in
// seconds.
const Bytes kPrefixOption = Join({{3, 4, 64, 0xC0}, Word32(2592000), Word32(604800), Word32(0), kGlobal});
const Bytes kMtuOption = Join({{5, 1, 0, 0}, Word32(1500)});

// Covers the option lists and the extremes of the flags, from none to all nine. The sequence
// number 0xFFFFFFF0 would print as negative if it were taken as signed.
std::vector<NamedFrame> TcpFrames() {
    return {
        {"TcpSynEveryOption", V4Frame({kClient, kServer, kTcp}, Tcp({1025, 80, 0x0A0B0C0D, 0, SYN, 65535, 0, kSynOptions}, {}))},
        {"TcpAckSackBlocks", V4Frame({kServer, kClient, kTcp}, Tcp({80, 1025, 0x11223344, 0x0A0B0C0E, ACK, 501, 0, kSackOptions}, {}))},
        {"TcpOtherOptions", V4Frame({kClient, kServer, kTcp}, Tcp({1025, 80, 7, 8, PSH | ACK, 512, 0, kOtherOptions}, Filler(20)))},
        {"TcpEveryFlag", V4Frame({kClient, kServer, kTcp}, Tcp({4000, 5000, 100, 200, 0x1FF, 100, 5, {}}, Filler(10)))},
        {"TcpNoFlags", V4Frame({kClient, kServer, kTcp}, Tcp({4000, 5000, 100, 0, 0, 100, 0, {}}, {}))},
        {"TcpFinPush", V4Frame({kServer, kClient, kTcp}, Tcp({23, 1999, 0xFFFFFFF0, 0x7FFFFFFF, FIN | PSH | ACK, 0, 0, {}}, Filler(3)))},
        {"TcpReset", V4Frame({kRouter, kClient, kTcp}, Tcp({443, 52344, 1, 0, RST, 0, 0, {}}, {}))},
    };
}

std::vector<NamedFrame> Ipv4Frames() {
    Ipv4Fields options{kClient, kRouter, kUdp};
    // The record route holds two addresses, 3 + 8 = 11 bytes, and its pointer of 12 lies just past
    // them, so it is full. With the nine bytes after it the options come to 20.
    options.options = Join({{7, 11, 12}, kClient, kServer, {1, 148, 4, 0, 0, 0, 0, 0, 0}});  // RR, NOP, RA, EOL
    Ipv4Fields stamps{kClient, kServer, kIcmp};
    // Flag 1 asks for pairs of address and time. One pair makes 4 + 8 = 12 bytes, and the pointer
    // of 13 says that no room is left.
    stamps.options = Join({{68, 12, 13, 0x01}, kClient, Word32(1000)});
    // The three kinds of fragment: more to come at offset 0, more to come at a later offset, and
    // none to come at a later offset. They are separate samples and don't add up to one datagram.
    Ipv4Fields first{kClient, kServer, kUdp, 0, 0x4242, 0x1};
    Ipv4Fields middle{kClient, kServer, kUdp, 0, 0x4242, 0x1, 1480};
    Ipv4Fields last{kClient, kServer, kTcp, 0, 0x4343, 0x0, 2960};
    // 0xBB is 101110 11 in binary: DSCP 46, which is EF, and ECN 3, which is CE.
    Ipv4Fields marked{kClient, kServer, kUdp, 0xBB};
    Ipv4Fields damaged{kClient, kServer, kUdp};
    damaged.badChecksum = true;
    // Many tests look these up by name. The first fragment's UDP header is written by hand,
    // because its length, 1208, is that of the whole datagram and not of the 48 bytes carried
    // here. The ICMP errors quote a packet made by the same functions.
    return {
        {"Ipv4Options", V4Frame(options, Udp(5353, 5353, Filler(12)))},
        {"Ipv4TimestampOption", V4Frame(stamps, Icmp(8, 0, 0x00010002, Filler(8)))},
        {"Ipv4FirstFragment", V4Frame(first, Join({Word16(137), Word16(138), Word16(1208), Word16(0), Filler(40)}))},
        {"Ipv4MiddleFragment", V4Frame(middle, Filler(48))},
        {"Ipv4LastFragment", V4Frame(last, Filler(30))},
        {"Ipv4DscpEfAndCe", V4Frame(marked, Udp(16384, 16386, Filler(20)))},
        {"Ipv4BadChecksum", V4Frame(damaged, Udp(4000, 5000, Filler(20)))},
        {"Ipv4Gre", V4Frame({kClient, kRouter, 47}, Join({Word16(0), Word16(0x0800), Filler(24)}))},
        {"Ipv4Igmp", V4Frame({kClient, V4(224, 0, 0, 251), 2, 0, 1, 0, 0, 1}, Join({{0x16, 0, 0, 0}, V4(224, 0, 0, 251)}))},
        {"Ipv4Ospf", V4Frame({kRouter, V4(224, 0, 0, 5), 89, 0xC0}, Filler(24))},
        {"Ipv4UnknownProtocol", V4Frame({kClient, kServer, 240}, Filler(16))},
        {"IcmpEchoRequest", V4Frame({kClient, kServer, kIcmp}, Icmp(8, 0, 0x1A2B0001, Filler(32)))},
        {"IcmpEchoReply", V4Frame({kServer, kClient, kIcmp}, Icmp(0, 0, 0x1A2B0001, Filler(32)))},
        {"IcmpPortUnreachable", V4Frame({kServer, kClient, kIcmp},
                                        Icmp(3, 3, 0, Ipv4({kClient, kServer, kUdp}, Udp(1025, 69, Filler(4)))))},
        {"IcmpNeedFragment", V4Frame({kRouter, kClient, kIcmp},
                                     Icmp(3, 4, 1400, Ipv4({kClient, kServer, kTcp}, Filler(8))))},
        {"IcmpTimeExceeded", V4Frame({kRouter, kClient, kIcmp},
                                     Icmp(11, 0, 0, Ipv4({kClient, kServer, kUdp}, Udp(33434, 33435, {}))))},
        {"IcmpRedirect", V4Frame({kRouter, kClient, kIcmp},
                                 Icmp(5, 1, 0x0A010101, Ipv4({kClient, kServer, kIcmp}, Filler(8))))},
    };
}

std::vector<NamedFrame> Ipv6Frames() {
    Bytes routerAlert = {5, 2, 0, 0};
    // The last half of the 1 is the number of records. The single record has type 4, no sources
    // and one group address, 20 bytes in all.
    Bytes mldReport = Icmp(143, 0, 1, Join({{4, 0, 0, 0}, V6({0xff02, 0, 0, 0, 0, 0, 0, 0xfb})}));
    // Each header names the one after it, so a chain must agree from end to end: in
    // Ipv6ExtensionHeaders 0, 60, 43 and then UDP. A later fragment carries plain filler, as the
    // UDP header went with the first. In the router advertisement, 0x40C00708 is a hop limit of
    // 64, flags 0xC0 and a lifetime of 0x0708, 1800 seconds.
    return {
        {"Ipv6Tcp", V6Frame({kGlobal, kGlobalServer, kTcp}, Tcp({52000, 443, 9, 0, SYN, 64800, 0, kSynOptions}, {}))},
        {"Ipv6Udp", V6Frame({kLinkLocal, kAllRouters, kUdp, 1, 0xB8, 0xABCDE}, Udp(546, 547, Filler(12)))},
        {"Ipv6ExtensionHeaders",
         V6Frame({kGlobal, kGlobalServer, 0},
                 Join({Ipv6Options(60, routerAlert), Ipv6Options(43, {}), Ipv6Routing(kUdp, 0, 1, {kRouterV6}),
                       Udp(4000, 5000, Filler(8))}))},
        {"Ipv6FirstFragment",
         V6Frame({kGlobal, kGlobalServer, 44}, Join({Ipv6Fragment(kUdp, 0, true, 0xDEADBEEF), Udp(4000, 5000, Filler(24))}))},
        {"Ipv6LaterFragment", V6Frame({kGlobal, kGlobalServer, 44}, Join({Ipv6Fragment(kUdp, 1448, false, 0xDEADBEEF), Filler(24)}))},
        {"Ipv6Authentication",
         V6Frame({kGlobal, kGlobalServer, 51}, Join({Ipv6Authentication(kTcp, 0x100, 7), Tcp({1, 2, 3, 4, ACK, 5, 0, {}}, {})}))},
        {"Icmpv6EchoRequest", V6Frame({kGlobal, kGlobalServer, kIcmpv6}, Icmp(128, 0, 0x00420007, Filler(16)))},
        {"Icmpv6NeighborSolicitation",
         V6Frame({kLinkLocal, kSolicitedNode, kIcmpv6, 255}, Icmp(135, 0, 0, Join({kRouterV6, kSourceLinkLayer})))},
        {"Icmpv6NeighborAdvertisement",
         V6Frame({kRouterV6, kLinkLocal, kIcmpv6, 255}, Icmp(136, 0, 0xE0000000, Join({kRouterV6, NdOption(2, Mac(kStationA))})))},
        {"Icmpv6RouterSolicitation", V6Frame({kLinkLocal, kAllRouters, kIcmpv6, 255}, Icmp(133, 0, 0, kSourceLinkLayer))},
        {"Icmpv6RouterAdvertisement",
         V6Frame({kRouterV6, kAllNodes, kIcmpv6, 255},
                 Icmp(134, 0, 0x40C00708, Join({Word32(30000), Word32(1000), kSourceLinkLayer, kMtuOption, kPrefixOption})))},
        {"Icmpv6Redirect", V6Frame({kRouterV6, kLinkLocal, kIcmpv6, 255}, Icmp(137, 0, 0, Join({kRouterV6, kGlobalServer})))},
        {"Icmpv6PortUnreachable",
         V6Frame({kGlobalServer, kGlobal, kIcmpv6}, Icmp(1, 4, 0, Ipv6({kGlobal, kGlobalServer, kUdp}, Udp(1, 2, {}))))},
        {"Icmpv6PacketTooBig", V6Frame({kGlobalServer, kGlobal, kIcmpv6}, Icmp(2, 0, 1280, Filler(40)))},
        {"Mldv2ReportAfterHopByHop",
         V6Frame({kLinkLocal, kMldRouters, 0, 1}, Join({Ipv6Options(kIcmpv6, routerAlert), mldReport}))},
    };
}

std::vector<NamedFrame> LinkAndArpFrames() {
    // These two packets are shared by the tagged frames below, so that those differ in their tags
    // and not in what they carry.
    Bytes udp = Ipv4({kClient, kServer, kUdp}, Udp(161, 162, Filler(10)));
    Bytes tcp = Ipv4({kClient, kServer, kTcp}, Tcp({1025, 80, 5, 6, PSH | ACK, 100, 0, {}}, Filler(6)));
    // The tag 0xA00A is priority 5 and ID 10 with DEI clear, and 0x1007 is priority 0 and ID 7
    // with DEI set. The gratuitous ARP has the same address as sender and target. Each LLDP item
    // starts with seven bits of type and nine of length, so 02 07 is type 1 with 7 bytes: a
    // subtype and a MAC address.
    return {
        {"Vlan8021QUdp", Tagged({{0x8100, 0xA00A}}, 0x0800, udp)},
        {"QinQ88A8Tcp", Tagged({{0x88A8, 0x0064}, {0x8100, 0x300A}}, 0x0800, tcp)},
        {"QinQ9100Arp", Tagged({{0x9100, 0x0C8}, {0x8100, 0x0014}}, 0x0806, Arp(1, kStationB, kClient, 0, kServer))},
        {"Vlan8021QIpv6", Tagged({{0x8100, 0x1007}}, 0x86DD, Ipv6({kGlobal, kGlobalServer, kUdp}, Udp(1, 2, {})))},
        {"ArpRequest", Ether(0x0806, Arp(1, kStationB, kClient, 0, kServer), 0xFFFFFFFFFFFF)},
        {"ArpReply", Ether(0x0806, Arp(2, kStationA, kServer, kStationB, kClient))},
        {"ArpGratuitous", Ether(0x0806, Arp(1, kStationB, kClient, 0, kClient), 0xFFFFFFFFFFFF)},
        {"RarpRequest", Ether(0x8035, Arp(3, kStationB, V4(0, 0, 0, 0), kStationB, V4(0, 0, 0, 0)), 0xFFFFFFFFFFFF)},
        {"RarpReply", Ether(0x8035, Arp(4, kStationA, kServer, kStationB, kClient))},
        {"SnapIpv4", Snap(0, 0x0800, Ipv4({kClient, kServer, kIcmp}, Icmp(8, 0, 0x00050006, Filler(8))))},
        {"SnapArp", Snap(0, 0x0806, Arp(2, kStationA, kServer, kStationB, kClient))},
        {"Lldp", Ether(0x88CC, Join({{0x02, 0x07, 0x04}, Mac(kStationB), {0x04, 0x02, 0x07, '1', 0x06, 0x02, 0, 120, 0, 0}}),
                       0x0180C200000E)},
        {"IpxEthernetII", Ether(0x8137, Join({Word16(0xFFFF), Word16(30), {0, 4}, Filler(26)}))},
    };
}
}  // namespace

// Builds every frame anew on each call, so callers that look up many should keep the result. Names
// must be unique across the four lists, as the lookup in the detail test takes the first match. A
// frame added to a list is also cut at every length by that test.
std::vector<NamedFrame> GeneratedFrames() {
    std::vector<NamedFrame> frames;
    for (auto* part : {TcpFrames, Ipv4Frames, Ipv6Frames, LinkAndArpFrames}) {
        std::vector<NamedFrame> more = part();
        frames.insert(frames.end(), more.begin(), more.end());
    }
    return frames;
}

// Frames that put several headers of different kinds one behind another, so that cutting them at
// every length ends inside each kind: IPv4 and TCP options, IPv6 extension headers, double tags,
// neighbour discovery options and SNAP.
std::vector<NamedFrame> FramesToCut() {
    Ipv4Fields options{kClient, kRouter, kTcp};
    // 7 + 1 = 8 bytes: the NOP fills the option to whole words, which Ipv4 needs.
    options.options = Join({{7, 7, 4}, kClient, {1}});  // RR with one address, NOP
    return {
        {"CutIpv4OptionsTcpOptions", V4Frame(options, Tcp({1025, 80, 1, 2, SYN, 1000, 0, kSynOptions}, Filler(4)))},
        {"CutIpv6ExtensionsUdp",
         V6Frame({kGlobal, kGlobalServer, 0}, Join({Ipv6Options(44, {5, 2, 0, 0}), Ipv6Fragment(kUdp, 0, true, 9),
                                                    Udp(4000, 5000, Filler(4))}))},
        {"CutQinQArp", Tagged({{0x88A8, 0x0064}, {0x8100, 0x000A}}, 0x0806, Arp(1, kStationB, kClient, 0, kServer))},
        {"CutIcmpv6Solicitation",
         V6Frame({kLinkLocal, kSolicitedNode, kIcmpv6, 255}, Icmp(135, 0, 0, Join({kRouterV6, kSourceLinkLayer})))},
        {"CutSnapIpv4Udp", Snap(0, 0x0800, Ipv4({kClient, kServer, kUdp}, Udp(7, 9, Filler(4))))},
    };
}

}  // namespace tcpip
