// The menus, driven through the whole program on the virtual console: key
// scripts and the cells and attributes they must leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "capture/buffer_pool.h"
#include "platform/console.h"
#include "platform/virtual_console.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/upcalls.h"
#include "tests/support/screen_fixture.h"

namespace {
// Each line starting with a colon opens a topic: a label, then its title. A menu's label is its
// letter and an item's adds a second one, as in :c. and :c.a. There is no :f. topic, and
// MissingTopicShowsTheNotFoundMessage needs it to be absent.
const char kHelp[] =
    ":head_doc Opening page\n"
    "Welcome line\n"
    ":h. Help menu topic\n"
    "Help menu text\n"
    ":h.l. LLC definitions\n"
    "LpduDef text\n"
    ":c. Config topic\n"
    "Config menu text\n"
    ":c.a. Appear topic\n"
    "Appear item text\n"
    ":x. Xecute topic\n"
    "Xecute menu text\n";

// Six items of ten cells make 60 columns, with the hot letter in the third cell of each;
// ExpectTopBar adds the 20 blanks up to column 80.
const std::string kTopCaption = "  Output    Xecute    Config    Files     Reset     Help    ";
const std::string kTitleLine = "            Harbour Framewise Ver[3.01]           [Ethernet]";

class MenuScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(kHelp);
    }

    // The top bar with item `item` highlighted in `colour`.
    void ExpectTopBar(int item, uint8_t colour) {
        EXPECT_EQ(Row(23), kTopCaption + std::string(20, ' '));
        for (int column = 1; column <= 80; ++column) {
            int index = (column - 1) / 10;
            // Columns 21 to 30 give index 2, so they take the highlight when item is 2. The
            // highlight also covers the item's hot letter; in the other items the third cell, such
            // as column 13, is 63.
            uint8_t expected = 48;
            if (column <= 60 && index == item) expected = colour;
            else if (column <= 60 && (column - 1) % 10 == 2) expected = 63;
            EXPECT_EQ(Attr(23, column), expected) << "column " << column;
        }
    }

    // A submenu bar without highlight: line colour 112, hot letters 127.
    // With whole false, only the leading cells are the given caption.
    void ExpectPlainSubmenu(const std::string& caption, bool whole = true) {
        EXPECT_EQ(Row(22, 1, static_cast<int>(caption.size())), caption);
        for (int column = 1; column <= static_cast<int>(caption.size()); ++column)
            EXPECT_EQ(Attr(22, column), (column - 1) % 10 == 2 ? 127 : 112) << "column " << column;
        // Beyond the caption only the colours are compared, not the text.
        if (whole) {
            EXPECT_TRUE(RowAttr(22, static_cast<int>(caption.size()) + 1, 80, 112));
        }
    }
};

TEST_F(MenuScreenTest, StartUpScreen) {
    EXPECT_FALSE(Run(""));
    ExpectTopBar(TOP_CONFIG, 7);
    ExpectPlainSubmenu("  Appear    Hi-lite   Locate    Trace     Start     End       Mode      ");
    // Written out by hand once: 30 blanks on each side of the 18 letters fill the 78 columns
    // between the borders. The next line then checks that Centred gives the same.
    EXPECT_EQ(Row(2), "\xBA" + std::string(30, ' ') + "Configuration Mode" + std::string(30, ' ') + "\xBA");
    EXPECT_EQ(RowBetweenBorders(2), Centred("Configuration Mode"));
    EXPECT_TRUE(RowAttr(2, 1, 80, 48));
    EXPECT_EQ(Row(24), kTitleLine + std::string(80 - kTitleLine.size(), ' '));
    EXPECT_TRUE(RowAttr(24, 1, 80, 112));
    // These bytes are the double-line frame characters of code page 437: corners, horizontal and
    // vertical bars.
    EXPECT_EQ(Row(1), "\xC9" + std::string(78, '\xCD') + "\xBB");
    EXPECT_EQ(Row(3), "\xC8" + std::string(78, '\xCD') + "\xBC");
    EXPECT_EQ(Row(4), "\xC9" + std::string(78, '\xCD') + "\xBB");
    EXPECT_EQ(Row(21), "\xC8" + std::string(78, '\xCD') + "\xBC");
    EXPECT_TRUE(RowAttr(1, 1, 80, 48));
    EXPECT_TRUE(RowAttr(4, 1, 80, 3));
    EXPECT_EQ(Row(25), std::string(80, ' ')) << "row 25 is never used";
    EXPECT_FALSE(consoleState.cursorVisible);
    EXPECT_EQ(FocusBar, &TopBar);
    // The ANSI clear-screen sequence is all that goes to standard output; the screen itself is
    // checked through the console's cells.
    EXPECT_EQ(virtualStandardOutput, "\x1b[2J");
}

