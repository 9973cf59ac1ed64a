// The TCP/IP detail view's lines, without any screen: a frame to the
// character and colour, a table of fields of every layer, the data rows
// beside the dump's, the notices where the held bytes end, and that no
// byte beyond them ever shows.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <tuple>

#include "display/detail_writer.h"
#include "display/hex_dump.h"
#include "display/tcpip_detail.h"
#include "tests/display/detail_fields.h"
#include "tests/display/tcpip_frames.h"

namespace {
using namespace tcpip;

// One buffer serves every test here. Decode fills it and returns a reference to it, so each call
// replaces the result before. A test that needs two results at once must copy the first.
DecodedDetail detail;

// The list is built on the first call and kept, so the reference returned stays valid for the
// whole run. An unknown name records a failure without stopping the test: the caller goes on with
// an empty frame.
const Bytes& Generated(const std::string& name) {
    static const std::vector<NamedFrame> frames = GeneratedFrames();
    for (const NamedFrame& frame : frames)
        if (frame.name == name) return frame.frame;
    ADD_FAILURE() << "no generated frame " << name;
    static const Bytes none;
    return none;
}

// Stores the frame as record 0 of a pool of its own, views that record and decodes it into the
// shared detail. A smaller captured count holds back the frame's tail, which is how the tests
// below cut a frame short.
const DecodedDetail& Decode(const Bytes& frame, uint16_t captured = kAllCaptured,
                            DumpCharset charset = DumpCharset::Ascii) {
    // 1514 bytes is 14 of Ethernet header and 1500 of payload, as long as the longest frame stored
    // here.
    TestPool pool(1, 1514);
    pool.Store(0, frame, {}, 0, -1, captured);
    DecodeTcpipDetail(ViewPoolRecord(0), charset, &detail);
    return detail;
}

// Drops the blanks that fill a line to its width, so expected text can be written without them.
// For a line all of blanks the search gives npos, and npos + 1 wraps to 0, which leaves an empty
// string.
std::string LineText(const DecodedDetail& decoded, uint16_t line) {
    std::string text = decoded.lines[line].text;
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Every line of a SYN with every option, the data rows aside: layers and
// fields in the order they come, wrapped at 76 columns.
TEST(TcpipDetail, ShowsEveryHeaderALayerAtATime) {
    const DecodedDetail& decoded = Decode(Generated("TcpSynEveryOption"));
    const char* const expected[] = {
        "Ethernet  Dst 40:00:00:00:00:01  Src 02:00:00:65:43:21  Type IPv4 (0x0800)",
        "IPv4      Src 10.1.1.20  Dst 10.1.1.10  Version 4  Header 20 bytes (5)",
        "          DS 0x00 (DSCP CS0, ECN Not-ECT)  Length 68  ID 0x1c46 (7238)",
        "          Flags 0x2 DF  Offset 0  TTL 64  Protocol TCP (6)",
        "          Checksum 0x084f (correct)",
        "TCP       Src port 1025  Dst port 80  Seq 168496141  Ack 0",
        "          Header 48 bytes (12)  Flags 0x002 SYN [S]  Window 65535",
        "          Checksum 0x0000  Urgent 0  MSS 1460  NOP  Window scale 7 (x128)",
        "          SACK permitted  Timestamps TSval 1000, TSecr 0",
        "          Option kind 28 (User Timeout), 4 bytes  EOL",
    };
    // An ASSERT, since the loop below indexes the expected lines by the decoded count: with more
    // lines than expected it would run off the array.
    ASSERT_EQ(decoded.count, std::size(expected)) << DetailText(decoded);
    for (uint16_t i = 0; i < decoded.count; ++i) {
        EXPECT_EQ(LineText(decoded, i), expected[i]) << "line " << i;
        // LineText has trimmed the line, so the comparison above can't tell whether it was filled
        // with blanks to the full width. This check can.
        EXPECT_EQ(std::string(decoded.lines[i].text).size(), size_t{kDecodedLineWidth});
    }
    // The title white, each name grey, each value light cyan.
    const DecodedLine& first = decoded.lines[0];
    // One letter for each of the first 40 columns: 10 of title, 4 for "Dst ", 17 for the address,
    // 2 for the gap, 4 for "Src " and 3 of the next address. The gap between two fields keeps the
    // title's colour, and a colour outside the three would show as a question mark.
    std::string colours;
    for (int c = 0; c < 40; ++c) colours += first.attributes[c] == COLOUR_DETAIL_TITLE ? 'T'
                                           : first.attributes[c] == COLOUR_DETAIL_NAME ? 'n'
                                           : first.attributes[c] == COLOUR_DETAIL_VALUE ? 'v' : '?';
    EXPECT_EQ(colours, "TTTTTTTTTTnnnnvvvvvvvvvvvvvvvvvTTnnnnvvv");
}

// ---------------------------------------------------------------------------
// Fields of every layer, read back by their colours.

struct FieldCase {
    // The name of a frame in GeneratedFrames, spelt exactly as there.
    const char* frame;
    // The layer's title as the view shows it. It tells apart fields that share a name, such as the
    // ID of each of two VLAN tags.
    const char* layer;
    // The field's name without its value. Where a field comes more than once in a layer, the case
    // is checked against the first.
    const char* field;
    // The whole value, with any text or number the view adds in brackets.
    const char* value;
};

// The values follow from the bytes in the frame lists. The inner tag of QinQ88A8Tcp is 0x300A: the
// top three bits give priority 1, the next bit DEI 1 and the low twelve ID 10. TcpFinPush is 14 +
// 20 + 20 + 3 = 57 bytes, three short of the 60 of the smallest Ethernet frame, hence its padding.
// The IPX payload is 32 bytes, but the view counts the 46 that follow the Ethernet header, fill
// included.
const FieldCase kFields[] = {
    {"ArpRequest", "Ethernet", "Dst", "ff:ff:ff:ff:ff:ff broadcast"},
    {"Lldp", "Ethernet", "Dst", "01:80:c2:00:00:0e multicast"},
    {"Lldp", "Ethernet", "Type", "802.1 Link Layer Discovery Protocol (LLDP) (0x88cc)"},
    {"QinQ88A8Tcp", "802.1ad", "ID", "100"},
    {"QinQ88A8Tcp", "802.1ad", "Type", "802.1Q Virtual LAN (0x8100)"},
    {"QinQ88A8Tcp", "802.1Q", "Priority", "1"},
    {"QinQ88A8Tcp", "802.1Q", "DEI", "1"},
    {"QinQ88A8Tcp", "802.1Q", "ID", "10"},
    {"QinQ9100Arp", "Q-in-Q", "ID", "200"},
    {"SnapIpv4", "802.2", "DSAP", "0xaa SNAP"},
    {"SnapIpv4", "802.2", "Control", "0x03 UI"},
    {"SnapIpv4", "SNAP", "Type", "IPv4 (0x0800)"},
    {"Ipv4Options", "IPv4", "Header", "40 bytes (10)"},
    {"Ipv4Options", "IPv4", "Option", "Record Route (7), 11 bytes"},
    {"Ipv4TimestampOption", "IPv4", "Option", "Time Stamp (68), 12 bytes"},
    {"Ipv4DscpEfAndCe", "IPv4", "DS", "0xbb (DSCP EF, ECN CE)"},
    {"Ipv4BadChecksum", "IPv4", "Checksum", "0x5202 (incorrect, should be 0x0858)"},
    {"Ipv4FirstFragment", "IPv4", "Flags", "0x1 MF"},
    {"Ipv4MiddleFragment", "IPv4", "Offset", "1480"},
    {"Ipv4MiddleFragment", "Fragment", "Length", "48 bytes"},
    {"Ipv4Igmp", "IPv4", "TTL", "1"},
    {"Ipv4Gre", "IPv4", "Protocol", "Generic Routing Encapsulation (47)"},
    {"Ipv4UnknownProtocol", "IPv4", "Protocol", "240"},
    {"Ipv6Udp", "IPv6", "Src", "fe80::200:ff:fe11:2233"},
    {"Ipv6Udp", "IPv6", "Class", "0xb8 (DSCP EF, ECN Not-ECT)"},
    {"Ipv6Udp", "IPv6", "Flow", "0xabcde"},
    {"Ipv6Udp", "IPv6", "Hop limit", "1"},
    {"Ipv6ExtensionHeaders", "HopOpts", "Option", "Router Alert (5), 4 bytes"},
    {"Ipv6ExtensionHeaders", "DstOpts", "Next", "Routing Header for IPv6 (43)"},
    {"Ipv6ExtensionHeaders", "Routing", "Segments left", "1"},
    {"Ipv6LaterFragment", "Fragment", "Offset", "1448"},
    {"Ipv6LaterFragment", "Fragment", "ID", "0xdeadbeef"},
    {"Ipv6FirstFragment", "Fragment", "More", "yes"},
    {"Ipv6Authentication", "AH", "SPI", "0x00000100"},
    {"ArpReply", "ARP", "Opcode", "reply (2)"},
    {"ArpReply", "ARP", "Sender MAC", "40:00:00:00:00:01"},
    {"ArpReply", "ARP", "Target IP", "10.1.1.20"},
    {"RarpRequest", "RARP", "Opcode", "reverse request (3)"},
    {"IcmpEchoRequest", "ICMP", "Type", "Echo (ping) request (8)"},
    {"IcmpEchoRequest", "ICMP", "ID", "0x1a2b (6699)"},
    {"IcmpEchoRequest", "ICMP", "Sequence", "1"},
    {"IcmpPortUnreachable", "ICMP", "Code", "Port unreachable (3)"},
    {"IcmpNeedFragment", "ICMP", "MTU", "1400"},
    {"IcmpRedirect", "ICMP", "Gateway", "10.1.1.1"},
    {"Icmpv6NeighborSolicitation", "ICMPv6", "Target", "fe80::1"},
    {"Icmpv6NeighborSolicitation", "ICMPv6", "Source link-layer address", "02:00:00:65:43:21"},
    {"Icmpv6NeighborAdvertisement", "ICMPv6", "Flags", "0xe0000000 R S O"},
    {"Icmpv6RouterAdvertisement", "ICMPv6", "Lifetime", "1800"},
    {"Icmpv6RouterAdvertisement", "ICMPv6", "MTU", "1500"},
    {"Icmpv6RouterAdvertisement", "ICMPv6", "Prefix information", "2001:db8:1::20/64"},
    {"Icmpv6Redirect", "ICMPv6", "Destination", "2001:db8:1::a"},
    {"Icmpv6PacketTooBig", "ICMPv6", "MTU", "1280"},
    {"Mldv2ReportAfterHopByHop", "ICMPv6", "Records", "1"},
    {"TcpAckSackBlocks", "TCP", "SACK", "4096-8192"},
    {"TcpAckSackBlocks", "TCP", "Timestamps", "TSval 1001, TSecr 4000"},
    {"TcpOtherOptions", "TCP", "Option", "kind 30 (Multipath TCP), 12 bytes"},
    {"TcpEveryFlag", "TCP", "Flags", "0x1ff FIN, SYN, RST, PSH, ACK, URG, ECE, CWR, AE [FSRP.UEWe]"},
    {"TcpEveryFlag", "TCP", "Urgent", "5"},
    {"TcpNoFlags", "TCP", "Flags", "0x000 [none]"},
    {"TcpFinPush", "TCP", "Seq", "4294967280"},
    {"Ipv4Options", "UDP", "Checksum", "0x0000 (none)"},
    {"Ipv4FirstFragment", "UDP", "Length", "1208"},
    {"TcpFinPush", "Padding", "Length", "3 bytes"},
    {"IpxEthernetII", "IPX", "Length", "46 bytes"},
};

// Gives each row of the table a test of its own, so one wrong field doesn't hide the rest.
class DetailFields : public ::testing::TestWithParam<FieldCase> {};

// Goes from frame to layer to field, and stops at the first step that finds nothing, because the
// next would follow a null pointer. Each failure prints the whole detail.
TEST_P(DetailFields, NameAndValueEachField) {
    const FieldCase& c = GetParam();
    const DecodedDetail& decoded = Decode(Generated(c.frame));
    ReadDetail read = ReadDecodedDetail(decoded);
    const DetailLayer* layer = read.Layer(c.layer);
    ASSERT_NE(layer, nullptr) << DetailText(decoded);
    const std::string* value = FieldValue(*layer, c.field);
    ASSERT_NE(value, nullptr) << DetailText(decoded);
    EXPECT_EQ(*value, c.value) << DetailText(decoded);
    // These frames are held whole and well formed, a wrong checksum aside, so none may bring a
    // notice.
    EXPECT_TRUE(read.notices.empty()) << DetailText(decoded);
}

// The table is read at the start of the run, when the tests are registered; the frames themselves
// are built when a test first asks for one.
INSTANTIATE_TEST_SUITE_P(Layers, DetailFields, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<FieldCase>& param) {
                             // Test names may hold only letters, digits and underscores, so the
                             // blanks and hyphens of the field names are replaced.
                             std::string name = std::string(param.param.frame) + "_" + param.param.field;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             // The index keeps names unique, as the framework requires:
                             // QinQ88A8Tcp has an ID in both its tags, which become
                             // QinQ88A8Tcp_ID_3 and QinQ88A8Tcp_ID_7.
                             return name + "_" + std::to_string(param.index);
                         });

// Each SACK block, each option in its order.
TEST(TcpipDetail, ListsRepeatedFieldsInTheirOrder) {
    ReadDetail read = ReadDecodedDetail(Decode(Generated("TcpAckSackBlocks")));
    ASSERT_NE(read.Layer("TCP"), nullptr);
    // The option is 18 bytes, two of kind and length and two blocks of eight: 0x1000 to 0x2000,
    // then 0x3000 to 0x4000.
    EXPECT_EQ(FieldValues(*read.Layer("TCP"), "SACK"), (std::vector<std::string>{"4096-8192", "12288-16384"}));
    // Two NOPs come before the SACK option and two before the time stamps. Each is a field of its
    // own.
    EXPECT_EQ(FieldValues(*read.Layer("TCP"), "NOP").size(), 4u);
    read = ReadDecodedDetail(Decode(Generated("Ipv4Options")));
    // Four zero bytes follow the Router Alert. The first is the end of the list and the other
    // three fill the header to 40 bytes, so they must not be listed as further options.
    EXPECT_EQ(FieldValues(*read.Layer("IPv4"), "Option"),
              (std::vector<std::string>{"Record Route (7), 11 bytes", "No Operation (1)", "Router Alert (148), 4 bytes",
                                        "End of Options List (0)"}));
}

// ---------------------------------------------------------------------------
// The data: the dump's rows of hex and characters, in the set asked for.

TEST(TcpipDetail, ShowsTheDataInTheDumpsRows) {
    // 22 bytes of data make one full row and one of six bytes. The five bytes from 0xC8 are
    // "Hello" in EBCDIC and lie outside ASCII, so the last row shows which set was used. The frame
    // is 14 + 20 + 8 + 22 = 64 bytes, long enough to need no padding after the data.
    Bytes frame = Ether(0x0800, Ipv4({V4(10, 0, 0, 2), V4(10, 0, 0, 1), 17},
                                     Udp(1, 2, Join({Filler(16), {0xC8, 0x85, 0x93, 0x93, 0x96, 0x7F}}))));
    for (DumpCharset charset : {DumpCharset::Ascii, DumpCharset::Ebcdic}) {
        const DecodedDetail& decoded = Decode(frame, kAllCaptured, charset);
        uint16_t data = 0;
        while (data < decoded.count && LineText(decoded, data).rfind("Data", 0) != 0) ++data;
        // The title and two rows must be the last three lines. If no line starts with "Data", the
        // search ends at the count and this fails before a line is read by that index.
        ASSERT_EQ(data + 3, decoded.count) << DetailText(decoded);
        EXPECT_EQ(LineText(decoded, data), "Data      Length 22 bytes");
        // The data starts at byte 42, after 14 bytes of Ethernet, 20 of IPv4 and 8 of UDP.
        DumpSource source{frame.data() + 42, 22};
        for (uint32_t row = 0; row < 2; ++row) {
            // One byte longer than the column and zeroed, so what the dump's functions write ends
            // as a string.
            char hex[kDumpHexWidth + 1] = {};
            char characters[kDumpCharsWidth + 1] = {};
            PutDumpHex(hex, source, 16 * row);
            PutDumpCharacters(characters, source, 16 * row, charset);
            char offset[16];
            // Eight columns: three blanks, three hex digits and two blanks. The second row's
            // offset, 16, shows as 010 and counts from the start of the data, not of the frame.
            std::snprintf(offset, sizeof offset, "   %03X  ", 16 * row);
            std::string want = std::string(offset) + hex + "  " + characters;
            // The expected line is put together from the dump's own functions, so the two views
            // can't drift apart unnoticed. It must not be longer than the line width, or the
            // subtraction would wrap to a huge count.
            EXPECT_EQ(std::string(decoded.lines[data + 1 + row].text), want + std::string(kDecodedLineWidth - want.size(), ' '));
            EXPECT_EQ(decoded.lines[data + 1 + row].attributes[0], COLOUR_DUMP_OFFSET);
            EXPECT_EQ(decoded.lines[data + 1 + row].attributes[kDetailHexColumn], COLOUR_DUMP);
        }
        // The characters start at column 58, after the offset, the hex and two blanks.
        EXPECT_EQ(LineText(decoded, data + 2).substr(58), charset == DumpCharset::Ascii ? "......" : "Hello.");
    }
}

// A full frame's data, every row of it, within the lines a detail holds.
TEST(TcpipDetail, AFullFrameKeepsEveryRowOfItsData) {
    // 14 + 20 + 20 + 1460 = 1514 bytes, exactly the size of the record that Decode stores.
    Bytes frame = Ether(0x0800, Ipv4({V4(10, 0, 0, 2), V4(10, 0, 0, 1), 6}, Tcp({20, 1025, 1, 2, ACK}, Filler(1460))));
    ASSERT_EQ(frame.size(), 1514u);
    ReadDetail read = ReadDecodedDetail(Decode(frame));
    ASSERT_NE(read.Layer("Data"), nullptr);
    // Rounds up: 1460 bytes are 91 full rows and one of four bytes, so 92.
    EXPECT_EQ(read.Layer("Data")->dataRows, (1460 + 15) / 16);
    // Reads the shared detail directly, still as the Decode above left it. The last of 92 rows
    // starts at 91 * 16 = 1456, which is 0x5B0.
    EXPECT_EQ(LineText(detail, static_cast<uint16_t>(detail.count - 1)).substr(0, 6), "   5B0");
}

// ---------------------------------------------------------------------------
// Frames cut short: the fixture's frame of every layer cut at each of its
// header boundaries; the view shows what is held, then says where the held
// bytes end.

class CutDetail : public ::testing::Test {
protected:
    // The cuts below depend on this layout: Ethernet from byte 0, the tags from 14 and 18, IPv6
    // from 22, the hop-by-hop options from 62, TCP from 70 with 24 bytes of header, and 20 bytes
    // of data from 94 to 113. A change to any part moves the offsets after it.
    const Bytes frame =
        Tagged({{0x88A8, 0x0064}, {0x8100, 0x0005}}, 0x86DD,
               Ipv6({V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 2}), V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), 0},
                    Join({Ipv6Options(6, {5, 2, 0, 0}), Tcp({23, 1025, 1, 2, SYN, 100, 0, {2, 4, 0x05, 0xB4}}, Filler(20))})));
};

