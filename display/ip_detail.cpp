// The network layer in the TCP/IP detail view: IPv4 with its options,
// IPv6 with each extension header, and ARP.
#include <cstdio>

#include "display/address_text.h"
#include "display/option_walk.h"
#include "display/protocol_names.h"
#include "display/tcpip_detail_layers.h"

namespace {
constexpr uint8_t kFragmentHeader = 44, kRoutingHeader = 43, kAuthenticationHeader = 51;

void AddAddressField(DetailContext* context, const char* name, size_t offset, bool v6) {
    char text[kIpv6TextMax + 1];
    char* end = v6 ? PutIpv6Text(text, *context->frame, offset) : PutIpv4Text(text, *context->frame, offset);
    *end = '\0';
    AddField(&context->writer, name, text);
}

void AddProtocolField(DetailContext* context, const char* field, uint8_t protocol) {
    const ProtocolName* name = IpProtocolName(protocol);
    char text[64];
    NameAndNumber(text, sizeof text, name != nullptr ? name->full : nullptr, protocol);
    AddField(&context->writer, field, text);
}

void AddTrafficClass(DetailContext* context, const char* field, uint8_t value) {
    const ProtocolName* dscp = DscpName(static_cast<uint8_t>(value >> 2));
    const ProtocolName* ecn = EcnName(value & 0x03);
    char text[64];
    if (dscp != nullptr) {
        std::snprintf(text, sizeof text, "0x%02x (DSCP %s, ECN %s)", value, dscp->brief, ecn->brief);
    } else {
        std::snprintf(text, sizeof text, "0x%02x (DSCP %u, ECN %s)", value, unsigned{value} >> 2, ecn->brief);
    }
    AddField(&context->writer, field, text);
}

void AddIpv4Flags(DetailContext* context, uint8_t flags) {
    char text[40];
    std::snprintf(text, sizeof text, "0x%x%s%s%s", flags, (flags & 4) != 0 ? " reserved" : "",
                  (flags & kIpv4DontFragment) != 0 ? " DF" : "", (flags & kIpv4MoreFragments) != 0 ? " MF" : "");
    AddField(&context->writer, "Flags", text);
}

void AddChecksum(DetailContext* context, const Ipv4Header& ip) {
    char text[48];
    bool whole = ip.held == ip.headerLength;
    uint16_t computed = Ipv4ComputedChecksum(*context->frame, ip);
    if (!whole) std::snprintf(text, sizeof text, "0x%04x", ip.checksum);
    else if (computed == ip.checksum) std::snprintf(text, sizeof text, "0x%04x (correct)", ip.checksum);
    else std::snprintf(text, sizeof text, "0x%04x (incorrect, should be 0x%04x)", ip.checksum, computed);
    AddField(&context->writer, "Checksum", text);
}

// Each option by name and length; a damaged list ends with what is wrong.
void AddOptions(DetailContext* context, OptionWalk walk, const ProtocolName* (*nameOf)(uint8_t)) {
    Option option;
    while (NextOption(*context->frame, &walk, &option)) {
        const ProtocolName* name = nameOf(option.type);
        char text[80];
        int length = name != nullptr ? std::snprintf(text, sizeof text, "%s (%u)", name->full, unsigned{option.type})
                                     : std::snprintf(text, sizeof text, "type %u", unsigned{option.type});
        if (option.length > 1 && length > 0)
            std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ", %zu bytes", option.length);
        if (option.status == OptionStatus::Bad) {
            std::snprintf(text, sizeof text, "type %u with a bad length", unsigned{option.type});
        }
        AddField(&context->writer, "Option", text);
    }
}

