// The layer above IP in the TCP/IP detail view: TCP with its options,
// UDP, and ICMP and ICMPv6 with the fields of each message kind and the
// neighbour discovery options.
#include <cstdio>

#include "display/address_text.h"
#include "display/option_walk.h"
#include "display/protocol_names.h"
#include "display/tcpip_detail_layers.h"

namespace {

struct FlagName {
    uint16_t flag;
    const char* name;
};
// The names come out in the order of this table, not in that of the summary's letters, so moving a
// row changes the text: SYN and ACK together read "SYN, ACK".
constexpr FlagName kTcpFlagNames[] = {{TCP_FIN, "FIN"}, {TCP_SYN, "SYN"}, {TCP_RST, "RST"},
                                      {TCP_PSH, "PSH"}, {TCP_ACK, "ACK"}, {TCP_URG, "URG"},
                                      {TCP_ECE, "ECE"}, {TCP_CWR, "CWR"}, {TCP_AE, "AE"}};

// "0x018 PSH, ACK [P.]": the bits, their names, and the summary's letters.
void AddTcpFlags(DetailContext* context, uint16_t flags) {
    // The nine names with their gaps take 43 characters and the hex at most 6, which leaves 27 for
    // the letters beside the brackets, the space and the terminator. A further flag has to fit in
    // that.
    char text[80];
    int at = std::snprintf(text, sizeof text, "0x%03x", flags);
    const char* gap = " ";
    for (const FlagName& flag : kTcpFlagNames) {
        if ((flags & flag.flag) == 0) continue;
        // The return value can serve as the next write position only because nothing is ever cut
        // short here: snprintf returns the length it wanted, not the length it wrote.
        at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), "%s%s", gap, flag.name);
        gap = ", ";
    }
    text[at++] = ' ';
    text[at++] = '[';
    char* end = PutTcpFlagLetters(text + at, flags);
    *end++ = ']';
    *end = '\0';
    AddField(&context->writer, "Flags", text);
}

void AddTcpOption(DetailContext* context, const Option& option) {
    const FrameView& frame = *context->frame;
    size_t at = option.offset;
    char text[80];
    const ProtocolName* name = TcpOptionName(option.type);
    // A bad or cut option is told by its kind alone and left before the switch, since neither its
    // length nor its data can be relied on.
    if (option.status == OptionStatus::Bad) {
        std::snprintf(text, sizeof text, "kind %u with a bad length", unsigned{option.type});
        AddField(&context->writer, "Option", text);
        return;
    }
    if (option.status == OptionStatus::Cut) {
        std::snprintf(text, sizeof text, "kind %u, cut off", unsigned{option.type});
        AddField(&context->writer, "Option", text);
        return;
    }
    // Kind and length are matched together, so a known kind is decoded only at its proper length:
    // MSS is kind 2 with 4 bytes, 0x0204. Kind 2 with 6 bytes gives 0x0206, matches no case and
    // ends in the general line at the bottom. One-byte options have no length byte and go by kind
    // alone.
    switch (option.length == 1 ? option.type : (option.type << 8 | option.length)) {
    case 0: AddField(&context->writer, "EOL", ""); return;
    case 1: AddField(&context->writer, "NOP", ""); return;
    case 0x0204: AddNumberField(&context->writer, "MSS", FrameWord16(frame, at + 2)); return;
    case 0x0303: {
        unsigned shift = FrameByte(frame, at + 2);
        // A shift of 7 reads "7 (x128)". The byte can hold up to 255, and shifting by the width of
        // the type or more is undefined, so from 31 on the factor is shown as 0.
        std::snprintf(text, sizeof text, "%u (x%lu)", shift, shift < 31 ? 1ul << shift : 0ul);
        AddField(&context->writer, "Window scale", text);
        return;
    }
    case 0x0402: AddField(&context->writer, "SACK permitted", ""); return;
    case 0x080A:
        std::snprintf(text, sizeof text, "TSval %u, TSecr %u", FrameWord32(frame, at + 2), FrameWord32(frame, at + 6));
        AddField(&context->writer, "Timestamps", text);
        return;
    default: break;
    }
    // SACK has no single length to match in the switch: after kind and length come blocks of two
    // 32-bit edges. A length of 18 leaves 16 bytes, hence two lines, from offsets 2 and 10; a
    // length of 12 leaves 10 and falls to the general line.
    if (option.type == 5 && (option.length - 2) % 8 == 0) {
        for (size_t block = at + 2; block + 8 <= at + option.length; block += 8) {
            std::snprintf(text, sizeof text, "%u-%u", FrameWord32(frame, block), FrameWord32(frame, block + 4));
            AddField(&context->writer, "SACK", text);
        }
        return;
    }
    std::snprintf(text, sizeof text, "kind %u%s%s%s, %zu bytes", unsigned{option.type}, name != nullptr ? " (" : "",
                  name != nullptr ? name->full : "", name != nullptr ? ")" : "", option.length);
    AddField(&context->writer, "Option", text);
}