TEST_F(MenuScreenTest, OpeningPageIsShownAtStartUp) {
    StartOnly("");  // the frame-size prompt waits under the opening page
    EXPECT_EQ(Row(5, 2, 13), "Welcome line");
    EXPECT_EQ(Attr(5, 2), 48);
}

// Nothing is drawn yet while a long opening page waits for its paging keys:
// no menus, no title line, no status screen over it.
TEST_F(MenuScreenTest, ALongOpeningPageIsPagedWholeBeforeAnythingElseIsDrawn) {
    // kHelp follows with a :head_doc of its own. The first one in the file is shown, so the long
    // page has to stand in front.
    std::string help = ":head_doc Long opening\n";
    for (int i = 1; i <= 20; ++i) help += "Opening " + std::to_string(i) + "\n";
    WriteHelpFile(help + kHelp);
    auto line = [this](int row) {
        std::string text = RowBetweenBorders(row);
        // For a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the result
        // is an empty string. The check of row 9 on the second page relies on that.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    auto expectNothingElse = [this] {
        for (int row : {22, 23, 24}) EXPECT_EQ(Row(row), std::string(80, ' ')) << "row " << row;
        // The word Storage stands for the status screen: finding it in any row means that the
        // screen was drawn too early.
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row).find("Storage"), std::string::npos) << Row(row);
    };
    // The empty script neither pages the opening text nor answers the question after it, so the
    // program stops on page one.
    StartOnly("");
    EXPECT_EQ(RowBetweenBorders(2), Centred("Long opening"));
    // The work area has 16 rows, 5 to 20, so 20 lines need two pages.
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(line(4 + i), "Opening " + std::to_string(i));
    EXPECT_EQ(Row(21, 3, 32), " [Page  1 of  2]   PgDn  End  ");
    expectNothingElse();

    EXPECT_FALSE(Continue("{PgDn}"));
    EXPECT_EQ(RowBetweenBorders(2), Centred("Long opening"));
    for (int i = 17; i <= 20; ++i) EXPECT_EQ(line(i - 12), "Opening " + std::to_string(i));
    EXPECT_EQ(line(9), "");
    EXPECT_EQ(Row(21, 3, 32), " [Page  2 of  2]   PgUp  Home ");
    expectNothingElse();

    // Any other key closes the page, and start-up goes on to its question.
    EXPECT_FALSE(Continue("x"));
    EXPECT_NE(Row(23).find("Specify Frame Size"), std::string::npos) << Row(23);
    // The key that closed the page did not clear it: its text stays under the question.
    EXPECT_EQ(line(5), "Opening 17");
    EXPECT_FALSE(Continue("{Enter}"));
    EXPECT_FALSE(Continue(""));
    EXPECT_EQ(RowBetweenBorders(2), Centred("Configuration Mode"));
    EXPECT_EQ(FocusBar, &TopBar);
}

// A null title means that the row 2 text is not compared here. The Files title holds the working
// directory and is left to FilesTitleTest.
struct TopCase {
    const char* script;
    int item;
    const char* title;
    const char* submenu;
};

class TopMenuTest : public MenuScreenTest, public ::testing::WithParamInterface<TopCase> {};

TEST_P(TopMenuTest, SelectsTheTopItemAndShowsItsSubmenuAndTitle) {
    const TopCase& c = GetParam();
    EXPECT_FALSE(Run(c.script));
    EXPECT_EQ(TopBar.current, c.item);
    ExpectTopBar(c.item, 7);
    // The Output bar goes on after these four items with key names that have white cells, so the
    // rest of its row is not in the plain line colour.
    ExpectPlainSubmenu(c.submenu, c.item != TOP_OUTPUT);
    if (c.title == nullptr) return;
    EXPECT_EQ(RowBetweenBorders(2), Centred(c.title));
    EXPECT_EQ(FocusBar, &TopBar);
}

