// A TCP header: ports, numbers, flags, window, checksum, urgent pointer,
// and the option area its data offset gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

constexpr size_t kTcpMinHeader = 20;

// The twelve flag bits as the header holds them.
enum TcpFlag : uint16_t {
    TCP_FIN = 0x001, TCP_SYN = 0x002, TCP_RST = 0x004, TCP_PSH = 0x008, TCP_ACK = 0x010, TCP_URG = 0x020,
    TCP_ECE = 0x040, TCP_CWR = 0x080, TCP_AE = 0x100,
};

struct TcpHeader {
    size_t offset;
    uint16_t held;          // header bytes held, at most its length
    uint16_t sourcePort;
    uint16_t destinationPort;
    uint32_t sequence;
    uint32_t acknowledgement;
    uint8_t headerLength;   // in bytes, data offset x 4
    uint16_t flags;
    uint16_t window;
    uint16_t checksum;
    uint16_t urgentPointer;
};

void DecodeTcp(const FrameView& frame, size_t offset, TcpHeader* tcp);

inline bool TcpPortsHeld(const TcpHeader& tcp) { return tcp.held >= 4; }
inline bool TcpFixedHeld(const TcpHeader& tcp) { return tcp.held >= kTcpMinHeader; }
// The length the header takes: its data offset, or 20 when that is too small to be right.
inline size_t TcpHeaderSpan(const TcpHeader& tcp) {
    return tcp.headerLength >= kTcpMinHeader ? tcp.headerLength : kTcpMinHeader;
}

// The flags in tcpdump's letters and order (F S R P . U E W e), "none"
// for none. Writes at most 9 characters.
char* PutTcpFlagLetters(char* at, uint16_t flags);
