// A replay on the real terminal: Xecute Trace takes every frame of a small
// capture file into the pool, and of a file cut short every frame before
// the cut, which the status screen then counts above its panel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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

// The same file on the emulated card's wire: at its own pace (ten frames in
// a fifth of a millisecond), through the card and its driver, none lost.
TEST_F(LensTest, ATraceOfAReplayOnTheCardsWireReceivesEveryFrameOfTheFile) {
    StartLens(25, 80, {"-r", LENS_CAPTURES_DIR "/llc.pcap", "--adapter", "emulated"});
    WaitForStartUp();
    tmux.SendKeys({"x", "t"});
    PaneScreen screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Frames    Received        10 ") != std::string::npos; },
        "all 10 frames of the file received");
    tmux.SendKeys({"Escape"});
    screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
        "the trace stopped");
    EXPECT_NE(screen.Row(7).find("Frames    Received        10 "), std::string::npos) << screen.Dump();
    EXPECT_EQ(screen.Row(19).find("Missed"), std::string::npos) << "nothing was lost: " << screen.Dump();
}

TEST_F(LensTest, ATraceOfAFileCutShortReceivesTheFramesBeforeTheCutAndSaysHowMany) {
    // ipx.pcap cut in the middle of its last frame: 63 of 64 frames remain.
    std::ifstream whole(LENS_CAPTURES_DIR "/ipx.pcap", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 30u);
    WriteFile("cut.pcap", bytes.substr(0, bytes.size() - 30));
    StartLens(25, 80, {"-r", directory + "/cut.pcap", "--topspeed"});
    WaitForStartUp();
    tmux.SendKeys({"x", "t"});
    const std::string notice = " 63 frames read before the damage in cut.pcap: truncated dump file";
    const int noticeEnd = 2 + static_cast<int>(notice.size());
    PaneScreen screen = WaitForScreen(
        [&notice, noticeEnd](const PaneScreen& s) {
            return s.Row(7).find("Frames    Received        63 ") != std::string::npos && s.Row(5, 3, noticeEnd) == notice;
        },
        "the 63 frames before the cut received, and the notice above the panel");
    EXPECT_NE(screen.Row(7).find("Actively Tracing Frames"), std::string::npos) << "the trace goes on: " << screen.Dump();
    EXPECT_TRUE(RowHasAttribute(screen, 5, 3, noticeEnd, 0x4F));
    EXPECT_EQ(screen.Row(5, noticeEnd + 2, 79).find_first_not_of(' '), std::string::npos)
        << "the notice ends with the damage, libpcap's byte counts left out: " << screen.Dump();
    tmux.SendKeys({"Escape"});
    screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
        "the trace stopped");
    EXPECT_NE(screen.Row(7).find("Frames    Received        63 "), std::string::npos) << screen.Dump();
    EXPECT_EQ(screen.Row(5, 3, noticeEnd), notice) << "the notice stays after the stop: " << screen.Dump();
}
}  // namespace
