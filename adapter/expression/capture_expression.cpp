/*
 * Compiles a capture filter with libpcap, then tests frames against it in user space or installs
 * it on a live handle. One global holds the compiled program, its one-line text and the flag that
 * says whether they count. A new expression replaces the old one only after it has compiled, and
 * while the flag is clear frames pass untested and handles are left alone.
 */
#include "adapter/expression/capture_expression.h"

#include <cstdio>
#include <cstring>

CaptureExpression captureExpression = {};

namespace {
// Every frame's whole length: the program's answer is only pass or not,
// and no source cuts a frame by it.
constexpr int kAnyLength = 65535;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A text read from a file runs over several lines: the screen's row and
// the messages show it on one.
std::string OneLine(const char* text) {
    // Leading blanks are dropped because the line is still empty then, so " tcp \n port 80 "
    // becomes "tcp port 80".
    std::string line;
    for (const char* c = text; *c != '\0'; ++c) {
        if (!IsBlank(*c)) line += *c;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// libpcap's message on one line.
void TakeMessage(const char* from, char* message, size_t size) {
    std::snprintf(message, size, "%s", OneLine(from).c_str());
}
}  // namespace

bool CompileCaptureExpression(const char* text, char* message, size_t size) {
    std::string line = OneLine(text);
    if (line.empty()) {
        ForgetCaptureExpression();
        return true;
    }
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, kAnyLength);
    if (dead == nullptr) {
        std::snprintf(message, size, "cannot compile the expression: libpcap has no memory");
        return false;
    }
    bpf_program program{};
    // libpcap gets the text as given; the one-line form is kept for display.
    if (pcap_compile(dead, &program, text, 1, PCAP_NETMASK_UNKNOWN) != 0) {
        // The error text belongs to the handle, so it is copied out before the close.
        TakeMessage(pcap_geterr(dead), message, size);
        pcap_close(dead);
        return false;
    }
    pcap_close(dead);
    ForgetCaptureExpression();
    // The struct copy hands over the instructions pcap_compile allocated, so the local program
    // must not be freed here; ForgetCaptureExpression frees them.
    captureExpression.program = program;
    captureExpression.text = line;
    captureExpression.inForce = true;
    return true;
}

void ForgetCaptureExpression() {
    if (captureExpression.inForce) pcap_freecode(&captureExpression.program);
    captureExpression.program = {};
    captureExpression.text.clear();
    captureExpression.inForce = false;
}

const char* CaptureExpressionText() { return captureExpression.text.c_str(); }

bool FrameBytesPassExpression(const uint8_t* bytes, uint32_t held, uint32_t length, uint64_t microseconds) {
    if (!captureExpression.inForce) return true;
    pcap_pkthdr header{};
    header.ts.tv_sec = static_cast<time_t>(microseconds / 1000000);
    header.ts.tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
    // caplen may not exceed len: 1514 bytes held of a 60-byte frame gives 60.
    header.caplen = held < length ? held : length;
    header.len = length;
    return pcap_offline_filter(&captureExpression.program, &header, bytes) != 0;
}

bool SetExpressionOnHandle(pcap_t* handle, char* message, size_t size) {
    if (!captureExpression.inForce) return true;
    if (pcap_setfilter(handle, &captureExpression.program) == 0) return true;
    TakeMessage(pcap_geterr(handle), message, size);
    return false;
}
