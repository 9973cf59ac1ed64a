/*
 * Checks lens's TCP/IP decoding of a pooled record against tshark's dissection of the same frame,
 * through gtest expectations. A frame is decoded three ways, into a structure, a detail view and a
 * summary line, and these are gathered in one LensFrame. The layer chains of both sides are
 * compared first, and the later steps run when they agree, since they look up fields by the layers
 * in that chain. Single fields go through a table, repeated ones and TCP options through code of
 * their own, and the summary columns are taken apart last. A shared tally counts what was really
 * compared, so that a run that skipped much can be told from one that agreed.
 */
#include "tests/display/tshark_tcpip.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "display/frame_view.h"
#include "display/summary_line.h"
#include "display/tcpip_decode.h"
#include "display/tcpip_detail.h"
#include "tests/display/detail_fields.h"

namespace {

// How a lens value is read back to compare with tshark's.
enum class Read : uint8_t {
    Leading,  // the first number: "20 bytes (5)", "0x1c46 (7238)", "0x2 DF"
    Parens,   // the number in the last parentheses, else the first: "TCP (6)", "IPv4 (0x0800)", "240"
    Address,  // an IPv4 or IPv6 address, by its bytes
    Mac,      // a station address, before any note after it
    Eighths,  // a fragment offset, lens in bytes, tshark in units of eight
    YesNo,    // "yes" or "no", tshark's 1 or 0
};

// Several tshark names may lead to one lens field: the three icmpv6.nd target addresses all map to
// "Target", because a message of one type carries one of them. A row whose tshark field is absent
// from a frame is passed over.
struct FieldMap {
    const char* tshark;
    const char* protocol;  // the layer in the chains that must hold it
    const char* layer;     // the lens layer's title; "" for the link layer, the first
    const char* field;
    Read read;
};

// A field tshark gives once a layer, and the lens field it is.
const FieldMap kSingleFields[] = {
    {"eth.dst", "eth", "", "Dst", Read::Mac},
    {"eth.src", "eth", "", "Src", Read::Mac},
    {"eth.type", "eth", "", "Type", Read::Parens},
    {"eth.len", "eth", "", "Length", Read::Leading},
    {"ieee8021ad.id", "vlan", "802.1ad", "ID", Read::Leading},
    {"ieee8021ad.priority", "vlan", "802.1ad", "Priority", Read::Leading},
    {"ieee8021ad.dei", "vlan", "802.1ad", "DEI", Read::Leading},
    {"llc.oui", "eth", "SNAP", "OUI", Read::Parens},
    {"llc.pid", "eth", "SNAP", "PID", Read::Parens},
    {"ip.version", "ip", "IPv4", "Version", Read::Leading},
    {"ip.hdr_len", "ip", "IPv4", "Header", Read::Leading},
    {"ip.dsfield", "ip", "IPv4", "DS", Read::Leading},
    {"ip.len", "ip", "IPv4", "Length", Read::Leading},
    {"ip.id", "ip", "IPv4", "ID", Read::Leading},
    {"ip.flags", "ip", "IPv4", "Flags", Read::Leading},
    {"ip.frag_offset", "ip", "IPv4", "Offset", Read::Eighths},
    {"ip.ttl", "ip", "IPv4", "TTL", Read::Leading},
    {"ip.proto", "ip", "IPv4", "Protocol", Read::Parens},
    {"ip.checksum", "ip", "IPv4", "Checksum", Read::Leading},
    {"ip.src", "ip", "IPv4", "Src", Read::Address},
    {"ip.dst", "ip", "IPv4", "Dst", Read::Address},
    {"ipv6.version", "ipv6", "IPv6", "Version", Read::Leading},
    {"ipv6.tclass", "ipv6", "IPv6", "Class", Read::Leading},
    {"ipv6.flow", "ipv6", "IPv6", "Flow", Read::Leading},
    {"ipv6.plen", "ipv6", "IPv6", "Payload", Read::Leading},
    {"ipv6.nxt", "ipv6", "IPv6", "Next", Read::Parens},
    {"ipv6.hlim", "ipv6", "IPv6", "Hop limit", Read::Leading},
    {"ipv6.src", "ipv6", "IPv6", "Src", Read::Address},
    {"ipv6.dst", "ipv6", "IPv6", "Dst", Read::Address},
    {"ipv6.hopopts.nxt", "ipv6", "HopOpts", "Next", Read::Parens},
    {"ipv6.dstopts.nxt", "ipv6", "DstOpts", "Next", Read::Parens},
    {"ipv6.routing.nxt", "ipv6", "Routing", "Next", Read::Parens},
    {"ipv6.routing.type", "ipv6", "Routing", "Type", Read::Leading},
    {"ipv6.routing.segleft", "ipv6", "Routing", "Segments left", Read::Leading},
    {"ipv6.fraghdr.nxt", "ipv6", "Fragment", "Next", Read::Parens},
    {"ipv6.fraghdr.offset", "ipv6", "Fragment", "Offset", Read::Eighths},
    {"ipv6.fraghdr.more", "ipv6", "Fragment", "More", Read::YesNo},
    {"ipv6.fraghdr.ident", "ipv6", "Fragment", "ID", Read::Leading},
    {"ah.spi", "ipv6", "AH", "SPI", Read::Leading},
    {"arp.hw.type", "arp", "ARP", "Hardware", Read::Parens},
    {"arp.proto.type", "arp", "ARP", "Protocol", Read::Parens},
    {"arp.hw.size", "arp", "ARP", "Hardware size", Read::Leading},
    {"arp.proto.size", "arp", "ARP", "Protocol size", Read::Leading},
    {"arp.opcode", "arp", "ARP", "Opcode", Read::Parens},
    {"arp.src.hw_mac", "arp", "ARP", "Sender MAC", Read::Mac},
    {"arp.src.proto_ipv4", "arp", "ARP", "Sender IP", Read::Address},
    {"arp.dst.hw_mac", "arp", "ARP", "Target MAC", Read::Mac},
    {"arp.dst.proto_ipv4", "arp", "ARP", "Target IP", Read::Address},
    {"icmp.type", "icmp", "ICMP", "Type", Read::Parens},
    {"icmp.code", "icmp", "ICMP", "Code", Read::Parens},
    {"icmp.checksum", "icmp", "ICMP", "Checksum", Read::Leading},
    {"icmp.ident", "icmp", "ICMP", "ID", Read::Leading},
    {"icmp.seq", "icmp", "ICMP", "Sequence", Read::Leading},
    {"icmp.mtu", "icmp", "ICMP", "MTU", Read::Leading},
    {"icmp.redir_gw", "icmp", "ICMP", "Gateway", Read::Address},
    {"icmpv6.type", "icmpv6", "ICMPv6", "Type", Read::Parens},
    {"icmpv6.code", "icmpv6", "ICMPv6", "Code", Read::Parens},
    {"icmpv6.checksum", "icmpv6", "ICMPv6", "Checksum", Read::Leading},
    {"icmpv6.echo.identifier", "icmpv6", "ICMPv6", "ID", Read::Leading},
    {"icmpv6.echo.sequence_number", "icmpv6", "ICMPv6", "Sequence", Read::Leading},
    {"icmpv6.nd.ns.target_address", "icmpv6", "ICMPv6", "Target", Read::Address},
    {"icmpv6.nd.na.target_address", "icmpv6", "ICMPv6", "Target", Read::Address},
    {"icmpv6.nd.rd.target_address", "icmpv6", "ICMPv6", "Target", Read::Address},
    {"icmpv6.nd.ra.cur_hop_limit", "icmpv6", "ICMPv6", "Hop limit", Read::Leading},
    {"icmpv6.nd.ra.router_lifetime", "icmpv6", "ICMPv6", "Lifetime", Read::Leading},
    {"icmpv6.mtu", "icmpv6", "ICMPv6", "MTU", Read::Leading},
    {"icmpv6.opt.mtu", "icmpv6", "ICMPv6", "MTU", Read::Leading},
    {"icmpv6.opt.prefix", "icmpv6", "ICMPv6", "Prefix information", Read::Address},
    {"tcp.srcport", "tcp", "TCP", "Src port", Read::Leading},
    {"tcp.dstport", "tcp", "TCP", "Dst port", Read::Leading},
    {"tcp.seq", "tcp", "TCP", "Seq", Read::Leading},
    {"tcp.ack", "tcp", "TCP", "Ack", Read::Leading},
    {"tcp.hdr_len", "tcp", "TCP", "Header", Read::Leading},
    {"tcp.flags", "tcp", "TCP", "Flags", Read::Leading},
    {"tcp.window_size_value", "tcp", "TCP", "Window", Read::Leading},
    {"tcp.checksum", "tcp", "TCP", "Checksum", Read::Leading},
    {"tcp.urgent_pointer", "tcp", "TCP", "Urgent", Read::Leading},
    {"tcp.options.mss_val", "tcp", "TCP", "MSS", Read::Leading},
    {"tcp.options.wscale.shift", "tcp", "TCP", "Window scale", Read::Leading},
    {"udp.srcport", "udp", "UDP", "Src port", Read::Leading},
    {"udp.dstport", "udp", "UDP", "Dst port", Read::Leading},
    {"udp.length", "udp", "UDP", "Length", Read::Leading},
    {"udp.checksum", "udp", "UDP", "Checksum", Read::Leading},
};

// Fields compared by code of their own, and those only the chains use.
const char* const kOtherFields[] = {
    "frame.protocols", "vlan.id", "vlan.priority", "vlan.dei", "ip.opt.type", "tcp.option_kind",
    "tcp.options.sack_le", "tcp.options.sack_re", "tcp.options.timestamp.tsval", "tcp.options.timestamp.tsecr",
    "tcp.len", "icmpv6.opt.linkaddr",
};

// Whatever stands before the first digit is skipped, so "TSval 12" gives 12 and text without a
// digit gives nullopt. A minus sign is skipped as well.
std::optional<long long> Number(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at == text.size()) return std::nullopt;
    // Base 0 lets the prefix choose the base: "0x1c46 (7238)" is read as hex and stops at the
    // space, giving 7238, while "20 bytes (5)" gives 20. A leading zero without x would mean
    // octal.
    return std::strtoll(text.c_str() + at, nullptr, 0);
}

