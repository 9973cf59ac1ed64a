// The line input field on the virtual console, with and without a chooser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/virtual_console.h"
#include "shell/line_input.h"
#include "shell/screen.h"
#include "shell/upcalls.h"
#include "tests/support/screen_fixture.h"

namespace {
// A directory listing of the test's own in place of the file chooser.
std::vector<std::string> listing;
// Each selection the field passed to ListNames, in call order. The tests read the movement of the
// highlight from it.
std::vector<int16_t> highlighted;

// Returns the index of the last name, 13 for fourteen names and -1 for none. A selection outside
// the listing is still recorded but leaves ChooserSelection as it was.
int16_t ListNames(const char*, int16_t selection) {
    highlighted.push_back(selection);
    if (selection >= 0 && selection < static_cast<int16_t>(listing.size()))
        std::strcpy(ChooserSelection, listing[selection].c_str());
    return static_cast<int16_t>(listing.size()) - 1;
}

class LineInputTest : public ::testing::Test {
protected:
    // The console, the upcalls and the chooser's buffer are globals shared by the tests, so each
    // test starts by setting them afresh. chooseFile is set after ClearShellUpcalls, which would
    // otherwise remove it.
    void SetUp() override {
        ConSelectDriver(&virtualConsoleDriver);
        ConReset();
        VirtualClearKeys();
        ClearShellUpcalls();
        shellUpcalls.chooseFile = ListNames;
        highlighted.clear();
        listing.clear();
        // FILE0.LOG to FILE13.LOG: a full row of eight names and a second row of six, which the Up
        // and Down cases depend on.
        for (int i = 0; i < 14; ++i) listing.push_back("FILE" + std::to_string(i) + ".LOG");
        ChooserSelection[0] = '\0';
        GotoRowColumn(24, 10);
    }
    void TearDown() override {
        ClearShellUpcalls();
        VirtualClearKeys();
    }

