// The 802.2 traffic outside the SAP 04 links: NetBIOS on SAP F0, TEST and
// XID probes (and the odd SIM), the line tester's sweep, and the bridge's
// spanning-tree hellos.
#include "adapter/simulated/traffic_build.h"

namespace {

enum NetBiosCommand : uint8_t { kAddNameQuery = 0x01, kDatagram = 0x08, kNameQuery = 0x0A, kNameRecognized = 0x0E };

const Station kNetBiosStations[] = {kWorkstation, kFileServer, kWorkstation2};
const Station kProbeAskers[] = {kWorkstation, kWorkstation2, kController};
const Station kProbeTargets[] = {kHost, kGateway, kFileServer};

Station Pick(SimulatedTraffic* t, const Station* from, uint32_t count) { return from[Below(t, count)]; }

// A NetBIOS name: 15 characters padded with blanks and a suffix byte.
void PutNetBiosName(FrameWriter* w, const char* name, uint8_t suffix) {
    PutName(w, name, 15, ' ');
    Put8(w, suffix);
}

// The 44-byte NetBIOS frame header, little-endian fields as on the wire.
void PutNetBiosHeader(FrameWriter* w, uint8_t command, uint16_t correlator, const char* to, const char* from) {
    Put8(w, 44);
    Put8(w, 0);
    Put8(w, 0xEF);
    Put8(w, 0xFF);
    Put8(w, command);
    Put8(w, 0);
    PutZeros(w, 2);
    Put8(w, static_cast<uint8_t>(correlator));
    Put8(w, static_cast<uint8_t>(correlator >> 8));
    PutZeros(w, 2);
    PutNetBiosName(w, to, 0x20);
    PutNetBiosName(w, from, 0x00);
}

void BeginNetBios(FrameWriter* w, const uint8_t* destination, Station source, bool poll) {
    PutAddresses(w, destination, source);
    PutLlcHeader(w, false, kNetBiosSap, kNetBiosSap);
    Put8(w, poll ? kUi | kPollFinal : kUi);
}

void SayNameRecognized(Conversation* c, FrameWriter* w) {
    c->owed = 0;
    BeginNetBios(w, stations[c->asker].mac, static_cast<Station>(c->peer), false);
    PutNetBiosHeader(w, kNameRecognized, c->counter, stations[c->asker].netbiosName, stations[c->peer].netbiosName);
}

}  // namespace

bool SayNetBios(SimulatedTraffic* t, Conversation* c, FrameWriter* w) {
    if (c->owed != 0) {
        SayNameRecognized(c, w);
        return true;
    }
    uint32_t choice = Below(t, 100);
    Station asker = Pick(t, kNetBiosStations, 3);
    Station peer = asker == kFileServer ? kWorkstation : kFileServer;
    BeginNetBios(w, kNetBiosGroupMac, asker, Chance(t, 150));
    c->counter = static_cast<uint16_t>(c->counter + 1);
    if (choice < 60) {  // who has this name? Its owner answers
        PutNetBiosHeader(w, kNameQuery, c->counter, stations[peer].netbiosName, stations[asker].netbiosName);
        c->asker = asker;
        c->peer = peer;
        c->owed = 1;
    } else if (choice < 90) {
        PutNetBiosHeader(w, kDatagram, 0, "LANGROUP", stations[asker].netbiosName);
        PutText(w, "BROWSE ANNOUNCEMENT: SHARES PUBLIC, REPORTS, SPOOL; ", static_cast<uint16_t>(Between(t, 20, 400)));
    } else {
        PutNetBiosHeader(w, kAddNameQuery, c->counter, "", stations[asker].netbiosName);
    }
    return true;
}

namespace {

enum ProbeChoice : uint8_t { kProbeTest, kProbeXid, kProbeSim };

void SayProbeAnswer(Conversation* c, FrameWriter* w) {
    c->owed = 0;
    PutAddresses(w, stations[c->asker].mac, static_cast<Station>(c->peer));
    PutLlcHeader(w, false, kSnaSap, kNullSap | kResponseBit);
    uint8_t pf = c->pollFinal ? kPollFinal : 0;
    if (c->choice == kProbeTest) {
        Put8(w, kTest | pf);
        PutText(w, "LINK TEST PATTERN 0123456789", c->counter);  // echoed
    } else if (c->choice == kProbeXid) {
        Put8(w, kXid | pf);
        Put8(w, 0x81);  // IEEE basic format
        Put8(w, 0x03);  // types 1 and 2
        Put8(w, 0x0E);  // receive window 7
    } else {
        Put8(w, kDm | kPollFinal);  // no initialisation mode here
    }
}

}  // namespace

