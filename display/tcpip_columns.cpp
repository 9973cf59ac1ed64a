/*
 * Builds the decode columns of a frame in two steps: what to say, then how to fit it. The frame is
 * decoded into a TcpipDecode, and FillColumn spreads the findings over the parts of a Column,
 * choosing by link kind, network layer and upper protocol. PutColumn then measures the parts,
 * shortens the addresses, gives up some or all of the right-hand part if it must, and copies the
 * result out. The filling code need not mind the column's width, since the layout comes last.
 */
#include "display/tcpip_columns.h"

#include <cstring>

#include "display/address_text.h"
#include "display/line_text.h"
#include "display/llc_decode.h"
#include "display/protocol_names.h"
#include "display/tcpip_decode.h"

namespace {

constexpr int kWidth = kDecodeColumnsWidth;
constexpr int kPartMax = 40;

// The text has no terminator; length alone tells where it ends. Append drops what passes kPartMax,
// so a long text is cut and never overruns.
struct Part {
    char text[kPartMax];
    int length = 0;
};

void Append(Part* part, const char* text) {
    while (*text != '\0' && part->length < kPartMax) part->text[part->length++] = *text++;
}

void AppendNumber(Part* part, uint32_t value) {
    // A 32-bit value has at most 10 digits, which leaves room for the terminator that Append looks
    // for.
    char digits[12];
    char* end = PutNumber(digits, value);
    *end = '\0';
    Append(part, digits);
}

void AppendHex(Part* part, uint32_t value, int digits) {
    char text[12];
    char* end = PutHex(text, value, digits);
    *end = '\0';
    Append(part, text);
}

// The column: text, an address, text, an address, text, then the
// right-hand part. Either address may be absent.
struct Column {
    Part lead;
    // Set only when hasFirst is true; the same goes for second and hasSecond.
    AddressCut first;
    bool hasFirst = false;
    Part between;
    AddressCut second;
    bool hasSecond = false;
    Part trail;
    Part right;
    // How much of the right-hand part must stay when not all of it fits
    // (TCP's flags, "UDP"); the rest is a length. 0: all of it.
    int rightEssential = 0;
};

void SetAddress(AddressCut* cut, bool* has, const FrameView& frame, size_t offset, bool v6) {
    char text[kIpv6TextMax];
    char* end = v6 ? PutIpv6Text(text, frame, offset) : PutIpv4Text(text, frame, offset);
    // The end pointer gives the length, so no terminator is relied on here.
    MakeAddressCut(cut, text, static_cast<int>(end - text), v6);
    *has = true;
}

// The length of all but the right-hand part at the given cut levels. PutColumn assembles the same
// pieces, so a piece added to one must be added to the other, or the fit is worked out for a
// different text.
int LeftLength(const Column& column, int firstLevel, int secondLevel) {
    int length = column.lead.length + column.between.length + column.trail.length;
    if (column.hasFirst) length += AddressCutLength(column.first, firstLevel);
    if (column.hasSecond) length += AddressCutLength(column.second, secondLevel);
    return length;
}

char* PutPart(char* at, const Part& part) {
    std::memcpy(at, part.text, static_cast<size_t>(part.length));
    return at + part.length;
}

// The right-hand part's room that the addresses never take: what TCP
// and UDP show of most segments ("P. 1460", "UDP 512") and a blank, so
// that the lines of one conversation cut its addresses alike whatever
// they carry.
constexpr int kRightReserve = 8;

// Which address loses a group next. IPv4 addresses lose one each, so
// both keep as many groups and a station looks the same in either
// direction; of IPv6 addresses the longer loses one, so a short
// multicast group keeps its scope.
void CutOnce(const Column& column, int* firstLevel, int* secondLevel) {
    bool canFirst = column.hasFirst && *firstLevel < column.first.levels;
    bool canSecond = column.hasSecond && *secondLevel < column.second.levels;
    if (canFirst && canSecond && !column.first.ipv6) {
        ++*firstLevel;
        ++*secondLevel;
    } else if (canFirst && canSecond) {
        // On a tie the first address gives way.
        bool firstLonger = AddressCutLength(column.first, *firstLevel) >= AddressCutLength(column.second, *secondLevel);
        ++*(firstLonger ? firstLevel : secondLevel);
    } else {
        // One address is absent or at its shortest. If both were, the second level would rise past
        // its limit, so the caller must rule that out first, as FitAddresses does.
        ++*(canFirst ? firstLevel : secondLevel);
    }
}

void FitAddresses(const Column& column, int room, int* firstLevel, int* secondLevel) {
    // Each pass raises at least one level and the levels are bounded, so the loop ends with a fit
    // or with both addresses at their shortest.
    while (LeftLength(column, *firstLevel, *secondLevel) > room) {
        bool canFirst = column.hasFirst && *firstLevel < column.first.levels;
        bool canSecond = column.hasSecond && *secondLevel < column.second.levels;
        if (!canFirst && !canSecond) return;
        CutOnce(column, firstLevel, secondLevel);
    }
}

// The levels at which the addresses leave `rightWidth` for the right-hand
// part (never less than the reserve), or false when no cut does.
bool FitWithRight(const Column& column, int rightWidth, int* firstLevel, int* secondLevel) {
    // A width of 2 (one flag and a blank) still keeps 8 characters free, so the addresses get 21
    // of the 29; a width of 12 leaves them 17, and a width of 0 all 29.
    int reserve = rightWidth == 0 || rightWidth > kRightReserve ? rightWidth : kRightReserve;
    *firstLevel = *secondLevel = 0;
    FitAddresses(column, kWidth - reserve, firstLevel, secondLevel);
    // Tests the true width, not the reserve: a left side of 25 that can shrink no further passes
    // with a width of 3, though it misses the 21 aimed at.
    return LeftLength(column, *firstLevel, *secondLevel) + rightWidth <= kWidth;
}

// The whole right-hand part if the cut addresses leave room for it, else
// its essential part, else none: the addresses matter more.
int FitColumn(const Column& column, int* firstLevel, int* secondLevel) {
    int whole = column.right.length;
    // The 1 added is the blank before the right-hand part. "P. 1460" needs 7 + 1 = 8, so a left
    // side of 27 characters must shrink to 21.
    if (whole != 0 && FitWithRight(column, whole + 1, firstLevel, secondLevel)) return whole;
    int essential = column.rightEssential;
    if (essential != 0 && FitWithRight(column, essential + 1, firstLevel, secondLevel))
        return essential;
    // The addresses are cut afresh from level 0 with the whole width to themselves. The result is
    // ignored, as PutColumn cuts the text if it is still too long.
    FitWithRight(column, 0, firstLevel, secondLevel);
    return 0;
}

char* PutColumn(char* at, const Column& column, char separator) {
    int firstLevel = 0, secondLevel = 0;
    int rightLength = FitColumn(column, &firstLevel, &secondLevel);
    int left = LeftLength(column, firstLevel, secondLevel);
    // Sized for two addresses and four parts, though only three parts go in: the left side is
    // assembled whole and cut afterwards.
    char text[2 * kIpv6TextMax + 4 * kPartMax];
    char* end = PutPart(text, column.lead);
    if (column.hasFirst) end = PutAddressCut(end, column.first, firstLevel);
    end = PutPart(end, column.between);
    if (column.hasSecond) end = PutAddressCut(end, column.second, secondLevel);
    end = PutPart(end, column.trail);
    int shown = left < kWidth ? left : kWidth;
    while (shown > 0 && left > kWidth && text[shown - 1] == ' ') --shown;  // a text cut short ends in no blank
    std::memcpy(at, text, static_cast<size_t>(shown));
    at += shown;
    // Nothing fills the gap when there is no right-hand part, so the returned position may lie
    // short of the full width.
    if (rightLength == 0) return at;
    // FitColumn has left at least one character for the gap. A left side of 20 and a right-hand
    // part of 7 give 2 separators.
    at = PutRepeated(at, separator, kWidth - shown - rightLength);
    // This copies a prefix, so the essential part must stand at the start of the right-hand part.
    std::memcpy(at, column.right.text, static_cast<size_t>(rightLength));
    return at + rightLength;
}

// --- What each kind of frame shows ----------------------------------------

void PutTags(const LinkHeader& link, Part* lead) {
    for (int i = 0; i < link.tagCount; ++i) {
        const VlanTag& tag = link.tags[i];
        if (!tag.held) {
            // The mark ends the list at the first tag not held. Returning at once keeps the code
            // after the loop from adding a second mark or a blank.
            Append(lead, i == 0 ? "vlan[|vlan]" : "/[|vlan]");
            return;
        }
        Append(lead, i == 0 ? "vlan" : "/");
        AppendNumber(lead, VlanId(tag));
    }
    if (link.tagCount != 0) Append(lead, link.kind == LinkKind::Cut ? "[|vlan]" : " ");
}

void AppendProtocol(Part* part, uint8_t protocol) {
    const ProtocolName* name = IpProtocolName(protocol);
    if (name != nullptr) {
        Append(part, name->brief);
        return;
    }
    Append(part, "proto ");
    AppendNumber(part, protocol);
}

void AppendIcmp(Part* part, const IcmpHeader& icmp) {
    const ProtocolName* code = icmp.v6 ? Icmpv6CodeName(icmp.type, icmp.code) : IcmpCodeName(icmp.type, icmp.code);
    const ProtocolName* type = icmp.v6 ? Icmpv6TypeName(icmp.type) : IcmpTypeName(icmp.type);
    // For unreachable messages (type 3, in ICMPv6 type 1) and redirects (type 5) the code says
    // more than the type. Without a name for the code the type is shown, and without a name for
    // that its number.
    bool codeTells = code != nullptr && (icmp.type == (icmp.v6 ? 1 : 3) || icmp.type == 5);
    if (codeTells) {
        Append(part, code->brief);
    } else if (type != nullptr) {
        Append(part, type->brief);
    } else {
        Append(part, icmp.v6 ? "ICMPv6 type " : "ICMP type ");
        AppendNumber(part, icmp.type);
    }
}

void AppendLength(Part* part, const TcpipDecode& decode) {
    // Headers that claim more than the datagram has put the end before the start; the unsigned
    // difference would then be huge, so no length is shown. Equal positions show 0.
    if (decode.dataEnd < decode.dataOffset) return;
    Append(part, " ");
    AppendNumber(part, static_cast<uint32_t>(decode.dataEnd - decode.dataOffset));
}

// The addresses are kept apart from the text, so the ports go around the second one: ":1025>" into
// between and ":20" into trail.
void PutPorts(Column* column, uint16_t source, uint16_t destination, bool v6) {
    const char* mark = v6 ? "." : ":";
    Append(&column->between, mark);
    AppendNumber(&column->between, source);
    Append(&column->between, ">");
    Append(&column->trail, mark);
    AppendNumber(&column->trail, destination);
}

void AppendFragmentMark(Part* part, const TcpipDecode& decode) {
    if (IsFirstFragment(decode)) Append(part, " frag");
}

// The right-hand part of an IP frame, and the ports between the addresses.
// What it carries comes first, a first fragment's mark after it, and the
// length last, the part that gives way first.
void PutUpper(const TcpipDecode& decode, bool v6, Column* column) {
    Part& right = column->right;
    switch (decode.upper) {
    case UpperKind::None:
        // A header length that cannot be right is told apart from a header that is merely cut.
        if (!v6 && !Ipv4LengthSane(decode.ipv4)) {
            Append(&right, "bad hlen ");
            AppendNumber(&right, decode.ipv4.headerLength);
        } else {
            Append(&right, v6 ? "[|ip6]" : "[|ip]");
        }
        return;
    case UpperKind::Tcp:
        // The ports take only the first 4 bytes, so a header cut behind them still shows them
        // beside its mark.
        if (TcpPortsHeld(decode.tcp)) PutPorts(column, decode.tcp.sourcePort, decode.tcp.destinationPort, v6);
        if (!TcpFixedHeld(decode.tcp)) {
            Append(&right, "[|tcp]");
            return;
        }
        {
            // Nine letters at most, and the terminator.
            char letters[10];
            *PutTcpFlagLetters(letters, decode.tcp.flags) = '\0';
            Append(&right, letters);
        }
        AppendFragmentMark(&right, decode);
        // Taken after the fragment mark and before the length: for "P. 1460" it is 2, so the
        // length can go while the flags stay.
        column->rightEssential = right.length;
        AppendLength(&right, decode);
        return;
    case UpperKind::Udp:
        if (UdpPortsHeld(decode.udp)) PutPorts(column, decode.udp.sourcePort, decode.udp.destinationPort, v6);
        if (decode.udp.held < kUdpHeader) {
            Append(&right, "[|udp]");
            return;
        }
        Append(&right, "UDP");
        AppendFragmentMark(&right, decode);
        column->rightEssential = right.length;
        // The UDP length counts its own 8-byte header, so 520 is shown as 512. It describes the
        // whole datagram, so a first fragment may show more than it carries.
        if (decode.udp.length < kUdpHeader) {
            Append(&right, " bad len");
        } else {
            Append(&right, " ");
            AppendNumber(&right, static_cast<uint32_t>(decode.udp.length - kUdpHeader));
        }
        return;
    case UpperKind::Icmp:
    case UpperKind::Icmpv6:
        // The type and the code, the first 2 bytes, are enough to name the message.
        if (decode.icmp.held < 2) Append(&right, v6 ? "[|icmp6]" : "[|icmp]");
        else AppendIcmp(&right, decode.icmp);
        break;
    case UpperKind::Fragment:
        AppendProtocol(&right, decode.upperProtocol);
        Append(&right, " frag@");
        AppendNumber(&right, v6 ? decode.ipv6.fragmentOffset : decode.ipv4.fragmentOffset);
        return;
    default: AppendProtocol(&right, decode.upperProtocol); break;
    }
    AppendFragmentMark(&right, decode);
}

void PutIp(const FrameView& frame, const TcpipDecode& decode, Column* column) {
    bool v6 = decode.network == NetworkKind::Ipv6;
    bool held = v6 ? Ipv6AddressesHeld(decode.ipv6) : Ipv4AddressesHeld(decode.ipv4);
    if (!held) {
        Append(&column->lead, v6 ? "IPv6 [|ip6]" : "IPv4 [|ip]");
        return;
    }
    size_t offset = decode.networkOffset;
    SetAddress(&column->first, &column->hasFirst, frame, offset + (v6 ? kIpv6Source : kIpv4Source), v6);
    SetAddress(&column->second, &column->hasSecond, frame, offset + (v6 ? kIpv6Destination : kIpv4Destination), v6);
    PutUpper(decode, v6, column);
    // PutPorts writes the ">" together with the source port. This line supplies it when no ports
    // were shown, so it has to come after PutUpper.
    if (column->between.length == 0) Append(&column->between, ">");
}

void AppendMac(Part* part, const FrameView& frame, size_t offset) {
    char text[12 + 1];
    *PutMacDigits(text, frame, offset) = '\0';
    Append(part, text);
}

// Requests and replies of Ethernet and IPv4 spell out what is asked and told.
bool PutArpAddresses(const FrameView& frame, const ArpPacket& arp, Column* column) {
    // A false return leaves the column untouched, since PutArp then writes its own text into it.
    if (!ArpIsEthernetIpv4(arp) || arp.held < ArpLength(arp)) return false;
    switch (arp.operation) {
    case 1:
        Append(&column->lead, "who-has ");
        SetAddress(&column->first, &column->hasFirst, frame, ArpTargetProtocol(arp), false);
        Append(&column->between, " tell ");
        SetAddress(&column->second, &column->hasSecond, frame, ArpSenderProtocol(arp), false);
        return true;
    case 2:
        SetAddress(&column->first, &column->hasFirst, frame, ArpSenderProtocol(arp), false);
        Append(&column->between, " is-at ");
        AppendMac(&column->between, frame, ArpSenderHardware(arp));
        return true;
    case 3:
        Append(&column->lead, "RARP who-is ");
        AppendMac(&column->lead, frame, ArpTargetHardware(arp));
        return true;
    case 4:
        Append(&column->lead, "RARP ");
        AppendMac(&column->lead, frame, ArpTargetHardware(arp));
        Append(&column->lead, " is ");
        SetAddress(&column->first, &column->hasFirst, frame, ArpTargetProtocol(arp), false);
        return true;
    default: return false;
    }
}

void PutArp(const FrameView& frame, const TcpipDecode& decode, Column* column) {
    const ArpPacket& arp = decode.arp;
    if (PutArpAddresses(frame, arp, column)) return;
    Append(&column->lead, decode.networkType == 0x8035 ? "RARP" : "ARP");
    // The operation lies in the fixed part, so it is named only when that part is held in full.
    if (arp.held < kArpFixed) {
        Append(&column->lead, " [|arp]");
        return;
    }
    const ProtocolName* operation = ArpOperationName(arp.operation);
    Append(&column->lead, " ");
    if (operation != nullptr) {
        Append(&column->lead, operation->brief);
    } else {
        Append(&column->lead, "op ");
        AppendNumber(&column->lead, arp.operation);
    }
    if (arp.held < ArpLength(arp)) Append(&column->lead, " [|arp]");
}

void PutEtherType(uint16_t type, Part* lead) {
    const ProtocolName* name = EtherTypeName(type);
    if (name != nullptr) {
        Append(lead, name->brief);
        return;
    }
    Append(lead, "ethertype 0x");
    AppendHex(lead, type, 4);
}

void PutNetwork(const FrameView& frame, const TcpipDecode& decode, Column* column) {
    switch (decode.network) {
    case NetworkKind::Ipv4:
    case NetworkKind::Ipv6: PutIp(frame, decode, column); break;
    case NetworkKind::Arp: PutArp(frame, decode, column); break;
    default: PutEtherType(decode.networkType, &column->lead); break;
    }
}

void PutSnap(const FrameView& frame, const TcpipDecode& decode, Column* column) {
    const SnapHeader& snap = decode.snap;
    if (!snap.held) {
        Append(&column->lead, "SNAP [|snap]");
        return;
    }
    // Under organisation code 0 the protocol number is an EtherType, and DecodeLlcFrame has
    // already decoded the network layer by it.
    if (snap.oui == 0) {
        PutNetwork(frame, decode, column);
        return;
    }
    const ProtocolName* name = SnapProtocolName(snap.oui, snap.pid);
    if (name != nullptr) {
        Append(&column->lead, name->brief);
        return;
    }
    Append(&column->lead, "SNAP ");
    AppendHex(&column->lead, snap.oui, 6);
    Append(&column->lead, "/");
    AppendHex(&column->lead, snap.pid, 4);
}

// "NetBIOS UI": the DSAP's name and the command the control field names.
void PutLlc(const FrameView& frame, const TcpipDecode& decode, Column* column) {
    const LlcHeader& llc = decode.llc;
    if (decode.link.kind == LinkKind::Dix80D5) Append(&column->lead, "DIX ");
    if (llc.held < 2) {
        Append(&column->lead, "[|llc]");
        return;
    }
    if (decode.hasSnap) {
        PutSnap(frame, decode, column);
        return;
    }
    const ProtocolName* name = LlcSapName(llc.dsap);
    if (name != nullptr) {
        Append(&column->lead, name->brief);
    } else {
        Append(&column->lead, "SAP ");
        AppendHex(&column->lead, llc.dsap, 2);
    }
    // The control field is the third byte; when it is not held, the name stands alone.
    if (llc.held < 3) return;
    const LlcCommand* command = LlcNamedCommand(llc.c1);
    Append(&column->lead, " ");
    if (command != nullptr) {
        Append(&column->lead, command->shownAs);
    } else {
        Append(&column->lead, "Bad[");
        AppendHex(&column->lead, llc.c1, 2);
        Append(&column->lead, "]");
    }
}

void FillColumn(const FrameView& frame, const TcpipDecode& decode, Column* column) {
    // The tags must go first, as the code after this appends to the same lead part.
    PutTags(decode.link, &column->lead);
    switch (decode.link.kind) {
    case LinkKind::Typed: PutNetwork(frame, decode, column); break;
    case LinkKind::Ieee8023:
    case LinkKind::Dix80D5: PutLlc(frame, decode, column); break;
    case LinkKind::NovellRaw: Append(&column->lead, "IPX raw"); break;
    // A frame of another kind shows its tags alone, or nothing.
    default: break;
    }
}

}  // namespace

char* PutTcpipColumns(char* at, const FrameView& frame, char separator) {
    TcpipDecode decode;
    DecodeTcpip(frame, &decode);
    Column column;
    FillColumn(frame, decode, &column);
    return PutColumn(at, column, separator);
}
