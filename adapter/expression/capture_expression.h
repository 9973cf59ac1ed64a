// The capture filter expression of the run: libpcap's own language
// (pcap-filter(7)), compiled once for Ethernet, before any source
// delivers. Every frame source applies the one program: a live interface
// hands it to the kernel, so a frame it rejects costs nothing and is never
// counted; the replays, the streams, the card's wire feeds and the
// simulated segment test each frame with it before the frame goes on. A
// rejected frame is not received at all. Set only while no source
// delivers; the sources' threads then only read it.
#pragma once

#include <pcap/pcap.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct CaptureExpression {
    bool inForce;
    bpf_program program;
    std::string text;  // as one line: each run of blanks, tabs and line ends one blank
};
extern CaptureExpression captureExpression;

// Compiles `text` as libpcap would for an Ethernet capture of any frame
// length (optimised, the netmask unknown) and makes it the run's. A text
// of nothing but blanks leaves no expression in force. false with
// libpcap's message, on one line, in `message`; the expression before is
// then still the run's.
bool CompileCaptureExpression(const char* text, char* message, size_t size);
// No expression in force.
void ForgetCaptureExpression();

// The expression as one line, "" when none is in force.
const char* CaptureExpressionText();

// Whether the frame of `header` (caplen bytes held, len on the wire)
// passes; every frame passes when no expression is in force.
inline bool FramePassesExpression(const pcap_pkthdr& header, const uint8_t* bytes) {
    return !captureExpression.inForce || pcap_offline_filter(&captureExpression.program, &header, bytes) != 0;
}
// The same for a frame that no capture holds (the simulated traffic, a
// buffer-pool record): `held` of its `length` bytes at hand, seen
// `microseconds` after the epoch or its stream's start.
bool FrameBytesPassExpression(const uint8_t* bytes, uint32_t held, uint32_t length, uint64_t microseconds);

// Gives a live handle the program, which the kernel then runs on every
// frame before it is queued. true when none is in force; false with
// libpcap's message.
bool SetExpressionOnHandle(pcap_t* handle, char* message, size_t size);
