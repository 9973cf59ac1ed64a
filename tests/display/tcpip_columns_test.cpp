// The TCP/IP decode columns: a row per kind of frame to the character,
// the way long addresses are cut, the break separator in the gap, frames
// cut at every header boundary, and that no byte beyond the held ones
// ever shows.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "display/column_header.h"
#include "display/summary_line.h"
#include "tests/display/tcpip_frames.h"

namespace {
using namespace tcpip;

constexpr size_t kDecodeColumn = 37;
constexpr size_t kDecodeWidth = 29;

std::string Columns(const Bytes& frame, uint16_t captured = kAllCaptured, uint8_t marks = 0) {
    TestPool pool(1, 1514);
    pool.Store(0, frame, {}, marks, -1, captured);
    return pool.Line(0, Context(DECODE_TCPIP)).substr(kDecodeColumn, kDecodeWidth);
}

// ---------------------------------------------------------------------------
// A row per kind, from the frames the real captures lack.

const std::map<std::string, std::string> kKindColumns = {
    {"TcpSynEveryOption", "*.1.20:1025>*.1.10:80     S 0"},
    {"TcpAckSackBlocks", "*.1.10:80>*.1.20:1025     . 0"},
    {"TcpOtherOptions", "*.1.20:1025>*.1.10:80   P. 20"},
    // Too long with the length: the flags stay, the length goes.
    {"TcpEveryFlag", "*.20:4000>*.10:5000 FSRP.UEWe"},
    {"TcpNoFlags", "*.20:4000>*.10:5000    none 0"},
    {"TcpFinPush", "*.1.10:23>*.1.20:1999   FP. 3"},
    {"TcpReset", "*.254:443>*.20:52344      R 0"},
    {"Ipv4Options", "*.20:5353>*.254:5353   UDP 12"},
    {"Ipv4TimestampOption", "10.1.1.20>10.1.1.10  echo req"},
    {"Ipv4FirstFragment", "*.20:137>*.10:138    UDP frag"},
    {"Ipv4MiddleFragment", "*.1.20>*.1.10   UDP frag@1480"},
    {"Ipv4LastFragment", "*.1.20>*.1.10   TCP frag@2960"},
    {"Ipv4DscpEfAndCe", "*.20:16384>*.10:16386  UDP 20"},
    {"Ipv4BadChecksum", "*.20:4000>*.10:5000    UDP 20"},
    {"Ipv4Gre", "*.1.20>*.100.254          GRE"},
    {"Ipv4Igmp", "10.1.1.20>224.0.0.251    IGMP"},
    {"Ipv4Ospf", "*.168.100.254>*.0.0.5    OSPF"},
    {"Ipv4UnknownProtocol", "10.1.1.20>10.1.1.10 proto 240"},
    {"IcmpEchoRequest", "10.1.1.20>10.1.1.10  echo req"},
    {"IcmpEchoReply", "*.1.1.10>*.1.1.20  echo reply"},
    {"IcmpPortUnreachable", "*.1.10>*.1.20    port unreach"},
    {"IcmpNeedFragment", "*.100.254>*.1.20    need frag"},
    {"IcmpTimeExceeded", "*.100.254>*.1.20    time excd"},
    {"IcmpRedirect", "*.254>*.20      redirect host"},
    {"Ipv6Tcp", "*20.52000>2001*a.443      S 0"},
    {"Ipv6Udp", "*2233.546>ff02::2.547  UDP 12"},
    {"Ipv6ExtensionHeaders", "*20.4000>2001*a.5000    UDP 8"},
    {"Ipv6FirstFragment", "*20.4000>*a.5000  UDP frag 24"},
    {"Ipv6LaterFragment", "2001*20>2001*a  UDP frag@1448"},
    {"Ipv6Authentication", "2001*20.1>2001*1::a.2     . 0"},
    {"Icmpv6EchoRequest", "2001*1::20>2001*1::a echo req"},
    {"Icmpv6NeighborSolicitation", "fe80*2233>ff02*2233 neigh sol"},
    {"Icmpv6NeighborAdvertisement", "fe80::1>fe80*2233   neigh adv"},
    {"Icmpv6RouterSolicitation", "fe80*2233>ff02::2  router sol"},
    {"Icmpv6RouterAdvertisement", "fe80::1>ff02::1    router adv"},
    {"Icmpv6Redirect", "fe80::1>fe80*2233    redirect"},
    {"Icmpv6PortUnreachable", "2001*a>2001*20   port unreach"},
    {"Icmpv6PacketTooBig", "2001*1::a>2001*1::20  too big"},
    {"Mldv2ReportAfterHopByHop", "fe80*2233>ff02::16  MLDv2 rep"},
    {"Vlan8021QUdp", "vlan10 *.20:161>*.10:162  UDP"},
    // Addresses and ports take all the room a double tag leaves.
    {"QinQ88A8Tcp", "vlan100/10 *.20:1025>*.10:80 "},
    {"QinQ9100Arp", "vlan200/20 who-has *.10 tell "},
    {"Vlan8021QIpv6", "vlan7 *20.1>2001*a.2    UDP 0"},
    {"ArpRequest", "who-has *.1.10 tell *.1.20   "},
    {"ArpReply", "10.1.1.10 is-at 400000000001 "},
    {"ArpGratuitous", "who-has *.1.20 tell *.1.20   "},
    {"RarpRequest", "RARP who-is 020000654321     "},
    {"RarpReply", "RARP 020000654321 is *.1.1.20"},
    {"SnapIpv4", "10.1.1.20>10.1.1.10  echo req"},
    {"SnapArp", "10.1.1.10 is-at 400000000001 "},
    {"Lldp", "LLDP                         "},
    {"IpxEthernetII", "IPX                          "},
};

class KindColumns : public ::testing::TestWithParam<NamedFrame> {};

TEST_P(KindColumns, ShowTheConversationAndWhatItCarries) {
    const NamedFrame& c = GetParam();
    auto expected = kKindColumns.find(c.name);
    ASSERT_NE(expected, kKindColumns.end()) << "no row for " << c.name;
    EXPECT_EQ(Columns(c.frame), expected->second);
}

INSTANTIATE_TEST_SUITE_P(Generated, KindColumns, ::testing::ValuesIn(GeneratedFrames()),
                         [](const ::testing::TestParamInfo<NamedFrame>& param) { return param.param.name; });

// The other kinds of frame the mode names, from the program's own frame
// builders: 802.2 by DSAP and command, SNAP protocols, the 0x80D5 framing,
// NetWare's raw 802.3, an unknown EtherType, a runt.
struct NameCase {
    const char* name;
    Bytes frame;
    const char* columns;
};

const NameCase kNames[] = {
    {"NetBiosUi", LlcFrame(0x0040, 0xF0, 0xF0, 0x03, 0x00), "NetBIOS UI"},
    {"SnaInformation", LlcFrame(0x0040, 0x04, 0x04, 0x06, 0x0B), "SNA I"},
    {"StpGroupDsap", LlcFrame(0x0026, 0x43, 0x42, 0x03, 0x00), "STP UI"},
    {"UnnamedSapBadControl", LlcFrame(0x0040, 0x44, 0x44, 0x13, 0x00), "SAP 44 Bad[13]"},
    {"Dix80D5", DixFrame(0x0040, 0x04, 0x05, 0x01, 0x0B), "DIX SNA RR"},
    {"CiscoDiscovery", Snap(0x00000C, 0x2000, Filler(20)), "CDP"},
    {"UnknownSnap", Snap(0x00000C, 0x0003, Filler(20)), "SNAP 00000C/0003"},
    {"NovellRaw", EthernetFrame(kStationA, kStationB, 0x0040, {0xFF, 0xFF, 0x00, 0x40}), "IPX raw"},
    {"UnknownEtherType", EthernetFrame(kStationA, kStationB, 0x3030, {}), "ethertype 0x3030"},
    {"Loopback", EthernetFrame(kStationA, kStationB, 0x9000, {}), "Loopback"},
    // Without the whole type field the frame's kind is unknown.
    {"Runt", Bytes{0x40, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 2, 0x08}, ""},
};

class NameColumns : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameColumns, NameTheFrame) {
    const NameCase& c = GetParam();
    std::string expected = c.columns;
    EXPECT_EQ(Columns(c.frame), expected + std::string(kDecodeWidth - expected.size(), ' '));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NameColumns, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& param) { return param.param.name; });