TEST_F(CutDetail, SaysWhereTheHeldBytesEnd) {
    struct Cut {
        // How many bytes from the start of the frame are stored.
        uint16_t held;
        const char* lastLayer;  // the title of the last layer shown
        // The full text of the one notice expected.
        const char* notice;
    };
    // A cut exactly at a boundary still shows the next layer's title, since the header before has
    // named it: at 22 no byte of IPv6 is held, at 70 none of TCP. At 92 the fixed TCP header is
    // whole but its options lack two bytes. At 100 all headers are whole and 100 - 94 = 6 bytes of
    // data are left.
    const Cut cuts[] = {
        {0, "Ethernet", "The held bytes end at frame byte 0, in the Ethernet header"},
        {12, "Ethernet", "The held bytes end at frame byte 12, in the Ethernet header"},
        {15, "802.1ad", "The held bytes end at frame byte 15, in the VLAN tag header"},
        {20, "802.1Q", "The held bytes end at frame byte 20, in the VLAN tag header"},
        {22, "IPv6", "The held bytes end at frame byte 22, in the IPv6 header"},
        {61, "IPv6", "The held bytes end at frame byte 61, in the IPv6 header"},
        {63, "HopOpts", "The held bytes end at frame byte 63, in the HopOpts header"},
        {70, "TCP", "The held bytes end at frame byte 70, in the TCP header"},
        {92, "TCP", "The held bytes end at frame byte 92, in the TCP header"},
        {100, "Data", "The held bytes end at frame byte 100: 6 of the 20 bytes are held"},
    };
    for (const Cut& cut : cuts) {
        const DecodedDetail& decoded = Decode(frame, cut.held);
        ReadDetail read = ReadDecodedDetail(decoded);
        // An ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(read.layers.empty()) << "held " << cut.held;
        EXPECT_EQ(read.layers.back().title, cut.lastLayer) << "held " << cut.held << "\n" << DetailText(decoded);
        // Compares the whole list, so a second notice fails as well as a wrong one.
        EXPECT_EQ(read.notices, std::vector<std::string>{cut.notice}) << "held " << cut.held << "\n" << DetailText(decoded);
        EXPECT_EQ(decoded.lines[decoded.count - 1].attributes[0], COLOUR_DETAIL_NOTICE) << "the notice comes last";
    }
    // The ports are held before the rest of the header: they show.
    ReadDetail read = ReadDecodedDetail(Decode(frame, 82));
    EXPECT_EQ(*FieldValue(*read.Layer("TCP"), "Dst port"), "1025");
    // With 82 bytes held, 12 of the TCP header are there, the sequence number among them. The view
    // still shows just the ports until the 20 fixed bytes are complete.
    EXPECT_EQ(FieldValue(*read.Layer("TCP"), "Seq"), nullptr);
    // Whole, the frame has no notice.
    EXPECT_TRUE(ReadDecodedDetail(Decode(frame)).notices.empty());
}

