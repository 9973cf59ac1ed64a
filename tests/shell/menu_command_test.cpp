// Dispatch to the command handlers, the executing state and the pickers,
// with handlers of the test's own in the handler table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/menu_engine.h"
#include "shell/menus.h"
#include "shell/screen.h"
#include "shell/options.h"
#include "tests/support/screen_fixture.h"

namespace {
// One entry per handler call; the defaulted comparison lets a test compare a whole sequence of
// calls in one EXPECT_EQ.
struct Call {
    int menu;
    uint8_t key;
    uint8_t extended;
    bool operator==(const Call&) const = default;
};

// The handlers are free functions with no fixture to write to, so they report through globals,
// which SetUp empties before each test.
std::vector<Call> calls;
// Colours seen when the handler started: the top item and the focus bar's item.
std::vector<uint8_t> topColourSeen, itemColourSeen;

// A handler is given the key and its flag but not its menu, so each menu gets its own instance
// with the number built in.
template <int Menu>
void Record(uint8_t key, uint8_t extended) {
    calls.push_back({Menu, key, extended});
    topColourSeen.push_back(TopBar.attributes[TopBar.itemStart[TopBar.current]]);
    itemColourSeen.push_back(FocusBar->highlightColour);
}

// A long command: works until a key takes its bar, its item or its
// executing colour away, or until no key is left to wait for.
void LongXecute(uint8_t key, uint8_t extended) {
    // Recorded before the first PollKey, so the colours are those the command started with.
    Record<TOP_XECUTE>(key, extended);
    MenuBar* bar = FocusBar;
    // Bar and item are remembered before polling, because a polled key may move the focus;
    // CommandStillRuns compares against them.
    int16_t item = bar->current;
    while (KeyWaiting()) {
        if (PollKey() != 0 && !CommandStillRuns(bar, item)) return;
    }
}

void TimeCommand(uint8_t key, uint8_t extended) {
    Record<TOP_OUTPUT>(key, extended);
    // The 'o' is the owner's letter, with which the picker's help labels begin: Relative is looked
    // up as :o.r. in kHelp.
    if (key == 't' && extended == 0) RunPicker(&TimePicker, 'o');
}

const char kHelp[] = ":head_doc Opening\nWelcome\n:o.r. Relative\nRelative time text\n";

class MenuCommandTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(kHelp);
        calls.clear();
        topColourSeen.clear();
        itemColourSeen.clear();
        // The help file has to exist by now, because start-up shows its :head_doc page. The test's
        // handlers go into the table after start-up.
        StartOnly();
        HandlerTable[TOP_OUTPUT] = TimeCommand;
        HandlerTable[TOP_XECUTE] = LongXecute;
        HandlerTable[TOP_CONFIG] = Record<TOP_CONFIG>;
        HandlerTable[TOP_FILES] = Record<TOP_FILES>;
        HandlerTable[TOP_RESET] = Record<TOP_RESET>;
    }
};

struct DispatchCase {
    const char* script;
    std::vector<Call> expected;
};

class DispatchTest : public MenuCommandTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, CallsTheHandlerOfTheCurrentTopItem) {
    // Continue returns true when the program has ended, so false means that it still runs and has
    // used up the script.
    EXPECT_FALSE(Continue(GetParam().script));
    EXPECT_EQ(calls, GetParam().expected);
}

// Config is current after start-up. In {Enter}{Right}{Enter} the first Enter opens its menu on
// Appear, Right moves to Hi-lite, and the second Enter passes on that item's letter, h. In
// r{Enter}{Left}{Enter} Left wraps from the first Reset item to the last, Buf, hence b.
INSTANTIATE_TEST_SUITE_P(
    Scripts, DispatchTest,
    ::testing::Values(
        // A submenu letter on the top bar starts the command at once.
        DispatchCase{"t", {{TOP_CONFIG, 't', 0}}},
        DispatchCase{"{Enter}{Right}{Enter}", {{TOP_CONFIG, 'h', 0}}},
        DispatchCase{"{Enter}", {}},
        // Every other key in a submenu reaches its handler, with its flag.
        DispatchCase{"{Enter}z", {{TOP_CONFIG, 'z', 0}}},
        DispatchCase{"{Enter}{Up}", {{TOP_CONFIG, 72, 1}}},
        DispatchCase{"o{PgDn}", {{TOP_OUTPUT, 81, 1}}},
        DispatchCase{"r{Enter}{Left}{Enter}", {{TOP_RESET, 'b', 0}}},
        // Nothing on the top bar reaches a handler.
        DispatchCase{"z{Up}", {}},
        // In help mode no handler is ever called.
        DispatchCase{"?t{Enter}a", {}},
        DispatchCase{"??t", {{TOP_CONFIG, 't', 0}}}));

