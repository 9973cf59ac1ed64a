// The Config menu on the real terminal: a trace filter typed into the
// editor governs the trace of the simulated segment that follows it.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/e2e/lens_fixture.h"

namespace {
PaneScreen::Predicate TitleIs(const std::string& title) {
    return [title](const PaneScreen& screen) { return screen.Row(2).find(title) != std::string::npos; };
}

// The status screen's count of frames received, -1 while it shows none.
long FramesReceived(const PaneScreen& screen) {
    std::string text = screen.Row(7, 9, 38);
    if (text.find("Received") == std::string::npos) return -1;
    std::string digits;
    for (char c : text.substr(text.find("Received") + 8))
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return digits.empty() ? -1 : std::stol(digits);
}

// A frame number as the list's first column shows it.
std::string NumberColumn(long number) {
    std::string text = std::to_string(number);
    return std::string(text.size() < 4 ? 4 - text.size() : 0, ' ') + text;
}

class ConfigMenuTest : public LensTest {};

// The list's DS column shows the DSAP wherever the frame kind puts it; a
// typed frame has none and must not be stored at all.
TEST_F(ConfigMenuTest, ATraceFilterOnDsap04StoresOnlyItsFrames) {
    StartLens();
    WaitForStartUp();
    tmux.SendText("t");
    WaitForScreen(TitleIs("Work with Trace Filters"), "the trace filters' editor");
    tmux.SendKeys({"Right"});
    tmux.SendText("04");
    WaitForScreen([](const PaneScreen& s) { return s.Row(6, 20, 21) == "04"; }, "the DSAP typed");
    tmux.SendKeys({"F3"});
    WaitForScreen(TitleIs("Configuration Mode"), "the editor left");
    tmux.SendText("xt");
    WaitForScreen([](const PaneScreen& s) { return FramesReceived(s) >= 200; }, "200 frames received");
    tmux.SendText("o");
    WaitForScreen(
        [](const PaneScreen& s) {
            return s.Row(2).find("LLC Frame Display Mode") != std::string::npos && s.Row(6, 2, 5) == "   0";
        },
        "the first page of the list");
    // The newest frame's number, from the last line of the last page.
    tmux.SendKeys({"End"});
    PaneScreen screen = WaitForScreen([](const PaneScreen& s) { return s.Row(6, 2, 5) != "   0"; }, "the last page");
    long newest = -1;
    for (int row = 6; row <= 20 && screen.Row(row, 2, 5) != "    "; ++row) newest = std::stol(screen.Row(row, 2, 5));
    ASSERT_GE(newest, 15) << screen.Dump();
    // Every line of the list, page by page from the first: each frame once, each from DSAP 04.
    tmux.SendKeys({"Home"});
    screen = WaitForScreen([](const PaneScreen& s) { return s.Row(6, 2, 5) == "   0"; }, "the first page again");
    long next = 0;
    int dixFrames = 0;  // 0x80D5 frames, whose DSAP lies 3 bytes later
    while (next <= newest) {
        for (int row = 6; row <= 20 && next <= newest; ++row, ++next) {
            ASSERT_EQ(screen.Row(row, 2, 5), NumberColumn(next)) << screen.Dump();
            EXPECT_EQ(screen.Row(row, 20, 21), "04") << screen.Dump();
            EXPECT_NE(screen.Row(row, 44, 51), "Ethernet") << "a typed frame has no DSAP\n" << screen.Dump();
            if (screen.Row(row, 39, 41) == "DIX") ++dixFrames;
        }
        if (next > newest) break;
        tmux.SendKeys({"PageDown"});
        std::string top = NumberColumn(next);
        screen = WaitForScreen([top](const PaneScreen& s) { return s.Row(6, 2, 5) == top; }, "the page from " + top);
    }
    EXPECT_GT(dixFrames, 0) << "the segment's 0x80D5 frames on SAP 04 are kept too";
}
}  // namespace