// Scripts start on Config. Two Lefts pass Xecute and reach Output, and a third wraps to Help;
// Right from Help wraps back to Output. The h needs an x before it, because in the Config menu h
// is Hi-lite.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TopMenuTest,
    ::testing::Values(
        TopCase{"X", TOP_XECUTE, "Xecute Mode", "  Trace     Wrap      Update    Bufclear"},
        TopCase{"x", TOP_XECUTE, "Xecute Mode", "  Trace     Wrap      Update    Bufclear"},
        TopCase{"{Right}", TOP_FILES, nullptr,
                "  Get       Put       Fetch     Store     ASCII     Dir       Erase     "},
        TopCase{"R", TOP_RESET, "Reset Mode",
                "  Appear    Hi-lite   Locate    Trace     Start     End       Global    Buf "},
        TopCase{"{Left}{Left}", TOP_OUTPUT, "LLC Frame Display Mode",
                "  Number    Locate    Time      Detail    "},
        TopCase{"{Left}{Left}{Left}", TOP_HELP, "FXV Synopsis", "  LpduDef "},
        TopCase{"xh{Right}", TOP_OUTPUT, "LLC Frame Display Mode", "  Number    Locate    Time      Detail    "}));

TEST_F(MenuScreenTest, ResetBarIsCutTo76Characters) {
    EXPECT_FALSE(Run("r{Enter}{Left}"));
    // Seven items of ten cells end at column 70, so a bar of 76 leaves columns 71 to 76 for Buf.
    // Left from the first item wraps to it, index 7.
    EXPECT_EQ(ResetBar.length, 76);
    EXPECT_EQ(ResetBar.current, 7);
    EXPECT_EQ(Row(22, 71, 80), "  Buf     ");
    EXPECT_TRUE(RowAttr(22, 71, 76, 7)) << "the Buf item is six wide";
    EXPECT_TRUE(RowAttr(22, 77, 80, 112));
}

TEST_F(MenuScreenTest, OutputBarShowsItsKeyItemsInWhite) {
    EXPECT_FALSE(Run("o"));
    // The bytes \x18 and \x19 are the up and down arrows of code page 437. Each key name is one
    // item, parted by a single blank in the line colour, such as column 47.
    EXPECT_EQ(Row(22, 43, 64), "PgUp PgDn Home End \x18 \x19");
    EXPECT_TRUE(RowAttr(22, 43, 46, 127));
    EXPECT_EQ(Attr(22, 47), 112);
    EXPECT_TRUE(RowAttr(22, 58, 60, 127));
    EXPECT_EQ(Attr(22, 62), 127);
    EXPECT_EQ(Attr(22, 64), 127);
    // Four lettered items and six key items.
    EXPECT_EQ(OutputBar.count, 10);
}

TEST_F(MenuScreenTest, EnterOpensTheSubmenuOnItsFirstItemAndEscLeavesIt) {
    EXPECT_FALSE(Run("{Enter}"));
    EXPECT_EQ(FocusBar, &ConfigBar);
    EXPECT_TRUE(RowAttr(22, 1, 10, 7));
    // While the focus is in the submenu, the top item changes from the normal highlight 7 to 23.
    EXPECT_TRUE(RowAttr(23, 21, 30, 23));
    EXPECT_FALSE(Continue("{Right}{Right}{Esc}"));
    EXPECT_EQ(FocusBar, &TopBar);
    // A current of -1 means no item: the third item, reached with two Rights, is not remembered
    // once Esc leaves the menu.
    EXPECT_EQ(ConfigBar.current, -1);
    ExpectTopBar(TOP_CONFIG, 7);
    ExpectPlainSubmenu("  Appear    Hi-lite   Locate    Trace     Start     End       Mode      ");
}

TEST_F(MenuScreenTest, LeftAndRightWrapInsideASubmenu) {
    // Xecute has four items, so Left from item 0 gives 3, and Right from 3 gives 0 again.
    EXPECT_FALSE(Run("x{Enter}{Left}"));
    EXPECT_EQ(XecuteBar.current, 3);
    EXPECT_FALSE(Continue("{Right}"));
    EXPECT_EQ(XecuteBar.current, 0);
    EXPECT_TRUE(RowAttr(22, 1, 10, 7));
}

