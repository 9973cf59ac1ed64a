/*
 * Gives the traffic generators their made-up stations, their random numbers and a cursor that
 * writes big-endian fields into a frame buffer. A speaker puts addresses, headers and data in wire
 * order; the header helpers leave zeros for lengths and checksums and note their offsets in the
 * FrameWriter. FinishFrame comes last and patches those fields from the final write position. The
 * random state and the IPv4 identifications live in SimulatedTraffic, so an added, removed or
 * reordered draw changes what a seed produces from there on.
 */
#include "adapter/simulated/traffic_build.h"

#include <cstring>

// Locally administered addresses: the segment is made up, and its
// addresses must not pass for any maker's.
const StationInfo stations[kStationCount] = {
    {{0x40, 0x00, 0x00, 0x00, 0x00, 0x01}, {10, 1, 1, 2}, "HOSTFEP"},
    {{0x02, 0x00, 0x00, 0x65, 0x43, 0x21}, {10, 1, 1, 3}, "CLUSTER1"},
    {{0x02, 0x00, 0x00, 0x11, 0x22, 0x33}, {10, 1, 1, 20}, "WKSTN07"},
    {{0x02, 0x00, 0x00, 0x0A, 0x01, 0x0A}, {10, 1, 1, 10}, "FILESRV1"},
    {{0x40, 0x00, 0x00, 0x00, 0x00, 0x02}, {10, 1, 1, 1}, "GATEWAY"},
    {{0x02, 0x00, 0x00, 0x33, 0x44, 0x55}, {10, 1, 1, 21}, "WKSTN12"},
    {{0x02, 0x00, 0x00, 0x7E, 0x57, 0x01}, {10, 1, 1, 98}, "TESTER-A"},
    {{0x02, 0x00, 0x00, 0x7E, 0x57, 0x02}, {10, 1, 1, 99}, "TESTER-B"},
    {{0x02, 0x00, 0x00, 0xB0, 0x00, 0x01}, {0, 0, 0, 0}, ""},
};

// PutIpv4Header indexes ipIdent by Station, so each station needs a slot.
static_assert(kStationCount <= sizeof SimulatedTraffic{}.ipIdent / sizeof(uint16_t));

