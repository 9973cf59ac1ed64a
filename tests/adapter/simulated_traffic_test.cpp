// The simulated segment's traffic: the same seed gives the same stream,
// every kind of frame the decode tells apart turns up, and the frames are
// what they claim to be (lengths, 802.3 and 0x80D5 layouts, IPv4 and
// transport checksums, LLC sequence numbers, wire timing).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "adapter/simulated/traffic.h"
#include "adapter/simulated/traffic_build.h"
#include "filters/frame_kind.h"
#include "filters/llc_commands.h"

namespace {

// Generates one long stream from the default seed, reduces each frame to a set of decoded facts,
// and checks both against what the protocols require. Stream and StreamFacts are built on first
// use and shared by the tests, with index i meaning the same frame in both. One parameterized
// suite asks that each listed kind of frame occurs at least once; the other tests walk the stream
// checking layouts, checksums, sequence numbers and timing. The length is a balance: rare kinds
// must turn up within it, and the minimum counts in the tests depend on it.
constexpr size_t kStreamLength = 10000;

// What the tests read off one frame, through the program's own frame-kind
// rule on a record laid out as the pool keeps it.
struct Facts {
    FrameKind kind;
    bool llc;  // 802.3 or 0x80D5: an 802.2 header
    // An index into the frame's own bytes, not into the pool record. It has meaning just where
    // `llc` is true.
    size_t llcAt;
    uint8_t dsap, ssap, c1, c2;
    bool response, pollFinal;
    std::string label;  // the LLC command's name, "S?" or "U?" for undefined formats
    bool fromTester;
};

// The classifier expects a record header before the frame, so the bytes are shifted up by
// kRecordHeader and the header is left zero.
std::vector<uint8_t> Record(const SimulatedFrame& frame) {
    std::vector<uint8_t> record(kRecordHeader + frame.length, 0);
    std::memcpy(record.data() + kRecordHeader, frame.bytes, frame.length);
    return record;
}

// The first matching table entry wins, so the table's order matters where masks overlap. With no
// match, low bits 01 mean a supervisory format: 0x0D gives "S?", while 0x13, a UI with the poll
// bit, gives "U?".
std::string Label(uint8_t c1) {
    for (const LlcCommand& command : llcCommands) {
        if (!command.typedFrame && (c1 & command.mask) == command.value) return command.shownAs;
    }
    return (c1 & 3) == 1 ? "S?" : "U?";
}

// Looks at the source address, bytes 6 to 11. Cases about natural link traffic use this to leave
// out frames the tester stations send.
bool FromTester(const SimulatedFrame& frame) {
    return std::memcmp(frame.bytes + 6, stations[kTester].mac, 6) == 0 ||
           std::memcmp(frame.bytes + 6, stations[kTesterPeer].mac, 6) == 0;
}

Facts Read(const SimulatedFrame& frame) {
    std::vector<uint8_t> record = Record(frame);
    FrameClass frameClass = ClassifyFrame(record.data(), frame.length);
    Facts facts{};
    facts.kind = frameClass.kind;
    facts.llc = frameClass.kind != FrameKind::Typed;
    // kDsapOffset counts from the start of the record, so the header is taken off again. The shift
    // allows for the longer 0x80D5 layout: 14 bytes of Ethernet header, 2 of length and 1 of
    // padding put the DSAP at 17.
    facts.llcAt = kDsapOffset - kRecordHeader + frameClass.shift;
    facts.fromTester = FromTester(frame);
    // A typed frame keeps zero fields and an empty label, so predicates must test `llc` before
    // trusting them.
    if (!facts.llc) return facts;
    facts.dsap = frame.bytes[facts.llcAt];
    facts.ssap = frame.bytes[facts.llcAt + 1];
    facts.c1 = frame.bytes[facts.llcAt + 2];
    facts.c2 = frame.bytes[facts.llcAt + 3];
    // The low bit of the SSAP marks a response and is not part of the address, which is why SAP
    // comparisons elsewhere mask with 0xFE.
    facts.response = facts.ssap & 1;
    facts.label = Label(facts.c1);
    bool unnumbered = (facts.c1 & 3) == 3;
    facts.pollFinal = unnumbered ? (facts.c1 & 0x10) != 0 : (facts.c2 & 1) != 0;
    return facts;
}

// Network byte order, high byte first.
uint16_t Field16(const SimulatedFrame& frame, size_t at) {
    return static_cast<uint16_t>(frame.bytes[at] << 8 | frame.bytes[at + 1]);
}

// Microseconds on a 10 Mbit/s Ethernet, rounded up: the frame plus 12 bytes of preamble and check
// sequence, then the 96-bit gap, at 10 bits a microsecond. A frame of 60 bytes takes 672 bits, so
// 68; one of 1514 takes 12304 bits, so 1231.
uint32_t WireTime(uint16_t length) { return ((length + 12u) * 8 + 96 + 9) / 10; }

// The stream from the default seed, generated once for the whole suite.
const std::vector<SimulatedFrame>& Stream() {
    // Built once, on the first call; the reference stays good for the rest of the program.
    static const std::vector<SimulatedFrame> stream = [] {
        std::vector<SimulatedFrame> frames(kStreamLength);
        SimulatedTraffic traffic;
        InitSimulatedTraffic(&traffic, kSimulatedDefaultSeed);
        for (SimulatedFrame& frame : frames) NextSimulatedFrame(&traffic, &frame);
        return frames;
    }();
    return stream;
}

const std::vector<Facts>& StreamFacts() {
    static const std::vector<Facts> facts = [] {
        std::vector<Facts> all;
        // Kept in stream order, which is what lets tests pair the two vectors by index.
        for (const SimulatedFrame& frame : Stream()) all.push_back(Read(frame));
        return all;
    }();
    return facts;
}

// Bytes past `length` are left out of the comparison, as they are not part of the frame.
bool SameFrame(const SimulatedFrame& a, const SimulatedFrame& b) {
    return a.microseconds == b.microseconds && a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}

TEST(SimulatedTraffic, SameSeedSameStreamOtherSeedAnother) {
    SimulatedTraffic again;
    SimulatedTraffic other;
    InitSimulatedTraffic(&again, kSimulatedDefaultSeed);
    InitSimulatedTraffic(&other, kSimulatedDefaultSeed + 1);
    SimulatedFrame frame;
    SimulatedFrame otherFrame;
    size_t differences = 0;
    for (size_t i = 0; i < 3000; ++i) {
        NextSimulatedFrame(&again, &frame);
        ASSERT_TRUE(SameFrame(frame, Stream()[i])) << "frame " << i;
        NextSimulatedFrame(&other, &otherFrame);
        if (!SameFrame(otherFrame, Stream()[i])) ++differences;
    }
    // Up to 99 chance matches are allowed, since two seeds may still produce an equal frame at the
    // same time.
    EXPECT_GT(differences, 2900u);
    // Starting again from the seed in a used state replays the stream.
    InitSimulatedTraffic(&again, kSimulatedDefaultSeed);
    NextSimulatedFrame(&again, &frame);
    EXPECT_TRUE(SameFrame(frame, Stream()[0]));
}

// --- every kind the decode tells apart occurs ---

struct KindCase {
    // The case is passed to its own predicate, so one function can serve many cases. Each
    // predicate reads `label` its own way: a command name, a leading digit, a hexadecimal type or
    // a decimal length.
    std::string name;
    bool (*matches)(const SimulatedFrame&, const Facts&, const KindCase&);
    std::string label;  // for the LLC cases
    bool response, pollFinal;
};

bool LlcKind(const SimulatedFrame&, const Facts& f, const KindCase& c) {
    return f.llc && f.label == c.label && f.response == c.response && f.pollFinal == c.pollFinal;
}

// Frames between the link stations themselves, not the tester's sweep.
bool LinkKind(const SimulatedFrame& frame, const Facts& f, const KindCase& c) {
    return LlcKind(frame, f, c) && f.dsap == kSnaSap && !f.fromTester;
}

bool ProbeKind(const SimulatedFrame& frame, const Facts& f, const KindCase& c) {
    // The null SAP may stand on either side. The response bit is masked off the SSAP first, or a
    // response from the null SAP would be missed.
    return LlcKind(frame, f, c) && (f.dsap == kNullSap || (f.ssap & 0xFE) == kNullSap) && !f.fromTester;
}

bool NetBiosUi(const SimulatedFrame&, const Facts& f, const KindCase& c) {
    // Compares the raw control byte because Label does not call 0x13 a UI.
    return f.llc && f.dsap == kNetBiosSap && f.c1 == (c.pollFinal ? 0x13 : 0x03);
}

bool RunningNumbers(const SimulatedFrame&, const Facts& f, const KindCase&) {
    // Shifting off the low bit leaves Ns and Nr. Both must reach 10, for instance c1 0x14 and c2
    // 0x14, which shows a link that has carried data both ways for a while.
    return f.llc && f.label == "I" && !f.fromTester && (f.c1 >> 1) >= 10 && (f.c2 >> 1) >= 10;
}

uint8_t ThByte(const SimulatedFrame& frame, const Facts& f, size_t i) { return frame.bytes[f.llcAt + 4 + i]; }

bool Dix80D5(const SimulatedFrame&, const Facts& f, const KindCase&) { return f.kind == FrameKind::Dix80D5; }

bool SnaLowAddresses(const SimulatedFrame& frame, const Facts& f, const KindCase&) {
    // Bytes 2 and 3 of the transmission header are the destination and origin address fields, DAF
    // and OAF. This case wants both low; the next is satisfied by either one being high.
    return f.kind == FrameKind::Dix80D5 && ThByte(frame, f, 2) < 0x10 && ThByte(frame, f, 3) < 0x10;
}

bool SnaHighAddress(const SimulatedFrame& frame, const Facts& f, const KindCase&) {
    return f.kind == FrameKind::Dix80D5 && (ThByte(frame, f, 2) >= 0x10 || ThByte(frame, f, 3) >= 0x10);
}

// The mapping field's value is the case's label digit.
bool SnaMapping(const SimulatedFrame& frame, const Facts& f, const KindCase& c) {
    // The shift binds before the mask, so this takes bits 2 and 3: 0x2E gives 3, a whole message.
    return f.llc && f.label == "I" && !f.fromTester && (ThByte(frame, f, 0) >> 2 & 3) == c.label[0] - '0';
}

bool SnaFlag(const SimulatedFrame& frame, const Facts& f, const KindCase& c) {
    // EFI is bit 0x01 of the first header byte and ODAI is bit 0x02.
    return f.llc && f.label == "I" && !f.fromTester && (ThByte(frame, f, 0) & (c.label == "EFI" ? 1 : 2));
}

bool Ieee8023Sna(const SimulatedFrame&, const Facts& f, const KindCase&) {
    return f.kind == FrameKind::Ieee8023 && f.dsap == kSnaSap && f.label == "I" && !f.fromTester;
}

bool Ipv4(const SimulatedFrame& frame, const Facts& f, const KindCase& c) {
    // Byte 23 is the protocol field, 9 bytes into an IP header that starts at 14: 6 for TCP, 17
    // for UDP.
    return !f.llc && Field16(frame, 12) == 0x0800 && frame.bytes[23] == (c.label == "TCP" ? 6 : 17);
}

bool TypedAs(const SimulatedFrame& frame, const Facts& f, const KindCase& c) {
    // The label is read as hexadecimal, so "0806" is 0x0806.
    return !f.llc && Field16(frame, 12) == std::stoi(c.label, nullptr, 16);
}

bool Broadcast(const SimulatedFrame& frame, const Facts&, const KindCase&) {
    return std::all_of(frame.bytes, frame.bytes + 6, [](uint8_t b) { return b == 0xFF; });
}

bool Multicast(const SimulatedFrame& frame, const Facts& f, const KindCase& c) {
    // The low bit of the first address byte marks a group address. Broadcast sets it too and is
    // excluded, so it cannot satisfy a multicast case.
    return (frame.bytes[0] & 1) && !Broadcast(frame, f, c) && f.llc == (c.label == "LLC");
}

bool LengthIs(const SimulatedFrame& frame, const Facts&, const KindCase& c) {
    return frame.length == std::stoi(c.label);
}

// Crossed below with command or response and with poll/final. Fifteen labels give 60 combinations,
// less the two for UI with the poll bit: 58 cases.
const char* const kAllLabels[] = {"I", "RR", "RNR", "REJ", "S?", "UI", "SIM", "DM",
                                  "DISC", "UA", "SABME", "FRMR", "XID", "TEST", "U?"};

std::vector<KindCase> KindCases() {
    std::vector<KindCase> cases;
    for (const char* label : kAllLabels) {
        for (int response = 0; response < 2; ++response) {
            for (int pf = 0; pf < 2; ++pf) {
                if (std::string(label) == "UI" && pf) continue;  // UI with the poll bit is an undefined U format
                cases.push_back({std::string(label) + (response ? " rsp" : " cmd") + (pf ? " pf" : ""), LlcKind,
                                 label, response != 0, pf != 0});
            }
        }
    }
    struct Natural {
        const char* label;
        bool response, pollFinal;
    };
    // Unlike the sweep above, which accepts any sender, these must come from stations other than
    // the tester's. The list is picked by hand instead of crossed, so a combination absent here is
    // not demanded of the links.
    const Natural linkFrames[] = {{"SABME", false, true}, {"UA", true, true},  {"DM", true, true},
                                  {"I", false, false},    {"I", false, true},  {"I", true, true},
                                  {"RR", false, true},    {"RR", true, false}, {"RR", true, true},
                                  {"RNR", true, false},   {"RNR", true, true}, {"REJ", true, false},
                                  {"REJ", true, true},    {"DISC", false, true}, {"FRMR", true, true}};
    for (const Natural& n : linkFrames) {
        cases.push_back({std::string("link ") + n.label + (n.response ? " rsp" : " cmd") + (n.pollFinal ? " pf" : ""),
                         LinkKind, n.label, n.response, n.pollFinal});
    }
    for (const char* label : {"TEST", "XID"}) {
        for (int pf = 0; pf < 2; ++pf) {
            for (int response = 0; response < 2; ++response) {
                cases.push_back({std::string("probe ") + label + (response ? " rsp" : " cmd") + (pf ? " pf" : ""),
                                 ProbeKind, label, response != 0, pf != 0});
            }
        }
    }
    cases.push_back({"probe SIM cmd pf", ProbeKind, "SIM", false, true});
    cases.push_back({"NetBIOS UI", NetBiosUi, "", false, false});
    cases.push_back({"NetBIOS UI with poll", NetBiosUi, "", false, true});
    cases.push_back({"I frames with running numbers", RunningNumbers, "", false, false});
    cases.push_back({"0x80D5", Dix80D5, "", false, false});
    cases.push_back({"0x80D5 DAF and OAF below 0x10", SnaLowAddresses, "", false, false});
    cases.push_back({"0x80D5 DAF or OAF above 0x0F", SnaHighAddress, "", false, false});
    cases.push_back({"802.3 SNA I frame", Ieee8023Sna, "", false, false});
    // SnaMapping reads the leading digit as the field's value; the word after it is for the test's
    // name.
    const char* const mappings[] = {"0 middle", "1 last", "2 first", "3 whole"};
    for (const char* mapping : mappings) {
        cases.push_back({std::string("mapping ") + mapping, SnaMapping, mapping, false, false});
    }
    cases.push_back({"ODAI", SnaFlag, "ODAI", false, false});
    cases.push_back({"EFI", SnaFlag, "EFI", false, false});
    cases.push_back({"IPv4 TCP", Ipv4, "TCP", false, false});
    cases.push_back({"IPv4 UDP", Ipv4, "UDP", false, false});
    cases.push_back({"ARP", TypedAs, "0806", false, false});
    cases.push_back({"IPX", TypedAs, "8137", false, false});
    cases.push_back({"broadcast", Broadcast, "", false, false});
    cases.push_back({"typed multicast", Multicast, "typed", false, false});
    cases.push_back({"802.2 multicast", Multicast, "LLC", false, false});
    cases.push_back({"length 60", LengthIs, "60", false, false});
    cases.push_back({"length 1514", LengthIs, "1514", false, false});
    return cases;
}

class FrameKindOccurs : public ::testing::TestWithParam<KindCase> {};

// One match is enough. A change to the generator that makes a kind rarer can fail here although
// the kind still exists, if none falls within the stream.
TEST_P(FrameKindOccurs, InTheDefaultStream) {
    size_t count = 0;
    for (size_t i = 0; i < Stream().size(); ++i) {
        if (GetParam().matches(Stream()[i], StreamFacts()[i], GetParam())) ++count;
    }
    EXPECT_GT(count, 0u) << GetParam().name << " never occurs in " << kStreamLength << " frames";
}

// GoogleTest accepts letters, digits and underscores in these names and wants them unique. "S? cmd
// pf" becomes "SUndefined_cmd_pf"; a new case must still differ from the others after this
// mapping.
std::string CaseName(const ::testing::TestParamInfo<KindCase>& info) {
    std::string name;
    for (char c : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (c == '?') name += "Undefined";
        else name += '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameKindOccurs, ::testing::ValuesIn(KindCases()), CaseName);

// --- the frames are what they claim to be ---

TEST(SimulatedTraffic, LengthsAndLengthFields) {
    for (size_t i = 0; i < Stream().size(); ++i) {
        const SimulatedFrame& frame = Stream()[i];
        ASSERT_GE(frame.length, 60) << "frame " << i;
        ASSERT_LE(frame.length, 1514) << "frame " << i;
        const Facts& f = StreamFacts()[i];
        // In other kinds bytes 12 and 13 hold a type, not a length.
        if (f.kind != FrameKind::Ieee8023) continue;
        uint16_t field = Field16(frame, 12);
        // The length counts the data; only a short frame has padding after it.
        EXPECT_LE(14u + field, frame.length) << "frame " << i;
        // A length field of 3 in a 60-byte frame means 17 bytes in use and 43 of padding. Above
        // the minimum size there is no padding, so the sum must be exact.
        if (frame.length > 60) {
            EXPECT_EQ(14u + field, frame.length) << "frame " << i;
        }
    }
}

// A 2-byte length, a pad byte, the 802.2 header of an I frame on SAP 04
// and a FID2 transmission header with its reserved byte clear.
TEST(SimulatedTraffic, Dix80D5Layout) {
    // Counted so that the test cannot pass by skipping the whole stream.
    size_t seen = 0;
    for (size_t i = 0; i < Stream().size(); ++i) {
        const SimulatedFrame& frame = Stream()[i];
        // Picks frames by the raw type field rather than by the decoded kind, so that the
        // classifier itself is put to the test.
        if (Field16(frame, 12) != 0x80D5) continue;
        ++seen;
        const Facts& f = StreamFacts()[i];
        ASSERT_EQ(f.kind, FrameKind::Dix80D5);
        EXPECT_EQ(f.llcAt, 17u);
        uint16_t length = Field16(frame, 14);
        // The length counts from the DSAP at byte 17, after the Ethernet header, the length field
        // and the pad byte.
        EXPECT_LE(17u + length, frame.length) << "frame " << i;
        if (frame.length > 60) {
            EXPECT_EQ(17u + length, frame.length) << "frame " << i;
        }
        EXPECT_EQ(frame.bytes[16], 0) << "pad byte, frame " << i;
        EXPECT_EQ(f.dsap, kSnaSap) << "frame " << i;
        EXPECT_EQ(f.ssap & 0xFE, kSnaSap) << "frame " << i;
        if (f.label != "I") continue;
        EXPECT_EQ(frame.bytes[21] >> 4, 2) << "FID type, frame " << i;
        EXPECT_EQ(frame.bytes[22], 0) << "reserved, frame " << i;
    }
    EXPECT_GT(seen, 100u);
}

// `sum` carries in an earlier partial sum, so a checksum can be taken over separate pieces. An odd
// last byte counts as the high half of a word padded with zero. Carries are folded back in:
// 0x10000 becomes 1.
uint32_t OnesComplementSum(const uint8_t* bytes, size_t count, uint32_t sum) {
    for (size_t i = 0; i < count; i += 2) sum += bytes[i] << 8 | (i + 1 < count ? bytes[i + 1] : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return sum;
}

TEST(SimulatedTraffic, Ipv4HeadersAndTransportChecksums) {
    size_t seen = 0;
    for (size_t i = 0; i < Stream().size(); ++i) {
        const SimulatedFrame& frame = Stream()[i];
        if (Field16(frame, 12) != 0x0800) continue;
        ++seen;
        const uint8_t* ip = frame.bytes + 14;
        // Version 4 with a header of five 32-bit words, 20 bytes without options. The fixed
        // offsets below depend on it, so a mismatch ends the test.
        ASSERT_EQ(ip[0], 0x45) << "frame " << i;
        // The stored checksum is part of the sum, so a correct header folds to all ones.
        EXPECT_EQ(OnesComplementSum(ip, 20, 0), 0xFFFFu) << "header checksum, frame " << i;
        uint16_t total = Field16(frame, 16);
        // Must hold before the transport sum below, which reads as many bytes as this length says.
        ASSERT_LE(14u + total, frame.length) << "frame " << i;
        if (frame.length > 60) {
            EXPECT_EQ(14u + total, frame.length) << "frame " << i;
        }
        uint8_t protocol = ip[9];
        ASSERT_TRUE(protocol == 6 || protocol == 17) << "frame " << i;
        uint16_t segment = static_cast<uint16_t>(total - 20);
        if (protocol == 17) {
            // The UDP length lies 4 bytes into the UDP header, so 24 into the IP packet.
            EXPECT_EQ(Field16(frame, 14 + 24), segment) << "UDP length, frame " << i;
        }
        // The pseudo header: both IP addresses from byte 12, the protocol and the segment length.
        // The result may pass 16 bits; the next call folds it.
        uint32_t pseudo = OnesComplementSum(ip + 12, 8, 0) + protocol + segment;
        EXPECT_EQ(OnesComplementSum(ip + 20, segment, pseudo), 0xFFFFu) << "transport checksum, frame " << i;
    }
    EXPECT_GT(seen, 1000u);
}

// On each link, each side numbers its I frames one after the other,
// starts again from the Nr of a REJ, and from 0 when the link comes up.
TEST(SimulatedTraffic, LinkSequenceNumbers) {
    struct Direction {
        bool known = false;
        int expected = 0;
        int rewind = -1;
    };
    std::map<std::array<uint8_t, 12>, Direction> directions;
    // The key is destination then source address, so each direction of a link has its own entry;
    // `reverse` swaps them to find the other one.
    auto key = [](const SimulatedFrame& frame, bool reverse) {
        std::array<uint8_t, 12> k;
        std::memcpy(k.data(), frame.bytes + (reverse ? 6 : 0), 6);
        std::memcpy(k.data() + 6, frame.bytes + (reverse ? 0 : 6), 6);
        return k;
    };
    size_t checked = 0;
    size_t rejects = 0;
    for (size_t i = 0; i < Stream().size(); ++i) {
        const SimulatedFrame& frame = Stream()[i];
        const Facts& f = StreamFacts()[i];
        if (!f.llc || f.dsap != kSnaSap || f.fromTester) continue;
        Direction& out = directions[key(frame, false)];  // from this frame's source
        Direction& back = directions[key(frame, true)];
        // A UA restarts the numbering of both directions at 0 and drops a pending rewind. It also
        // accepts the UA that answers a DISC, after which a new link starts from 0 anyway.
        if (f.label == "UA") {
            out = Direction{true, 0, -1};
            back = Direction{true, 0, -1};
        } else if (f.label == "REJ") {
            // A REJ is sent by the receiving side, so its Nr tells the opposite direction where to
            // resume.
            back.rewind = f.c2 >> 1;
            ++rejects;
        } else if (f.label == "I") {
            int ns = f.c1 >> 1;
            if (out.known) {
                int expected = out.rewind >= 0 ? out.rewind : out.expected;
                EXPECT_EQ(ns, expected) << "frame " << i << (out.rewind >= 0 ? ", after a REJ" : "");
                ++checked;
            }
            out = Direction{true, (ns + 1) & 0x7F, -1};
        }
    }
    // These minimums show that the numbering and the REJ path were really exercised.
    EXPECT_GT(checked, 1000u);
    EXPECT_GT(rejects, 5u);
}

// Frames never overlap on the wire; bursts of up to 40 back to back with
// idle gaps between keep the average at a few hundred to two thousand
// frames a second, and the wire idle most of the time.
TEST(SimulatedTraffic, Pacing) {
    const std::vector<SimulatedFrame>& stream = Stream();
    // The loop starts at the second frame, so the first one's wire time is added here.
    uint64_t busy = WireTime(stream[0].length);
    size_t run = 1;
    size_t longestRun = 1;
    for (size_t i = 1; i < stream.size(); ++i) {
        uint64_t gap = stream[i].microseconds - stream[i - 1].microseconds;
        uint32_t wire = WireTime(stream[i - 1].length);
        ASSERT_GE(gap, wire) << "frame " << i << " starts before frame " << i - 1 << " ends";
        // Up to 100 us beyond the wire time still counts as back to back. After a 60-byte frame,
        // which takes 68 us, a gap of 168 continues the run and 169 starts a new one.
        run = gap <= wire + 100 ? run + 1 : 1;
        longestRun = std::max(longestRun, run);
        busy += WireTime(stream[i].length);
    }
    // The last frame's time stands for the length of the whole trace. For 10000 frames the limits
    // below mean between 4 and 50 seconds.
    double seconds = static_cast<double>(stream.back().microseconds) / 1e6;
    double rate = static_cast<double>(stream.size()) / seconds;
    EXPECT_GE(rate, 200.0);
    EXPECT_LE(rate, 2500.0);
    // The lower limit shows that long bursts do occur, the upper one that an idle gap ends them by
    // 40 frames.
    EXPECT_GE(longestRun, 25u);
    EXPECT_LE(longestRun, 40u);
    EXPECT_LT(static_cast<double>(busy), 0.5 * static_cast<double>(stream.back().microseconds));
}

}  // namespace