void AddIpv4Fields(DetailContext* context, const Ipv4Header& ip) {
    char text[48];
    AddNumberField(&context->writer, "Version", ip.version);
    std::snprintf(text, sizeof text, "%u bytes (%u)", unsigned{ip.headerLength}, unsigned{ip.headerLength} / 4);
    AddField(&context->writer, "Header", text);
    AddTrafficClass(context, "DS", ip.tos);
    AddNumberField(&context->writer, "Length", ip.totalLength);
    std::snprintf(text, sizeof text, "0x%04x (%u)", ip.identification, unsigned{ip.identification});
    AddField(&context->writer, "ID", text);
    AddIpv4Flags(context, ip.flags);
    AddNumberField(&context->writer, "Offset", ip.fragmentOffset);
    AddNumberField(&context->writer, "TTL", ip.ttl);
    AddProtocolField(context, "Protocol", ip.protocol);
    AddChecksum(context, ip);
}

void AddExtensionFields(DetailContext* context, const Ipv6Extension& extension) {
    const FrameView& frame = *context->frame;
    AddProtocolField(context, "Next", extension.next);
    char text[48];
    std::snprintf(text, sizeof text, "%zu bytes", extension.length);
    AddField(&context->writer, "Length", text);
    size_t at = extension.offset;
    switch (extension.protocol) {
    case kFragmentHeader: {
        uint16_t offsetFlags = FrameWord16(frame, at + 2);
        AddNumberField(&context->writer, "Offset", offsetFlags & 0xFFF8);
        AddField(&context->writer, "More", (offsetFlags & 1) != 0 ? "yes" : "no");
        std::snprintf(text, sizeof text, "0x%08x", FrameWord32(frame, at + 4));
        AddField(&context->writer, "ID", text);
        break;
    }
    case kRoutingHeader:
        AddNumberField(&context->writer, "Type", FrameByte(frame, at + 2));
        AddNumberField(&context->writer, "Segments left", FrameByte(frame, at + 3));
        break;
    case kAuthenticationHeader:
        std::snprintf(text, sizeof text, "0x%08x", FrameWord32(frame, at + 4));
        AddField(&context->writer, "SPI", text);
        AddNumberField(&context->writer, "Sequence", FrameWord32(frame, at + 8));
        break;
    case 0:
    case 60: AddOptions(context, StartOptionWalk(at + 2, at + extension.length, kIpv6OptionRules), Ipv6OptionName); break;
    default: break;
    }
}

const char* ExtensionTitle(uint8_t protocol) {
    switch (protocol) {
    case 0: return "HopOpts";
    case 43: return "Routing";
    case 44: return "Fragment";
    case 51: return "AH";
    case 60: return "DstOpts";
    default: return "Mobility";
    }
}

bool WriteExtensions(DetailContext* context, const Ipv6Header& ip) {
    for (int i = 0; i < ip.extensionCount; ++i) {
        const Ipv6Extension& extension = ip.extensions[i];
        BeginLayer(&context->writer, ExtensionTitle(extension.protocol));
        if (!DetailHolds(context, extension.offset, extension.length, ExtensionTitle(extension.protocol)))
            return false;
        AddExtensionFields(context, extension);
    }
    if (ip.walkEnd == Ipv6WalkEnd::TooMany) {
        char text[80];
        std::snprintf(text, sizeof text, "More than %d extension headers: the rest is not decoded", kMaxIpv6Extensions);
        AddNotice(&context->writer, text);
    }
    if (ip.walkEnd != Ipv6WalkEnd::Cut) return true;
    const char* title = ExtensionTitle(ip.upperProtocol);
    BeginLayer(&context->writer, title);
    return DetailHolds(context, ip.upperOffset, 2, title);
}

void AddArpAddress(DetailContext* context, const char* name, size_t offset, uint8_t size, bool hardware) {
    const ArpPacket& arp = context->decode->arp;
    char text[2 * 255 + 1];
    char* end = text;
    if (hardware && size == 6) end = PutMacText(text, *context->frame, offset);
    else if (!hardware && size == 4 && arp.protocolType == 0x0800) end = PutIpv4Text(text, *context->frame, offset);
    else end = PutHexBytes(text, *context->frame, offset, size);
    *end = '\0';
    AddField(&context->writer, name, size == 0 ? "(none)" : text);
}
}  // namespace