const uint8_t kBroadcastMac[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kNetBiosGroupMac[6] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
const uint8_t kBridgeGroupMac[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};

uint64_t NextRandom(SimulatedTraffic* t) {
    uint64_t z = (t->random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t Below(SimulatedTraffic* t, uint32_t n) {
    // Scales the upper 32 random bits instead of taking a remainder: 0x80000000 with n = 10 gives
    // 5. An n of 0 gives 0.
    return static_cast<uint32_t>(((NextRandom(t) >> 32) * n) >> 32);
}

// Needs low <= high; the difference is unsigned.
uint32_t Between(SimulatedTraffic* t, uint32_t low, uint32_t high) { return low + Below(t, high - low + 1); }

bool Chance(SimulatedTraffic* t, uint32_t perMille) { return Below(t, 1000) < perMille; }

// Writes past the maximum length are dropped rather than overrun the frame.
void Put8(FrameWriter* w, uint8_t value) {
    if (w->at < kSimulatedMaxLength) w->bytes[w->at] = value;
    // Moves on even when the byte was dropped, so Room reports 0 and FinishFrame can tell that the
    // position needs clamping.
    w->at = static_cast<uint16_t>(w->at + 1);
}

void Put16(FrameWriter* w, uint16_t value) {
    Put8(w, static_cast<uint8_t>(value >> 8));
    Put8(w, static_cast<uint8_t>(value));
}

void Put32(FrameWriter* w, uint32_t value) {
    Put16(w, static_cast<uint16_t>(value >> 16));
    Put16(w, static_cast<uint16_t>(value));
}

void PutBytes(FrameWriter* w, const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) Put8(w, bytes[i]);
}

void PutZeros(FrameWriter* w, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) Put8(w, 0);
}

void PutText(FrameWriter* w, const char* text, uint16_t count) {
    size_t length = std::strlen(text);
    // An empty text is allowed only with a count of 0, where the loop never reaches the division
    // by its length.
    for (uint16_t i = 0; i < count; ++i) Put8(w, static_cast<uint8_t>(text[i % length]));
}

namespace {
// EBCDIC for the characters the SNA traffic's text uses.
uint8_t Ebcdic(char c) {
    // The letters lie in three separate runs ('I' is 0xC9 but 'J' is 0xD1), so one offset from 'A'
    // would not do. Lower case falls through to blank.
    if (c >= 'A' && c <= 'I') return static_cast<uint8_t>(0xC1 + (c - 'A'));
    if (c >= 'J' && c <= 'R') return static_cast<uint8_t>(0xD1 + (c - 'J'));
    if (c >= 'S' && c <= 'Z') return static_cast<uint8_t>(0xE2 + (c - 'S'));
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(0xF0 + (c - '0'));
    switch (c) {
    case '.': return 0x4B;
    case ',': return 0x6B;
    case '-': return 0x60;
    case ':': return 0x7A;
    case '/': return 0x61;
    default: return 0x40;  // blank
    }
}
}  // namespace

void PutEbcdicText(FrameWriter* w, const char* text, uint16_t count) {
    size_t length = std::strlen(text);
    for (uint16_t i = 0; i < count; ++i) Put8(w, Ebcdic(text[i % length]));
}

void PutName(FrameWriter* w, const char* name, uint16_t width, uint8_t fill) {
    uint16_t i = 0;
    // A name longer than the field is cut at `width`; no terminator is added.
    for (; name[i] != '\0' && i < width; ++i) Put8(w, static_cast<uint8_t>(name[i]));
    for (; i < width; ++i) Put8(w, fill);
}

// Patches a field already laid down and leaves the write position alone. There is no bounds check
// as in Put8, so both bytes must lie inside the frame.
void Set16(FrameWriter* w, uint16_t at, uint16_t value) {
    w->bytes[at] = static_cast<uint8_t>(value >> 8);
    w->bytes[at + 1] = static_cast<uint8_t>(value);
}

uint16_t Room(const FrameWriter* w) {
    return w->at < kSimulatedMaxLength ? static_cast<uint16_t>(kSimulatedMaxLength - w->at) : 0;
}

void PutAddresses(FrameWriter* w, const uint8_t* destination, Station source) {
    PutBytes(w, destination, 6);
    PutBytes(w, stations[source].mac, 6);
}

void PutType(FrameWriter* w, uint16_t type) { Put16(w, type); }

// After the 12 address bytes, 802.3 has its length at 12 and counts from 14; DIX has the type at
// 12, the length at 14 and counts from 17. Both counts start at the DSAP.
void PutLlcHeader(FrameWriter* w, bool dix80D5, uint8_t dsap, uint8_t ssap) {
    if (dix80D5) {
        PutType(w, 0x80D5);
        w->lengthAt = w->at;
        PutZeros(w, 3);  // the length, then the pad byte
        w->lengthFrom = w->at;
    } else {
        w->lengthAt = w->at;
        PutZeros(w, 2);
        w->lengthFrom = w->at;
    }
    Put8(w, dsap);
    Put8(w, ssap);
}

namespace {
uint32_t SumWords(const uint8_t* bytes, uint16_t count, uint32_t sum) {
    for (uint16_t i = 0; i + 1 < count; i = static_cast<uint16_t>(i + 2)) sum += bytes[i] << 8 | bytes[i + 1];
    // An odd last byte counts as the high half of a word padded with zero.
    if (count & 1) sum += bytes[count - 1] << 8;
    return sum;
}

// The IPv4 total length and header checksum, then the TCP or UDP length
// and checksum over the pseudo-header.
void FinishIpv4(FrameWriter* w) {
    uint8_t* ip = w->bytes + w->ipAt;
    uint16_t total = static_cast<uint16_t>(w->at - w->ipAt);
    // The total length goes in before the header checksum that covers it, and the checksum field
    // must still be zero while it is summed. The same order holds for the UDP length below.
    Set16(w, static_cast<uint16_t>(w->ipAt + 2), total);
    Set16(w, static_cast<uint16_t>(w->ipAt + 10), InternetChecksum(ip, 20, 0));
    uint8_t protocol = ip[9];
    uint16_t segment = static_cast<uint16_t>(total - 20);
    uint16_t at = static_cast<uint16_t>(w->ipAt + 20);
    uint16_t checksumAt = static_cast<uint16_t>(at + (protocol == kProtocolTcp ? 16 : 6));
    if (protocol == kProtocolUdp) Set16(w, static_cast<uint16_t>(at + 4), segment);
    // The pseudo-header: both addresses (8 bytes from offset 12), the protocol and the segment
    // length.
    uint32_t pseudo = SumWords(ip + 12, 8, 0) + protocol + segment;
    uint16_t sum = InternetChecksum(w->bytes + at, segment, pseudo);
    if (protocol == kProtocolUdp && sum == 0) sum = 0xFFFF;  // 0 would mean "no checksum"
    Set16(w, checksumAt, sum);
}
}  // namespace

uint16_t InternetChecksum(const uint8_t* bytes, uint16_t count, uint32_t sum) {
    // One fold can carry again: 0x1FFFF becomes 0x10000, then 1, and the result is 0xFFFE.
    sum = SumWords(bytes, count, sum);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void PutIpv4Header(FrameWriter* w, SimulatedTraffic* t, Station source, const uint8_t* destinationIp,
                   uint8_t protocol) {
    PutType(w, 0x0800);
    w->ipAt = w->at;
    Put8(w, 0x45);
    Put8(w, 0);
    Put16(w, 0);  // total length, filled in by FinishFrame
    Put16(w, t->ipIdent[source]);
    t->ipIdent[source] = static_cast<uint16_t>(t->ipIdent[source] + 1);
    Put16(w, 0x4000);  // don't fragment
    Put8(w, source == kGateway ? 255 : 64);
    Put8(w, protocol);
    Put16(w, 0);  // checksum
    PutBytes(w, stations[source].ip, 4);
    PutBytes(w, destinationIp, 4);
}

void FinishFrame(FrameWriter* w, SimulatedFrame* frame) {
    // Clamp first, so lengths count only bytes that were stored. Padding comes last, so they leave
    // it out: a bare TCP acknowledgement is 54 bytes, keeps an IPv4 total of 40 and goes out as
    // 60.
    if (w->at > kSimulatedMaxLength) w->at = kSimulatedMaxLength;
    if (w->lengthAt != 0) Set16(w, w->lengthAt, static_cast<uint16_t>(w->at - w->lengthFrom));
    if (w->ipAt != 0) FinishIpv4(w);
    while (w->at < kSimulatedMinLength) w->bytes[w->at++] = 0;
    frame->length = w->at;
}
