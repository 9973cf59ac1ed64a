#include "display/link_decode.h"

#include "filters/frame_kind.h"

namespace {
constexpr size_t kTagLength = 4;  // control field and the type behind it

// Behind an 802.3 length, an IPX header whose checksum is FFFF where the
// 802.2 header would stand: NetWare's raw framing.
bool IsNovellRaw(const FrameView& frame, size_t offset) {
    return FrameHoldsAll(frame, offset, 2) && FrameWord16(frame, offset) == 0xFFFF;
}

LinkKind KindOfField(const FrameView& frame, uint16_t field, size_t next) {
    FrameClass frameClass = ClassifyTypeField(static_cast<uint8_t>(field >> 8), static_cast<uint8_t>(field));
    switch (frameClass.kind) {
    case FrameKind::Dix80D5: return LinkKind::Dix80D5;
    case FrameKind::Ieee8023: return IsNovellRaw(frame, next) ? LinkKind::NovellRaw : LinkKind::Ieee8023;
    default: return LinkKind::Typed;
    }
}
}  // namespace

void DecodeLink(const FrameView& frame, LinkHeader* link) {
    link->tagCount = 0;
    link->typeOffset = REC_TYPE;
    link->next = REC_TYPE + 2;
    link->typeOrLength = FrameWord16(frame, REC_TYPE);
    if (!FrameHoldsAll(frame, REC_TYPE, 2)) {
        link->kind = LinkKind::Cut;
        return;
    }
    while (IsVlanProtocol(link->typeOrLength) && link->tagCount < kMaxVlanTags) {
        VlanTag& tag = link->tags[link->tagCount++];
        tag.protocol = link->typeOrLength;
        tag.control = FrameWord16(frame, link->next);
        tag.held = FrameHoldsAll(frame, link->next, 2);
        link->typeOffset = link->next + 2;
        link->next += kTagLength;
        link->typeOrLength = FrameWord16(frame, link->typeOffset);
        if (!FrameHoldsAll(frame, link->typeOffset, 2)) {
            link->kind = LinkKind::Cut;
            return;
        }
    }
    link->kind = KindOfField(frame, link->typeOrLength, link->next);
}

void DecodeLlc(const FrameView& frame, size_t offset, LlcHeader* llc) {
    llc->offset = offset;
    llc->held = static_cast<uint8_t>(FrameHeldOf(frame, offset, 4));
    llc->dsap = FrameByte(frame, offset);
    llc->ssap = FrameByte(frame, offset + 1);
    llc->c1 = FrameByte(frame, offset + 2);
    llc->c2 = FrameByte(frame, offset + 3);
    llc->length = (llc->c1 & 0x03) == 0x03 ? 3 : 4;
}

bool CarriesSnap(const LlcHeader& llc) {
    return llc.held >= 3 && llc.dsap == 0xAA && (llc.ssap & 0xFE) == 0xAA && llc.c1 == 0x03;
}

void DecodeSnap(const FrameView& frame, size_t offset, SnapHeader* snap) {
    snap->offset = offset;
    snap->held = FrameHoldsAll(frame, offset, 5);
    snap->oui = uint32_t{FrameByte(frame, offset)} << 16 | uint32_t{FrameByte(frame, offset + 1)} << 8 |
                FrameByte(frame, offset + 2);
    snap->pid = FrameWord16(frame, offset + 3);
}
