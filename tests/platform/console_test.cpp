// The console core: cells, cursor, wrapping and the key split, on the
// virtual console and on a scripted driver that hands over extended keys as
// kExtendedKey + scan code, the way the terminal driver does.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/virtual_console.h"

namespace {
// Calls the console functions and reads the outcome from the virtual screen, from consoleState or
// from the record a scripted driver keeps. The console's state is global, so the set-up closes it,
// selects a driver and resets it before a test begins. ScriptedConsoleTest builds on that, then
// puts its own driver in place and opens the console, so that calls to the driver can be counted.
// Rows and columns count from 1 in the calls, but from 0 in consoleState.cells.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Closing comes before the driver is changed, so a console left open is closed through the
        // driver it was opened with.
        ConClose();
        ConSelectDriver(&virtualConsoleDriver);
        // Keys an earlier test left in the queue would otherwise be read by this one.
        VirtualClearKeys();
        ConReset();
    }
    void TearDown() override {
        ConClose();
        // The scripted driver must not stay selected for the tests that follow.
        ConSelectDriver(&virtualConsoleDriver);
    }
};

TEST_F(ConsoleTest, ResetBlanksEveryCellAndHomesTheCursor) {
    // Colour, cursor, visibility, a piece of text and a half-read key are all moved away from
    // their reset values, so a field that ConReset forgets shows up.
    ConSetColour(0x4E);
    ConSetCursor(12, 40);
    ConSetCursorVisible(false);
    ConWriteText("dirt");
    // Stands for an extended key whose 0 has been read and whose scan code has not; -1 means none
    // is pending.
    consoleState.pendingScan = 72;
    ConReset();
    for (int row = 1; row <= kConsoleRows; ++row) {
        EXPECT_EQ(VirtualRowText(row), std::string(kConsoleColumns, ' ')) << "row " << row;
        for (int column = 1; column <= kConsoleColumns; ++column)
            ASSERT_EQ(VirtualAttribute(row, column), 0x07) << row << "," << column;
    }
    // 0 is no valid position, so an output that ConGetCursor left alone would fail below.
    int row = 0;
    int column = 0;
    ConGetCursor(&row, &column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(consoleState.colour, 0x07);
    EXPECT_TRUE(consoleState.cursorVisible);
    EXPECT_EQ(consoleState.pendingScan, -1);
}

struct CursorCase {
    int row, column;
    int expectedRow, expectedColumn;
};

// GoogleTest finds this by argument type and prints the position rather than the bytes of the
// struct.
void PrintTo(const CursorCase& c, std::ostream* out) {
    *out << "(" << c.row << ", " << c.column << ")";
}

class CursorClampTest : public ConsoleTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorClampTest, PositionIsClampedToTheScreen) {
    const CursorCase& c = GetParam();
    // Row and column are clamped separately: (-3, 40) becomes (1, 40), (13, 200) becomes (13, 80)
    // and (26, 81) becomes (25, 80).
    ConSetCursor(c.row, c.column);
    int row = 0;
    int column = 0;
    ConGetCursor(&row, &column);
    EXPECT_EQ(row, c.expectedRow);
    EXPECT_EQ(column, c.expectedColumn);
}

INSTANTIATE_TEST_SUITE_P(Positions, CursorClampTest,
                         ::testing::Values(CursorCase{12, 0, 12, 1}, CursorCase{0, 0, 1, 1},
                                           CursorCase{-3, 40, 1, 40}, CursorCase{25, 80, 25, 80},
                                           CursorCase{26, 81, 25, 80},
                                           CursorCase{13, 200, 13, 80},
                                           CursorCase{7, 33, 7, 33}));

TEST_F(ConsoleTest, WriteWrapsAfterColumn80ToTheNextRow) {
    ConSetColour(0x1F);
    ConSetCursor(3, 78);
    // A, B and C take columns 78 to 80 of row 3, D and E columns 1 and 2 of row 4, which leaves
    // the cursor at column 3.
    ConWriteText("ABCDE");
    EXPECT_EQ(VirtualRowText(3, 77, 80), " ABC");
    EXPECT_EQ(VirtualRowText(4, 1, 3), "DE ");
    EXPECT_EQ(VirtualAttribute(3, 78), 0x1F);
    EXPECT_EQ(VirtualAttribute(4, 2), 0x1F);
    // The cell after the text keeps 0x07: a colour reaches the screen only with the characters
    // written in it.
    EXPECT_EQ(VirtualAttribute(4, 3), 0x07);
    int row = 0;
    int column = 0;
    ConGetCursor(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 3);
}

TEST_F(ConsoleTest, WritingAWholeRowLeavesTheCursorAtTheNextRowsStart) {
    ConSetCursor(6, 1);
    // The cursor moves on as soon as column 80 is filled, without waiting for another character.
    ConWrite(std::string(kConsoleColumns, 'x').c_str(), kConsoleColumns);
    EXPECT_EQ(VirtualRowText(6), std::string(kConsoleColumns, 'x'));
    EXPECT_EQ(VirtualRowText(7), std::string(kConsoleColumns, ' '));
    int row = 0;
    int column = 0;
    ConGetCursor(&row, &column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 1);
}

TEST_F(ConsoleTest, OutputPastTheLastCellIsDroppedWithoutScrolling) {
    ConSetCursor(24, 1);
    ConWriteText("second last row");
    ConSetCursor(25, 79);
    // X and Y fill columns 79 and 80, Z and W are dropped, and the cursor stays on the last cell.
    ConWriteText("XYZW");
    EXPECT_EQ(VirtualRowText(25, 78, 80), " XY");
    // A scroll would have moved this text up to row 23; a wrap to the top would have left Z and W
    // on row 1.
    EXPECT_EQ(VirtualRowText(24, 1, 15), "second last row");
    EXPECT_EQ(VirtualRowText(1), std::string(kConsoleColumns, ' '));
    int row = 0;
    int column = 0;
    ConGetCursor(&row, &column);
    EXPECT_EQ(row, 25);
    EXPECT_EQ(column, 80);
}