// Shared by TCP and UDP, which both start with the two ports. The callers check those four bytes
// on their own first, so that a header cut after them still shows its ports.
void AddPorts(DetailContext* context, uint16_t source, uint16_t destination) {
    AddNumberField(&context->writer, "Src port", source);
    AddNumberField(&context->writer, "Dst port", destination);
}

void AddHexField(DetailContext* context, const char* name, uint32_t value, int digits) {
    char text[16];
    *PutHexValue(text, value, digits) = '\0';
    AddField(&context->writer, name, text);
}

// The caller must have checked that the 16 bytes from `offset` are held; nothing is checked here.
void AddIpv6Field(DetailContext* context, const char* name, size_t offset) {
    char text[kIpv6TextMax + 1];
    *PutIpv6Text(text, *context->frame, offset) = '\0';
    AddField(&context->writer, name, text);
}

void AddNdOption(DetailContext* context, const Option& option) {
    const FrameView& frame = *context->frame;
    const ProtocolName* name = NdOptionName(option.type);
    char text[96];
    char label[48];
    // The name is copied because the prefix option below puts a second label into the same buffer.
    if (name != nullptr) std::snprintf(label, sizeof label, "%s", name->full);
    else std::snprintf(label, sizeof label, "Option %u", unsigned{option.type});
    if (option.status != OptionStatus::Whole) {
        AddField(&context->writer, label, option.status == OptionStatus::Bad ? "bad length" : "cut off");
        return;
    }
    size_t at = option.offset;
    if ((option.type == 1 || option.type == 2) && option.length == 8) {
        *PutMacText(text, frame, at + 2) = '\0';
    } else if (option.type == 3 && option.length == 32) {
        // The prefix lies in the last 16 of the 32 bytes and its length in byte 2, giving for
        // example "2001:db8::/64". This option needs two lines, so the first is added here and the
        // lifetimes go out through the AddField shared by the other branches.
        char* end = PutIpv6Text(text, frame, at + 16);
        std::snprintf(end, sizeof text - static_cast<size_t>(end - text), "/%u", unsigned{FrameByte(frame, at + 2)});
        AddField(&context->writer, label, text);
        std::snprintf(label, sizeof label, "Lifetimes");
        std::snprintf(text, sizeof text, "valid %u, preferred %u", FrameWord32(frame, at + 4), FrameWord32(frame, at + 8));
    } else if (option.type == 5 && option.length == 8) {
        std::snprintf(text, sizeof text, "%u", FrameWord32(frame, at + 4));
    } else {
        std::snprintf(text, sizeof text, "%zu bytes", option.length);
    }
    AddField(&context->writer, label, text);
}

// The options that follow a neighbour discovery message's fixed part
// take the rest of the message.
void AddNdOptions(DetailContext* context, size_t start) {
    OptionWalk walk = StartOptionWalk(start, context->dataEnd, kNdOptionRules);
    Option option;
    while (NextOption(*context->frame, &walk, &option)) AddNdOption(context, option);
    // The clamp keeps the data from starting past its end, also when `start` was already beyond
    // it; as both are size_t, their difference would otherwise wrap to a huge count.
    context->dataOffset = walk.at < context->dataEnd ? walk.at : context->dataEnd;
}

