#include "adapter/simulated/wire_feed.h"

#include <cstring>

#include "adapter/simulated/traffic.h"

namespace {
// Only the wire's thread calls the feed.
SimulatedTraffic traffic;
SimulatedFrame frame;

bool Start() {
    InitSimulatedTraffic(&traffic, kSimulatedDefaultSeed);
    return true;
}

WireNext Next(WireFrame* out, bool) {
    NextSimulatedFrame(&traffic, &frame);
    out->microseconds = frame.microseconds;
    out->length = frame.length;
    out->crcError = false;
    std::memcpy(out->bytes, frame.bytes, frame.length);
    return WIRE_FRAME;
}

const char* Failure() { return ""; }
}  // namespace

const WireFeed simulatedWireFeed = {Start, Next, Failure, nullptr};
