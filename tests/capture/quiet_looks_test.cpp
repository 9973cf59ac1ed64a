// The tracing loop's idea of a flowing stream: a few empty looks after the
// last frames count as flowing, and once the short time is up every look
// says quiet until frames are taken again, so an idle loop sleeps at each
// pass instead of giving the processor up over and over; a stream of lone
// frames far apart never counts as flowing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "capture/receive.h"

namespace {
int FlowingLooks(int looks) {
    int flowing = 0;
    for (int i = 0; i < looks; ++i) flowing += FramesFlowing() ? 1 : 0;
    return flowing;
}

// The looks of an empty ring for longer than the flowing time: the clock
// is read at the 16th look and again 16 looks later.
void GoQuiet() {
    FlowingLooks(16);
    std::this_thread::sleep_for(std::chrono::nanoseconds(kFlowingNanoseconds) * 4);
    FlowingLooks(16);
}

TEST(QuietLooks, AStreamThatStoppedStaysQuietUntilFramesAreTakenAgain) {
    NoteFramesTaken(24);
    EXPECT_EQ(FlowingLooks(15), 15) << "the first looks after frames count as flowing";
    GoQuiet();
    EXPECT_EQ(FlowingLooks(64), 0) << "no look counts as flowing once the time is up";

    NoteFramesTaken(2);
    EXPECT_EQ(FlowingLooks(15), 15) << "frames that came together make the stream flow again";
}

// A frame at a time, each after a quiet spell: the loop does not look
// again for the next one but sleeps at once, until frames come together.
TEST(QuietLooks, LoneFramesAfterQuietSpellsNeverCountAsFlowing) {
    NoteFramesTaken(24);
    GoQuiet();
    for (int frame = 0; frame < 3; ++frame) {
        NoteFramesTaken(1);
        EXPECT_EQ(FlowingLooks(16), 0) << "frame " << frame;
    }
    NoteFramesTaken(3);
    EXPECT_EQ(FlowingLooks(15), 15);
}
}  // namespace