// The body of the ICMPv6 messages that carry more than their first
// eight bytes: the fields and the start of their options.
bool AddIcmpv6Body(DetailContext* context, const IcmpHeader& icmp) {
    const FrameView& frame = *context->frame;
    size_t at = icmp.offset;
    char text[48];
    // The caller has checked the first eight bytes, so fields up to at + 7 are read freely;
    // whatever lies further needs its own DetailHolds. Fields written before such a check fails
    // stay in the view.
    switch (icmp.type) {
    case 133: AddNdOptions(context, at + 8); return true;
    case 134:
        AddNumberField(&context->writer, "Hop limit", FrameByte(frame, at + 4));
        std::snprintf(text, sizeof text, "0x%02x%s%s", FrameByte(frame, at + 5), (FrameByte(frame, at + 5) & 0x80) ? " M" : "",
                      (FrameByte(frame, at + 5) & 0x40) ? " O" : "");
        AddField(&context->writer, "Flags", text);
        AddNumberField(&context->writer, "Lifetime", FrameWord16(frame, at + 6));
        if (!DetailHolds(context, at + 8, 8, "ICMPv6")) return false;
        AddNumberField(&context->writer, "Reachable", FrameWord32(frame, at + 8));
        AddNumberField(&context->writer, "Retrans", FrameWord32(frame, at + 12));
        AddNdOptions(context, at + 16);
        return true;
    case 135:
    case 136:
        // Solicitation and advertisement share one layout, but only the advertisement has flags.
        // They sit in the top byte of the word: 0x60000000 reads "0x60000000 S O".
        if (icmp.type == 136) {
            uint8_t flags = FrameByte(frame, at + 4);
            std::snprintf(text, sizeof text, "0x%08x%s%s%s", FrameWord32(frame, at + 4), (flags & 0x80) ? " R" : "",
                          (flags & 0x40) ? " S" : "", (flags & 0x20) ? " O" : "");
            AddField(&context->writer, "Flags", text);
        }
        if (!DetailHolds(context, at + 8, 16, "ICMPv6")) return false;
        AddIpv6Field(context, "Target", at + 8);
        AddNdOptions(context, at + 24);
        return true;
    case 137:
        // One check covers both addresses, at + 8 to at + 39, and the options begin right behind
        // them.
        if (!DetailHolds(context, at + 8, 32, "ICMPv6")) return false;
        AddIpv6Field(context, "Target", at + 8);
        AddIpv6Field(context, "Destination", at + 24);
        AddNdOptions(context, at + 40);
        return true;
    case 130:
    case 131:
    case 132:
        AddNumberField(&context->writer, "Max delay", FrameWord16(frame, at + 4));
        if (!DetailHolds(context, at + 8, 16, "ICMPv6")) return false;
        AddIpv6Field(context, "Multicast", at + 8);
        // No options are walked for these messages; what follows the address is left to the data
        // rows.
        context->dataOffset = at + 24;
        return true;
    case 143: AddNumberField(&context->writer, "Records", FrameWord16(frame, at + 6)); return true;
    case 2: AddNumberField(&context->writer, "MTU", icmp.rest); return true;
    case 4: AddNumberField(&context->writer, "Pointer", icmp.rest); return true;
    default: return true;
    }
}

void AddIcmpv4Body(DetailContext* context, const IcmpHeader& icmp) {
    char text[kIpv4TextMax + 1];
    switch (icmp.type) {
    case 3:
        // Only code 4 carries an MTU, in the low half of the word: 0x000005DC gives 1500.
        if (icmp.code == 4) AddNumberField(&context->writer, "MTU", icmp.rest & 0xFFFF);
        break;
    case 5:
        *PutIpv4Text(text, *context->frame, icmp.offset + 4) = '\0';
        AddField(&context->writer, "Gateway", text);
        break;
    // The pointer is the first byte of the word, so 0x14000000 gives 20; ICMPv6 uses all 32 bits
    // for its own.
    case 12: AddNumberField(&context->writer, "Pointer", icmp.rest >> 24); break;
    default: break;
    }
}

void AddIcmpTypeAndCode(DetailContext* context, const IcmpHeader& icmp) {
    // The two versions number their messages separately: type 3 is destination unreachable in ICMP
    // but time exceeded in ICMPv6. A code has meaning only within its type, so its lookup takes
    // both.
    const ProtocolName* type = icmp.v6 ? Icmpv6TypeName(icmp.type) : IcmpTypeName(icmp.type);
    const ProtocolName* code = icmp.v6 ? Icmpv6CodeName(icmp.type, icmp.code) : IcmpCodeName(icmp.type, icmp.code);
    char text[96];
    NameAndNumber(text, sizeof text, type != nullptr ? type->full : nullptr, icmp.type);
    AddField(&context->writer, "Type", text);
    NameAndNumber(text, sizeof text, code != nullptr ? code->full : nullptr, icmp.code);
    AddField(&context->writer, "Code", text);
}
}  // namespace

