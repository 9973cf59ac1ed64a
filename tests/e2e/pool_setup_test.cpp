// Sizing the buffer pool on the real terminal: a byte budget for far memory
// and the stop when it runs out.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/lens_fixture.h"

namespace {
// Both tests wait for this question before typing, so that their keys answer it and not an earlier
// screen.
bool AsksForTheFrameSize(const PaneScreen& screen) {
    return screen.Row(23).find("Specify Frame Size") != std::string::npos;
}

TEST_F(LensTest, AFarMemoryBudgetSizesThePool) {
    StartLens(25, 80, {"--far-memory", "430080"});
    WaitForScreen(AsksForTheFrameSize, "the frame-size question");
    tmux.SendKeys({"1514", "Enter"});
    PaneScreen screen = WaitForScreen(IsStartUpScreen, "the start-up screen");
    // The count holds only for this pair of inputs: a budget of 430080 bytes and frames of 1514
    // give 237 frames.
    EXPECT_NE(screen.Row(9).find("Storage   Frames         237"), std::string::npos) << screen.Dump();
    EXPECT_NE(screen.Row(8).find("Frame     Size          1514"), std::string::npos) << screen.Dump();
}

TEST_F(LensTest, RunningOutOfMemoryRestoresTheTerminalAndEndsWithStatusOne) {
    // The shell outlives the program, so its exit status and the terminal modes can still be read
    // from the pane.
    StartLensInShell(25, 80, {"--far-memory", "20000"});
    WaitForScreen(AsksForTheFrameSize, "the frame-size question");
    // Enter alone takes the default frame size.
    tmux.SendKeys({"Enter"});
    PaneScreen screen =
        WaitForScreen([](const PaneScreen& s) { return s.Contains("rc=") && s.Contains("icanon"); }, "the shell");
    EXPECT_TRUE(screen.Contains("Ran Out of MEMORY")) << screen.Dump();
    EXPECT_TRUE(screen.Contains("rc=1")) << screen.Dump();
    // The wait above is met by "-icanon" too, since it contains "icanon"; only this check tells
    // line mode restored from line mode left off.
    EXPECT_FALSE(screen.Contains("-icanon")) << screen.Dump();
    EXPECT_FALSE(screen.Contains("Harbour")) << "the screen was given back first: " << screen.Dump();
}
}  // namespace