TEST_F(MenuScreenTest, SubmenuLettersWinOverTopLetters) {
    // No Xecute item has the letter h, so here it falls through to the top bar and selects Help.
    EXPECT_FALSE(Run("xh"));
    EXPECT_EQ(TopBar.current, TOP_HELP);
    EXPECT_FALSE(Continue("c" "H"));
    EXPECT_EQ(TopBar.current, TOP_CONFIG) << "h in the Config menu is Hi-lite";
    EXPECT_EQ(FocusBar, &ConfigBar);
    EXPECT_EQ(ConfigBar.current, 1);
    // H started the Hi-lite command, which holds the keyboard until F3. The first f matches no
    // Config item and selects Files on the top bar; the second is then looked up in the Files
    // menu.
    EXPECT_FALSE(Continue("{F3}ff")) << "F3 leaves the highlight table's editor";
    EXPECT_EQ(TopBar.current, TOP_FILES);
    EXPECT_EQ(FocusBar, &FilesBar);
    EXPECT_EQ(FilesBar.current, 2) << "f in the Files menu is Fetch";
}

TEST_F(MenuScreenTest, OutputPagingItemsAnswerOnlyTheirKeys) {
    // PgUp arrives as an extended key with code 73, which is also the character I. Only the
    // extended flag tells them apart, so a match on the code alone would select the item here.
    EXPECT_FALSE(Run("oI"));
    EXPECT_EQ(FocusBar, &TopBar) << "the letter I is not PgUp";
    EXPECT_FALSE(Continue("{PgUp}"));
    EXPECT_EQ(FocusBar, &OutputBar);
    EXPECT_EQ(OutputBar.current, 4);
}

// The prompt is unused when quits is true, because the test returns before comparing it.
struct QuitCase {
    const char* script;
    bool quits;
    const char* prompt;  // row 24 after the script, when it does not quit
};

class QuitPromptTest : public MenuScreenTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitPromptTest, AsksAndQuitsOnlyOnTheSameKey) {
    const QuitCase& c = GetParam();
    StartOnly();
    // Moving away from the start-up directory first makes the return to it visible; otherwise the
    // path check would pass without any change of directory.
    std::filesystem::current_path("/");
    bool ended = Continue(c.script);
    EXPECT_EQ(ended, c.quits);
    if (c.quits) {
        EXPECT_EQ(exitStatus, 0);
        EXPECT_EQ(std::filesystem::current_path(), directory) << "quitting returns to the start-up directory";
        EXPECT_TRUE(consoleState.cursorVisible);
        // The cursor is shown again and left at the start of row 24.
        EXPECT_EQ(consoleState.row, 24);
        EXPECT_EQ(consoleState.column, 1);
        return;
    }
    // Only as many leading cells as the prompt has are compared, so a case can give just the start
    // of the row.
    EXPECT_EQ(Row(24, 1, static_cast<int>(std::string(c.prompt).size())), c.prompt);
    EXPECT_EQ(TopBar.current, TOP_CONFIG);
}

// In {Enter}{Esc}{Esc} the first Esc only leaves the submenu and the second asks, so quitting
// takes a third. A different key at the prompt cancels it and brings back the title line, even
// when that key is the other quit key.
INSTANTIATE_TEST_SUITE_P(
    Scripts, QuitPromptTest,
    ::testing::Values(QuitCase{"{Esc}{Esc}", true, ""}, QuitCase{"{F3}{F3}", true, ""},
                      QuitCase{"{Enter}{Esc}{Esc}", false, "  <ESC> to quit  "},
                      QuitCase{"{Enter}{Esc}{Esc}{Esc}", true, ""},
                      QuitCase{"{Esc}a", false, "            Harbour"},
                      QuitCase{"{F3}{Esc}", false, "            Harbour"},
                      QuitCase{"{Esc}{F3}", false, "            Harbour"},
                      QuitCase{"{F3}", false, "  F3 to quit  "},
                      QuitCase{"{Esc}", false, "  <ESC> to quit  "}));

TEST_F(MenuScreenTest, QuitPromptColours) {
    EXPECT_FALSE(Run("{Esc}"));
    // Two blanks and the five characters of <ESC> make the seven white cells; the rest of the row
    // has the line colour.
    EXPECT_TRUE(RowAttr(24, 1, 7, 127));
    EXPECT_TRUE(RowAttr(24, 8, 80, 112));
}

