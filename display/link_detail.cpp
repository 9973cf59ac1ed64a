// The link layer in the TCP/IP detail view: the Ethernet header, its
// VLAN tags, and the 802.2 and SNAP headers of an 802.3 frame.
#include <cstdio>

#include "display/address_text.h"
#include "display/llc_decode.h"
#include "display/protocol_names.h"
#include "display/tcpip_detail_layers.h"

namespace {
constexpr size_t kDixPrefix = 3;

void AddMacField(DetailContext* context, const char* name, size_t offset) {
    char text[kMacTextMax + 16];
    char* end = PutMacText(text, *context->frame, offset);
    uint8_t first = FrameByte(*context->frame, offset);
    bool broadcast = first == 0xFF && FrameWord32(*context->frame, offset + 2) == 0xFFFFFFFF &&
                     FrameByte(*context->frame, offset + 1) == 0xFF;
    if (broadcast) end = PutText(end, " broadcast");
    else if ((first & 0x01) != 0) end = PutText(end, " multicast");
    *end = '\0';
    AddField(&context->writer, name, text);
}

void AddTypeField(DetailContext* context, uint16_t typeOrLength, LinkKind kind) {
    char text[64];
    if (kind == LinkKind::Ieee8023 || kind == LinkKind::NovellRaw) {
        AddNumberField(&context->writer, "Length", typeOrLength);
        return;
    }
    const ProtocolName* name = EtherTypeName(typeOrLength);
    NameAndHex(text, sizeof text, name != nullptr ? name->full : nullptr, typeOrLength, 4);
    AddField(&context->writer, "Type", text);
}

const char* TagTitle(uint16_t protocol) {
    switch (protocol) {
    case 0x88A8: return "802.1ad";
    case 0x9100: return "Q-in-Q";
    default: return "802.1Q";
    }
}

bool WriteTags(DetailContext* context) {
    const LinkHeader& link = context->decode->link;
    size_t at = REC_TYPE + 2;
    for (int i = 0; i < link.tagCount; ++i, at += 4) {
        const VlanTag& tag = link.tags[i];
        BeginLayer(&context->writer, TagTitle(tag.protocol));
        if (!DetailHolds(context, at, 2, "VLAN tag")) return false;
        AddNumberField(&context->writer, "Priority", tag.control >> 13);
        AddNumberField(&context->writer, "DEI", (tag.control >> 12) & 1);
        AddNumberField(&context->writer, "ID", VlanId(tag));
        if (!DetailHolds(context, at + 2, 2, "VLAN tag")) return false;
        bool inner = i + 1 == link.tagCount;
        uint16_t type = FrameWord16(*context->frame, at + 2);
        AddTypeField(context, type, inner ? link.kind : LinkKind::Typed);
    }
    return true;
}

void AddSapField(DetailContext* context, const char* field, uint8_t sap, bool ssap) {
    const ProtocolName* name = LlcSapName(sap);
    char text[80];
    const char* kind = ssap ? ((sap & 1) != 0 ? ", response" : ", command") : ((sap & 1) != 0 ? ", group" : "");
    std::snprintf(text, sizeof text, "0x%02x%s%s%s", sap, name != nullptr ? " " : "", name != nullptr ? name->full : "",
                  kind);
    AddField(&context->writer, field, text);
}

void AddControlFields(DetailContext* context, const LlcHeader& llc) {
    const LlcCommand* command = LlcNamedCommand(llc.c1);
    char text[40];
    bool numbered = (llc.c1 & 0x03) != 0x03;
    const char* label = command != nullptr ? command->shownAs : "unknown";
    if (numbered && llc.held >= 4) {
        std::snprintf(text, sizeof text, "0x%02x%02x %s", llc.c1, llc.c2, label);
    } else {
        std::snprintf(text, sizeof text, "0x%02x %s", llc.c1, label);
    }
    AddField(&context->writer, "Control", text);
    bool response = (llc.ssap & 1) != 0;
    if ((llc.c1 & 0x01) == 0) AddNumberField(&context->writer, "N(S)", llc.c1 >> 1);
    if (numbered && llc.held >= 4) {
        AddNumberField(&context->writer, "N(R)", llc.c2 >> 1);
        AddNumberField(&context->writer, response ? "Final" : "Poll", llc.c2 & 1);
    } else if (!numbered) {
        AddNumberField(&context->writer, response ? "Final" : "Poll", (llc.c1 >> 4) & 1);
    }
}

bool WriteLlc(DetailContext* context) {
    const LlcHeader& llc = context->decode->llc;
    BeginLayer(&context->writer, "802.2");
    if (!DetailHolds(context, llc.offset, 2, "802.2")) return false;
    AddSapField(context, "DSAP", llc.dsap, false);
    AddSapField(context, "SSAP", llc.ssap, true);
    if (!DetailHolds(context, llc.offset + 2, llc.length - 2, "802.2")) return false;
    AddControlFields(context, llc);
    return true;
}

bool WriteSnap(DetailContext* context) {
    const SnapHeader& snap = context->decode->snap;
    BeginLayer(&context->writer, "SNAP");
    if (!DetailHolds(context, snap.offset, 5, "SNAP")) return false;
    char text[64];
    const ProtocolName* organisation = SnapOrganisationName(snap.oui);
    NameAndHex(text, sizeof text, organisation != nullptr ? organisation->full : nullptr, snap.oui, 6);
    AddField(&context->writer, "OUI", text);
    if (snap.oui == 0) {
        const ProtocolName* type = EtherTypeName(snap.pid);
        NameAndHex(text, sizeof text, type != nullptr ? type->full : nullptr, snap.pid, 4);
        AddField(&context->writer, "Type", text);
        return true;
    }
    const ProtocolName* protocol = SnapProtocolName(snap.oui, snap.pid);
    NameAndHex(text, sizeof text, protocol != nullptr ? protocol->full : nullptr, snap.pid, 4);
    AddField(&context->writer, "PID", text);
    return true;
}

const char* LinkTitle(LinkKind kind) {
    switch (kind) {
    case LinkKind::Ieee8023: return "802.3";
    case LinkKind::NovellRaw: return "802.3 raw";
    default: return "Ethernet";
    }
}

bool WriteDixPrefix(DetailContext* context) {
    size_t at = context->decode->link.next;
    if (!DetailHolds(context, at, kDixPrefix, "SNA framing")) return false;
    AddNumberField(&context->writer, "Length", FrameWord16(*context->frame, at));
    AddNumberField(&context->writer, "Pad", FrameByte(*context->frame, at + 2));
    return true;
}
}  // namespace

bool WriteLinkDetail(DetailContext* context) {
    const LinkHeader& link = context->decode->link;
    LinkKind outer = link.tagCount == 0 ? link.kind : LinkKind::Typed;
    BeginLayer(&context->writer, LinkTitle(link.kind == LinkKind::Cut ? LinkKind::Typed : outer));
    if (!DetailHolds(context, REC_DESTINATION, 6, "Ethernet")) return false;
    AddMacField(context, "Dst", REC_DESTINATION);
    if (!DetailHolds(context, REC_SOURCE, 6, "Ethernet")) return false;
    AddMacField(context, "Src", REC_SOURCE);
    if (!DetailHolds(context, REC_TYPE, 2, "Ethernet")) return false;
    AddTypeField(context, FrameWord16(*context->frame, REC_TYPE), outer);
    if (!WriteTags(context)) return false;
    if (link.kind == LinkKind::Dix80D5 && !WriteDixPrefix(context)) return false;
    if (context->decode->hasLlc && !WriteLlc(context)) return false;
    if (context->decode->hasSnap && !WriteSnap(context)) return false;
    return true;
}
