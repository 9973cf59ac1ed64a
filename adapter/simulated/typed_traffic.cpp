// The typed traffic: a file transfer and a terminal session over TCP, name
// lookups, routing updates and name-service broadcasts over UDP, ARP, and
// IPX service advertisements and file-server requests.
#include "adapter/simulated/traffic_build.h"

namespace {

enum TcpFlag : uint8_t { kFin = 0x01, kSyn = 0x02, kPush = 0x08, kAck = 0x10 };

// One segment to write. `text` is repeated or cut to fill `payload` bytes.
struct TcpSegment {
    Station from, to;
    uint16_t fromPort, toPort;
    uint32_t sequence, acknowledgement;
    uint8_t flags;
    uint16_t payload;
    const char* text;
};

void SayTcp(SimulatedTraffic* t, FrameWriter* w, const TcpSegment& s) {
    PutAddresses(w, stations[s.to].mac, s.from);
    PutIpv4Header(w, t, s.from, stations[s.to].ip, kProtocolTcp);
    bool syn = s.flags & kSyn;
    Put16(w, s.fromPort);
    Put16(w, s.toPort);
    Put32(w, s.sequence);
    Put32(w, s.acknowledgement);
    // Six words with the 4-byte option that a SYN carries below, five without; the two must change
    // together.
    Put8(w, syn ? 0x60 : 0x50);  // header length in words
    Put8(w, s.flags);
    // The window, room for six segments of 1460 bytes.
    Put16(w, 8760);
    Put16(w, 0);  // checksum, filled in at the end
    Put16(w, 0);
    if (syn) Put32(w, 0x020405B4);  // maximum segment size 1460
    PutText(w, s.text, s.payload);
}

// Sends from side 0 (client) or 1 (server) of a connection and advances
// that side's sequence number.
void SayOnConnection(SimulatedTraffic* t, Conversation* c, FrameWriter* w, const Station ends[2], uint16_t serverPort,
                     int side, uint8_t flags, uint16_t payload, const char* text) {
    // Ports, stations and sequence numbers all swap with `side`. The acknowledgement is the other
    // side's next sequence number, so it covers everything that side has sent so far.
    uint16_t ports[2] = {c->port, serverPort};
    TcpSegment s{ends[side], ends[1 - side], ports[side], ports[1 - side], c->sequence[side], c->sequence[1 - side],
                 flags, payload, text};
    // The first SYN has nothing to acknowledge, although the server's starting number has already
    // been drawn.
    if (!(flags & kAck)) s.acknowledgement = 0;
    SayTcp(t, w, s);
    // SYN and FIN each take up one sequence number: a SYN at 5000 moves the side to 5001, and 1460
    // bytes of data then move it to 6461. Unsigned wraparound is what TCP expects.
    uint32_t advance = payload + ((flags & (kSyn | kFin)) ? 1u : 0u);
    c->sequence[side] += advance;
}

// Zero must stay "nothing owed": InitSimulatedTraffic clears the conversations, and the scheduler
// takes any other value as an answer due. For the same reason kClosed is the zero phase.
enum BulkOwed : uint8_t { kNothingOwed, kOweSynAck, kOweAck, kOweDataAck, kOweFin, kOweLastAck };
enum BulkPhase : uint8_t { kClosed, kOpen, kClosing };

const Station kBulkEnds[2] = {kWorkstation, kFileServer};
constexpr uint16_t kFileData = 20;
const char* const kFileText =
    "QUARTERLY REPORT  REGION NORTH  UNITS 001200  REVENUE 0045000.00\r\n"
    "QUARTERLY REPORT  REGION SOUTH  UNITS 000980  REVENUE 0038250.00\r\n";

void OpenBulk(SimulatedTraffic* t, Conversation* c) {
    // The port starts at 0, so the first connection gets 1025. Later ones step up to 5001 and then
    // start again at 1025, which keeps neighbouring connections apart in a trace.
    c->port = static_cast<uint16_t>(c->port < 1024 || c->port > 5000 ? 1025 : c->port + 1);
    c->sequence[0] = static_cast<uint32_t>(NextRandom(t));
    c->sequence[1] = static_cast<uint32_t>(NextRandom(t));
    // SayTcpBulk decrements this before looking at it: a count of 4 gives three data segments, the
    // last of them at 1, and the server's FIN at 0.
    c->counter = static_cast<uint16_t>(Between(t, 4, 200));  // segments in the file
    c->unacked = 0;
}

// Sends the one frame that is due. The debt is cleared first, and a step with a successor sets it
// again: SYN-ACK leads to ACK and the open phase, the client's FIN to the server's last ACK and
// the closed phase.
void SayBulkOwed(SimulatedTraffic* t, Conversation* c, FrameWriter* w) {
    uint8_t owed = c->owed;
    c->owed = kNothingOwed;
    switch (owed) {
    case kOweSynAck:
        SayOnConnection(t, c, w, kBulkEnds, kFileData, 1, kSyn | kAck, 0, "");
        c->owed = kOweAck;
        break;
    case kOweAck:
        SayOnConnection(t, c, w, kBulkEnds, kFileData, 0, kAck, 0, "");
        c->phase = kOpen;
        break;
    case kOweDataAck:
        SayOnConnection(t, c, w, kBulkEnds, kFileData, 0, kAck, 0, "");
        c->unacked = 0;
        break;
    case kOweFin:
        SayOnConnection(t, c, w, kBulkEnds, kFileData, 0, kFin | kAck, 0, "");
        c->owed = kOweLastAck;
        break;
    // kOweLastAck: the server acknowledges the client's FIN, and the next call may open a new
    // connection.
    default:
        SayOnConnection(t, c, w, kBulkEnds, kFileData, 1, kAck, 0, "");
        c->phase = kClosed;
        break;
    }
}

}  // namespace

