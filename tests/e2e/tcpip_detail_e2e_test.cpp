// The TCP/IP mode on the real terminal: a replay of IPv4 traffic traced at
// frame size 1514, the Mode picker's TCP/IP, the Output list's columns,
// and the detail view's decoded lines paged by PgDn, End and Home.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/lens_fixture.h"

namespace {
// Each batch of keys is followed by a wait for the screen it should bring, so the next batch is
// not typed into an earlier one.
TEST_F(LensTest, TheTcpipDetailShowsTheHeadersAndPagesThroughTheData) {
    StartLens(25, 80, {"-r", LENS_CAPTURES_DIR "/kday4.pcap", "--topspeed"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(23).find("Specify Frame Size") != std::string::npos; },
                  "the frame-size question");
    tmux.SendKeys({"1514", "Enter"});
    WaitForScreen(IsStartUpScreen, "the start-up screen");
    tmux.SendKeys({"x", "t"});
    // The blanks on both sides of 13 keep a longer count, such as 130 or 113, from matching, so
    // Escape goes out only once the whole file is in.
    WaitForScreen([](const PaneScreen& s) { return s.Row(7).find("Frames    Received        13 ") != std::string::npos; },
                  "the file's 13 frames traced");
    tmux.SendKeys({"Escape"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
                  "the trace stopped");
    tmux.SendKeys({"c", "m", "t", "o"});
    PaneScreen screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(6).find("*.54.80>*.51.132    proto 240") != std::string::npos; },
        "the TCP/IP columns of the first frame");
    EXPECT_NE(screen.Row(7).find("*.132:50079>*.80:22       . 0"), std::string::npos) << screen.Dump();
    tmux.SendKeys({"d"});
    // Row takes its first and last column inclusive: 2 to 9 are the eight letters of Ethernet.
    screen = WaitForScreen([](const PaneScreen& s) { return s.Row(7, 2, 9) == "Ethernet"; }, "the detail's first page");
    EXPECT_EQ(screen.Row(8, 2, 46), "IPv4      Src 204.9.54.80  Dst 204.9.51.132  ") << screen.Dump();
    EXPECT_EQ(screen.Row(18, 2, 17), "   Frame Length ") << screen.Dump();
    tmux.SendKeys({"NPage"});
    screen = WaitForScreen([](const PaneScreen& s) { return s.Row(7, 2, 7) == "   050"; }, "the second page");
    // Five rows from row 7 on fill rows 7 to 11, so row 12 is the first blank one.
    EXPECT_EQ(screen.Row(12, 2, 79), std::string(78, ' ')) << "the page holds the data's last five rows: "
                                                           << screen.Dump();
    // Back to the first page before End: from the second page, the last wait would hold even if
    // End did nothing.
    tmux.SendKeys({"Home"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(7, 2, 9) == "Ethernet"; }, "the first page again");
    tmux.SendKeys({"End"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(7, 2, 7) == "   050"; }, "the last page, the second");
}
}  // namespace