// An IPv4 header length below 20 stops the decode with a notice, as a
// header of more than eight extension headers stops the walk.
TEST(TcpipDetail, SaysWhyItStopsAtADamagedHeader) {
    // A copy: Generated returns its kept frame, which other tests use.
    Bytes damaged = Generated("IcmpEchoRequest");
    // Byte 14 is the first of the IPv4 header. 0x44 keeps version 4 but gives a length of 4 words,
    // 16 bytes.
    damaged[14] = 0x44;
    ReadDetail read = ReadDecodedDetail(Decode(damaged));
    EXPECT_EQ(read.notices, std::vector<std::string>{"The header length, 16 bytes, is less than 20: nothing above it is decoded"});
    EXPECT_EQ(read.layers.back().title, "IPv4");
    Bytes chain;
    // Nine destination options headers of eight bytes each. The first eight name another (60) as
    // next and the last names none (59), so the chain is well formed and it is the limit of eight
    // that stops the walk.
    for (int i = 0; i < 9; ++i) chain = Join({chain, Ipv6Options(i < 8 ? 60 : 59, {})});
    Bytes frame = Ether(0x86DD, Ipv6({V6({0xfe80, 0, 0, 0, 0, 0, 0, 1}), V6({0xfe80, 0, 0, 0, 0, 0, 0, 2}), 60}, chain));
    read = ReadDecodedDetail(Decode(frame));
    EXPECT_EQ(read.notices, std::vector<std::string>{"More than 8 extension headers: the rest is not decoded"});
    // Counts layers with a Next field. A tenth would mean the ninth extension header was walked
    // after all.
    int walked = 0;
    for (const DetailLayer& layer : read.layers) walked += FieldValue(layer, "Next") != nullptr;
    EXPECT_EQ(walked, 9) << "the IPv6 header and eight extension headers";
}