// The file server sends a file in full-size segments; the client
// acknowledges every second one.
bool SayTcpBulk(SimulatedTraffic* t, Conversation* c, FrameWriter* w) {
    // Debts go before the phase, so no new data is sent while an acknowledgement, handshake or
    // close is pending.
    if (c->owed != kNothingOwed) {
        SayBulkOwed(t, c, w);
        return true;
    }
    if (c->phase == kClosed) {
        // Returning false makes the scheduler try another speaker with the same writer, so it must
        // happen before anything is written.
        if (!Chance(t, 400)) return false;
        OpenBulk(t, c);
        SayOnConnection(t, c, w, kBulkEnds, kFileData, 0, kSyn, 0, "");
        c->owed = kOweSynAck;
        // Not read while a debt is pending; paying kOweAck sets kOpen.
        c->phase = kClosing;  // until the handshake is done
        return true;
    }
    if (--c->counter == 0) {
        // A last odd data segment needs no acknowledgement of its own: the client's FIN carries
        // one that covers it.
        SayOnConnection(t, c, w, kBulkEnds, kFileData, 1, kFin | kAck, 0, "");
        c->owed = kOweFin;
        return true;
    }
    // 1460 bytes of data with 54 bytes of headers make exactly the maximum frame of 1514. Only the
    // last segment may be shorter.
    uint16_t payload = c->counter == 1 ? static_cast<uint16_t>(Between(t, 1, 1460)) : 1460;
    SayOnConnection(t, c, w, kBulkEnds, kFileData, 1, kPush | kAck, payload, kFileText);
    if (++c->unacked >= 2) c->owed = kOweDataAck;
    return true;
}

namespace {
// Starts at 1 because 0 means nothing is owed.
enum InteractiveOwed : uint8_t { kOweEcho = 1, kOweKeyAck };
const Station kTerminalEnds[2] = {kWorkstation2, kGateway};
constexpr uint16_t kTerminalPort = 23;
const char* const kScreenText = "\x1B[2J\x1B[HUSER LIST  3 USERS LOGGED IN\r\nOPER  ACCT  PAYR\r\n$ ";
const char* const kKeys = "ls -l /var/spool\r";
}  // namespace

