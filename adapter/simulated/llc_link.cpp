// The SAP 04 links: 802.2 type 2 connections that carry SNA. The primary
// brings a link up with SABME (UA, or DM from a station not ready), both
// sides send numbered I frames and acknowledge with RR, a busy receiver
// says RNR until a poll finds it ready, a receiver that threw a frame away
// (a bad FCS on its side of the wire) rejects the next one with REJ and the
// sender goes back to the rejected Ns, an odd FRMR resets the link, and
// after a while the primary takes the link down with DISC.
#include "adapter/simulated/traffic_build.h"

namespace {

enum LinkPhase : uint8_t { kLinkDown, kLinkUp };
enum LinkAnswer : uint8_t { kNoAnswer, kAnswerConnect, kAnswerDisconnect, kAnswerPoll, kAnswerAck, kAnswerReject };

// Mapping field of the FID2 header: which part of a BIU the frame carries.
enum Mapping : uint8_t { kMiddle = 0, kLast = 1, kFirst = 2, kWhole = 3 };

const char* const kScreens[] = {
    "ACCOUNT INQUIRY 004711 BALANCE 1,234.56 CR ",
    "CUSTOMER 000815 NAME MILLER, J. BRANCH 12 ",
    "ORDER 7734 STATUS SHIPPED 03/14 QTY 120 ",
    "READY ",
    "PAYROLL RUN 22 COMPLETE, 1204 RECORDS ",
};

void Owe(LlcLink* link, uint8_t answer, int side, bool final) {
    link->owed = answer;
    link->owedBy = static_cast<uint8_t>(side);
    link->owedFinal = final;
}

void BeginLinkFrame(FrameWriter* w, const LlcLink* link, int side, bool response) {
    PutAddresses(w, stations[link->station[1 - side]].mac, static_cast<Station>(link->station[side]));
    PutLlcHeader(w, link->dix80D5, kSnaSap, response ? kSnaSap | kResponseBit : kSnaSap);
}

void SayUnnumbered(FrameWriter* w, const LlcLink* link, int side, bool response, uint8_t control, bool pf) {
    BeginLinkFrame(w, link, side, response);
    Put8(w, pf ? control | kPollFinal : control);
}

void SaySupervisory(FrameWriter* w, const LlcLink* link, int side, bool response, uint8_t control, bool pf) {
    BeginLinkFrame(w, link, side, response);
    Put8(w, control);
    Put8(w, static_cast<uint8_t>(link->acceptNs[side] << 1 | (pf ? 1 : 0)));
}

void ResetLink(SimulatedTraffic* t, LlcLink* link) {
    for (int side = 0; side < 2; ++side) {
        link->sendNs[side] = 0;
        link->acceptNs[side] = 0;
        link->damaged[side] = false;
        link->busy[side] = false;
        link->segmentsLeft[side] = 0;
    }
    link->stepsLeft = static_cast<uint16_t>(Between(t, 150, 600));
}

// Local addresses: mostly below 0x10, now and then a larger one.
uint8_t LocalAddress(SimulatedTraffic* t) {
    return static_cast<uint8_t>(Chance(t, 120) ? Between(t, 0x10, 0x3F) : Between(t, 0x02, 0x0F));
}

uint8_t NextMapping(SimulatedTraffic* t, LlcLink* link, int side) {
    uint8_t& left = link->segmentsLeft[side];
    if (left > 0) return --left == 0 ? kLast : kMiddle;
    link->snf[side] = static_cast<uint16_t>(link->snf[side] + 1);
    uint8_t lu = LocalAddress(t);
    link->daf[side] = side == 0 ? lu : 0x01;
    link->oaf[side] = side == 0 ? 0x01 : lu;
    if (!Chance(t, 60)) return kWhole;
    left = static_cast<uint8_t>(Between(t, 1, 3));
    return kFirst;
}

uint16_t RuSize(SimulatedTraffic* t, uint8_t mapping) {
    if (mapping == kFirst || mapping == kMiddle) return 256;
    if (mapping == kLast) return static_cast<uint16_t>(Between(t, 20, 256));
    return static_cast<uint16_t>(Chance(t, 100) ? Between(t, 300, 1480) : Between(t, 5, 120));
}

// The FID2 transmission header, the request header on the BIU's first
// frame, and a slice of the request unit in EBCDIC.
void PutPiu(SimulatedTraffic* t, LlcLink* link, int side, FrameWriter* w) {
    uint8_t mapping = NextMapping(t, link, side);
    bool efi = mapping == kWhole && Chance(t, 30);
    bool odai = side == 1 && link->secondaryOdai;
    Put8(w, static_cast<uint8_t>(0x20 | mapping << 2 | (odai ? 2 : 0) | (efi ? 1 : 0)));
    Put8(w, 0);
    Put8(w, link->daf[side]);
    Put8(w, link->oaf[side]);
    Put16(w, link->snf[side]);
    if (mapping == kFirst || mapping == kWhole) {
        Put8(w, side == 0 ? 0x0B : 0x03);
        Put8(w, 0x80);
        Put8(w, Chance(t, 300) ? 0x20 : 0x00);
    }
    uint16_t size = RuSize(t, mapping);
    if (size > Room(w)) size = Room(w);
    PutEbcdicText(w, kScreens[Below(t, 5)], size);
}

// The receiving side's view of an I frame with `ns` from the other side.
void Receive(SimulatedTraffic* t, LlcLink* link, int side, uint8_t ns, bool polled) {
    if (link->damaged[side]) {  // out of sequence after the frame it threw away
        Owe(link, polled ? kAnswerPoll : kAnswerReject, side, polled);
        return;
    }
    if (ns == link->acceptNs[side] && !polled && Chance(t, 20)) {
        link->damaged[side] = true;
        return;
    }
    if (ns == link->acceptNs[side]) link->acceptNs[side] = static_cast<uint8_t>((ns + 1) & 0x7F);
    if (polled) {
        Owe(link, kAnswerPoll, side, true);
    } else if (Chance(t, 300)) {
        Owe(link, kAnswerAck, side, false);
    }
}

void SayInformation(SimulatedTraffic* t, LlcLink* link, FrameWriter* w, int side, bool response, bool pf) {
    uint8_t ns = link->sendNs[side];
    link->sendNs[side] = static_cast<uint8_t>((ns + 1) & 0x7F);
    BeginLinkFrame(w, link, side, response);
    Put8(w, static_cast<uint8_t>(ns << 1));
    Put8(w, static_cast<uint8_t>(link->acceptNs[side] << 1 | (pf ? 1 : 0)));
    PutPiu(t, link, side, w);
    Receive(t, link, 1 - side, ns, pf && !response);
}

void SayReject(FrameWriter* w, LlcLink* link, int side, bool final) {
    SaySupervisory(w, link, side, true, kRej, final);
    link->sendNs[1 - side] = link->acceptNs[side];  // the sender goes back
    link->damaged[side] = false;
}

// The answer to a poll, with the final bit: REJ if a frame was thrown
// away, RNR while still busy, otherwise RR or an I frame.
void SayPollAnswer(SimulatedTraffic* t, LlcLink* link, FrameWriter* w, int side) {
    if (link->damaged[side]) {
        SayReject(w, link, side, true);
    } else if (link->busy[side] && Chance(t, 400)) {
        SaySupervisory(w, link, side, true, kRnr, true);
    } else if (!link->busy[side] && side == 1 && Chance(t, 350)) {
        SayInformation(t, link, w, side, true, true);
    } else {
        link->busy[side] = false;
        SaySupervisory(w, link, side, true, kRr, true);
    }
}

void SayConnectAnswer(SimulatedTraffic* t, LlcLink* link, FrameWriter* w, int side, bool final) {
    if (Chance(t, 150)) {
        SayUnnumbered(w, link, side, true, kDm, final);
        return;
    }
    SayUnnumbered(w, link, side, true, kUa, final);
    ResetLink(t, link);
    link->phase = kLinkUp;
}

void SayAnswer(SimulatedTraffic* t, LlcLink* link, FrameWriter* w) {
    int side = link->owedBy;
    bool final = link->owedFinal;
    uint8_t answer = link->owed;
    link->owed = kNoAnswer;
    switch (answer) {
    case kAnswerConnect: SayConnectAnswer(t, link, w, side, final); break;
    case kAnswerDisconnect:
        SayUnnumbered(w, link, side, true, Chance(t, 100) ? kDm : kUa, final);
        link->phase = kLinkDown;
        break;
    case kAnswerPoll: SayPollAnswer(t, link, w, side); break;
    case kAnswerReject: SayReject(w, link, side, final); break;
    default: SaySupervisory(w, link, side, true, kRr, false); break;
    }
}

// FRMR information: the rejected control field, the sender's V(S) and
// V(R), and the reason (an invalid control field).
void SayFrameReject(LlcLink* link, FrameWriter* w) {
    SayUnnumbered(w, link, 1, true, kFrmr, true);
    Put8(w, 0xCF);
    Put8(w, 0x00);
    Put8(w, static_cast<uint8_t>(link->sendNs[1] << 1));
    Put8(w, static_cast<uint8_t>(link->acceptNs[1] << 1 | 1));
    Put8(w, 0x01);
    link->phase = kLinkDown;
}

void SayLinkTraffic(SimulatedTraffic* t, LlcLink* link, FrameWriter* w) {
    if (--link->stepsLeft == 0) {
        SayUnnumbered(w, link, 0, false, kDisc, true);
        Owe(link, kAnswerDisconnect, 1, true);
        return;
    }
    uint32_t roll = Below(t, 1000);
    if (roll < 3) return SayFrameReject(link, w);
    if (roll < 30) {
        link->busy[1] = true;
        return SaySupervisory(w, link, 1, true, kRnr, false);
    }
    if (roll < 80) {  // checkpoint: the primary polls
        SaySupervisory(w, link, 0, false, kRr, true);
        return Owe(link, kAnswerPoll, 1, true);
    }
    if (roll < 230) return SaySupervisory(w, link, static_cast<int>(roll & 1), true, kRr, false);
    int side = roll < 650 ? 0 : 1;
    if (link->busy[1 - side]) {  // the peer said RNR: ask whether it is ready
        SaySupervisory(w, link, side, false, kRr, true);
        return Owe(link, kAnswerPoll, 1 - side, true);
    }
    SayInformation(t, link, w, side, false, Chance(t, 100));
}

}  // namespace

void InitLinks(SimulatedTraffic* t) {
    const uint8_t ends[kLlcLinkCount][2] = {{kHost, kController}, {kHost, kWorkstation}, {kGateway, kWorkstation2}};
    for (int i = 0; i < kLlcLinkCount; ++i) {
        LlcLink* link = &t->links[i];
        *link = LlcLink{};
        link->station[0] = ends[i][0];
        link->station[1] = ends[i][1];
        link->dix80D5 = i == 2;
        link->secondaryOdai = i == 1;
        link->snf[0] = static_cast<uint16_t>(Below(t, 0x1000));
        link->snf[1] = static_cast<uint16_t>(Below(t, 0x1000));
        link->phase = kLinkDown;
    }
}

bool SayLink(SimulatedTraffic* t, LlcLink* link, FrameWriter* w) {
    if (link->owed != kNoAnswer) {
        SayAnswer(t, link, w);
        return true;
    }
    if (link->phase == kLinkUp) {
        SayLinkTraffic(t, link, w);
        return true;
    }
    if (!Chance(t, 300)) return false;  // the primary waits a while before it connects
    SayUnnumbered(w, link, 0, false, kSabme, true);
    Owe(link, kAnswerConnect, 1, true);
    return true;
}
