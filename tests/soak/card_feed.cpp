#include "tests/soak/card_feed.h"

#include <atomic>

#include "tests/soak/soak_frames.h"

namespace {
// Written by the wire's thread only.
std::atomic<uint64_t> nextSequence{0};
}  // namespace

// A start of the receiver goes on with the numbers: the frames of every
// trace follow those of the one before it.
const WireFeed soakCardFeed = {
    [] { return true; },
    [](WireFrame* frame, bool) {
        uint64_t sequence = nextSequence.load(std::memory_order_relaxed);
        frame->microseconds = 0;
        frame->crcError = false;
        frame->length = MakeSoakFrame(sequence, frame->bytes);
        nextSequence.store(sequence + 1, std::memory_order_release);
        return WIRE_FRAME;
    },
    [] { return ""; },
    nullptr,  // holds nothing back
};

uint64_t SoakCardNextSequence() { return nextSequence.load(std::memory_order_acquire); }
