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
    for (const char* page : {"first", "last"}) {
        SCOPED_TRACE(std::string("the ") + page + " page");
        if (std::string(page) == "last") tmux.SendKeys({"End"});
        PaneScreen screen = WaitForScreen(
            [page](const PaneScreen& s) {
                if (s.Row(2).find("LLC Frame Display Mode") == std::string::npos) return false;
                return std::string(page) == "first" ? s.Row(6, 2, 5) == "   0" : s.Row(6, 2, 5) != "   0";
            },
            std::string("the ") + page + " page of the list");
        int lines = 0;
        for (int row = 6; row <= 20; ++row) {
            if (screen.Row(row, 2, 5) == "    ") break;
            ++lines;
            EXPECT_EQ(screen.Row(row, 20, 21), "04") << screen.Dump();
        }
        if (std::string(page) == "first") EXPECT_EQ(lines, 15) << screen.Dump();
        else EXPECT_GE(lines, 1) << screen.Dump();
    }
}
}  // namespace
