// The status screen and the pool's set-up dialogue, through the whole
// program on the virtual console.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "adapter/expression/capture_expression.h"
#include "capture/buffer_pool.h"
#include "capture/status_screen.h"
#include "filters/filter_table.h"
#include "platform/console.h"
#include "platform/far_heap.h"
#include "platform/os.h"
#include "platform/virtual_console.h"
#include "shell/menus.h"
#include "tests/support/screen_fixture.h"

namespace {
// Text attributes in the PC style, with the background in the high half of the byte and the
// foreground in the low half. PANEL surrounds the lines, LABEL is under the names, and VALUE
// serves both for plain values and for the stripe at the left while no trace runs; tracing turns
// that stripe to 0x17.
constexpr uint8_t PANEL = 0x30, LABEL = 0x70, VALUE = 0x07;

class StatusScreenTest : public ScreenTest {
protected:
    // The filter tables are globals, so they are cleared before each test as well as after it; an
    // entry left over from elsewhere would turn a DISABLED line into ACTIVE.
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
    }
    void TearDown() override {
        ClearAllFilterTables();
        // SystemWarningTest changes this global. Version 5 gives no warning, so the next test
        // meets the frame size prompt at once.
        osVersion = {5, 0};
        ScreenTest::TearDown();
    }

    // Checks one status line: stripe, label, value text and the extra text.
    void ExpectLine(int row, uint8_t stripe, const std::string& label, const std::string& value,
                    const std::string& extra = "") {
        // Row and RowAttr take the first and last column, both included, so 2 to 6 is five blanks.
        EXPECT_EQ(Row(row, 2, 6), "     ") << "row " << row;
        EXPECT_TRUE(RowAttr(row, 2, 6, PANEL)) << "row " << row;
        EXPECT_TRUE(RowAttr(row, 7, 8, stripe)) << "row " << row;
        EXPECT_EQ(Row(row, 9, 28), label) << "row " << row;
        EXPECT_TRUE(RowAttr(row, 9, 28, LABEL)) << "row " << row;
        EXPECT_EQ(Row(row, 29, 28 + static_cast<int>(value.size())), value) << "row " << row;
        // The first column after all the text. A value of 11 characters with an extra of 23 gives
        // 29 + 34 = 63, which leaves columns 63 to 79, that is 80 - 63 = 17 blanks.
        int end = 29 + static_cast<int>(value.size() + extra.size());
        // Without extra text this range ends one column before it begins, and Row has to give an
        // empty string for it.
        EXPECT_EQ(Row(row, 29 + static_cast<int>(value.size()), end - 1), extra) << "row " << row;
        EXPECT_EQ(Row(row, end, 79), std::string(80 - end, ' ')) << "row " << row;
        EXPECT_TRUE(RowAttr(row, end, 79, PANEL)) << "row " << row;
    }

    // Checks colours only; the text is left to ExpectLine. " DISABLED  " is 11 characters long,
    // but its last blank, in column 39, already has the panel's colour.
    void ExpectDisabled(int row) {
        EXPECT_TRUE(RowAttr(row, 29, 38, VALUE)) << "row " << row;
        EXPECT_EQ(Attr(row, 39), PANEL) << "row " << row;
    }

    // Covers the same ten columns as ExpectDisabled, but the two end cells differ from the eight
    // between them, so each end is checked by itself.
    void ExpectActive(int row) {
        EXPECT_EQ(Attr(row, 29), 0x0F) << "row " << row;
        EXPECT_TRUE(RowAttr(row, 30, 37, 0x3F)) << "row " << row;
        EXPECT_EQ(Attr(row, 38), 0x0F) << "row " << row;
        EXPECT_EQ(Attr(row, 39), PANEL) << "row " << row;
    }