// ---------------------------------------------------------------------------
// Cutting the addresses.

struct CutCase {
    const char* name;
    Bytes frame;
    const char* columns;
};

Bytes V4Tcp(const Bytes& source, const Bytes& destination, uint16_t sourcePort, uint16_t destinationPort,
            size_t payload, uint16_t flags = PSH | ACK) {
    return Ether(0x0800, Ipv4({source, destination, 6}, Tcp({sourcePort, destinationPort, 1, 2, flags}, Filler(payload))));
}

Bytes V6Icmp(const Bytes& source, const Bytes& destination, uint8_t type) {
    return Ether(0x86DD, Ipv6({source, destination, 58}, Icmp(type, 0, 0, Filler(16))));
}

Bytes V4Echo(const Bytes& source, const Bytes& destination) {
    return Ether(0x0800, Ipv4({source, destination, 1}, Icmp(8, 0, 0, Filler(8))));
}

const CutCase kCuts[] = {
    // Short addresses fit whole.
    {"Whole", V4Echo(V4(10, 0, 0, 2), V4(10, 0, 0, 1)), "10.0.0.2>10.0.0.1    echo req"},
    // Both lose their first group together, then their second, until they
    // leave the right-hand part's room, whatever it holds.
    {"OneGroupEach", V4Tcp(V4(10, 1, 1, 2), V4(10, 1, 1, 3), 80, 80, 0, ACK), "*.1.1.2:80>*.1.1.3:80     . 0"},
    {"TwoGroupsEach", V4Tcp(V4(10, 0, 0, 2), V4(10, 0, 0, 1), 23, 1025, 5), "*.0.2:23>*.0.1:1025      P. 5"},
    {"AllButTheLast", V4Tcp(V4(192, 168, 1, 100), V4(192, 168, 1, 1), 52344, 443, 1460),
     "*.100:52344>*.1:443   P. 1460"},
    // The lines of a conversation cut alike, whatever they carry.
    {"ReplyCutAlike", V4Tcp(V4(192, 168, 1, 1), V4(192, 168, 1, 100), 443, 52344, 0, ACK),
     "*.1:443>*.100:52344       . 0"},
    // Where even the last groups leave no room, TCP keeps its flags and
    // gives up the length.
    {"FlagsWithoutTheLength", V4Tcp(V4(172, 16, 200, 100), V4(172, 16, 200, 254), 65000, 65001, 1460),
     "*.100:65000>*.254:65001    P."},
    // IPv6 keeps the first group, the kind of address, while it can.
    {"Ipv6LinkLocalToMulticast", V6Icmp(V6({0xfe80, 0, 0, 0, 0xb299, 0x28ff, 0xfec8, 0xd646}),
                                        V6({0xff02, 0, 0, 0, 0, 1, 0xffc8, 0xd646}), 135),
     "fe80*d646>ff02*d646 neigh sol"},
    {"Ipv6ShortStaysWhole", V6Icmp(V6({0xfe80, 0, 0, 0, 0, 0, 0, 1}), V6({0xff02, 0, 0, 0, 0, 0, 0, 1}), 134),
     "fe80::1>ff02::1    router adv"},
    {"Ipv6Longest", V6Icmp(V6({0x2001, 0x0db8, 0x1234, 0x5678, 0x9abc, 0xdef0, 0x1234, 0x5678}),
                           V6({0x2001, 0x0db8, 0x1234, 0x5678, 0x9abc, 0xdef0, 0x1234, 0x5679}), 128),
     "2001*5678>2001*5679  echo req"},
};

class AddressCuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(AddressCuts, CutTheLeastTellingGroupsFirst) {
    const CutCase& c = GetParam();
    std::string expected = c.columns;
    EXPECT_EQ(Columns(c.frame), expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, AddressCuts, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<CutCase>& param) { return param.param.name; });

// The gap before the right-hand part is padding: a break fills it with
// underscores, the decode's own blanks stay.
TEST(TcpipBreak, FillsTheGapWithTheSeparator) {
    Bytes frame = V4Tcp(V4(10, 0, 0, 12), V4(10, 0, 0, 1), 23, 1025, 5, SYN | ACK);
    EXPECT_EQ(Columns(frame, kAllCaptured, MARK_BREAK), "*.0.12:23>*.0.1:1025_____S. 5");
    TestPool pool(1, 1514);
    pool.Store(0, Ether(0x0806, Arp(1, kStationB, V4(10, 0, 0, 2), 0, V4(10, 0, 0, 1))), {}, MARK_BREAK);
    EXPECT_EQ(pool.Line(0, Context(DECODE_TCPIP)).substr(kDecodeColumn),
              "who-has *.0.0.1 tell *.0.0.2_  0 00 00.00");
}

// The heading says which way the addresses go, the station addresses
// before it reading destination first; what a frame carries ends under
// the end of "Info".
TEST(TcpipColumnHeader, NamesTheDirectionAndEndsWithTheRightHandPart) {
    const std::string header = BuildColumnHeader(DECODE_TCPIP).text;
    EXPECT_EQ(header, " Num Dest Address DS Src  Address SS TCP/IP Src>Dst           Info Hr Mn Secnd");
    ASSERT_EQ(header.size(), size_t{kSummaryLineWidth});
    TestPool pool(1, 1514);
    pool.Store(0, Ether(0x0800, Ipv4({V4(10, 0, 0, 2), V4(10, 0, 0, 1), 1}, Icmp(8, 0, 0, Filler(8)))));
    std::string line = pool.Line(0, Context(DECODE_TCPIP));
    EXPECT_EQ(line.substr(header.find("TCP/IP"), 9), "10.0.0.2>");
    EXPECT_EQ(line.substr(header.find("Info") - 4, 9), "echo req ");
}

