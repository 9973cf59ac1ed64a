#include "adapter/simulated/wire_feed.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "adapter/expression/capture_expression.h"
#include "adapter/simulated/traffic.h"

namespace {
using Clock = std::chrono::steady_clock;

// A frame the expression rejects never goes on the wire, but the traffic
// keeps its pace: the feed passes over it only once its time has come, as
// the wire would have waited for it, so that an expression that passes
// little costs no processor. The wait for such a frame is at most this
// long a call, so that the wire sees its changes.
constexpr auto kLongestRejectedWait = std::chrono::milliseconds(10);
// At top speed nothing waits: after this many rejected frames in a row
// the wire is told to ask again.
constexpr int kMostRejectedACall = 1024;

// Only the wire's thread calls the feed.
SimulatedTraffic traffic;
SimulatedFrame frame;
bool rejectedHeld = false;  // `frame` is rejected, its time still to come
Clock::time_point start;
double speed = 1.0;  // 0: as fast as the wire goes

bool Start() {
    InitSimulatedTraffic(&traffic, kSimulatedDefaultSeed);
    rejectedHeld = false;
    start = Clock::now();
    speed = WireSpeed();
    return true;
}

Clock::time_point DueTime(uint64_t microseconds) {
    std::chrono::duration<double, std::micro> offset(static_cast<double>(microseconds) / speed);
    return start + std::chrono::duration_cast<Clock::duration>(offset);
}

// Passes over the rejected frame held once its time has come; false (after
// a wait, if it may) while it is still to come.
bool RejectedFramePassed(bool mayWait) {
    if (!rejectedHeld) return true;
    if (speed > 0) {
        Clock::time_point due = DueTime(frame.microseconds);
        Clock::time_point now = Clock::now();
        if (due > now && !mayWait) return false;
        if (due > now) {
            std::this_thread::sleep_until(due - now > kLongestRejectedWait ? now + kLongestRejectedWait : due);
            if (Clock::now() < due) return false;
        }
    }
    rejectedHeld = false;
    return true;
}

WireNext Next(WireFrame* out, bool mayWait) {
    for (int rejected = 0; rejected < kMostRejectedACall; ++rejected) {
        if (!RejectedFramePassed(mayWait)) return WIRE_QUIET;
        NextSimulatedFrame(&traffic, &frame);
        if (!FrameBytesPassExpression(frame.bytes, frame.length, frame.length, frame.microseconds)) {
            rejectedHeld = true;
            continue;
        }
        out->microseconds = frame.microseconds;
        out->length = frame.length;
        out->crcError = false;
        std::memcpy(out->bytes, frame.bytes, frame.length);
        return WIRE_FRAME;
    }
    return WIRE_QUIET;
}

const char* Failure() { return ""; }
}  // namespace

const WireFeed simulatedWireFeed = {Start, Next, Failure, nullptr};