// A terminal session that was open before the trace: keys go one way,
// echoes and screens come back.
bool SayTcpInteractive(SimulatedTraffic* t, Conversation* c, FrameWriter* w) {
    // A client sequence of 0 marks a session not yet set up; the OR with 1 keeps the drawn number
    // from being 0. No SYN is sent, so the session shows up in mid-stream.
    if (c->sequence[0] == 0) {
        c->port = 1999;
        c->sequence[0] = static_cast<uint32_t>(NextRandom(t)) | 1;
        c->sequence[1] = static_cast<uint32_t>(NextRandom(t));
    }
    // A cycle of three frames: keys, echo, acknowledgement of the echo. The echo itself
    // acknowledges the keys.
    if (c->owed == kOweEcho) {
        // One echo in ten is a screen of 400 to 1400 bytes, which still fits in one frame.
        uint16_t size = static_cast<uint16_t>(Chance(t, 100) ? Between(t, 400, 1400) : Between(t, 1, 40));
        SayOnConnection(t, c, w, kTerminalEnds, kTerminalPort, 1, kPush | kAck, size, kScreenText);
        c->owed = kOweKeyAck;
    } else if (c->owed == kOweKeyAck) {
        SayOnConnection(t, c, w, kTerminalEnds, kTerminalPort, 0, kAck, 0, "");
        c->owed = 0;
    } else {
        uint16_t keys = static_cast<uint16_t>(Between(t, 1, 8));
        // The text is read from its start each time, so five keys are "ls -l" in every such frame.
        SayOnConnection(t, c, w, kTerminalEnds, kTerminalPort, 0, kPush | kAck, keys, kKeys);
        c->owed = kOweEcho;
    }
    return true;
}

namespace {

void BeginUdp(SimulatedTraffic* t, FrameWriter* w, const uint8_t* mac, Station from, const uint8_t* ip,
              uint16_t fromPort, uint16_t toPort) {
    // The MAC and IP destinations come separately so that callers can pass broadcast and multicast
    // pairs, which have no entry in the station table.
    PutAddresses(w, mac, from);
    PutIpv4Header(w, t, from, ip, kProtocolUdp);
    Put16(w, fromPort);
    Put16(w, toPort);
    Put32(w, 0);  // length and checksum, filled in at the end
}

const char* const kHostNames[] = {"filesrv1", "printer2", "gateway"};

void PutDnsName(FrameWriter* w, const char* name) {
    uint16_t length = 0;
    while (name[length] != '\0') ++length;
    // Labels carry their length in front and a zero ends the name: "gateway" becomes 7, gateway,
    // 3, lan, 0, which is 13 bytes. A label may be 63 bytes at most.
    Put8(w, static_cast<uint8_t>(length));
    PutText(w, name, length);
    Put8(w, 3);
    PutText(w, "lan", 3);
    Put8(w, 0);
}

void SayDns(SimulatedTraffic* t, Conversation* c, FrameWriter* w, bool answer) {
    // The asker, port, query number and name choice stay in the conversation from the question, so
    // the answer matches it.
    Station client = static_cast<Station>(c->asker);
    Station from = answer ? kGateway : client;
    Station to = answer ? client : kGateway;
    uint16_t clientPort = c->port;
    uint16_t serverPort = 53;
    BeginUdp(t, w, stations[to].mac, from, stations[to].ip, answer ? serverPort : clientPort,
             answer ? clientPort : serverPort);
    Put16(w, c->counter);
    // A query that asks for recursion, or a response that also says recursion is available. One
    // question follows, then the answer count and two empty sections.
    Put16(w, answer ? 0x8180 : 0x0100);
    Put16(w, 1);
    Put16(w, answer ? 1 : 0);
    Put32(w, 0);
    PutDnsName(w, kHostNames[c->choice]);
    Put32(w, 0x00010001);  // type A, class IN
    // An answer repeats the question and then adds its record.
    if (!answer) return;
    // A compression pointer to offset 12, where the question's name starts right after the 12-byte
    // DNS header.
    Put16(w, 0xC00C);  // the name above
    Put32(w, 0x00010001);
    Put32(w, 3600);
    Put16(w, 4);
    // Only the first name has the file server's address; the other two get the gateway's.
    PutBytes(w, stations[c->choice == 0 ? kFileServer : kGateway].ip, 4);
}

// Routing version 2 to its multicast group.
void SayRouting(SimulatedTraffic* t, FrameWriter* w) {
    const uint8_t group[4] = {224, 0, 0, 9};
    // The group's Ethernet address ends in the low 23 bits of its IP address.
    const uint8_t groupMac[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x09};
    BeginUdp(t, w, groupMac, kGateway, group, 520, 520);
    Put32(w, 0x02020000);  // response, version 2
    // The protocol allows 25 routes of 20 bytes in one message.
    uint32_t routes = Between(t, 1, 25);
    for (uint32_t i = 0; i < routes; ++i) {
        Put32(w, 0x00020000);
        Put32(w, 0x0A000000 | (i + 2) << 16);
        Put32(w, 0xFFFF0000);
        Put32(w, 0);
        Put32(w, 1 + i % 4);
    }
}

// A NetBIOS name query to the subnet's broadcast address.
void SayNameService(SimulatedTraffic* t, FrameWriter* w, Station from) {
    const uint8_t subnetBroadcast[4] = {10, 1, 1, 255};
    BeginUdp(t, w, kBroadcastMac, from, subnetBroadcast, 137, 137);
    // The number is not kept, as this query owes no answer.
    Put16(w, static_cast<uint16_t>(Below(t, 0x10000)));
    Put16(w, 0x0110);  // query, recursion desired, broadcast
    Put16(w, 1);
    PutZeros(w, 6);
    Put8(w, 32);
    PutText(w, "EGEJEMEFFDFCFGDBCACACACACACACAAA", 32);  // FILESRV1 in its encoded form
    Put8(w, 0);
    Put32(w, 0x00200001);
}

const Station kUdpClients[] = {kWorkstation, kWorkstation2};

}  // namespace

