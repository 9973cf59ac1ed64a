// The simulated segment's traffic: a seeded, deterministic stream of LAN
// frames and the times they arrive. Screen-free and thread-free: the same
// seed always gives the same frames at the same times, so every trace of
// the simulated segment, and every file written from it, sees the same
// traffic.
//
// The segment is a 10 Mbit/s Ethernet with a handful of stations: 802.2
// type 2 links on SAP 04 carrying SNA path information units (two framed
// as 802.3, one as DIX type 0x80D5), NetBIOS on SAP F0, TEST and XID
// probes, a line tester that sends every LLC format in both directions,
// spanning-tree hellos, and typed traffic: IPv4 (TCP and UDP), ARP, IPX.
// Frames come in bursts of up to 40 at wire speed with idle gaps between.
#pragma once

#include <cstdint>

constexpr uint64_t kSimulatedDefaultSeed = 0x6C656E73;
constexpr uint16_t kSimulatedMinLength = 60;  // shorter frames are padded with zeros
constexpr uint16_t kSimulatedMaxLength = 1514;

struct SimulatedFrame {
    uint64_t microseconds;  // when its first byte arrives, from the start of the stream
    uint16_t length;        // destination address to the end of the data, no FCS
    uint8_t bytes[kSimulatedMaxLength];
};

// One 802.2 type 2 link on SAP 04 between a primary (side 0) and a
// secondary station (side 1). Its I frames carry SNA FID2 transmission
// headers.
struct LlcLink {
    uint8_t station[2];
    bool dix80D5;           // framed as DIX type 0x80D5 rather than 802.3
    bool secondaryOdai;     // the secondary sets the ODAI bit in its headers
    uint8_t phase;          // LinkPhase
    uint8_t owed;           // LinkAnswer the side `owedBy` sends next
    uint8_t owedBy;
    bool owedFinal;         // the owed answer carries the final bit
    uint8_t sendNs[2];      // next Ns each side sends
    uint8_t acceptNs[2];    // next Ns each side accepts: its Nr
    bool damaged[2];        // the side threw an I frame away and will reject the next
    bool busy[2];           // the side sent RNR and has not cleared it
    uint16_t snf[2];        // sequence number of each side's last BIU
    uint8_t segmentsLeft[2];
    uint8_t daf[2], oaf[2]; // addresses of each side's BIU in progress
    uint16_t stepsLeft;     // until the primary takes the link down
};

// The other conversations: each is a small state machine that either says
// its next frame or owes an answer to the last one.
struct Conversation {
    uint8_t owed;           // what is owed next, 0 for nothing
    uint8_t phase;
    uint8_t asker;          // station that asked
    uint8_t peer;           // station that owes the answer
    uint8_t choice;         // which of its variants the last frame was
    bool pollFinal;         // the question carried the poll bit
    uint16_t counter;
    uint16_t port;          // the client's port of a TCP connection
    uint32_t sequence[2];   // next TCP sequence number of client [0] and server [1]
    uint16_t unacked;
};

enum ConversationKind : uint8_t {
    kTalkNetBios,
    kTalkProbe,
    kTalkTcpBulk,
    kTalkTcpInteractive,
    kTalkUdp,
    kTalkArp,
    kTalkIpx,
    kTalkBridge,
    kTalkCount,
};

constexpr int kLlcLinkCount = 3;

struct SimulatedTraffic {
    uint64_t random;        // splitmix64 state
    uint64_t clock;         // microseconds at the start of the last frame
    uint32_t lastWireTime;  // microseconds the last frame held the wire, gap included
    uint16_t burstLeft;     // frames still to come in the current burst
    uint16_t testerCountdown;
    uint16_t testerStep;
    uint16_t ipIdent[16];   // IPv4 identification, by station
    LlcLink links[kLlcLinkCount];
    Conversation talk[kTalkCount];
};

void InitSimulatedTraffic(SimulatedTraffic* state, uint64_t seed);

// The next frame of the stream, with its arrival time.
void NextSimulatedFrame(SimulatedTraffic* state, SimulatedFrame* frame);
