/*
 * Writes the detail view of a decoded frame layer by layer: link, network, upper protocol, then
 * the data and any padding as hex rows. All steps share one DetailContext, which holds the frame,
 * the decode, the writer and the limits of the data. A layer writer returns false to stop the view
 * there, so nothing is written behind a header that cannot be followed.
 */
#include "display/tcpip_detail.h"

#include <cstdio>
#include <cstring>

#include "display/protocol_names.h"
#include "display/tcpip_detail_layers.h"

namespace {

bool WriteUpper(DetailContext* context) {
    switch (context->decode->upper) {
    case UpperKind::Tcp: return WriteTcpDetail(context);
    case UpperKind::Udp: return WriteUdpDetail(context);
    case UpperKind::Icmp:
    case UpperKind::Icmpv6: return WriteIcmpDetail(context);
    // With the IP header cut or damaged, the data's start is unknown, so neither data nor padding
    // may follow. Fragments and other protocols return true, as their bytes are shown as data.
    case UpperKind::None: return false;
    default: return true;
    }
}

bool WriteNetwork(DetailContext* context) {
    switch (context->decode->network) {
    case NetworkKind::Ipv4: return WriteIpv4Detail(context) && WriteUpper(context);
    case NetworkKind::Ipv6: return WriteIpv6Detail(context) && WriteUpper(context);
    case NetworkKind::Arp: return WriteArpDetail(context);
    default: return true;
    }
}

// A name short enough for a title, or nullptr.
const char* TitleName(const ProtocolName* name) {
    // A name must stay shorter than the field column; a longer one gives way to "Data" in
    // DataTitle.
    return name != nullptr && std::strlen(name->brief) < kDetailFieldColumn ? name->brief : nullptr;
}

// What the data after the headers is called: what carries it, when no
// header of that was decoded (a later fragment, GRE, IPX, NetBIOS...).
const char* DataTitle(const TcpipDecode& decode) {
    const char* title = nullptr;
    if (decode.upper == UpperKind::Fragment) return "Fragment";
    if (decode.upper == UpperKind::Other) title = TitleName(IpProtocolName(decode.upperProtocol));
    if (decode.network == NetworkKind::Other) title = TitleName(EtherTypeName(decode.networkType));
    if (decode.network == NetworkKind::None && decode.hasSnap) {
        title = TitleName(SnapProtocolName(decode.snap.oui, decode.snap.pid));
    } else if (decode.network == NetworkKind::None && decode.hasLlc) {
        title = TitleName(LlcSapName(decode.llc.dsap));
    }
    if (decode.link.kind == LinkKind::NovellRaw) title = "IPX";
    // TCP, UDP and ICMP payloads come here without a title, as do names unknown or too long.
    return title != nullptr ? title : "Data";
}

// Needs end above from, since the length is an unsigned difference. The length shown is the one
// the headers give; if 64 of 200 bytes are held, it says 200 and the notice gives the 64.
void WriteData(DetailContext* context, const char* title, size_t from, size_t end) {
    const FrameView& frame = *context->frame;
    size_t heldEnd = FrameHeldEnd(frame);
    BeginLayer(&context->writer, title);
    char text[40];
    std::snprintf(text, sizeof text, "%zu %s", end - from, end - from == 1 ? "byte" : "bytes");
    AddField(&context->writer, "Length", text);
    AddHexRows(&context->writer, frame, from, end, context->charset);
    if (heldEnd >= end) return;
    // The data may start beyond the held bytes, in which case none of it is held.
    size_t heldData = heldEnd > from ? heldEnd - from : 0;
    char notice[96];
    std::snprintf(notice, sizeof notice, "The held bytes end at frame byte %zu: %zu of the %zu bytes are held",
                  heldEnd - kRecordHeader, heldData, end - from);
    AddNotice(&context->writer, notice);
}

// The data, then what the frame holds beyond its layers' lengths: the
// padding of a short frame.
void WriteTrailing(DetailContext* context) {
    size_t from = context->dataOffset, end = context->dataEnd;
    size_t heldEnd = FrameHeldEnd(*context->frame);
    if (end > from) WriteData(context, DataTitle(*context->decode), from, end);
    // When the lengths put the end before the start, padding is counted from the start, so header
    // bytes are not shown a second time. A 60-byte frame with a 14-byte link header and 28 bytes
    // of ARP leaves 18 bytes.
    size_t padding = end > from ? end : from;
    if (heldEnd > padding && context->decode->link.kind != LinkKind::Cut) {
        WriteData(context, "Padding", padding, heldEnd);
    }
}
}  // namespace

bool DetailHolds(DetailContext* context, size_t offset, size_t count, const char* header) {
    // An empty range counts as held wherever it lies. Otherwise a false result comes with the
    // notice already written, so the caller need only stop.
    if (count == 0 || FrameHoldsAll(*context->frame, offset, count)) return true;
    char text[96];
    std::snprintf(text, sizeof text, "The held bytes end at frame byte %u, in the %s header",
                  unsigned{context->frame->held}, header);
    AddNotice(&context->writer, text);
    return false;
}

// Type 0x0800 with 4 digits gives "IPv4 (0x0800)" under the name "IPv4" and "0x0800" without one.
// The digits are a minimum: a larger value is written in full.
void NameAndHex(char* text, size_t size, const char* name, uint32_t value, int digits) {
    if (name != nullptr) std::snprintf(text, size, "%s (0x%0*x)", name, digits, value);
    else std::snprintf(text, size, "0x%0*x", digits, value);
}

void NameAndNumber(char* text, size_t size, const char* name, uint32_t value) {
    if (name != nullptr) std::snprintf(text, size, "%s (%u)", name, value);
    else std::snprintf(text, size, "%u", value);
}

void DecodeTcpipDetail(const FrameView& frame, DumpCharset charset, DecodedDetail* detail) {
    ClearDecodedDetail(detail);
    TcpipDecode decode;
    DecodeTcpip(frame, &decode);
    // The context points to the local decode, so it must not outlive this call.
    DetailContext context{&frame, &decode, {}, charset, decode.dataOffset, decode.dataEnd};
    StartDetailWriter(&context.writer, detail);
    // The order of the calls is the order of the layers in the view, and the first false one skips
    // the rest.
    if (WriteLinkDetail(&context) && WriteNetwork(&context)) WriteTrailing(&context);
}
