// What the soak asks of frames held in their order (a pool from its oldest
// frame, or a file of the series): each one whole, the numbers rising, and
// MARK_BREAK exactly where frames went missing before it or a trace ended
// at it, and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HeldFrame {
    uint64_t sequence;
    bool markedBreak;
};

// The first number of each trace, in order: a frame belongs to the last
// trace that began at or before its number.
using TraceStarts = std::vector<uint64_t>;

// "" when the frames keep every rule; else what is wrong, the first few
// cases told. `newestEndsATrace`: the last frame is a trace's last (a pool
// after a trace, the last file of a recording). The first frame's mark is
// checked only when its trace's first frame or a trace's last: the frames
// before it are gone, so a loss before it cannot be known.
std::string CheckFrameOrder(const std::vector<HeldFrame>& frames, const TraceStarts& starts, bool newestEndsATrace);
