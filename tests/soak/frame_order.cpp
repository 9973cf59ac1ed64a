/*
 * Checks a run of held frames in one pass and gathers the findings as text. A frame's trace is
 * looked up from its number, its neighbours decide whether frames are missing before it or its
 * trace ends at it, and the mark must agree. Findings past the first five are only counted.
 */
#include "tests/soak/frame_order.h"

#include <algorithm>

namespace {
// Steps back one from the first start above the number: with starts {0, 100}, 99 gives trace 0 and
// 100 gives trace 1. A number before all starts, or an empty list, gives 0 too.
size_t TraceOf(const TraceStarts& starts, uint64_t sequence) {
    auto after = std::upper_bound(starts.begin(), starts.end(), sequence);
    return after == starts.begin() ? 0 : static_cast<size_t>(after - starts.begin() - 1);
}

std::string Describe(size_t i, const std::vector<HeldFrame>& frames, const char* what) {
    std::string text = "frame " + std::to_string(i) + " (number " + std::to_string(frames[i].sequence);
    if (i > 0) text += ", after " + std::to_string(frames[i - 1].sequence);
    return text + (frames[i].markedBreak ? ", marked" : ", not marked") + "): " + what + "\n";
}
}  // namespace

std::string CheckFrameOrder(const std::vector<HeldFrame>& frames, const TraceStarts& starts, bool newestEndsATrace) {
    constexpr int kTold = 5;
    std::string problems;
    int found = 0;
    auto tell = [&](size_t i, const char* what) {
        if (found++ < kTold) problems += Describe(i, frames, what);
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        const HeldFrame& frame = frames[i];
        size_t trace = TraceOf(starts, frame.sequence);
        bool lastOfTrace =
            i + 1 < frames.size() ? TraceOf(starts, frames[i + 1].sequence) != trace : newestEndsATrace;
        bool known = true;
        bool lossBefore = false;
        if (i > 0 && frame.sequence <= frames[i - 1].sequence) {
            tell(i, "the numbers do not rise");
            continue;
        }
        if (i > 0 && TraceOf(starts, frames[i - 1].sequence) == trace) {
            // In one trace, 7 followed by 9 means 8 is missing, so 9 must carry the mark.
            lossBefore = frame.sequence != frames[i - 1].sequence + 1;
        } else if (!starts.empty() && frame.sequence == starts[trace]) {
            lossBefore = false;
        } else if (i > 0) {
            lossBefore = true;  // the trace's first frames went missing
        } else {
            known = false;
        }
        // With the loss before it unknown, a trace's last frame must still be marked, so that case
        // goes on to the check.
        if (!known && !lastOfTrace) continue;
        bool expected = lossBefore || lastOfTrace;
        if (frame.markedBreak != expected)
            tell(i, expected ? (lastOfTrace ? "a trace's last frame without MARK_BREAK"
                                            : "frames went missing before it and it has no MARK_BREAK")
                             : "MARK_BREAK where no frame went missing and no trace ended");
    }
    if (found > kTold) problems += std::to_string(found - kTold) + " more\n";
    return problems;
}