    // The extra text starts in column 40 with six blanks, so its bracket opens in column 46 and
    // closes in column 60. The flag's colour reaches one blank further on each side, 45 to 61.
    void ExpectFlag(int row) {
        EXPECT_TRUE(RowAttr(row, 40, 44, PANEL)) << "row " << row;
        EXPECT_TRUE(RowAttr(row, 45, 61, 0x4F)) << "row " << row;
        EXPECT_EQ(Attr(row, 62), PANEL) << "row " << row;
    }

    // The shadow is a row of blanks that only its attributes make visible. It begins in column 7,
    // where the stripe of the lines above begins, and ends in column 37, one short of the value
    // field's last coloured column.
    void ExpectShadow(int row, uint8_t stripe) {
        EXPECT_TRUE(RowAttr(row, 2, 6, PANEL));
        EXPECT_TRUE(RowAttr(row, 7, 26, stripe));
        EXPECT_TRUE(RowAttr(row, 27, 37, LABEL));
        EXPECT_TRUE(RowAttr(row, 38, 79, PANEL));
        EXPECT_EQ(Row(row, 2, 79), std::string(78, ' '));
    }
};

TEST_F(StatusScreenTest, AfterStartUpWithAnEmptyPool) {
    // Run and Continue return true once the program has ended, so false means that it is waiting
    // for more keys. Unlike StartOnly with no keys, Run also gets past the frame size prompt, here
    // with the default size of 32.
    EXPECT_FALSE(Run(""));
    EXPECT_EQ(bufferPool.allocatedCount, 10000);
    EXPECT_EQ(Row(5, 2, 79), std::string(78, ' '));
    EXPECT_TRUE(RowAttr(5, 2, 79, PANEL));
    ExpectLine(6, PANEL, std::string(20, ' '), std::string(11, ' '));
    // The number is right-aligned in nine columns, with one blank after it that fills the value
    // field up to column 38.
    ExpectLine(7, VALUE, " Frames    Received ", "        0 ");
    EXPECT_TRUE(RowAttr(7, 29, 38, VALUE));
    ExpectLine(8, VALUE, " Frame     Size     ", "       32 ");
    ExpectLine(9, VALUE, " Storage   Frames   ", "    10000  ");
    ExpectLine(10, VALUE, std::string(20, '\xC4'), std::string(10, '\xC4') + " ");
    ExpectLine(11, VALUE, " Buffer    Wrapping ", " DISABLED  ");
    // In code page 437 the character 0xC4 is a horizontal line; this row separates the pool's
    // figures from the switches below.
    ExpectDisabled(11);
    const char* labels[] = {" Trace     Filters  ", " Locate    Filters  ", " Appear    Filters  ",
                            " Highlight Filters  ", " Start     Triggers ", " End       Triggers "};
    // The order of the labels fixes the rows: i = 0 is the trace filters on row 12 and i = 5 the
    // end triggers on row 17. The other tests rely on these row numbers.
    for (int i = 0; i < 6; ++i) {
        ExpectLine(12 + i, VALUE, labels[i], " DISABLED  ");
        ExpectDisabled(12 + i);
    }
    ExpectLine(18, VALUE, std::string(20, ' '), std::string(11, ' '));
    ExpectShadow(19, VALUE);
    EXPECT_EQ(Row(20, 2, 79), std::string(78, ' '));
    EXPECT_TRUE(RowAttr(20, 2, 79, PANEL));
}

TEST_F(StatusScreenTest, AFullPoolWithWrappingOffSaysSoUntilWrappingIsOn) {
    // The hook runs when the pool already has its size and before the first status screen is
    // checked. The pool counts as full when the next index equals the number of allocated records.
    afterStartUp = [] { bufferPool.nextIndex = bufferPool.allocatedCount; };
    EXPECT_FALSE(Run(""));
    ExpectLine(11, VALUE, " Buffer    Wrapping ", " DISABLED  ", "      [ BUFFER FULL ]  ");
    ExpectFlag(11);
    ExpectLine(7, VALUE, " Frames    Received ", "    10000 ");
    // x opens the Xecute menu and w picks Wrap there. The check of row 11 below passes no extra
    // text, so it also proves that the flag has gone.
    EXPECT_FALSE(Continue("xw"));
    EXPECT_EQ(bufferPool.wrapEnabled, 1);
    ExpectLine(11, VALUE, " Buffer    Wrapping ", "  ACTIVE   ");
    ExpectActive(11);
}