// The last pair of parentheses counts, and only if a digit comes right after the opening one:
// "IPv4 (0x0800)" gives 2048. Text such as "240", or with words in the parentheses, falls back to
// its first number.
std::optional<long long> ParensNumber(const std::string& text) {
    size_t open = text.rfind('(');
    size_t close = text.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        std::string inside = text.substr(open + 1, close - open - 1);
        if (!inside.empty() && std::isdigit(static_cast<unsigned char>(inside[0]))) return std::strtoll(inside.c_str(), nullptr, 0);
    }
    return Number(text);
}

// Boolean fields may be printed as words, which hold no digit and would otherwise come out as
// nullopt.
std::optional<long long> TsharkNumber(const std::string& text) {
    if (text == "True") return 1;
    if (text == "False") return 0;
    return Number(text);
}

// An address's bytes, IPv4 or IPv6; empty for text that is neither.
std::string AddressBytes(std::string text) {
    // Drops a note after a space or a prefix length after a slash, which inet_pton would refuse:
    // "2001:db8::/64" is read as "2001:db8::".
    text = text.substr(0, text.find_first_of(" /"));
    unsigned char bytes[16];
    // The bytes are copied by range, not as a C string, so zero bytes within an address are kept.
    // The results are 4 or 16 long, so an IPv4 address can't equal an IPv6 one, and two spellings
    // of one IPv6 address compare equal.
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return std::string(bytes, bytes + 4);
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return std::string(bytes, bytes + 16);
    return "";
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An empty list gives "", which TsharkNumber then turns into nullopt, so callers can chain the two
// without testing for a missing field.
std::string First(const std::vector<std::string>& values) { return values.empty() ? "" : values.front(); }

// --- The layers each decodes ------------------------------------------------

bool IsUpper(const std::string& protocol) {
    return protocol == "tcp" || protocol == "udp" || protocol == "icmp" || protocol == "icmpv6";
}

// These headers sit between the network layer and the upper one in tshark's path. TsharkChain
// steps over them, so they never appear in a chain, and kSingleFields files their fields under
// "ipv6".
bool IsIpv6Extension(const std::string& protocol) {
    return protocol == "ipv6.hopopts" || protocol == "ipv6.dstopts" || protocol == "ipv6.routing" ||
           protocol == "ipv6.fraghdr" || protocol == "ah";
}

// From tshark's protocol path: the VLAN tags, the network layer and the
// layer right above it, if that is one lens decodes.
std::vector<std::string> TsharkChain(const std::string& protocols) {
    std::vector<std::string> chain;
    std::vector<std::string> parts;
    size_t at = 0;
    // The bound includes the size itself, so an empty path or one ending in a colon yields a last
    // empty part, which matches no layer name.
    while (at <= protocols.size()) {
        size_t end = protocols.find(':', at);
        parts.push_back(protocols.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // Set once the network layer is found. Before that, unknown parts such as "eth" or "ethertype"
    // are ignored; after it, the first part that is not an extension header decides the upper
    // layer and ends the walk.
    bool network = false;
    for (const std::string& part : parts) {
        if (!network && (part == "vlan" || part == "ieee8021ad")) {
            // Both tag types are written as "vlan", as LensChain writes its tags, so the chains
            // agree on the number of tags and not on their type.
            chain.push_back("vlan");
        } else if (!network && (part == "ip" || part == "ipv6" || part == "arp")) {
            chain.push_back(part);
            network = true;
        } else if (network && IsIpv6Extension(part)) {
            continue;
        } else if (network) {
            // "eth:ethertype:vlan:ethertype:ip:tcp:http" becomes vlan, ip, tcp. In
            // "eth:ethertype:ip:icmp:ip:tcp" the walk stops at icmp, so headers quoted inside an
            // ICMP message don't count, and with "ip:ipv6" the chain ends at ip.
            if (IsUpper(part)) chain.push_back(part);
            break;
        }
    }
    return chain;
}

// The same from the lens decode: as in tshark, a layer counts once the
// layer below names it, whether any byte of it is held or not.
std::vector<std::string> LensChain(const TcpipDecode& decode) {
    // Starts with one "vlan" for each tag counted, the outermost place in the chain, ahead of the
    // network layer as in TsharkChain.
    std::vector<std::string> chain(decode.link.tagCount, "vlan");
    switch (decode.network) {
    case NetworkKind::Ipv4: chain.push_back("ip"); break;
    case NetworkKind::Ipv6: chain.push_back("ipv6"); break;
    // ARP returns at once because it carries no upper layer; the upper kind is consulted for IPv4
    // and IPv6 alone.
    case NetworkKind::Arp: chain.push_back("arp"); return chain;
    default: return chain;
    }
    switch (decode.upper) {
    case UpperKind::Tcp: chain.push_back("tcp"); break;
    case UpperKind::Udp: chain.push_back("udp"); break;
    case UpperKind::Icmp: chain.push_back("icmp"); break;
    case UpperKind::Icmpv6: chain.push_back("icmpv6"); break;
    default: break;
    }
    return chain;
}

// --- The detail's fields ------------------------------------------------------

struct LensFrame {
    // The part of the summary line with the addresses and what follows them, cut out by fixed
    // positions.
    std::string columns;
    ReadDetail detail;
    // The whole detail as text, used in failure messages and not compared.
    std::string text;
    // The result of LensChain. By the time a comparison runs it equals tshark's chain, so Has
    // answers for both sides.
    std::vector<std::string> chain;
    bool cut;  // a notice says where the held bytes end
};

const DetailLayer* FindLayer(const LensFrame& lens, const char* title) {
    // The link layer's title varies with the frame, so it is found by its place, the first, and
    // not by name. A detail without layers gives nullptr.
    if (title[0] == '\0') return lens.detail.layers.empty() ? nullptr : &lens.detail.layers.front();
    if (std::string(title) == "ARP") {
        const DetailLayer* arp = lens.detail.Layer("ARP");
        // The table names one title for tshark's arp fields, but lens may title the layer "RARP",
        // so that is tried second. The result may still be nullptr.
        return arp != nullptr ? arp : lens.detail.Layer("RARP");
    }
    return lens.detail.Layer(title);
}

// "eth" is always present because the chains leave the link layer out; without this exception no
// eth field would be compared.
bool Has(const std::vector<std::string>& chain, const char* protocol) {
    return std::string(protocol) == "eth" || std::find(chain.begin(), chain.end(), protocol) != chain.end();
}

void CompareValue(const FieldMap& map, const std::string& theirs, const std::string& ours, const std::string& context) {
    switch (map.read) {
    case Read::Address:
        EXPECT_EQ(AddressBytes(ours), AddressBytes(theirs)) << map.tshark << ": " << ours << " / " << theirs << context;
        // Two texts that are not addresses both give empty bytes and would pass as equal, so
        // tshark's side must also be a real address.
        EXPECT_FALSE(AddressBytes(theirs).empty()) << map.tshark << " " << theirs << context;
        return;
    // Lens may add a note after the address, so its text is cut at the first space, and letter
    // case is ignored on both sides.
    case Read::Mac: EXPECT_EQ(Lower(ours.substr(0, ours.find(' '))), Lower(theirs)) << map.tshark << context; return;
    // Any lens text but "yes" counts as 0. An unreadable tshark value becomes -1, which matches
    // neither.
    case Read::YesNo: EXPECT_EQ(ours == "yes" ? 1 : 0, TsharkNumber(theirs).value_or(-1)) << map.tshark << context; return;
    // Lens's 1480 bytes match tshark's 185, since 8 * 185 is 1480. If neither side can be read,
    // the values are -1 and -8, so the expectation still fails.
    case Read::Eighths: EXPECT_EQ(Number(ours).value_or(-1), 8 * TsharkNumber(theirs).value_or(-1)) << map.tshark << context; return;
    case Read::Parens: EXPECT_EQ(ParensNumber(ours), TsharkNumber(theirs)) << map.tshark << ": " << ours << " / " << theirs << context; return;
    default: EXPECT_EQ(Number(ours), TsharkNumber(theirs)) << map.tshark << ": " << ours << " / " << theirs << context; return;
    }
}

// A frame tshark reads as an Ethernet frame inside another (an ISL frame,
// to 01000C000000): its link fields are the inner frame's, lens shows the
// outer 802.3 frame with the SNAP header it looks like.
bool EthernetInEthernet(const TcpipDissection& row) {
    auto found = row.find("frame.protocols");
    // The second colon matters: an ordinary path starts "eth:ethertype:", whose first eight
    // characters are "eth:ethe", so it does not match.
    return found != row.end() && !found->second.empty() && found->second.front().compare(0, 8, "eth:eth:") == 0;
}

void CompareSingleFields(const LensFrame& lens, const TcpipDissection& row, const std::string& context, TcpipTally* tally) {
    bool nested = EthernetInEthernet(row);
    for (const FieldMap& map : kSingleFields) {
        auto found = row.find(map.tshark);
        // Tshark giving no value is no failure: most fields belong to some kinds of frame alone. A
        // field is also skipped if its protocol is not in the chain, as with an IP header quoted
        // further in.
        if (found == row.end() || found->second.empty() || !Has(lens.chain, map.protocol)) continue;
        // Only the link fields are dropped for such a frame; its other layers are still compared.
        if (nested && std::string(map.protocol) == "eth") continue;
        const DetailLayer* layer = FindLayer(lens, map.layer);
        const std::string* ours = layer != nullptr ? FieldValue(*layer, map.field) : nullptr;
        if (ours == nullptr) {
            // tshark reads a cut header field by field, lens a header's
            // fixed part as a whole; with every byte held nothing is missing.
            EXPECT_TRUE(lens.cut) << "lens does not show " << map.tshark << " " << First(found->second) << context;
            continue;
        }
        // Tshark repeats a field for each layer that holds it, outermost first, so the first value
        // is the one that belongs to the layer in the chain.
        CompareValue(map, First(found->second), *ours, context);
        // Counted after the comparison, so fields skipped above don't appear in the tally.
        ++tally->fields[map.tshark];
    }
}

// Layers form the outer loop, so values come in the order of the detail's layers whichever title
// each has. That keeps mixed stacks of "802.1Q" and "Q-in-Q" tags in line with tshark's list.
std::vector<std::string> FieldsOf(const LensFrame& lens, std::initializer_list<const char*> titles, const char* name) {
    std::vector<std::string> values;
    for (const DetailLayer& layer : lens.detail.layers)
        for (const char* title : titles)
            if (layer.title == title) {
                std::vector<std::string> more = FieldValues(layer, name);
                values.insert(values.end(), more.begin(), more.end());
            }
    return values;
}

void CompareNumberList(const char* field, const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
                       const std::string& context, TcpipTally* tally) {
    // With nothing from tshark there is nothing to check, even if lens shows values, and the field
    // is not counted.
    if (theirs.empty()) return;
    std::vector<long long> a, b;
    // An unreadable value becomes -1 and keeps its place, so the later values still line up. The
    // lists must agree in length and order as well.
    for (const std::string& value : ours) a.push_back(ParensNumber(value).value_or(-1));
    for (const std::string& value : theirs) b.push_back(TsharkNumber(value).value_or(-1));
    EXPECT_EQ(a, b) << field << context;
    ++tally->fields[field];
}

std::vector<std::string> Values(const TcpipDissection& row, const char* field) {
    auto found = row.find(field);
    return found == row.end() ? std::vector<std::string>{} : found->second;
}

// The kinds of the TCP options lens lists, one a SACK option however many
// blocks it shows.
std::vector<long long> LensOptionKinds(const DetailLayer& tcp) {
    static const std::map<std::string, long long> kKinds = {
        {"EOL", 0}, {"NOP", 1}, {"MSS", 2}, {"Window scale", 3}, {"SACK permitted", 4}, {"SACK", 5}, {"Timestamps", 8}};
    std::vector<long long> kinds;
    for (const auto& [name, value] : tcp.fields) {
        auto kind = kKinds.find(name);
        // -2 marks a field that is no option, such as "Src port", and is dropped below; -1 marks
        // an "Option" without a readable number and is kept, so that it shows up as a difference.
        long long found = kind != kKinds.end() ? kind->second : name == "Option" ? Number(value).value_or(-1) : -2;
        if (found == -2) continue;
        // Each SACK block is a field of its own, but tshark names the option once: NOP, NOP, SACK,
        // SACK gives 1, 1, 5. Only neighbours are merged.
        if (found == 5 && !kinds.empty() && kinds.back() == 5) continue;
        kinds.push_back(found);
    }
    return kinds;
}

void CompareTcpOptions(const LensFrame& lens, const TcpipDissection& row, const std::string& context, TcpipTally* tally) {
    const DetailLayer* tcp = lens.detail.Layer("TCP");
    std::vector<std::string> kinds = Values(row, "tcp.option_kind");
    // With a cut frame the two sides may stop at different options, so the lists are compared for
    // whole frames alone.
    if (tcp == nullptr || kinds.empty() || lens.cut) return;
    std::vector<long long> theirs;
    for (const std::string& kind : kinds) theirs.push_back(TsharkNumber(kind).value_or(-1));
    // tshark names every byte after the end of the list an end too.
    while (theirs.size() > 1 && theirs.back() == 0 && theirs[theirs.size() - 2] == 0) theirs.pop_back();
    EXPECT_EQ(LensOptionKinds(*tcp), theirs) << "tcp.option_kind" << context;
    ++tally->fields["tcp.option_kind"];
    std::vector<std::string> left = Values(row, "tcp.options.sack_le"), right = Values(row, "tcp.options.sack_re");
    std::vector<std::string> blocks = FieldValues(*tcp, "SACK");
    if (!left.empty()) {
        std::vector<std::string> theirBlocks;
        // Edges are paired by position and written as lens writes a block, so 1000 and 2448 become
        // "1000-2448" and the texts can be compared directly. This needs absolute sequence numbers
        // from tshark, see TcpipTsharkOptions.
        for (size_t i = 0; i < left.size() && i < right.size(); ++i) theirBlocks.push_back(left[i] + "-" + right[i]);
        EXPECT_EQ(blocks, theirBlocks) << "tcp.options.sack" << context;
        ++tally->fields["tcp.options.sack_le"];
        ++tally->fields["tcp.options.sack_re"];
    }
    std::vector<std::string> value = Values(row, "tcp.options.timestamp.tsval");
    if (!value.empty() && FieldValue(*tcp, "Timestamps") != nullptr) {
        // Compared as whole text, so lens's wording is checked along with the numbers.
        EXPECT_EQ(*FieldValue(*tcp, "Timestamps"),
                  "TSval " + value.front() + ", TSecr " + First(Values(row, "tcp.options.timestamp.tsecr")))
            << context;
        ++tally->fields["tcp.options.timestamp.tsval"];
        ++tally->fields["tcp.options.timestamp.tsecr"];
    }
}

void CompareLists(const LensFrame& lens, const TcpipDissection& row, const std::string& context, TcpipTally* tally) {
    if (Has(lens.chain, "vlan")) {
        for (const char* field : {"vlan.id", "vlan.priority", "vlan.dei"}) {
            const char* name = std::string(field) == "vlan.id" ? "ID" : std::string(field) == "vlan.priority" ? "Priority" : "DEI";
            // "802.1ad" is left out of the titles because tshark gives those tags under ieee8021ad
            // names, which kSingleFields covers.
            std::vector<std::string> ours = FieldsOf(lens, {"802.1Q", "Q-in-Q"}, name);
            std::vector<std::string> theirs = Values(row, field);
            // In a cut frame one side may lack the last tag, so lists are then compared only if
            // they are equally long.
            if (!lens.cut || ours.size() == theirs.size()) CompareNumberList(field, ours, theirs, context, tally);
        }
    }
    if (Has(lens.chain, "ip") && !lens.cut) CompareNumberList("ip.opt.type", FieldsOf(lens, {"IPv4"}, "Option"),
                                                              Values(row, "ip.opt.type"), context, tally);
    if (Has(lens.chain, "tcp")) CompareTcpOptions(lens, row, context, tally);
    std::vector<std::string> links = Values(row, "icmpv6.opt.linkaddr");
    if (Has(lens.chain, "icmpv6") && !links.empty() && !lens.cut) {
        std::vector<std::string> ours = FieldsOf(lens, {"ICMPv6"}, "Source link-layer address");
        std::vector<std::string> targets = FieldsOf(lens, {"ICMPv6"}, "Target link-layer address");
        // Source addresses are put before target ones whatever their order in the detail, and the
        // result must match tshark's list in that order.
        ours.insert(ours.end(), targets.begin(), targets.end());
        EXPECT_EQ(ours, links) << "icmpv6.opt.linkaddr" << context;
        ++tally->fields["icmpv6.opt.linkaddr"];
    }
}

// --- The summary columns --------------------------------------------------------

// A shortened address stands for the whole one: "*.1.20" ends 10.1.1.20,
// "fe80*2233" begins and ends fe80::200:ff:fe11:2233.
bool Abbreviates(const std::string& shown, const std::string& whole) {
    size_t star = shown.find('*');
    if (star == std::string::npos) return shown == whole;
    std::string head = shown.substr(0, star), tail = shown.substr(star + 1);
    // The star must stand for at least one character. Without the length test head and tail could
    // overlap: "10.1*1.20" would pass for "10.1.20", which begins and ends that way. It also comes
    // first so that the subtraction below can't wrap around.
    return whole.size() > head.size() + tail.size() && whole.compare(0, head.size(), head) == 0 &&
           whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0;
}

struct Endpoint {
    std::string address;
    std::optional<long long> port;
};

Endpoint SplitEndpoint(const std::string& text, bool v6, bool ports) {
    if (!ports) return {text, std::nullopt};
    size_t mark = text.rfind(v6 ? '.' : ':');
    if (mark == std::string::npos) return {text, std::nullopt};
    return {text.substr(0, mark), std::strtoll(text.c_str() + mark + 1, nullptr, 10)};
}

// Letters follow the order of the bits, lowest first: 0x012 gives "S." and 0x018 gives "P.". The
// string passed in must be empty, because letters are appended and "none" depends on it.
void FlagLetters(long long flags, std::string* letters) {
    static const std::pair<int, char> kLetters[] = {{0x001, 'F'}, {0x002, 'S'}, {0x004, 'R'}, {0x008, 'P'}, {0x010, '.'},
                                                    {0x020, 'U'}, {0x040, 'E'}, {0x080, 'W'}, {0x100, 'e'}};
    for (const auto& [bit, letter] : kLetters)
        if ((flags & bit) != 0) *letters += letter;
    if (letters->empty()) *letters = "none";
}

void CompareColumns(const LensFrame& lens, const TcpipDissection& row, const std::string& context, TcpipTally* tally) {
    bool v6 = Has(lens.chain, "ipv6");
    if (!v6 && !Has(lens.chain, "ip")) return;
    std::string text = lens.columns;
    // A tagged frame's columns start with a word for the tag, which is removed so that the
    // addresses come first.
    if (text.compare(0, 4, "vlan") == 0) text = text.substr(text.find(' ') + 1);
    size_t arrow = text.find('>');
    size_t space = text.find(' ');
    // The arrow has to lie inside the first word; one further on belongs to other text.
    if (arrow == std::string::npos || arrow > space) return;  // the addresses are not held
    bool ports = Has(lens.chain, "tcp") || Has(lens.chain, "udp");
    Endpoint source = SplitEndpoint(text.substr(0, arrow), v6, ports);
    Endpoint destination = SplitEndpoint(text.substr(arrow + 1, space - arrow - 1), v6, ports);
    std::string whole[2] = {First(Values(row, v6 ? "ipv6.src" : "ip.src")), First(Values(row, v6 ? "ipv6.dst" : "ip.dst"))};
    if (whole[0].empty() || whole[1].empty()) return;  // tshark leaves a cut header's fields out
    EXPECT_TRUE(Abbreviates(source.address, whole[0])) << source.address << " for " << whole[0] << context;
    EXPECT_TRUE(Abbreviates(destination.address, whole[1])) << destination.address << " for " << whole[1] << context;
    ++tally->fields["columns: addresses"];
    std::string right = text.substr(space);
    // Removes the padding between the addresses and the text after them; if there is nothing but
    // spaces the result is empty.
    right = right.substr(right.find_first_not_of(' ') == std::string::npos ? right.size() : right.find_first_not_of(' '));
    const char* transport = Has(lens.chain, "tcp") ? "tcp" : Has(lens.chain, "udp") ? "udp" : nullptr;
    // Address pairs without ports end here, as there is no transport text to compare.
    if (transport == nullptr || !source.port) return;
    std::string prefix = transport;
    EXPECT_EQ(source.port, TsharkNumber(First(Values(row, (prefix + ".srcport").c_str())))) << context;
    EXPECT_EQ(destination.port, TsharkNumber(First(Values(row, (prefix + ".dstport").c_str())))) << context;
    ++tally->fields["columns: ports"];
    // Up to three words are kept: the first holds the flags or "UDP", and the last one kept may be
    // the length.
    std::string words[3];
    size_t count = 0;
    for (size_t at = 0; at < right.size() && count < 3;) {
        size_t end = right.find(' ', at);
        words[count++] = right.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? right.size() : end + 1;
    }
    // Text that starts with "[|" in place of the flags or "UDP" has no values to compare.
    if (count == 0 || words[0].compare(0, 2, "[|") == 0) return;
    // A single word is not taken for a length, since it already serves as the flags or the
    // protocol name.
    std::string last = count > 1 ? words[count - 1] : "";
    bool hasLength = !last.empty() && std::isdigit(static_cast<unsigned char>(last[0]));
    if (std::string(transport) == "tcp") {
        std::string letters;
        FlagLetters(TsharkNumber(First(Values(row, "tcp.flags"))).value_or(0), &letters);
        EXPECT_EQ(words[0], letters) << context;
        ++tally->fields["columns: tcp flags"];
        std::vector<std::string> length = Values(row, "tcp.len");
        if (hasLength && !length.empty() && !lens.cut) {
            EXPECT_EQ(Number(last), TsharkNumber(length.front())) << "tcp.len" << context;
            ++tally->fields["tcp.len"];
        }
    } else if (hasLength) {
        EXPECT_EQ(words[0], "UDP") << context;
        // The column gives the payload, while the UDP length field includes the 8-byte header: 24
        // in the column matches a udp.length of 32.
        EXPECT_EQ(Number(last).value_or(-1) + 8, TsharkNumber(First(Values(row, "udp.length"))).value_or(-1)) << context;
        ++tally->fields["columns: udp length"];
    }
}

}  // namespace

// The tshark fields the comparisons look up by name. New rows in kSingleFields join by themselves,
// while a field read by its own code must be added to kOtherFields. The list is built on the first
// call and the reference stays valid afterwards.
const std::vector<std::string>& TcpipTsharkFields() {
    static const std::vector<std::string> fields = [] {
        std::vector<std::string> all;
        for (const char* field : kOtherFields) all.push_back(field);
        for (const FieldMap& map : kSingleFields) all.push_back(map.tshark);
        return all;
    }();
    return fields;
}

// Relative numbering would make tshark count tcp.seq, tcp.ack and the SACK edges from the start of
// a connection, which a frame decoded alone can't know. Reassembly would show the upper layer of a
// whole datagram in one fragment's row, so the chains would differ.
const char* TcpipTsharkOptions() {
    return "-o tcp.relative_sequence_numbers:FALSE -o ip.defragment:FALSE -o ipv6.defragment:FALSE";
}

void CompareTcpipFrame(uint16_t index, const TcpipDissection& row, const std::string& context, TcpipTally* tally) {
    // One buffer shared by all calls and filled anew for each frame, so calls must not overlap in
    // several threads.
    static DecodedDetail detail;
    FrameView frame = ViewPoolRecord(index);
    TcpipDecode decode;
    DecodeTcpip(frame, &decode);
    DecodeTcpipDetail(frame, DumpCharset::Ascii, &detail);
    char line[kSummaryLineBuffer];
    BuildSummaryLine(line, index, {DECODE_TCPIP, TIME_ABSOLUTE, {}, 0});
    // The positions depend on the summary line's layout with absolute time; if that changes, the
    // 37 and 29 must follow, or CompareColumns reads the wrong text.
    LensFrame lens{std::string(line).substr(37, 29), ReadDecodedDetail(detail), DetailText(detail), LensChain(decode), false};
    // Set after the detail is read, since the cut is known from its notices. Any notice counts,
    // and it loosens the checks for missing fields and lists.
    lens.cut = !lens.detail.notices.empty();
    std::string where = "\n" + context + "\n" + std::string(line) + "\n" + lens.text;
    ++tally->frames;
    std::vector<std::string> theirs = TsharkChain(First(Values(row, "frame.protocols")));
    EXPECT_EQ(lens.chain, theirs) << "the layers decoded, " << First(Values(row, "frame.protocols")) << where;
    // With different layers the field comparisons would add a string of failures that follow from
    // this one. The frame stays counted in frames but not in chains, and DescribeTcpip reports
    // both.
    if (lens.chain != theirs) return;
    ++tally->chains;
    CompareSingleFields(lens, row, where, tally);
    CompareLists(lens, row, where, tally);
    CompareColumns(lens, row, where, tally);
}

std::string DescribeTcpip(const TcpipTally& tally) {
    int compared = 0;
    // Adds up comparisons and not single values: a list counts once per frame however long it is,
    // and the "columns:" entries count as fields too. Counts of 3 and 2 give "5 TCP/IP values
    // compared over 2 fields".
    for (const auto& field : tally.fields) compared += field.second;
    return std::to_string(tally.chains) + " of " + std::to_string(tally.frames) + " frames' layers agree, " +
           std::to_string(compared) + " TCP/IP values compared over " + std::to_string(tally.fields.size()) + " fields";
}
