// lens-simulate: writes the simulated segment's traffic to a pcap file, so
// that the same frames can be replayed or looked at with other tools. The
// file's clock starts at 0 and follows the segment's pacing.
#include <pcap/pcap.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter/simulated/traffic.h"

namespace {

const char kUsage[] = "usage: lens-simulate --count N --output FILE [--seed S]\n";

struct Options {
    uint64_t count;
    const char* output;
    uint64_t seed;
};

// A whole unsigned number, decimal or with 0x in hex.
bool ParseNumber(const char* text, uint64_t* value) {
    // strtoull takes a minus and wraps the value round, so "-1" would come back as
    // 18446744073709551615; a sign as the first character is refused here.
    if (text == nullptr || *text == '\0' || *text == '-' || *text == '+') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = std::strtoull(text, &end, 0);
    // errno tells of a number too large for the type, and *end of trailing characters, as in
    // "10x".
    if (errno != 0 || *end != '\0') return false;
    *value = parsed;
    return true;
}

bool ParseOptions(int argc, char** argv, Options* options) {
    bool haveCount = false;
    *options = Options{0, nullptr, kSimulatedDefaultSeed};
    // Options come as name and value pairs, hence the step of two; a last name without a value
    // refuses the line.
    for (int i = 1; i < argc; i += 2) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) return false;
        if (std::strcmp(argv[i], "--count") == 0) {
            if (!ParseNumber(value, &options->count)) return false;
            haveCount = true;
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            if (!ParseNumber(value, &options->seed)) return false;
        } else if (std::strcmp(argv[i], "--output") == 0) {
            options->output = value;
        } else {
            return false;
        }
    }
    // haveCount tells a given "--count 0", which writes a file without frames, from a missing
    // count. The seed has a default and may be left out.
    return haveCount && options->output != nullptr && *options->output != '\0';
}

int WriteFrames(const Options& options) {
    // No device is opened: the dead handle only carries the link type and snapshot length for the
    // file's header.
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
    if (dead == nullptr) {
        std::fprintf(stderr, "lens-simulate: cannot set up libpcap\n");
        return 1;
    }
    pcap_dumper_t* out = pcap_dump_open(dead, options.output);
    if (out == nullptr) {
        std::fprintf(stderr, "lens-simulate: %s\n", pcap_geterr(dead));
        pcap_close(dead);
        return 1;
    }
    static SimulatedTraffic traffic;
    static SimulatedFrame frame;
    InitSimulatedTraffic(&traffic, options.seed);
    for (uint64_t n = 0; n < options.count; ++n) {
        NextSimulatedFrame(&traffic, &frame);
        pcap_pkthdr header{};
        // A frame at 2500000 microseconds gets 2 seconds and 500000 microseconds.
        header.ts.tv_sec = static_cast<time_t>(frame.microseconds / 1000000);
        header.ts.tv_usec = static_cast<suseconds_t>(frame.microseconds % 1000000);
        header.caplen = header.len = frame.length;
        pcap_dump(reinterpret_cast<u_char*>(out), &header, frame.bytes);
    }
    // pcap_dump returns no result, so the exit status rests on this flush. The message reads errno
    // before the two closes can change it.
    int status = pcap_dump_flush(out) == 0 ? 0 : 1;
    if (status != 0) std::fprintf(stderr, "lens-simulate: %s: %s\n", options.output, std::strerror(errno));
    pcap_dump_close(out);
    pcap_close(dead);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        // Status 2 marks a bad command line, while WriteFrames returns 1 when setting up or
        // writing fails.
        return 2;
    }
    return WriteFrames(options);
}