bool SayUdp(SimulatedTraffic* t, Conversation* c, FrameWriter* w) {
    // Only a lookup leaves a debt, so whatever is owed here is a DNS answer.
    if (c->owed != 0) {
        c->owed = 0;
        SayDns(t, c, w, true);
        return true;
    }
    uint32_t roll = Below(t, 100);
    // Drawn even for a routing update, which does not use it; moving the draw would change the
    // stream of every seed.
    Station client = kUdpClients[Below(t, 2)];
    if (roll < 60) {
        // The fields are set before SayDns reads them and must stay as they are until the answer
        // is sent. The query number wraps after 65535.
        c->asker = client;
        c->choice = static_cast<uint8_t>(Below(t, 3));
        c->counter = static_cast<uint16_t>(c->counter + 1);
        c->port = static_cast<uint16_t>(Between(t, 49152, 65535));
        SayDns(t, c, w, false);
        c->owed = 1;
    } else if (roll < 80) {
        SayRouting(t, w);
    } else {
        SayNameService(t, w, client);
    }
    return true;
}

namespace {
// SayArp draws its indexes with a fixed 4, so a change of size here must be made there too.
const Station kIpHosts[] = {kWorkstation, kWorkstation2, kFileServer, kGateway};

void PutArp(FrameWriter* w, uint16_t operation, Station sender, const uint8_t* targetMac, Station target) {
    // Ethernet and IPv4 with address lengths 6 and 4. The body is 28 bytes, so the frame ends at
    // 42 and is padded to 60.
    Put16(w, 1);
    Put16(w, 0x0800);
    Put8(w, 6);
    Put8(w, 4);
    Put16(w, operation);
    PutBytes(w, stations[sender].mac, 6);
    PutBytes(w, stations[sender].ip, 4);
    PutBytes(w, targetMac, 6);
    PutBytes(w, stations[target].ip, 4);
}
}  // namespace

// Who has this address? The owner answers.
bool SayArp(SimulatedTraffic* t, Conversation* c, FrameWriter* w) {
    if (c->owed != 0) {
        c->owed = 0;
        // The roles swap for the answer: the station asked about is now the sender, and the frame
        // goes to the asker alone instead of to everyone.
        PutAddresses(w, stations[c->asker].mac, static_cast<Station>(c->peer));
        PutType(w, 0x0806);
        PutArp(w, 2, static_cast<Station>(c->peer), stations[c->asker].mac, static_cast<Station>(c->asker));
        return true;
    }
    uint32_t asker = Below(t, 4);
    // A step of 1 to 3 around the four hosts never lands on the asker: asker 2 with step 3 gives
    // host 1.
    uint32_t peer = (asker + Between(t, 1, 3)) % 4;
    c->asker = kIpHosts[asker];
    c->peer = kIpHosts[peer];
    // A request leaves the target's hardware address zero, since that is what it asks for.
    const uint8_t unknown[6] = {0, 0, 0, 0, 0, 0};
    PutAddresses(w, kBroadcastMac, static_cast<Station>(c->asker));
    PutType(w, 0x0806);
    PutArp(w, 1, static_cast<Station>(c->asker), unknown, static_cast<Station>(c->peer));
    c->owed = 1;
    return true;
}