    // The whole script is queued before LineInput starts reading, so it must contain something
    // that ends the field: Enter, Esc, F3 or an eightieth character.
    int16_t Type(const std::string& script, const char* pattern = "") {
        VirtualPushBytes(KeyScript(script));
        return LineInput(pattern);
    }
};

struct TypedCase {
    const char* script;
    int16_t result;
    const char* line;  // when accepted
    uint16_t nonDigits;
    // Its length sets how many columns are compared, so trailing blanks check that nothing stands
    // after the text.
    const char* echo;  // row 24 from column 10
};

class TypedLineTest : public LineInputTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedLineTest, EchoesAndCountsWhatIsTyped) {
    const TypedCase& c = GetParam();
    ASSERT_EQ(Type(c.script), c.result);
    // After a cancelled line, result -1, neither the buffer nor the count is checked.
    if (c.result == 0) {
        EXPECT_STREQ(InputBuffer, c.line);
        EXPECT_EQ(NonDigitCount, c.nonDigits);
    }
    // The last column is inclusive: the four characters of "12a " cover columns 10 to 13.
    EXPECT_EQ(VirtualRowText(24, 10, 9 + static_cast<int>(std::strlen(c.echo))), c.echo);
    EXPECT_EQ(VirtualKeysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, TypedLineTest,
    ::testing::Values(TypedCase{"{Enter}", 0, "", 0, "   "}, TypedCase{"12a{Enter}", 0, "12a", 1, "12a "},
                      TypedCase{"1a{BS}2{Enter}", 0, "12", 1, "12  "},
                      TypedCase{"{BS}{BS}7{Enter}", 0, "7", 0, "7 "},
                      TypedCase{"a b{Enter}", 0, "a b", 3, "a b"},
                      TypedCase{"{Up}{Home}4{Right}{End}2{Enter}", 0, "42", 0, "42 "},
                      TypedCase{"abc{Esc}", -1, "", 0, "abc"}, TypedCase{"abc{F3}", -1, "", 0, "abc"},
                      TypedCase{"\x03{Enter}", 0, "\x03", 1, "\x03"}));

TEST_F(LineInputTest, TheEightiethCharacterAcceptsTheLine) {
    // From column 1 eighty characters fill row 23 exactly, so an echoed 81st would show at row 24,
    // column 1.
    GotoRowColumn(23, 1);
    std::string eighty(80, '5');
    EXPECT_EQ(Type(eighty + "6"), 0);
    EXPECT_EQ(std::string(InputBuffer), eighty);
    EXPECT_EQ(VirtualKeysLeft(), 1u) << "no 81st character is read";
    EXPECT_EQ(VirtualRowText(24, 1, 1), " ") << "nor echoed";
}

TEST_F(LineInputTest, WithoutAPatternNoChooserIsAsked) {
    EXPECT_EQ(Type("{Right}{Enter}"), 0);
    EXPECT_TRUE(highlighted.empty());
}

struct ChooserCase {
    const char* script;
    int16_t lastIndex;  // the listing's last entry
    const char* line;
    // Starts with the 0 of the call made before any key, then has one entry for each movement key,
    // even one that cannot move. Typed text and Enter add none.
    std::vector<int16_t> highlighted;
};

class ChooserLineTest : public LineInputTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(ChooserLineTest, MovesTheChoosersHighlightAndTakesItOnAnEmptyLine) {
    const ChooserCase& c = GetParam();
    // Cuts the fourteen names down to the case's listing: a lastIndex of 12 drops FILE13.LOG.
    listing.resize(static_cast<size_t>(c.lastIndex + 1));
    ASSERT_EQ(Type(c.script, "*.log"), 0);
    EXPECT_STREQ(InputBuffer, c.line);
    EXPECT_EQ(highlighted, c.highlighted);
}

// Down from 5 goes to 5 + 8 = 13 if the listing reaches that far, and stays at 5 when the last
// index is 12. Up from 5 stays too, as there is no row above, while Up from 13 returns to 5.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ChooserLineTest,
    ::testing::Values(ChooserCase{"{Enter}", 13, "FILE0.LOG", {0}},
                      ChooserCase{"{Right}{Right}{Enter}", 13, "FILE2.LOG", {0, 1, 2}},
                      ChooserCase{"ab{Right}{Enter}", 13, "ab", {0, 1}},
                      ChooserCase{"{Left}{Enter}", 13, "FILE0.LOG", {0, 0}},
                      ChooserCase{"{End}{Right}{Enter}", 13, "FILE13.LOG", {0, 13, 13}},
                      ChooserCase{"{End}{Home}{ShiftTab}{Enter}", 13, "FILE1.LOG", {0, 13, 0, 1}},
                      // One row of eight names up or down.
                      ChooserCase{"{Right}{Right}{Right}{Right}{Right}{Up}{Enter}", 13, "FILE5.LOG",
                                  {0, 1, 2, 3, 4, 5, 5}},
                      ChooserCase{"{Right}{Right}{Right}{Right}{Right}{Down}{Enter}", 12, "FILE5.LOG",
                                  {0, 1, 2, 3, 4, 5, 5}},
                      ChooserCase{"{Right}{Right}{Right}{Right}{Right}{Down}{Up}{Enter}", 13, "FILE5.LOG",
                                  {0, 1, 2, 3, 4, 5, 13, 5}}));

// With no names ListNames returns -1, so End highlights -1 and Right stays there. The typed x
// makes the line non-empty, so Enter accepts it rather than a chooser name.
TEST_F(LineInputTest, EndWithNothingListedHighlightsNothing) {
    listing.clear();
    EXPECT_EQ(Type("{End}{Right}x{Enter}", "*.log"), 0);
    EXPECT_EQ(highlighted, (std::vector<int16_t>{0, -1, -1}));
    EXPECT_STREQ(InputBuffer, "x");
}
}  // namespace