bool WriteTcpDetail(DetailContext* context) {
    const TcpHeader& tcp = context->decode->tcp;
    BeginLayer(&context->writer, "TCP");
    if (!DetailHolds(context, tcp.offset, 4, "TCP")) return false;
    AddPorts(context, tcp.sourcePort, tcp.destinationPort);
    // The header is checked in three steps, ports, fixed part, then options, so that a cut one
    // shows every field up to the step that failed.
    if (!DetailHolds(context, tcp.offset + 4, kTcpMinHeader - 4, "TCP")) return false;
    AddNumberField(&context->writer, "Seq", tcp.sequence);
    AddNumberField(&context->writer, "Ack", tcp.acknowledgement);
    char text[32];
    // The number in brackets is the header field itself, which counts 32-bit words: "32 bytes
    // (8)".
    std::snprintf(text, sizeof text, "%u bytes (%u)%s", unsigned{tcp.headerLength}, unsigned{tcp.headerLength} / 4,
                  tcp.headerLength < kTcpMinHeader ? " bogus" : "");
    AddField(&context->writer, "Header", text);
    AddTcpFlags(context, tcp.flags);
    AddNumberField(&context->writer, "Window", tcp.window);
    AddHexField(context, "Checksum", tcp.checksum, 4);
    AddNumberField(&context->writer, "Urgent", tcp.urgentPointer);
    if (!DetailHolds(context, tcp.offset, TcpHeaderSpan(tcp), "TCP")) return false;
    OptionWalk walk = StartOptionWalk(tcp.offset + kTcpMinHeader, tcp.offset + TcpHeaderSpan(tcp), kTcpOptionRules);
    Option option;
    while (NextOption(*context->frame, &walk, &option)) AddTcpOption(context, option);
    return true;
}

bool WriteUdpDetail(DetailContext* context) {
    const UdpHeader& udp = context->decode->udp;
    BeginLayer(&context->writer, "UDP");
    if (!DetailHolds(context, udp.offset, 4, "UDP")) return false;
    AddPorts(context, udp.sourcePort, udp.destinationPort);
    if (!DetailHolds(context, udp.offset + 4, 4, "UDP")) return false;
    AddNumberField(&context->writer, "Length", udp.length);
    char text[32];
    *PutHexValue(text, udp.checksum, 4) = '\0';
    // A checksum of zero is UDP's way of saying that none was computed, so it is not shown as a
    // plain value.
    AddField(&context->writer, "Checksum", udp.checksum == 0 ? "0x0000 (none)" : text);
    return true;
}

bool WriteIcmpDetail(DetailContext* context) {
    const IcmpHeader& icmp = context->decode->icmp;
    const char* title = icmp.v6 ? "ICMPv6" : "ICMP";
    BeginLayer(&context->writer, title);
    if (!DetailHolds(context, icmp.offset, 4, title)) return false;
    AddIcmpTypeAndCode(context, icmp);
    AddHexField(context, "Checksum", icmp.checksum, 4);
    if (!DetailHolds(context, icmp.offset + 4, 4, title)) return false;
    // Echo messages are handled ahead of the version split because both versions lay them out
    // alike: a word of 0x12340007 gives ID "0x1234 (4660)" and sequence 7.
    if (IcmpIsEcho(icmp)) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%04x (%u)", icmp.rest >> 16, icmp.rest >> 16);
        AddField(&context->writer, "ID", text);
        AddNumberField(&context->writer, "Sequence", icmp.rest & 0xFFFF);
        return true;
    }
    // The ICMP fields all lie within the eight bytes already checked, so this branch cannot run
    // short; an ICMPv6 body can, and its result is passed on.
    if (!icmp.v6) {
        AddIcmpv4Body(context, icmp);
        return true;
    }
    return AddIcmpv6Body(context, icmp);
}