TEST_F(ConsoleTest, BytesKeepAllEightBits) {
    ConSetCursor(2, 1);
    // The length is passed because the zero byte in the middle would end a C string after two
    // characters.
    ConWrite("\xC9\xCD\x00\xBB", 4);
    EXPECT_EQ(consoleState.cells[1][0].character, 0xC9);
    EXPECT_EQ(consoleState.cells[1][2].character, 0x00);
    EXPECT_EQ(consoleState.cells[1][3].character, 0xBB);
}

TEST_F(ConsoleTest, VirtualKeysArriveAsQueued) {
    // One pushed key is read as two values, 0 and then 72.
    VirtualPushExtended(72);
    VirtualPushBytes("a\r");
    std::vector<int> keys;
    while (ConKeyWaiting()) keys.push_back(ConReadKey());
    EXPECT_EQ(keys, (std::vector<int>{0, 72, 'a', 13}));
}

// A driver that hands over a script of keys in the drivers' form and counts
// what the console asks of it.
struct ScriptedDriver {
    std::deque<int> keys;
    int opens = 0;
    int closes = 0;
    int flushes = 0;
    // Lets a test prove that the console answered without asking the driver.
    int keyWaitingCalls = 0;
    std::vector<std::vector<int>> changes;  // {row, first, last}
};

// Global, because the driver's functions are lambdas without captures and can reach the script in
// no other way.
ScriptedDriver script;

// The entries are matched to ConsoleDriver's members by position, so their order must follow that
// struct.
const ConsoleDriver scriptedDriver = {
    "scripted",
    [] { ++script.opens; },
    [] { ++script.closes; },
    [] { return false; },
    [](int row, int first, int last) { script.changes.push_back({row, first, last}); },
    [] {},
    [] { ++script.flushes; },
    [] {
        // The deque must not be empty here, so a test queues enough keys before it reads.
        int key = script.keys.front();
        script.keys.pop_front();
        return key;
    },
    [] {
        ++script.keyWaitingCalls;
        return !script.keys.empty();
    },
    [](const char*) {},
    [](char*, size_t) { return true; },
    [] {},
};

class ScriptedConsoleTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // The fresh script comes after the base set-up, so earlier counts are gone, and before
        // ConOpen, whose calls the tests do count.
        script = ScriptedDriver{};
        ConSelectDriver(&scriptedDriver);
        ConOpen();
    }
};

TEST_F(ScriptedConsoleTest, ExtendedKeyIsZeroThenItsScanCode) {
    // The driver hands over one number for an extended key and ConReadKey splits it in two, so
    // three queued keys take five reads.
    script.keys = {kExtendedKey + 119, 'q', kExtendedKey + 15};
    EXPECT_EQ(ConReadKey(), 0);
    EXPECT_EQ(ConReadKey(), 119);
    EXPECT_EQ(ConReadKey(), 'q');
    EXPECT_EQ(ConReadKey(), 0);
    EXPECT_EQ(ConReadKey(), 15);
    EXPECT_TRUE(script.keys.empty());
}

TEST_F(ScriptedConsoleTest, PendingScanCodeIsWaitingWithoutAskingTheDriver) {
    script.keys = {kExtendedKey + 81};
    ASSERT_EQ(ConReadKey(), 0);
    // After the 0 the queue is already empty and the scan code is held by the console, so asking
    // the driver would give the wrong answer.
    int callsBefore = script.keyWaitingCalls;
    EXPECT_TRUE(ConKeyWaiting());
    EXPECT_EQ(script.keyWaitingCalls, callsBefore);
    EXPECT_EQ(ConReadKey(), 81);
    EXPECT_FALSE(ConKeyWaiting());
}

TEST_F(ScriptedConsoleTest, DriverIsFlushedBeforeEveryWaitOrTest) {
    script.keys = {'a'};
    int before = script.flushes;
    ConKeyWaiting();
    ConReadKey();
    // One flush belongs to the key test and one to the read.
    EXPECT_EQ(script.flushes, before + 2);
}

TEST_F(ScriptedConsoleTest, OpenPaintsEveryRowAndCloseHappensOnce) {
    ASSERT_EQ(script.changes.size(), static_cast<size_t>(kConsoleRows));
    for (int row = 1; row <= kConsoleRows; ++row)
        EXPECT_EQ(script.changes[row - 1], (std::vector<int>{row, 1, kConsoleColumns}));
    // Opening an open console does not reach the driver again, and neither does closing a closed
    // one.
    ConOpen();
    EXPECT_EQ(script.opens, 1);
    ConClose();
    ConClose();
    EXPECT_EQ(script.closes, 1);
    EXPECT_FALSE(ConIsOpen());
}

TEST_F(ScriptedConsoleTest, WriteReportsTheCellsOfEachRowItTouched) {
    // Drops the full-screen rows reported on opening, so only this write is left.
    script.changes.clear();
    ConSetCursor(10, 79);
    // "wr" ends row 10 in columns 79 and 80 and "ap" starts row 11, with one report for each row.
    ConWriteText("wrap");
    EXPECT_EQ(script.changes,
              (std::vector<std::vector<int>>{{10, 79, 80}, {11, 1, 2}}));
}
}  // namespace