TEST_F(StatusScreenTest, FiredTriggersAreFlagged) {
    afterStartUp = [] {
        startTriggers.entry[0].criteria = CRIT_DEST;
        endTriggers.entry[0].criteria = CRIT_SOURCE;
        NoteFilterTableChanged(startTriggers);
        NoteFilterTableChanged(endTriggers);
    };
    EXPECT_FALSE(Run(""));
    ExpectLine(16, VALUE, " Start     Triggers ", "  ACTIVE   ");
    ExpectActive(16);
    ExpectLine(17, VALUE, " End       Triggers ", "  ACTIVE   ");
    // The triggers fire only after the first screen has been checked without flags, so the flags
    // seen after the next key come from these two stores and not from the tables being in use.
    startFired.store(1);
    endFired.store(1);
    EXPECT_FALSE(Continue("x"));
    // "Fired" is padded so that the brackets stand in the same columns as those of BUFFER FULL,
    // which lets ExpectFlag serve both.
    ExpectLine(16, VALUE, " Start     Triggers ", "  ACTIVE   ", "      [ Fired       ]  ");
    ExpectFlag(16);
    ExpectLine(17, VALUE, " End       Triggers ", "  ACTIVE   ", "      [ Fired       ]  ");
    ExpectFlag(17);
}

// A flag needs both the fired mark and a trigger table in use; here the mark is set while the
// table is empty.
TEST_F(StatusScreenTest, AFiredStartWithoutStartTriggersIsNotFlagged) {
    afterStartUp = [] { startFired.store(1); };
    EXPECT_FALSE(Run(""));
    ExpectLine(16, VALUE, " Start     Triggers ", " DISABLED  ");
}

// The line for missed frames appears only when the count is not zero. It takes row 19, where the
// shadow otherwise lies, and the shadow moves to row 20.
TEST_F(StatusScreenTest, FramesMissedPushTheShadowDown) {
    afterStartUp = [] { bufferPool.framesMissed = 3; };
    EXPECT_FALSE(Run(""));
    ExpectLine(19, VALUE, " Frames    Missed   ", "        3  ");
    ExpectShadow(20, VALUE);
}

TEST_F(StatusScreenTest, TracingPaintsTheStripeBlue) {
    afterStartUp = [] {
        // Only the state is set and no trace runs, so the figures stay fixed while the screen is
        // checked.
        traceState = TRACE_ACTIVE;
        bufferPool.nextIndex = 12;
        bufferPool.earlierPasses = 20000;
    };
    EXPECT_FALSE(Run(""));
    ExpectLine(6, PANEL, std::string(20, ' '), std::string(11, ' '));
    // The received count adds the frames of earlier passes to the index in the present one: 20000
    // + 12 = 20012. The value ends in column 38, so the 26 characters of the extra text fill
    // columns 39 to 64.
    ExpectLine(7, 0x17, " Frames    Received ", "    20012 ", "  Actively Tracing Frames ");
    EXPECT_TRUE(RowAttr(7, 39, 64, 0x3F));
    ExpectLine(8, 0x17, " Frame     Size     ", "       32 ");
    ExpectShadow(19, 0x17);
}

TEST_F(StatusScreenTest, FilterTablesInUseShowActive) {
    afterStartUp = [] {
        traceFilters.entry[0].criteria = CRIT_DSAP;
        highlightFilters.entry[0].criteria = CRIT_DEST;
        appearFilters.entry[1].criteria = CRIT_DEST;  // entry 0 empty: the table is not in use
        NoteFilterTableChanged(traceFilters);
        NoteFilterTableChanged(highlightFilters);
        NoteFilterTableChanged(appearFilters);
    };
    EXPECT_FALSE(Run(""));
    ExpectActive(12);
    // Nothing touches locateFilters, so its row shows that the tables are judged one by one.
    ExpectDisabled(13);
    ExpectDisabled(14);
    ExpectActive(15);
}

