// A replay on the real terminal: Xecute Trace takes every frame of a small
// capture file into the pool.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/lens_fixture.h"

namespace {
TEST_F(LensTest, ATraceOfAReplayReceivesEveryFrameOfTheFile) {
    StartLens(25, 80, {"-r", LENS_CAPTURES_DIR "/ipx.pcap", "--topspeed"});
    WaitForStartUp();
    tmux.SendKeys({"x", "t"});
    PaneScreen screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Frames    Received        64 ") != std::string::npos; },
        "all 64 frames of the file received");
    EXPECT_NE(screen.Row(7).find("Actively Tracing Frames"), std::string::npos) << screen.Dump();
    tmux.SendKeys({"Escape"});
    screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
        "the trace stopped");
    EXPECT_NE(screen.Row(7).find("Frames    Received        64 "), std::string::npos) << screen.Dump();
    EXPECT_EQ(screen.Row(19).find("Missed"), std::string::npos) << "nothing was lost: " << screen.Dump();
}
}  // namespace
