// A terminal made too small while the program runs: the program asks for a
// larger one and, once it has it, shows the whole screen again as it was,
// an open quit prompt or help page included, and goes on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "tests/e2e/lens_fixture.h"

namespace {
constexpr uint8_t kGreyOnBlack = 0x07, kGreyOnRed = 0x47, kMenuHot = 0x7F;

struct OpenCase {
    const char* name;
    std::string key;  // tmux's name of the key that opens it, or none
};

struct Size {
    const char* name;
    int columns;
    int rows;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Size& s, std::ostream* os) { *os << s.columns << " x " << s.rows; }

class ResizeTest : public LensTest, public ::testing::WithParamInterface<std::tuple<OpenCase, Size>> {
protected:
    // A help page of one page: the viewer shows it and returns to the menus.
    void SetUp() override {
        LensTest::SetUp();
        if (IsSkipped()) return;
        WriteFile("lens.hlp", ":c. Config topic of the test\nIts one line of text\n");
        ASSERT_TRUE(ReadHelpTopic(directory + "/lens.hlp", ":c. ", &configTopic) && !configTopic.lines.empty());
    }

    // What the open thing looks like.
    bool Shows(const PaneScreen& screen) const {
        const std::string& key = std::get<0>(GetParam()).key;
        if (screen.Row(23) != Padded(kTopCaption)) return false;
        if (key == "Escape") return screen.Row(24) == Padded(QuitPrompt(key));
        if (key == "?")
            return screen.Row(2) == "║" + Centred(configTopic.title) + "║" &&
                   screen.Row(5, 2, 79) == Padded(configTopic.lines[0], 78);
        return IsStartUpScreen(screen);
    }

    HelpTopic configTopic;
};

TEST_P(ResizeTest, AsksForALargerTerminalAndThenRepaintsEverything) {
    const OpenCase& open = std::get<0>(GetParam());
    const Size& small = std::get<1>(GetParam());
    StartLens();
    WaitForStartUp();
    if (!open.key.empty()) tmux.SendKeys({open.key});
    WaitForScreen([this](const PaneScreen& s) { return Shows(s); }, std::string("the ") + open.name);

    tmux.Resize(small.columns, small.rows);
    PaneScreen screen = WaitForScreen([](const PaneScreen& s) { return s.Contains("Please enlarge to 80 x 24"); },
                                      "the request for a larger terminal");
    const std::string request = "Please enlarge to 80 x 24 (now " + std::to_string(small.columns) + " x " +
                                std::to_string(small.rows) + ")";
    EXPECT_EQ(screen.Row(1, 1, static_cast<int>(request.size())), request) << "one line: " << screen.Dump();
    EXPECT_FALSE(screen.Contains("Harbour")) << screen.Dump();
    EXPECT_FALSE(screen.Contains("═")) << screen.Dump();
    EXPECT_FALSE(tmux.Ended());

    tmux.Resize(80, 25);
    screen = WaitForScreen([this](const PaneScreen& s) { return Shows(s); }, "the screen repainted");
    ExpectFrames(screen);
    ExpectPlainSubmenu(screen, kConfigCaption);
    EXPECT_FALSE(screen.Contains("Please enlarge")) << screen.Dump();
    if (open.key == "Escape") {
        EXPECT_TRUE(RowHasAttribute(screen, 24, 1, 7, kMenuHot));
        ExpectTopBar(screen, kTopConfig, kGreyOnBlack);
        tmux.SendKeys({"Escape"});  // the prompt still waits for its answer
        PaneEnd end = tmux.WaitForEnd();
        EXPECT_TRUE(end.ended) << tmux.Capture().Dump();
        EXPECT_EQ(end.status, 0);
        return;
    }
    ExpectTitleLine(screen);
    ExpectTopBar(screen, kTopConfig, open.key == "?" ? kGreyOnRed : kGreyOnBlack);
    tmux.SendText("x");  // and the menus answer
    WaitForScreen([](const PaneScreen& s) { return s.Row(23) == Padded(kTopCaption) && s.Row(22).find("Trace") == 2; },
                  "the Xecute menu");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeTest,
    ::testing::Combine(::testing::Values(OpenCase{"StartUpScreen", ""}, OpenCase{"QuitPrompt", "Escape"},
                                         OpenCase{"HelpPage", "?"}),
                       ::testing::Values(Size{"Narrower", 60, 25}, Size{"Shorter", 80, 20})),
    [](const ::testing::TestParamInfo<std::tuple<OpenCase, Size>>& test) {
        return std::string(std::get<0>(test.param).name) + std::get<1>(test.param).name;
    });
}  // namespace