// The addresses first, as they matter most, when the header holds them.
bool WriteIpv4Detail(DetailContext* context) {
    const Ipv4Header& ip = context->decode->ipv4;
    BeginLayer(&context->writer, "IPv4");
    if (Ipv4AddressesHeld(ip)) {
        AddAddressField(context, "Src", ip.offset + kIpv4Source, false);
        AddAddressField(context, "Dst", ip.offset + kIpv4Destination, false);
    }
    if (!DetailHolds(context, ip.offset, 12, "IPv4")) return false;
    AddIpv4Fields(context, ip);
    if (!DetailHolds(context, ip.offset + kIpv4Source, 8, "IPv4")) return false;
    if (!Ipv4LengthSane(ip)) {
        char text[80];
        std::snprintf(text, sizeof text, "The header length, %u bytes, is less than 20: nothing above it is decoded",
                      unsigned{ip.headerLength});
        AddNotice(&context->writer, text);
        return false;
    }
    if (!DetailHolds(context, ip.offset, ip.headerLength, "IPv4")) return false;
    AddOptions(context, StartOptionWalk(ip.offset + kIpv4MinHeader, ip.offset + ip.headerLength, kIpv4OptionRules),
               Ipv4OptionName);
    return true;
}

bool WriteIpv6Detail(DetailContext* context) {
    const Ipv6Header& ip = context->decode->ipv6;
    BeginLayer(&context->writer, "IPv6");
    if (Ipv6AddressesHeld(ip)) {
        AddAddressField(context, "Src", ip.offset + kIpv6Source, true);
        AddAddressField(context, "Dst", ip.offset + kIpv6Destination, true);
    }
    if (!DetailHolds(context, ip.offset, 8, "IPv6")) return false;
    AddNumberField(&context->writer, "Version", ip.version);
    AddTrafficClass(context, "Class", ip.trafficClass);
    char text[16];
    std::snprintf(text, sizeof text, "0x%05x", ip.flowLabel);
    AddField(&context->writer, "Flow", text);
    AddNumberField(&context->writer, "Payload", ip.payloadLength);
    AddProtocolField(context, "Next", ip.nextHeader);
    AddNumberField(&context->writer, "Hop limit", ip.hopLimit);
    if (!DetailHolds(context, ip.offset + kIpv6Source, 32, "IPv6")) return false;
    return WriteExtensions(context, ip);
}

bool WriteArpDetail(DetailContext* context) {
    const ArpPacket& arp = context->decode->arp;
    BeginLayer(&context->writer, context->decode->networkType == 0x8035 ? "RARP" : "ARP");
    if (!DetailHolds(context, arp.offset, kArpFixed, "ARP")) return false;
    char text[64];
    const ProtocolName* hardware = ArpHardwareName(arp.hardwareType);
    NameAndNumber(text, sizeof text, hardware != nullptr ? hardware->full : nullptr, arp.hardwareType);
    AddField(&context->writer, "Hardware", text);
    const ProtocolName* protocol = EtherTypeName(arp.protocolType);
    NameAndHex(text, sizeof text, protocol != nullptr ? protocol->full : nullptr, arp.protocolType, 4);
    AddField(&context->writer, "Protocol", text);
    AddNumberField(&context->writer, "Hardware size", arp.hardwareSize);
    AddNumberField(&context->writer, "Protocol size", arp.protocolSize);
    const ProtocolName* operation = ArpOperationName(arp.operation);
    NameAndNumber(text, sizeof text, operation != nullptr ? operation->full : nullptr, arp.operation);
    AddField(&context->writer, "Opcode", text);
    if (!DetailHolds(context, arp.offset, ArpLength(arp), "ARP")) return false;
    AddArpAddress(context, "Sender MAC", ArpSenderHardware(arp), arp.hardwareSize, true);
    AddArpAddress(context, "Sender IP", ArpSenderProtocol(arp), arp.protocolSize, false);
    AddArpAddress(context, "Target MAC", ArpTargetHardware(arp), arp.hardwareSize, true);
    AddArpAddress(context, "Target IP", ArpTargetProtocol(arp), arp.protocolSize, false);
    return true;
}