// ---------------------------------------------------------------------------
// Nothing beyond the held bytes shows in the detail either.

bool SameDetail(const DecodedDetail& a, const DecodedDetail& b) {
    // Checked first, so that the loop may index both details by one count.
    if (a.count != b.count) return false;
    // The colours are compared across the whole width, blanks included, since a byte could show
    // through a colour as well as through its text.
    for (uint16_t i = 0; i < a.count; ++i)
        if (std::string(a.lines[i].text) != b.lines[i].text ||
            !std::equal(a.lines[i].attributes, a.lines[i].attributes + kDecodedLineWidth, b.lines[i].attributes))
            return false;
    return true;
}

// Decodes each frame twice at every length from nothing to whole: once as it is and once with
// every byte beyond the held ones changed. A difference between the two details means that a byte
// not held had an effect.
TEST(EveryCapturedLength, NeverShowsTheBytesBeyondInTheDetail) {
    std::vector<NamedFrame> frames = FramesToCut();
    std::vector<NamedFrame> generated = GeneratedFrames();
    frames.insert(frames.end(), generated.begin(), generated.end());
    // A copy is needed here: Decode returns the shared detail, and two references would compare
    // the second result with itself.
    static DecodedDetail first;
    for (const NamedFrame& c : frames) {
        for (size_t held = 0; held <= c.frame.size(); ++held) {
            Bytes other = c.frame;
            // Inverting changes every bit, so no byte beyond the cut keeps its value by chance, as
            // it could with a fixed fill.
            for (size_t i = held; i < other.size(); ++i) other[i] = static_cast<uint8_t>(~other[i]);
            first = Decode(c.frame, static_cast<uint16_t>(held));
            const DecodedDetail& second = Decode(other, static_cast<uint16_t>(held));
            // Stops at the first difference and names the frame and length, which is enough to
            // repeat the case.
            ASSERT_TRUE(SameDetail(first, second)) << c.name << " held " << held << "\n" << DetailText(first)
                                                   << "\n" << DetailText(second);
            // The first detail has the same count by now, so checking one covers both.
            ASSERT_LE(second.count, kMaxDecodedLines);
        }
    }
}

}  // namespace