namespace {

constexpr uint32_t kIpxNetwork = 0x00000010;
enum IpxSocket : uint16_t { kNcpSocket = 0x0451, kSapSocket = 0x0452, kRipSocket = 0x0453, kClientSocket = 0x4003 };

void PutIpxAddress(FrameWriter* w, const uint8_t* node, uint16_t socket) {
    Put32(w, kIpxNetwork);
    PutBytes(w, node, 6);
    Put16(w, socket);
}

// The IPX header after the type; its length is filled in by the caller.
void BeginIpx(FrameWriter* w, const uint8_t* mac, Station from, uint8_t type, uint16_t toSocket, uint16_t fromSocket) {
    PutAddresses(w, mac, from);
    PutType(w, 0x8137);
    // The length follows the 2-byte checksum and counts from the start of the IPX header, so the
    // 30 header bytes are included. FinishFrame writes it.
    w->lengthAt = static_cast<uint16_t>(w->at + 2);
    w->lengthFrom = w->at;
    Put16(w, 0xFFFF);  // no checksum
    Put16(w, 0);
    Put8(w, 0);
    Put8(w, type);
    // The destination MAC doubles as the IPX node number; for a broadcast both are all ones.
    PutIpxAddress(w, mac, toSocket);
    PutIpxAddress(w, stations[from].mac, fromSocket);
}

void SayServiceAdvertisement(FrameWriter* w) {
    BeginIpx(w, kBroadcastMac, kFileServer, 4, kSapSocket, kSapSocket);
    // One service entry of 64 bytes: type, padded name, address and hop count.
    Put16(w, 2);       // general response
    Put16(w, 0x0004);  // file server
    PutName(w, "FILESRV1", 48, 0);
    PutIpxAddress(w, stations[kFileServer].mac, kNcpSocket);
    Put16(w, 1);
}

void SayIpxRouting(SimulatedTraffic* t, FrameWriter* w) {
    BeginIpx(w, kBroadcastMac, kFileServer, 1, kRipSocket, kRipSocket);
    Put16(w, 2);
    uint32_t routes = Between(t, 1, 8);
    for (uint32_t i = 0; i < routes; ++i) {
        // Starts one step past the segment's own network: 0x20 for the first route, 0x90 for the
        // eighth. Each route has 1 to 3 hops, and its tick count is one higher.
        Put32(w, kIpxNetwork + 0x10 * (i + 1));
        Put16(w, static_cast<uint16_t>(1 + i % 3));
        Put16(w, static_cast<uint16_t>(2 + i % 3));
    }
}

void SayNcp(SimulatedTraffic* t, Conversation* c, FrameWriter* w, bool reply) {
    Station from = reply ? kFileServer : kWorkstation2;
    Station to = reply ? kWorkstation2 : kFileServer;
    BeginIpx(w, stations[to].mac, from, 0x11, reply ? kClientSocket : kNcpSocket, reply ? kNcpSocket : kClientSocket);
    Put16(w, reply ? 0x3333 : 0x2222);
    // The sequence byte is the low half of the counter, which SayIpx moves only for a new request,
    // so the reply repeats the request's number.
    Put8(w, static_cast<uint8_t>(c->counter));
    Put8(w, 5);  // connection
    Put8(w, 1);  // task
    Put8(w, reply ? 0 : 72);  // completion code; read from a file
    if (!reply) {
        PutZeros(w, 7);
        // Reads walk through the file in 512-byte steps: counter 3 asks for offset 1536.
        Put32(w, c->counter * 512u);
        Put16(w, 512);
        return;
    }
    Put8(w, 0);  // connection status
    // The size field and the text below must agree. Even 1400 bytes make a frame of 1453, so
    // nothing is cut.
    uint32_t size = c->choice ? Between(t, 1000, 1400) : Between(t, 2, 512);  // a long read now and then
    Put16(w, static_cast<uint16_t>(size));
    PutText(w, "INVENTORY.DAT RECORD ", static_cast<uint16_t>(size));
}

}  // namespace

bool SayIpx(SimulatedTraffic* t, Conversation* c, FrameWriter* w) {
    // Only a file-server request leaves a debt. The reply reuses the counter and the choice made
    // with that request.
    if (c->owed != 0) {
        c->owed = 0;
        SayNcp(t, c, w, true);
        return true;
    }
    uint32_t roll = Below(t, 100);
    // Of 100 rolls, 15 advertise services, 10 send routes and 75 start a file read.
    if (roll < 15) {
        SayServiceAdvertisement(w);
    } else if (roll < 25) {
        SayIpxRouting(t, w);
    } else {
        c->counter = static_cast<uint16_t>(c->counter + 1);
        // Decided with the request but used by the reply: one read in five gets the long answer.
        c->choice = Chance(t, 200);
        SayNcp(t, c, w, false);
        c->owed = 1;
    }
    return true;
}
