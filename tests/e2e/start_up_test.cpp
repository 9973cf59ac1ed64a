// The screen the program starts with, on a terminal of 25 rows and on one
// of 24: the program never uses row 25, so 24 are enough.
#include <gtest/gtest.h>

#include "tests/e2e/lens_fixture.h"

namespace {
constexpr uint8_t kGreyOnBlack = 0x07, kHeader = 0x30;

// The parameter is the number of terminal rows.
class StartUpTest : public LensTest, public ::testing::WithParamInterface<int> {};

TEST_P(StartUpTest, ShowsTheMenusTheFramesAndTheTitleLine) {
    int rows = GetParam();
    StartLens(rows);
    PaneScreen screen = WaitForStartUp();

    ExpectTopBar(screen, kTopConfig, kGreyOnBlack);
    ExpectPlainSubmenu(screen, kConfigCaption);
    EXPECT_ROW(screen, 2, "║" + Centred("Configuration Mode") + "║");
    EXPECT_TRUE(RowHasAttribute(screen, 2, 1, 80, kHeader));
    ExpectTitleLine(screen);
    EXPECT_NE(screen.Row(24).find("[Ethernet]"), std::string::npos);
    ExpectFrames(screen);
    // The cursor and the alternate screen are terminal state that the text of a captured pane
    // doesn't show, so tmux itself is asked for its flags, which it gives as "0" or "1".
    EXPECT_EQ(tmux.Query("#{cursor_flag}"), "0") << "the cursor is hidden";
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "1") << "the screen is the terminal's alternate screen";
    EXPECT_FALSE(screen.Contains("Please enlarge")) << screen.Dump();
    // Only the taller terminal has this row to look at, and it must be blank.
    if (rows == 25) {
        EXPECT_ROW(screen, 25, "");
    }
    EXPECT_FALSE(tmux.Ended());
}

INSTANTIATE_TEST_SUITE_P(Rows, StartUpTest, ::testing::Values(25, 24),
                         [](const ::testing::TestParamInfo<int>& test) {
                             // Gives each case a readable name, such as Terminal80x24. Names must
                             // be unique within the suite and hold only letters, digits and
                             // underscores.
                             return "Terminal80x" + std::to_string(test.param);
                         });
}  // namespace
