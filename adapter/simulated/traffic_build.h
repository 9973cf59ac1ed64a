// What the simulated segment's conversations share: the stations, the
// random numbers, and a writer that lays a frame out field by field and
// fixes up its length fields and padding at the end.
#pragma once

#include <cstdint>

#include "adapter/simulated/traffic.h"

enum Station : uint8_t {
    kHost,          // SNA host: primary of two SAP 04 links
    kController,    // SNA cluster controller
    kWorkstation,   // IP client, SNA workstation, NetBIOS
    kFileServer,    // IP, IPX and NetBIOS file server
    kGateway,       // IP router and name server, SNA gateway over 0x80D5
    kWorkstation2,  // IP and IPX client, SNA over 0x80D5, NetBIOS
    kTester,        // a line tester's two ports, sweeping every LLC format
    kTesterPeer,
    kBridge,        // a bridge port sending spanning-tree hellos
    kStationCount,
};

struct StationInfo {
    uint8_t mac[6];
    uint8_t ip[4];
    const char* netbiosName;  // 15 characters at most
};

extern const StationInfo stations[kStationCount];

extern const uint8_t kBroadcastMac[6];
extern const uint8_t kNetBiosGroupMac[6];  // the NetBIOS functional address
extern const uint8_t kBridgeGroupMac[6];   // all bridges

constexpr uint8_t kSnaSap = 0x04;
constexpr uint8_t kNetBiosSap = 0xF0;
constexpr uint8_t kNullSap = 0x00;
constexpr uint8_t kBridgeSap = 0x42;
constexpr uint8_t kResponseBit = 0x01;  // SSAP bit 0
constexpr uint8_t kPollFinal = 0x10;    // in a U format control byte

// LLC control bytes (U formats without the poll/final bit).
constexpr uint8_t kUi = 0x03, kSim = 0x07, kDm = 0x0F, kDisc = 0x43, kUa = 0x63, kSabme = 0x6F, kFrmr = 0x87,
                  kXid = 0xAF, kTest = 0xE3;
constexpr uint8_t kRr = 0x01, kRnr = 0x05, kRej = 0x09;

// --- random numbers (splitmix64: the same on every platform) ---
uint64_t NextRandom(SimulatedTraffic* t);
uint32_t Below(SimulatedTraffic* t, uint32_t n);  // 0..n-1
uint32_t Between(SimulatedTraffic* t, uint32_t low, uint32_t high);  // low..high
bool Chance(SimulatedTraffic* t, uint32_t perMille);

// --- the frame writer ---
struct FrameWriter {
    uint8_t* bytes;
    uint16_t at;
    uint16_t lengthAt;    // where a length field goes, 0 for none
    uint16_t lengthFrom;  // the first byte it counts
    uint16_t ipAt;        // start of an IPv4 header, 0 for none
};

void Put8(FrameWriter* w, uint8_t value);
void Put16(FrameWriter* w, uint16_t value);  // big-endian
void Put32(FrameWriter* w, uint32_t value);
void PutBytes(FrameWriter* w, const uint8_t* bytes, uint16_t count);
void PutZeros(FrameWriter* w, uint16_t count);
// `count` bytes of text, repeating it as often as needed.
void PutText(FrameWriter* w, const char* text, uint16_t count);
void PutEbcdicText(FrameWriter* w, const char* text, uint16_t count);
// A NetBIOS or IPX name field: the name, then `fill` up to `width`.
void PutName(FrameWriter* w, const char* name, uint16_t width, uint8_t fill);
void Set16(FrameWriter* w, uint16_t at, uint16_t value);
uint16_t Room(const FrameWriter* w);  // bytes left before the maximum length

void PutAddresses(FrameWriter* w, const uint8_t* destination, Station source);
void PutType(FrameWriter* w, uint16_t type);
// An 802.2 header after the addresses: as 802.3 (length field) or inside
// a DIX 0x80D5 frame (type, a 2-byte length and a pad byte first).
void PutLlcHeader(FrameWriter* w, bool dix80D5, uint8_t dsap, uint8_t ssap);

// Lays the frame down: fills in the length fields and checksums, pads to
// the minimum length and sets the frame's length.
void FinishFrame(FrameWriter* w, SimulatedFrame* frame);

// --- IPv4 ---
constexpr uint8_t kProtocolTcp = 6, kProtocolUdp = 17;
void PutIpv4Header(FrameWriter* w, SimulatedTraffic* t, Station source, const uint8_t* destinationIp,
                   uint8_t protocol);
uint16_t InternetChecksum(const uint8_t* bytes, uint16_t count, uint32_t sum);

// --- the conversations (llc_link.cpp, llc_traffic.cpp, typed_traffic.cpp) ---
void InitLinks(SimulatedTraffic* t);
bool SayLink(SimulatedTraffic* t, LlcLink* link, FrameWriter* w);
void SayTesterFrame(SimulatedTraffic* t, FrameWriter* w);
bool SayNetBios(SimulatedTraffic* t, Conversation* c, FrameWriter* w);
bool SayProbe(SimulatedTraffic* t, Conversation* c, FrameWriter* w);
bool SayBridge(SimulatedTraffic* t, Conversation* c, FrameWriter* w);
bool SayTcpBulk(SimulatedTraffic* t, Conversation* c, FrameWriter* w);
bool SayTcpInteractive(SimulatedTraffic* t, Conversation* c, FrameWriter* w);
bool SayUdp(SimulatedTraffic* t, Conversation* c, FrameWriter* w);
bool SayArp(SimulatedTraffic* t, Conversation* c, FrameWriter* w);
bool SayIpx(SimulatedTraffic* t, Conversation* c, FrameWriter* w);