// ---------------------------------------------------------------------------
// Frames cut short: the fixture cuts one frame of every layer at each of
// its header boundaries, and the columns show what is held and tcpdump's
// mark of the header the held bytes end in.

class CutFrame : public ::testing::Test {
protected:
    // 802.1Q tag, IPv4 with a record-route option, TCP with options.
    const Bytes frame = Tagged({{0x8100, 0x0005}},
                               0x0800,
                               Ipv4({V4(10, 0, 0, 2), V4(10, 0, 0, 1), 6, 0, 1, 2, 0, 64, {7, 7, 4, 0, 0, 0, 0, 1}},
                                    Tcp({23, 1025, 1, 2, SYN, 100, 0, {2, 4, 0x05, 0xB4}}, Filler(3))));
};

TEST_F(CutFrame, ShowsWhatIsHeldAndMarksTheCutHeader) {
    struct Cut {
        uint16_t held;
        const char* columns;
    };
    const Cut cuts[] = {
        {13, ""},                                // the type field is not whole
        {14, "vlan[|vlan]"},                     // the tag's control field is not held
        {16, "vlan5[|vlan]"},                    // nor the type inside the tag
        {18, "vlan5 IPv4 [|ip]"},                // the IP header begins
        {37, "vlan5 IPv4 [|ip]"},                // the destination is not whole
        {38, "vlan5 *.0.0.2>*.0.0.1   [|ip]"},  // the addresses, but the option is cut
        {46, "vlan5 *.0.0.2>*.0.0.1  [|tcp]"},  // the TCP header begins
        {50, "vlan5 *.2:23>*.1:1025  [|tcp]"},  // its ports
        {65, "vlan5 *.2:23>*.1:1025  [|tcp]"},  // not its flags
        {66, "vlan5 *.2:23>*.1:1025     S 3"},  // the flags; its options are cut
        {73, "vlan5 *.2:23>*.1:1025     S 3"},  // and the data
    };
    for (const Cut& cut : cuts) {
        std::string expected = cut.columns;
        expected.resize(kDecodeWidth, ' ');
        EXPECT_EQ(Columns(frame, cut.held), expected) << "held " << cut.held;
    }
}

// ---------------------------------------------------------------------------
// Nothing beyond the held bytes shows: the record holds a frame's bytes past
// its captured count (a buffer's earlier contents), and changing them
// changes nothing on the line.

TEST(EveryCapturedLength, NeverShowsTheBytesBeyond) {
    std::vector<NamedFrame> frames = FramesToCut();
    std::vector<NamedFrame> generated = GeneratedFrames();
    frames.insert(frames.end(), generated.begin(), generated.end());
    TestPool pool(1, 1514);
    for (const NamedFrame& c : frames) {
        for (size_t held = 0; held <= c.frame.size(); ++held) {
            Bytes other = c.frame;
            for (size_t i = held; i < other.size(); ++i) other[i] = static_cast<uint8_t>(~other[i]);
            pool.Store(0, c.frame, {}, 0, -1, static_cast<uint16_t>(held));
            std::string line = pool.Line(0, Context(DECODE_TCPIP));
            pool.Store(0, other, {}, 0, -1, static_cast<uint16_t>(held));
            ASSERT_EQ(pool.Line(0, Context(DECODE_TCPIP)), line) << c.name << " held " << held;
        }
    }
}

}  // namespace