TEST_F(MenuScreenTest, AnExtendedKeyCancellingTheQuitIsConsumedWhole) {
    // Up is 0 and 72; a stray 72 would be read as H and select Help.
    EXPECT_FALSE(Run("{Esc}{Up}"));
    EXPECT_EQ(TopBar.current, TOP_CONFIG);
}

TEST_F(MenuScreenTest, HelpModeHighlightsInRedAndShowsTheSelectionsTopic) {
    // With the focus on the top bar the topic is that of the current top item, here :c. for
    // Config.
    EXPECT_FALSE(Run("?"));
    EXPECT_TRUE(HelpMode);
    EXPECT_TRUE(RowAttr(23, 21, 30, 71));
    EXPECT_EQ(Row(5, 2, 17), "Config menu text");
    EXPECT_EQ(RowBetweenBorders(2), Centred("Config topic"));

    // The a is looked up in the Config menu as usual, but in help mode it shows the topic :c.a.
    // and the highlight turns red on row 22.
    EXPECT_FALSE(Continue("a"));
    EXPECT_EQ(Row(5, 2, 17), "Appear item text");
    EXPECT_TRUE(RowAttr(22, 1, 10, 71));
    EXPECT_EQ(RowBetweenBorders(2), Centred("Appear topic")) << "help mode leaves row 2 to the topic";

    EXPECT_FALSE(Continue("?"));
    EXPECT_FALSE(HelpMode);
    // Leaving help mode keeps Appear highlighted and changes only its colour, while row 2 gets the
    // menu's own title back.
    EXPECT_TRUE(RowAttr(22, 1, 10, 7));
    EXPECT_EQ(RowBetweenBorders(2), Centred("Configuration Mode"));
}

TEST_F(MenuScreenTest, F5TogglesHelpModeAsQuestionMarkDoes) {
    EXPECT_FALSE(Run("{F5}"));
    EXPECT_TRUE(HelpMode);
    EXPECT_FALSE(Continue("{F5}"));
    EXPECT_FALSE(HelpMode);
    EXPECT_TRUE(RowAttr(23, 21, 30, 7));
}

TEST_F(MenuScreenTest, MissingTopicShowsTheNotFoundMessage) {
    // Right moves from Config to Files, for which kHelp has no topic.
    EXPECT_FALSE(Run("?{Right}"));
    // The blank inside the brackets is part of the expected text; the Help menu's own lookup gives
    // [:h.] without one.
    const std::string message = "               Documentation Label [:f. ] not found !";
    EXPECT_EQ(Row(5, 2, 1 + static_cast<int>(message.size())), message);
    EXPECT_EQ(Attr(5, 20), 7);
    // The message takes one row, and the row below it must be cleared of older text.
    EXPECT_EQ(Row(6, 2, 79), std::string(78, ' '));
}

TEST_F(MenuScreenTest, HelpMenuShowsItsTopicWithOrWithoutHelpMode) {
    EXPECT_FALSE(Run("xh"));
    EXPECT_EQ(Row(5, 2, 15), "Help menu text");
    // The l picks LpduDef in the Help menu, so the label is :h.l.; help mode is off throughout.
    EXPECT_FALSE(Continue("l"));
    EXPECT_EQ(Row(5, 2, 13), "LpduDef text") << "LpduDef shows its topic";
}

TEST_F(MenuScreenTest, WithoutAHelpFileEveryLabelIsNotFoundAndTheProgramGoesOn) {
    // Removed after SetUp has written it and before Run, so the program starts without any help
    // file.
    RemoveHelpFile();
    EXPECT_FALSE(Run("xh"));
    const std::string message = "               Documentation Label [:h.] not found !";
    EXPECT_EQ(Row(5, 2, 1 + static_cast<int>(message.size())), message);
    EXPECT_FALSE(Continue("x"));
    EXPECT_EQ(TopBar.current, TOP_XECUTE);
}

// The lambda given to detailOpen captures nothing, so it reads this global, which the test changes
// between keys.
bool detailShown = false;