// The capture filter expression in force: on row 20, the last inside the
// frame, as one line cut to fit with "..." at the cut; it keeps the row
// when frames missed push the shadow down onto it.
struct ExpressionRowCase {
    const char* name;
    std::string expression;
    uint16_t missed;
    std::string shown;  // between the blanks after the label
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Failures then show the case's name instead of the raw bytes of the object.
void PrintTo(const ExpressionRowCase& c, std::ostream* out) { *out << c.name; }

class ExpressionRowTest : public StatusScreenTest, public ::testing::WithParamInterface<ExpressionRowCase> {
protected:
    // The compiled expression outlives a run of the program, so it has to be dropped here or row
    // 20 would show it in later tests.
    void TearDown() override {
        ForgetCaptureExpression();
        StatusScreenTest::TearDown();
    }
};

TEST_P(ExpressionRowTest, ShowsTheExpressionOnTheLastRowInsideTheFrame) {
    const ExpressionRowCase& c = GetParam();
    char message[256] = "";
    // The expression is compiled before the program starts, so that it is in force when the first
    // status screen is drawn. A compile error ends the test and prints the compiler's message.
    ASSERT_TRUE(CompileCaptureExpression(c.expression.c_str(), message, sizeof message)) << message;
    // A static can be used in the lambda below without being captured. It is assigned on a line of
    // its own because an initialiser would run only for the first case.
    static uint16_t missed;
    missed = c.missed;
    afterStartUp = [] { bufferPool.framesMissed = missed; };
    EXPECT_FALSE(Run(""));
    if (c.missed == 0) {
        ExpectShadow(19, VALUE);
    } else {
        // The count 3 is written out here, so a case with missed frames has to use 3 or this text
        // must change with it.
        ExpectLine(19, VALUE, " Frames    Missed   ", "        3  ");
    }
    std::string value = " " + c.shown + " ";
    // For "not port 22" the value with its two blanks is 13 characters long, so end is 28: the
    // value fills columns 15 to 27 and 52 blanks follow. The longest value, 62 characters, puts
    // end at 79, which leaves one panel column.
    int end = 15 + static_cast<int>(value.size());  // the first column after the value
    EXPECT_EQ(Row(20, 2, 2), " ");
    EXPECT_EQ(Row(20, 3, 14), " Expression ");
    EXPECT_TRUE(RowAttr(20, 3, 14, LABEL));
    EXPECT_EQ(Row(20, 15, end - 1), value);
    EXPECT_TRUE(RowAttr(20, 15, end - 1, VALUE));
    EXPECT_EQ(Row(20, end, 79), std::string(80 - end, ' '));
    EXPECT_TRUE(RowAttr(20, end, 79, PANEL));
    EXPECT_TRUE(RowAttr(20, 2, 2, PANEL));
}

// The lengths are built to sit on the limit: 6 + 50 + 6 = 62 characters fit, and 51 zeros make 63.
// A cut text keeps 59 characters and adds the three dots, which makes 62 again. The second case
// shows that a run of blanks, tabs and line ends becomes one blank and that a trailing one is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ExpressionRowTest,
    ::testing::Values(ExpressionRowCase{"Short", "not port 22", 0, "not port 22"},
                      ExpressionRowCase{"LinesAndBlanksAsOneLine", "tcp\n\tport   80 ", 0, "tcp port 80"},
                      // 62 characters fill the row; one more is cut.
                      ExpressionRowCase{"AsLongAsTheRow", "ether[" + std::string(50, '0') + "1] = 0", 0,
                                        "ether[" + std::string(50, '0') + "1] = 0"},
                      ExpressionRowCase{"OneLongerThanTheRow", "ether[" + std::string(51, '0') + "1] = 0", 0,
                                        "ether[" + std::string(51, '0') + "1]..."},
                      ExpressionRowCase{"CutWhereItIsTooLong",
                                        "host 10.1.1.1 and port 80 and not (udp or icmp) and greater 100 and less 1000",
                                        0, "host 10.1.1.1 and port 80 and not (udp or icmp) and greater..."},
                      ExpressionRowCase{"KeepsItsRowUnderFramesMissed", "arp", 3, "arp"}),
    [](const ::testing::TestParamInfo<ExpressionRowCase>& test) { return std::string(test.param.name); });