TEST_F(MenuCommandTest, ARunningCommandShowsTheExecutingColour) {
    EXPECT_FALSE(Continue("a"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(topColourSeen[0], 23);
    // 23 marks the executing item and 7 the normal highlight. Record reads the colour on entry, so
    // it must be set before the handler is called.
    EXPECT_EQ(itemColourSeen[0], 23);
    EXPECT_EQ(ConfigBar.highlightColour, 7) << "back to normal after the command";
    EXPECT_EQ(FocusBar, &ConfigBar);
}

TEST_F(MenuCommandTest, AnotherItemOfTheSameMenuTakesOverARunningCommand) {
    // The x selects Xecute and t starts LongXecute, whose loop polls the w. That moves the bar to
    // Wrap, so CommandStillRuns fails and the first command returns.
    EXPECT_FALSE(Continue("xtw"));
    EXPECT_EQ(calls, (std::vector<Call>{{TOP_XECUTE, 't', 0}, {TOP_XECUTE, 'w', 0}}));
    EXPECT_EQ(itemColourSeen, (std::vector<uint8_t>{23, 7})) << "the chained command is not set executing again";
}

TEST_F(MenuCommandTest, EscStopsTheCommandAndKeepsTheFocus) {
    EXPECT_FALSE(Continue("xt{Esc}"));
    EXPECT_EQ(calls, (std::vector<Call>{{TOP_XECUTE, 't', 0}}));
    EXPECT_EQ(FocusBar, &XecuteBar);
    EXPECT_EQ(XecuteBar.current, 0);
    EXPECT_FALSE(Continue("{Esc}"));
    EXPECT_EQ(FocusBar, &TopBar) << "a second Esc leaves the submenu";
}

TEST_F(MenuCommandTest, AnUnknownKeyLetsTheCommandGoOnAndReachesTheHandlerAfterIt) {
    // No Xecute item and no top item has the letter z, so bar, item and colour stay and the loop
    // runs on.
    EXPECT_FALSE(Continue("xtz"));
    EXPECT_EQ(calls, (std::vector<Call>{{TOP_XECUTE, 't', 0}, {TOP_XECUTE, 'z', 0}}));
}

TEST_F(MenuCommandTest, ATopLetterStopsTheCommand) {
    EXPECT_FALSE(Continue("xtc"));
    EXPECT_EQ(calls, (std::vector<Call>{{TOP_XECUTE, 't', 0}}));
    EXPECT_EQ(TopBar.current, TOP_CONFIG);
    EXPECT_EQ(FocusBar, &TopBar);
}

struct PickerCase {
    const char* script;
    int16_t timeMode;
    int topItem;
};

class PickerTest : public MenuCommandTest, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(PickerTest, ThePickerSetsTheTimeMode) {
    const PickerCase& c = GetParam();
    // The o selects Output and t reaches TimeCommand, which opens the picker; the case's script is
    // then typed into it.
    EXPECT_FALSE(Continue(std::string("ot") + c.script));
    EXPECT_EQ(TimeMode(), c.timeMode);
    EXPECT_EQ(TopBar.current, c.topItem);
    EXPECT_EQ(SubmenuTable[TOP_OUTPUT], &OutputBar) << "the Output bar is back in its slot";
    EXPECT_NE(FocusBar, &TimePicker);
}

// The items are Absolute, Relative and Marked, with Absolute highlighted first. Two Rights reach
// Marked, and Left wraps to it. Esc and q keep the highlighted item, while the top letter x leaves
// the mode at -1.
INSTANTIATE_TEST_SUITE_P(Scripts, PickerTest,
                         ::testing::Values(PickerCase{"r", TIME_RELATIVE, TOP_OUTPUT},
                                           PickerCase{"{Right}{Right}{Enter}", TIME_MARKED, TOP_OUTPUT},
                                           PickerCase{"{Right}{Esc}", TIME_RELATIVE, TOP_OUTPUT},
                                           PickerCase{"{Left}q", TIME_MARKED, TOP_OUTPUT},
                                           PickerCase{"x", -1, TOP_XECUTE}));

TEST_F(MenuCommandTest, EnterInAPickerWithoutCurrentItemKeepsMinusOne) {
    // The first visit ends with x and leaves no mode chosen, so the second opens the picker
    // without a current item.
    EXPECT_FALSE(Continue("otx" "ot{Enter}"));
    EXPECT_EQ(TimeMode(), -1);
    EXPECT_EQ(FocusBar, &OutputBar);
}

TEST_F(MenuCommandTest, AnOpenPickerShowsOnRow22AndAsksForItsOwnersLabels) {
    EXPECT_FALSE(Continue("ot"));
    EXPECT_EQ(FocusBar, &TimePicker);
    EXPECT_EQ(Row(22, 1, 30), "  Absolute  Relative  Marked  ");
    EXPECT_EQ(RowBetweenBorders(2), Centred("Time Selection For Output Mode"));
    // Help mode is on when Right moves from Absolute to Relative, so the topic text appears in the
    // work area.
    EXPECT_FALSE(Continue("?{Right}"));
    EXPECT_EQ(Row(5, 2, 19), "Relative time text");
}
}  // namespace