bool SayProbe(SimulatedTraffic* t, Conversation* c, FrameWriter* w) {
    if (c->owed != 0) {
        SayProbeAnswer(c, w);
        return true;
    }
    uint32_t roll = Below(t, 100);
    c->choice = roll < 45 ? kProbeTest : roll < 90 ? kProbeXid : kProbeSim;
    c->asker = Pick(t, kProbeAskers, 3);
    c->peer = Pick(t, kProbeTargets, 3);
    c->pollFinal = c->choice == kProbeSim || Chance(t, 500);
    c->counter = static_cast<uint16_t>(Below(t, 60));
    bool explorer = c->choice == kProbeTest && Chance(t, 300);  // anyone there?
    PutAddresses(w, explorer ? kBroadcastMac : stations[c->peer].mac, static_cast<Station>(c->asker));
    PutLlcHeader(w, false, kNullSap, kSnaSap);
    uint8_t pf = c->pollFinal ? kPollFinal : 0;
    if (c->choice == kProbeTest) {
        Put8(w, kTest | pf);
        PutText(w, "LINK TEST PATTERN 0123456789", c->counter);
    } else if (c->choice == kProbeXid) {
        Put8(w, kXid | pf);
        Put8(w, 0x81);
        Put8(w, 0x03);
        Put8(w, 0x0E);
    } else {
        Put8(w, kSim | kPollFinal);
    }
    c->owed = 1;
    return true;
}

namespace {

enum Format : uint8_t { kInformation, kSupervisory, kUnnumbered };

struct SweepEntry {
    uint8_t control;
    Format format;
    uint8_t infoLength;
};

// Every LLC format the decode tells apart, the undefined ones included.
const SweepEntry kSweep[] = {
    {0x00, kInformation, 24}, {kRr, kSupervisory, 0}, {kRnr, kSupervisory, 0},  {kRej, kSupervisory, 0},
    {0x0D, kSupervisory, 0},  {kUi, kUnnumbered, 16}, {kSim, kUnnumbered, 0},   {kDm, kUnnumbered, 0},
    {kDisc, kUnnumbered, 0},  {kUa, kUnnumbered, 0},  {kSabme, kUnnumbered, 0}, {kFrmr, kUnnumbered, 5},
    {kXid, kUnnumbered, 3},   {kTest, kUnnumbered, 16}, {0xCF, kUnnumbered, 0},
};
constexpr uint16_t kSweepLength = sizeof kSweep / sizeof kSweep[0];

}  // namespace

// Each entry of the sweep as a command from one port and as a response
// from the other; the poll/final bit alternates from one pass to the next.
void SayTesterFrame(SimulatedTraffic* t, FrameWriter* w) {
    uint16_t step = t->testerStep;
    t->testerStep = static_cast<uint16_t>(step + 1);
    const SweepEntry& entry = kSweep[step / 2 % kSweepLength];
    bool response = step & 1;
    bool pf = step / (2 * kSweepLength) & 1;
    Station from = response ? kTesterPeer : kTester;
    PutAddresses(w, stations[response ? kTester : kTesterPeer].mac, from);
    PutLlcHeader(w, false, kSnaSap, response ? kSnaSap | kResponseBit : kSnaSap);
    uint8_t count = static_cast<uint8_t>(step & 0x7F);
    if (entry.format == kInformation) {
        Put8(w, static_cast<uint8_t>(count << 1));
        Put8(w, static_cast<uint8_t>(((count + 5) & 0x7F) << 1 | (pf ? 1 : 0)));
    } else if (entry.format == kSupervisory) {
        Put8(w, entry.control);
        Put8(w, static_cast<uint8_t>(count << 1 | (pf ? 1 : 0)));
    } else {
        Put8(w, pf ? entry.control | kPollFinal : entry.control);
    }
    PutText(w, "LINE TEST 0123456789 ", entry.infoLength);
}

// A configuration BPDU: this bridge is the root, every two seconds.
bool SayBridge(SimulatedTraffic* t, Conversation* c, FrameWriter* w) {
    (void)t;
    (void)c;
    PutAddresses(w, kBridgeGroupMac, kBridge);
    PutLlcHeader(w, false, kBridgeSap, kBridgeSap);
    Put8(w, kUi);
    Put16(w, 0);  // protocol
    Put8(w, 0);   // version
    Put8(w, 0);   // configuration
    Put8(w, 0);   // flags
    for (int id = 0; id < 2; ++id) {  // root, then this bridge
        Put16(w, 0x8000);
        PutBytes(w, stations[kBridge].mac, 6);
        if (id == 0) Put32(w, 0);  // root path cost
    }
    Put16(w, 0x8001);  // port
    Put16(w, 0);       // message age
    Put16(w, 20 << 8);
    Put16(w, 2 << 8);
    Put16(w, 15 << 8);
    return true;
}