struct ResetCase {
    const char* key;
    int row;  // the status line of the table the item clears
};

class ResetItemTest : public StatusScreenTest, public ::testing::WithParamInterface<ResetCase> {};

// All six tables are put in use first, so that an item which clears the wrong table, or more than
// its own, shows up on the other rows.
TEST_P(ResetItemTest, ClearsItsTable) {
    afterStartUp = [] {
        for (FilterTable* table : {&traceFilters, &locateFilters, &appearFilters, &highlightFilters, &startTriggers,
                                   &endTriggers}) {
            table->entry[0].criteria = CRIT_DEST;
            // Only the highlight table's colour is checked at the end: resetting that table must
            // clear the colour along with the criteria.
            table->entry[0].colour = 5;
            NoteFilterTableChanged(*table);
        }
        startFired.store(1);
        endFired.store(1);
    };
    // r opens the reset menu and the second key picks the item, for example "rt" for the trace
    // filters.
    EXPECT_FALSE(Run(std::string("r") + GetParam().key));
    for (int row = 12; row <= 17; ++row) {
        if (row == GetParam().row) {
            ExpectDisabled(row);
        } else {
            ExpectActive(row);
        }
    }
    // A fired mark goes with its own trigger table: the item of row 16 clears startFired, that of
    // row 17 clears endFired, and the other items leave both at 1.
    EXPECT_EQ(startFired.load(), GetParam().row == 16 ? 0 : 1);
    EXPECT_EQ(endFired.load(), GetParam().row == 17 ? 0 : 1);
    EXPECT_EQ(highlightFilters.entry[0].colour, GetParam().row == 15 ? 0 : 5);
}

INSTANTIATE_TEST_SUITE_P(Items, ResetItemTest,
                         ::testing::Values(ResetCase{"t", 12}, ResetCase{"l", 13}, ResetCase{"a", 14},
                                           ResetCase{"h", 15}, ResetCase{"s", 16}, ResetCase{"e", 17}));

TEST_F(StatusScreenTest, GlobalResetClearsEveryTableAndThePool) {
    afterStartUp = [] {
        traceFilters.entry[0].criteria = CRIT_DEST;
        endTriggers.entry[0].criteria = CRIT_DEST;
        NoteFilterTableChanged(traceFilters);
        NoteFilterTableChanged(endTriggers);
        bufferPool.nextIndex = 9;
        bufferPool.wrapEnabled = 1;
    };
    EXPECT_FALSE(Run("rg"));
    // The loop starts at row 11, one above the tables, because the global reset turns wrapping off
    // too.
    for (int row = 11; row <= 17; ++row) ExpectDisabled(row);
    EXPECT_EQ(bufferPool.nextIndex, 0);
}

TEST_F(StatusScreenTest, XecuteBufclearEmptiesThePool) {
    afterStartUp = [] {
        bufferPool.nextIndex = 9;
        bufferPool.wrapEnabled = 1;
    };
    // Wrapping was switched on by the hook, so the first w turns it off. The focus stays in the
    // Xecute menu, which is why the later keys need no x before them.
    EXPECT_FALSE(Run("xw"));
    EXPECT_EQ(bufferPool.wrapEnabled, 0) << "Wrap toggles";
    EXPECT_FALSE(Continue("w"));
    EXPECT_EQ(bufferPool.wrapEnabled, 1);
    // Bufclear does more than empty the pool: wrapping was on again just before, and row 11 must
    // now show it disabled.
    EXPECT_FALSE(Continue("b"));
    ExpectLine(7, VALUE, " Frames    Received ", "        0 ");
    ExpectDisabled(11);
    EXPECT_FALSE(Continue("u"));
    EXPECT_EQ(bufferPool.nextIndex, 0);
}

