// The default run on the real terminal: with no source option the frames
// of the simulated segment reach the program over the emulated card's
// wire, through the card and its driver. Xecute, Trace, frames arrive, and
// the Output list after the trace shows the same frames, in the same
// order, as the simulated segment delivered straight to the receive side
// (--adapter host).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/lens_fixture.h"

namespace {
constexpr int kFirstListRow = 6;
constexpr int kListRows = 14;

class TraceRun : public LensTest {
protected:
    // Xecute, Trace until some frames arrived, stop, Output: the list's
    // first lines without their time column.
    std::vector<std::string> TraceAndList(const std::vector<std::string>& arguments) {
        StartLens(25, 80, arguments);
        WaitForStartUp();
        tmux.SendKeys({"x", "t"});
        WaitForScreen(
            [](const PaneScreen& s) {
                std::string row = s.Row(7);
                size_t at = row.find("Received");
                return at != std::string::npos && std::atoi(row.c_str() + at + 8) >= 40;
            },
            "frames received");
        tmux.SendKeys({"Escape"});
        WaitForScreen([](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
                      "the trace stopped");
        tmux.SendKeys({"o"});
        PaneScreen screen = WaitForScreen(
            [](const PaneScreen& s) { return s.Row(kFirstListRow + kListRows - 1, 2, 5) == "  13"; },
            "the frame list");
        std::vector<std::string> lines;
        for (int row = kFirstListRow; row < kFirstListRow + kListRows; ++row) lines.push_back(screen.Row(row, 2, 53));
        tmux.SendKeys({"Escape"});
        return lines;
    }
};

class CardRunTest : public TraceRun, public ::testing::WithParamInterface<const char*> {};

// The seeded traffic's first frames, as the list shows them whichever way
// they came.
TEST_P(CardRunTest, TraceThenOutputListsTheSimulatedFrames) {
    std::vector<std::string> arguments;
    if (std::string(GetParam()) == "host") arguments = {"--adapter", "host"};
    std::vector<std::string> lines = TraceAndList(arguments);
    EXPECT_EQ(lines[0], "   0 0200000A010A    020000112233    0800 Ethernet  ");
    EXPECT_EQ(lines[1], "   1 030000000001 F0 020000334455 F0 002F <UI>   cmd");
    EXPECT_EQ(lines[13], "  13 020000112233 04 400000000001 04 0003 <SABME>cmd");
}

INSTANTIATE_TEST_SUITE_P(Adapters, CardRunTest, ::testing::Values("card", "host"),
                         [](const ::testing::TestParamInfo<const char*>& test) { return std::string(test.param); });
}  // namespace