TEST_F(MenuScreenTest, CharsetItemExistsOnlyWhileADetailIsShown) {
    StartOnly();
    detailShown = true;
    shellUpcalls.detailOpen = [] { return detailShown; };
    // Each o selects Output again, even when it is current already, and so brings the bar up to
    // date with detailOpen and the character set.
    EXPECT_FALSE(Continue("o"));
    EXPECT_EQ(OutputBar.count, 11);
    EXPECT_EQ(Row(22, 69, 78), "  ASCII   ");
    EXPECT_EQ(Attr(22, 71), 127);
    // The extra item comes after the ten fixed ones, at index 10, and its key follows its text: a
    // for ASCII and e for EBCDIC.
    EXPECT_EQ(OutputBar.itemKey[10], 'a');

    // The item names the opposite of what the flag says: ASCII while it is true, EBCDIC while it
    // is false.
    CharsetIsEbcdic = false;
    EXPECT_FALSE(Continue("o"));
    EXPECT_EQ(Row(22, 69, 78), "  EBCDIC  ");
    EXPECT_EQ(OutputBar.itemKey[10], 'e');

    detailShown = false;
    EXPECT_FALSE(Continue("o"));
    EXPECT_EQ(OutputBar.count, 10);
    EXPECT_EQ(Row(22, 69, 78), std::string(10, ' '));
    // The flag is a global of the program, so it is put back for the tests that follow.
    CharsetIsEbcdic = true;
}

// ---------------------------------------------------------------------------
// The Output menu over a pool that a short trace filled.

// Three 60-byte 802.2 UI frames.
void StoreThreeFrames() {
    for (uint16_t i = 0; i < 3; ++i) {
        FrameRecord* record = FrameTable[i];
        // Clearing the whole record leaves zeros wherever the header does not reach.
        std::memset(record, 0, bufferPool.recordSize);
        uint8_t* data = RecordData(record);
        // The two bytes after the addresses are the length, 46, which counts what follows the
        // 14-byte header: 14 + 46 gives the 60 set below.
        const uint8_t header[17] = {0x40, 0, 0, 0, 0, 0x01, 0x40, 0, 0, 0, 0, 0x02, 0, 46, 0xF0, 0xF0, 0x03};
        std::memcpy(data, header, sizeof header);
        SetRecordLength(record, 60);
    }
    // Index 3 with no wrap says that records 0 to 2 are the whole contents. It has to be set
    // before UpdateHeldFrames is called.
    bufferPool.nextIndex = 3;
    bufferPool.notWrapped = true;
    UpdateHeldFrames();
    SaveBaseTime();
}

class OutputMenuTest : public MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        // SetUp stores no frames itself; it hands the function to the fixture to call once the
        // program has started.
        afterStartUp = StoreThreeFrames;
    }

    // The rows whose sides carry the marker arrows.
    std::vector<int> ArrowRows() const {
        std::vector<int> rows;
        for (int row = 5; row <= 20; ++row) {
            bool left = Row(row, 1, 1) == "\x10", right = Row(row, 80, 80) == "\x11";
            if (!left && !right) continue;
            rows.push_back(row);
            // A row with one arrow missing or in the wrong colour is still listed, but fails here
            // as well.
            EXPECT_TRUE(left && right && Attr(row, 1) == 11 && Attr(row, 80) == 11) << row;
        }
        return rows;
    }

    // The attributes of the character-set item's ten cells on row 22.
    std::vector<uint8_t> CharsetItemColours() const {
        std::vector<uint8_t> colours;
        for (int column = 69; column <= 78; ++column) colours.push_back(Attr(22, column));
        return colours;
    }
};

// The name becomes part of the test's name, where googletest accepts letters, digits and
// underscores.
struct ArrowCase {
    const char* name;
    const char* keys;
    int arrowRow;
};

class HelpModeArrowsTest : public OutputMenuTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(HelpModeArrowsTest, GoWhileHelpModeIsOnAndComeBackWhereTheyWere) {
    // Assertions are fatal here because each step needs the state the one before it left.
    ASSERT_FALSE(Run(GetParam().keys));
    ASSERT_EQ(ArrowRows(), std::vector<int>{GetParam().arrowRow});
    ASSERT_FALSE(Continue("?"));
    ASSERT_TRUE(HelpMode);
    EXPECT_EQ(ArrowRows(), std::vector<int>{}) << "help mode has no marker row";
    for (int row = 5; row <= 20; ++row) EXPECT_EQ(Row(row, 1, 1) + Row(row, 80, 80), "\xBA\xBA") << row;
    ASSERT_FALSE(Continue("?"));
    ASSERT_FALSE(HelpMode);
    EXPECT_EQ(ArrowRows(), std::vector<int>{GetParam().arrowRow});
}