TEST_F(StatusScreenTest, TheFrameSizePromptAsksOnTheTopBarsRow) {
    StartOnly("");
    // The four characters before "for default" draw the symbol of the Enter key in code page 437.
    // The blank after \xD9 also ends that escape, which would otherwise take in any hexadecimal
    // digit that followed.
    EXPECT_EQ(Row(23, 1, 58), "  Specify Frame Size (Esc, F3 to Exit,\x11\xC4\xC4\xD9 for default) : ");
    EXPECT_TRUE(RowAttr(23, 1, 80, 0x30));
    EXPECT_TRUE(consoleState.cursorVisible);
    EXPECT_EQ(Row(24, 13, 29), "Harbour Framewise") << "the title line shows from the start";
    EXPECT_FALSE(Continue("1514{Enter}"));
    EXPECT_EQ(bufferPool.frameSize, 1514);
    // A record is 8 bytes larger than the frame size: 1514 + 8 = 1522.
    EXPECT_EQ(bufferPool.recordSize, 1522);
    EXPECT_FALSE(consoleState.cursorVisible);
}

TEST_F(StatusScreenTest, AHeapBudgetSizesThePool) {
    SetFarHeapBudget(430080);
    // StartOnly returns with the pool already sized, so the count can be read here; the Continue
    // below goes on to the status screen.
    StartOnly("1514{Enter}");
    EXPECT_EQ(bufferPool.allocatedCount, 237);
    EXPECT_FALSE(Continue(""));
    ExpectLine(9, VALUE, " Storage   Frames   ", "      237  ");
}

TEST_F(StatusScreenTest, RunningOutOfMemoryEndsWithAMessageAndStatusOne) {
    SetFarHeapBudget(20000);  // less than the reserve: the target is 10000 records, far more than fit
    StartOnly("{Enter}");
    EXPECT_EQ(exitStatus, 1);
    // The text starts with the ANSI sequence that clears the screen, and it goes to standard
    // output, not to the virtual console's rows.
    EXPECT_EQ(virtualStandardOutput, "\x1b[2J\nRan Out of MEMORY\n");
}

TEST_F(StatusScreenTest, NoRoomForTheRingIsTheSameStop) {
    // With the default frame size of 32 a record takes 32 + 8 = 40 bytes, so 960 bytes would hold
    // 24 of them at the very most, one fewer than the ring needs.
    SetFarHeapBudget(24 * 40);  // the ring's 25 buffers do not fit
    StartOnly("{Enter}");
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(virtualStandardOutput, "\x1b[2J\nRan Out of MEMORY\n");
}

// The smallest budgets: far memory for the ring and one record beside it
// is a pool of one record; one record less is the out-of-memory stop, never
// an empty pool.
struct BudgetCase {
    const char* name;
    int64_t farMemory;
    const char* frameSize;  // the answer at start-up
    uint16_t records;       // 0: the out-of-memory stop
};

class SmallestBudgetTest : public StatusScreenTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(SmallestBudgetTest, KeepsOneRecordOrRunsOutOfMemory) {
    const BudgetCase& c = GetParam();
    SetFarHeapBudget(c.farMemory);
    StartOnly(c.frameSize);
    if (c.records == 0) {
        EXPECT_EQ(exitStatus, 1);
        EXPECT_EQ(virtualStandardOutput, "\x1b[2J\nRan Out of MEMORY\n");
        // After the stop there is no pool and no status screen to look at.
        return;
    }
    EXPECT_EQ(bufferPool.allocatedCount, c.records);
    EXPECT_FALSE(Continue(""));
    char storage[16];
    // Nine columns and two blanks make 11 characters, as on the status line; a uint16_t has at
    // most five digits, so the buffer always has room.
    std::snprintf(storage, sizeof storage, "%9d  ", c.records);
    ExpectLine(9, VALUE, " Storage   Frames   ", storage);
    ExpectLine(11, VALUE, " Buffer    Wrapping ", " DISABLED  ");  // and no BUFFER FULL beside it
}

