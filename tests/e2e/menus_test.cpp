// The menus on the real terminal: every top menu chosen by its letter, and
// help mode with the help file of the working directory or the one beside
// the executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/lens_fixture.h"

namespace {
constexpr uint8_t kGreyOnBlack = 0x07, kGreyOnRed = 0x47, kMenuHot = 0x7F;

struct MenuStep {
    std::string letter;
    int item;
    std::string title;
    std::string caption;
    int plainColumns;  // how far the caption's colours follow the ten-cell rule
};

PaneScreen::Predicate ShowsMenu(const MenuStep& step) {
    return [step](const PaneScreen& screen) {
        return screen.Row(2) == "║" + Centred(step.title) + "║" && screen.Row(22) == Padded(step.caption);
    };
}

class MenuWalkTest : public LensTest {};

// Each letter is one that the menu before it has no item for, so that it
// reaches the top bar: h in the Reset menu would be Hi-lite.
TEST_F(MenuWalkTest, EveryTopMenuByItsLetter) {
    HelpTopic help;
    ASSERT_TRUE(ReadHelpTopic(kHelpBesideBinary, ":h.", &help) && !help.lines.empty());
    const std::vector<MenuStep> steps = {
        {"o", 0, "LLC Frame Display Mode", "  Number    Locate    Time      Detail    PgUp PgDn Home End ↑ ↓", 42},
        {"x", 1, "Xecute Mode", "  Trace     Wrap      Update    Bufclear", 80},
        {"h", 5, "FXV Synopsis", "  LpduDef ", 80},
        {"c", 2, "Configuration Mode", kConfigCaption, 80},
        {"f", 3, "Log Mode - Working Directory " + directory,
         "  Get       Put       Fetch     Store     ASCII     Dir       Erase     ", 80},
        {"r", 4, "Reset Mode", "  Appear    Hi-lite   Locate    Trace     Start     End       Global    Buf ", 80},
    };
    StartLens();
    WaitForStartUp();
    for (const MenuStep& step : steps) {
        SCOPED_TRACE("the letter " + step.letter);
        tmux.SendText(step.letter);
        PaneScreen screen = WaitForScreen(ShowsMenu(step), "the menu of " + step.letter);
        ExpectTopBar(screen, step.item, kGreyOnBlack);
        ExpectPlainSubmenu(screen, step.caption, step.plainColumns);
        ExpectTitleLine(screen);
        if (step.letter == "o") {
            EXPECT_TRUE(RowHasAttribute(screen, 22, 43, 46, kMenuHot)) << "PgUp is a key name";
            EXPECT_TRUE(RowHasAttribute(screen, 22, 58, 60, kMenuHot)) << "End is a key name";
        }
        if (step.letter == "h") {
            EXPECT_EQ(screen.Row(5, 2, 79), Padded(help.lines[0], 78)) << screen.Dump();
        }
    }
    EXPECT_FALSE(tmux.Ended());
}

// What the working directory holds under the help file's name.
enum class WorkingHelp { none, ownFile, fifo };

struct HelpFileCase {
    const char* name;
    WorkingHelp inWorkingDirectory;
};

void PrintTo(const HelpFileCase& c, std::ostream* os) { *os << c.name; }

class HelpModeTest : public LensTest, public ::testing::WithParamInterface<HelpFileCase> {};

const char kOwnHelp[] =
    ":head_doc Opening page of this directory\n"
    "This directory's own opening page\n"
    ":c. Config as this directory tells it\n"
    "This directory's own Config text\n";

TEST_P(HelpModeTest, QuestionMarkShowsTheTopicOfTheSelectionInRedAndAgainLeaves) {
    std::string helpFile = kHelpBesideBinary;
    if (GetParam().inWorkingDirectory == WorkingHelp::ownFile) {
        WriteFile("lens.hlp", kOwnHelp);
        helpFile = directory + "/lens.hlp";
    }
    // Not a regular file: it counts as missing, and opening it waits for no
    // writer.
    if (GetParam().inWorkingDirectory == WorkingHelp::fifo) {
        ASSERT_EQ(mkfifo((directory + "/lens.hlp").c_str(), 0644), 0);
    }
    HelpTopic topic;
    ASSERT_TRUE(ReadHelpTopic(helpFile, ":c. ", &topic) && !topic.lines.empty());
    StartLens();
    WaitForStartUp();

    tmux.SendText("?");
    PaneScreen screen = WaitForScreen(
        [&](const PaneScreen& s) {
            return s.Row(2) == "║" + Centred(topic.title) + "║" && s.Row(5, 2, 79) == Padded(topic.lines[0], 78);
        },
        "the Config topic of " + helpFile);
    ExpectTopBar(screen, kTopConfig, kGreyOnRed);
    ExpectPlainSubmenu(screen, kConfigCaption);
    ExpectTitleLine(screen);

    tmux.SendText("?");
    screen = WaitForScreen([](const PaneScreen& s) { return s.Row(2).find("Configuration Mode") != std::string::npos; },
                           "the end of help mode");
    ExpectTopBar(screen, kTopConfig, kGreyOnBlack);
    EXPECT_ROW(screen, 2, "║" + Centred("Configuration Mode") + "║");
}

INSTANTIATE_TEST_SUITE_P(HelpFiles, HelpModeTest,
                         ::testing::Values(HelpFileCase{"BesideTheExecutable", WorkingHelp::none},
                                           HelpFileCase{"InTheWorkingDirectory", WorkingHelp::ownFile},
                                           HelpFileCase{"FifoInTheWorkingDirectory", WorkingHelp::fifo}),
                         [](const ::testing::TestParamInfo<HelpFileCase>& test) { return test.param.name; });
}  // namespace