INSTANTIATE_TEST_SUITE_P(Views, HelpModeArrowsTest,
                         ::testing::Values(ArrowCase{"CursorLine", "o{Down}{Down}", 7},
                                           ArrowCase{"Detail", "o{Down}{Down}d", 6}),
                         [](const ::testing::TestParamInfo<ArrowCase>& test) { return std::string(test.param.name); });

// The character-set item goes while it is the bar's highlighted item: the
// cells it covered get their own colours back, and keep them when it returns.
TEST_F(OutputMenuTest, TheCharsetItemKeepsItsColoursWhenItGoesWhileHighlighted) {
    const std::vector<uint8_t> itemColours = {112, 112, 127, 112, 112, 112, 112, 112, 112, 112};
    // Down puts the cursor on a stored frame and d opens its detail, which makes the character-set
    // item appear.
    ASSERT_FALSE(Run("o{Down}d"));
    ASSERT_EQ(Row(22, 69, 78), "  ASCII   ");
    ASSERT_EQ(CharsetItemColours(), itemColours);
    ASSERT_FALSE(Continue("a"));
    ASSERT_EQ(Row(22, 69, 78), "  EBCDIC  ");
    ASSERT_EQ(Attr(22, 69), 7) << "the item just chosen is highlighted";

    // The x leaves the Output menu while the item is highlighted, and o returns with no detail
    // shown. The ten cells are blank then, yet must hold the item's plain colours and not the
    // highlight.
    ASSERT_FALSE(Continue("xo"));
    EXPECT_EQ(OutputBar.count, 10);
    EXPECT_EQ(Row(22, 69, 78), std::string(10, ' '));
    EXPECT_EQ(CharsetItemColours(), itemColours);

    ASSERT_FALSE(Continue("{Down}d"));
    EXPECT_EQ(OutputBar.count, 11);
    EXPECT_EQ(Row(22, 69, 78), "  EBCDIC  ");
    EXPECT_EQ(CharsetItemColours(), itemColours) << "Detail is the highlighted item, not this one";
    EXPECT_TRUE(RowAttr(22, 31, 40, 7)) << "Detail";
}

TEST_F(MenuScreenTest, MonochromeDisplayIsAnnouncedAndWaitsForAKey) {
    virtualMonochrome = true;
    // Up answers the notice and Enter the frame-size question. Up is two codes, so reading only
    // the first would leave a stray 72 for the question.
    StartOnly("{Up}{Enter}");
    EXPECT_EQ(virtualStandardOutput, "\x1b[2JNo graphics mode available, any key to continue");
    EXPECT_EQ(VirtualKeysLeft(), 0u) << "the whole key is read";
    EXPECT_FALSE(Continue(""));
    ExpectTopBar(TOP_CONFIG, 7);
}

class FilesTitleTest : public MenuScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(FilesTitleTest, ShowsTheWorkingDirectoryUpTo29Characters) {
    int length = GetParam();
    std::string base = directory.string();
    // The length of the d name is computed unsigned and would wrap around if the test directory's
    // path were too long.
    ASSERT_LT(base.size() + 2, static_cast<size_t>(length));
    // The separator takes one character: with a 12-character base and length 29, 16 letters d give
    // 12 + 1 + 16 = 29.
    std::filesystem::path deep = directory / std::string(length - base.size() - 1, 'd');
    std::filesystem::create_directory(deep);
    // Run starts from the new directory, so the help file is put there first.
    std::filesystem::copy_file(directory / "lens.hlp", deep / "lens.hlp");
    std::filesystem::current_path(deep);
    EXPECT_FALSE(Run("f"));
    // A path that is too long is left out whole, not cut, and the title keeps the blank after
    // Directory, which counts in the centring.
    std::string expected = "Log Mode - Working Directory " + (length <= 29 ? deep.string() : std::string());
    EXPECT_EQ(RowBetweenBorders(2), Centred(expected));
    // The limit holds for the title alone; StartDirectory keeps the full path.
    EXPECT_EQ(std::string(StartDirectory), deep.string());
}

// 29 is the longest path shown and 30 the first one left out.
INSTANTIATE_TEST_SUITE_P(Lengths, FilesTitleTest, ::testing::Values(29, 30));
}  // namespace