// Both pairs differ by 1024 bytes of budget. At frame size 1514 that decides between one record
// and the stop, and at the default size between 26 records and the stop.
INSTANTIATE_TEST_SUITE_P(Budgets, SmallestBudgetTest,
                         ::testing::Values(BudgetCase{"RingAndOneFullSizeRecord", 70656, "1514{Enter}", 1},
                                           BudgetCase{"RingOnlyAtFullSize", 69632, "1514{Enter}", 0},
                                           BudgetCase{"RingAndTwentySixSmallRecords", 32768, "{Enter}", 26},
                                           BudgetCase{"RingOnlyAtTheDefaultSize", 31744, "{Enter}", 0}),
                         [](const ::testing::TestParamInfo<BudgetCase>& param) { return param.param.name; });

TEST_F(StatusScreenTest, AKeyStopsTheAllocationWithAtLeastOneRecord) {
    // The x is already waiting when the allocation begins, so the first look at the keyboard ends
    // it, at 8 records instead of 10000.
    StartOnly("{Enter}x");
    EXPECT_EQ(bufferPool.allocatedCount, 8) << "the first poll comes after eight records";
    EXPECT_EQ(TopBar.current, TOP_XECUTE) << "the key went to the menus";
    EXPECT_FALSE(Continue(""));
    ExpectLine(9, VALUE, " Storage   Frames   ", "        8  ");
}

TEST_F(StatusScreenTest, EscAtThePromptAsksToQuitAndAsksAgainWhenDeclined) {
    StartOnly("{Esc}");
    EXPECT_EQ(Row(24, 1, 14), "  F3 to quit  ");
    EXPECT_FALSE(Continue("n"));
    EXPECT_EQ(Row(23, 3, 21), "Specify Frame Size ") << "declining asks again";
    // F3 at the prompt leads to the same question as Esc, and a second F3 confirms it. The program
    // then ends, so Continue returns true, with status 0.
    EXPECT_FALSE(Continue("{F3}"));
    EXPECT_EQ(Row(24, 1, 14), "  F3 to quit  ");
    EXPECT_TRUE(Continue("{F3}"));
    EXPECT_EQ(exitStatus, 0);
}

struct WarningCase {
    uint8_t major;
    const char* warning;  // empty: none
};

class SystemWarningTest : public StatusScreenTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(SystemWarningTest, WarnsAndWaitsForAKey) {
    // The version has to be set before the start, since the warning comes ahead of the frame size
    // prompt. TearDown puts 5.0 back.
    osVersion = {GetParam().major, 0};
    StartOnly("");
    std::string warning = GetParam().warning;
    if (warning.empty()) {
        EXPECT_EQ(Row(23, 3, 20), "Specify Frame Size");
        return;
    }
    EXPECT_EQ(Row(23, 1, static_cast<int>(warning.size())), warning);
    // Column 5 lies within the four asterisks in columns 3 to 6, so this samples the warning's own
    // colour, light red on black.
    EXPECT_EQ(Attr(23, 5), 0x0C);
    EXPECT_FALSE(Continue("k"));
    EXPECT_EQ(Row(23, 3, 20), "Specify Frame Size");
}

// Versions 3 and 5 start without a warning and version 2 gets one, which places the lower limit
// between 2 and 3. Version 10 has a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Versions, SystemWarningTest,
    ::testing::Values(WarningCase{5, ""}, WarningCase{3, ""},
                      WarningCase{10, "  **** Warning : cannot trace in OS/2 DOS ***** (Any key to continue)"},
                      WarningCase{2, "  **** Warning : DOS version not supported **** (Any key to continue)"}));
}  // namespace
