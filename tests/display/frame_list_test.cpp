// The Output menu's frame list through the whole program on the virtual
// console: paging, the cursor line, Number, Locate, the appear and
// highlight filters and the Marked reference.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "capture/buffer_pool.h"
#include "display/frame_list.h"
#include "filters/filter_table.h"
#include "platform/far_heap.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "tests/support/screen_fixture.h"

namespace {
// Fills the first `count` records with 60-byte 802.2 UI frames from SAP F0,
// frame i stamped 10:00:i/4.xx; the DSAP of frame i is `dsap(i)`.
void FillPool(uint16_t count, uint8_t (*dsap)(uint16_t) = nullptr) {
    // The callers run this from afterStartUp, since it writes into records the pool must already
    // have allocated. A count above allocatedCount would run past the end of FrameTable.
    for (uint16_t i = 0; i < count; ++i) {
        FrameRecord* record = FrameTable[i];
        // Clearing the whole record removes what an earlier frame left in it and gives the zero
        // high byte of the length field at data[12].
        std::memset(record, 0, bufferPool.recordSize);
        uint8_t* data = RecordData(record);
        const uint8_t station[6] = {0x40, 0, 0, 0, 0, 0x01};
        std::memcpy(data, station, 6);
        std::memcpy(data + 6, station, 6);
        // Both addresses were copied from the same six bytes. This changes the last byte of the
        // source, so the sender ends in 02 and the destination in 01.
        data[11] = 0x02;
        // 60 bytes less the 14-byte header leaves 46.
        data[13] = 46;  // an 802.3 length
        // Offset 14 is the first byte after the header. Filter tests vary this byte alone, so a
        // DSAP criterion can tell frames apart that otherwise differ only in their time stamps.
        data[14] = dsap != nullptr ? dsap(i) : 0xF0;
        data[15] = 0xF0;
        data[16] = 0x03;
        SetRecordLength(record, 60);
        // Tests on short captures lower this afterwards for single frames, so they must do it
        // after the fill.
        FrameCaptured[i] = kAllCaptured;
        record->hour = 10;
        // Four frames share a second, 25 hundredths apart: frame 3 gets 0.75 and frame 4 gets
        // 1.00.
        record->second = static_cast<uint8_t>(i / 4);
        record->hundredths = static_cast<uint8_t>((i % 4) * 25);
    }
    // Leaves a pool that has not wrapped: frame i sits at index i, the oldest at 0. Tests that
    // need a wrapped pool overwrite both fields afterwards and call UpdateHeldFrames again,
    // because the held frames follow from them.
    bufferPool.nextIndex = count;
    bufferPool.notWrapped = true;
    UpdateHeldFrames();
    SaveBaseTime();
}

// Runs the program with scripted keys and reads the result back from the screen. The filter tables
// are globals that outlive a test, so they are cleared on both sides of it; otherwise one test's
// entries would filter the next one's list. Screen row 5 is the header and rows 6 to 20 are the
// fifteen list lines, so line n is on row n + 5.
class FrameListTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        ClearAllFilterTables();
    }

    // The frame number each list line shows, -1 for a blank line.
    std::vector<int> ShownNumbers() {
        std::vector<int> numbers;
        for (int row = 6; row <= 20; ++row) {
            // The number is right-aligned in four columns, and stoi skips the leading blanks. Any
            // other text there makes stoi throw, which fails the test.
            std::string number = Row(row, 2, 5);
            numbers.push_back(number == "    " ? -1 : std::stoi(number));
        }
        return numbers;
    }

    // Gives what ShownNumbers returns for a page holding first to last, both included, padded with
    // -1 to fifteen lines. Range(15, 19) is five numbers and ten times -1; Range(0, -1) is a
    // wholly blank page.
    static std::vector<int> Range(int first, int last) {
        std::vector<int> numbers;
        for (int n = first; n <= last; ++n) numbers.push_back(n);
        while (numbers.size() < 15) numbers.push_back(-1);
        return numbers;
    }

    // The row whose borders carry the arrows, 0 for none.
    int ArrowRow() {
        // Starts at the header row, one above the list, so an arrow drawn there by mistake is
        // reported too. Only the left border is read.
        for (int row = 5; row <= 20; ++row)
            if (Row(row, 1, 1) == "\x10") return row;
        return 0;
    }
};

// Twenty frames make one full page, 0 to 14, and a short one, 15 to 19. Each Continue carries on
// from the page and cursor the previous keys left.
TEST_F(FrameListTest, PagesOfFifteenFrames) {
    afterStartUp = [] { FillPool(20); };
    EXPECT_FALSE(Run("o"));
    EXPECT_EQ(ShownNumbers(), Range(0, 14));
    EXPECT_EQ(ArrowRow(), 0) << "no cursor line after entering";
    EXPECT_FALSE(Continue("{PgDn}"));
    EXPECT_EQ(ShownNumbers(), Range(15, 19));
    // ShownNumbers sees only the number column. Comparing all 78 columns also catches remains of
    // the previous page below the five frames on rows 6 to 10.
    for (int row = 11; row <= 20; ++row) EXPECT_EQ(RowBetweenBorders(row), std::string(78, ' ')) << row;
    EXPECT_FALSE(Continue("{PgDn}"));
    EXPECT_EQ(ShownNumbers(), Range(15, 19)) << "the last page stays";
    EXPECT_FALSE(Continue("{PgUp}"));
    EXPECT_EQ(ShownNumbers(), Range(0, 14));
    // Down first turns the cursor on, as End alone moves the page without showing one. Frame 19 is
    // the fifth line, so row 10.
    EXPECT_FALSE(Continue("{Down}{End}"));
    EXPECT_EQ(ShownNumbers(), Range(15, 19));
    EXPECT_EQ(ArrowRow(), 10) << "End puts the cursor on the last page's last line";
    EXPECT_FALSE(Continue("{Home}"));
    EXPECT_EQ(ShownNumbers(), Range(0, 14));
    EXPECT_EQ(ArrowRow(), 6);
}

TEST_F(FrameListTest, TheHeaderAndTheLinesColours) {
    afterStartUp = [] { FillPool(3); };
    EXPECT_FALSE(Run("o"));
    EXPECT_EQ(Row(5, 2, 79),
              " Num Dest Address DS Src  Address SS TYPE LPDU                     Hr Mn Secnd");
    // 48 is 0x30, black on cyan. The 7 expected in the gaps is grey on black.
    EXPECT_EQ(Attr(5, 2), 48);
    EXPECT_EQ(Attr(5, 6), 7) << "a grey gap over the separator column";
    EXPECT_EQ(Attr(5, 68), 7) << "and over the one before the time";
    EXPECT_TRUE(RowAttr(6, 2, 79, 7)) << "no highlight entries: grey on black";
}

TEST_F(FrameListTest, TheCursorLineMovesTheArrowsAndScrollsAtTheEdges) {
    afterStartUp = [] { FillPool(20); };
    EXPECT_FALSE(Run("o{Down}"));
    EXPECT_EQ(ArrowRow(), 6);
    // 11 is bright cyan on black.
    EXPECT_EQ(Attr(6, 1), 11);
    EXPECT_FALSE(Continue("{Up}"));
    EXPECT_EQ(ArrowRow(), 0) << "up on the first line of the first page removes the cursor";
    // With no cursor shown, the first Down only places it on row 6; the other fourteen bring it to
    // row 20 without scrolling.
    std::string fifteenDowns;
    for (int i = 0; i < 15; ++i) fifteenDowns += "{Down}";
    EXPECT_FALSE(Continue(fifteenDowns));
    EXPECT_EQ(ArrowRow(), 20);
    EXPECT_EQ(ShownNumbers(), Range(0, 14));
    EXPECT_FALSE(Continue("{Down}"));
    EXPECT_EQ(ShownNumbers(), Range(1, 15)) << "line 15 of a full page scrolls by one";
    EXPECT_EQ(ArrowRow(), 20);
    // Four of the six Downs scroll the page from 1-15 to 5-19, where frame 19 is on the bottom
    // line. The last two must do nothing.
    EXPECT_FALSE(Continue("{Down}{Down}{Down}{Down}{Down}{Down}"));
    EXPECT_EQ(ShownNumbers(), Range(5, 19));
    EXPECT_EQ(ArrowRow(), 20) << "the cursor cannot pass the newest frame";
    EXPECT_FALSE(Continue("{Up}"));
    EXPECT_EQ(ArrowRow(), 19);
}

TEST_F(FrameListTest, AppearFiltersLeaveOtherFramesOut) {
    afterStartUp = [] {
        FillPool(50, [](uint16_t i) -> uint8_t { return i == 3 || i == 10 || i == 40 ? 0x04 : 0xF0; });
        // An entry takes part through its criteria bits, and the table is announced as changed
        // once the entry is complete.
        appearFilters.entry[0].criteria = CRIT_DSAP;
        appearFilters.entry[0].dsap = 0x04;
        NoteFilterTableChanged(appearFilters);
    };
    EXPECT_FALSE(Run("o"));
    std::vector<int> expected = {3, 10, 40};
    // The matches lie far apart in the pool yet share one page: a page holds fifteen frames that
    // appear, not fifteen records.
    expected.resize(15, -1);
    EXPECT_EQ(ShownNumbers(), expected);
}

// A frame captured only up to its type field has no DSAP: the appear
// filters leave it out and Locate passes it by, though its record holds
// the byte an earlier frame left there.
TEST_F(FrameListTest, AFrameCapturedShortOfTheFieldDoesNotAppear) {
    afterStartUp = [] {
        FillPool(50, [](uint16_t i) -> uint8_t { return i == 3 || i == 10 || i == 40 ? 0x04 : 0xF0; });
        // Fourteen bytes cover offsets 0 to 13, so the DSAP at offset 14 is the first byte not
        // captured. The record still holds 0x04 there, which a filter reading the bytes alone
        // would match.
        FrameCaptured[10] = 14;
        appearFilters.entry[0].criteria = CRIT_DSAP;
        appearFilters.entry[0].dsap = 0x04;
        NoteFilterTableChanged(appearFilters);
    };
    EXPECT_FALSE(Run("o"));
    std::vector<int> expected = {3, 40};
    expected.resize(15, -1);
    EXPECT_EQ(ShownNumbers(), expected);
}

TEST_F(FrameListTest, LocatePassesByAFrameCapturedShortOfTheField) {
    afterStartUp = [] {
        FillPool(40, [](uint16_t i) -> uint8_t { return i == 2 || i == 3 || i == 33 ? 0x04 : 0xF0; });
        // Frame 3 would be the next match after frame 2 by its bytes, so the second Locate shows
        // whether the captured length is respected.
        FrameCaptured[3] = 14;
        locateFilters.entry[0].criteria = CRIT_DSAP;
        locateFilters.entry[0].dsap = 0x04;
        NoteFilterTableChanged(locateFilters);
    };
    EXPECT_FALSE(Run("ol"));
    EXPECT_EQ(Row(ArrowRow(), 2, 5), "   2");
    EXPECT_FALSE(Continue("l"));
    EXPECT_EQ(Row(ArrowRow(), 2, 5), "  33");
}

TEST_F(FrameListTest, HighlightEntriesColourTheirFrames) {
    afterStartUp = [] {
        FillPool(4, [](uint16_t i) -> uint8_t { return i == 2 ? 0x04 : 0xF0; });
        // No frame has this DSAP. The first entry is there so that the colour must come from the
        // entry that matched, not from the first in the table.
        highlightFilters.entry[0].criteria = CRIT_DSAP;
        highlightFilters.entry[0].dsap = 0xE0;
        highlightFilters.entry[0].colour = 1;
        highlightFilters.entry[1].criteria = CRIT_DSAP;
        highlightFilters.entry[1].dsap = 0x04;
        highlightFilters.entry[1].colour = 7;
        NoteFilterTableChanged(highlightFilters);
    };
    EXPECT_FALSE(Run("o"));
    // Frame 2 is on row 8. Row 7 holds frame 1, which matches neither entry and keeps the plain
    // colour.
    EXPECT_TRUE(RowAttr(8, 2, 79, 0x1E)) << "colour index 7: yellow on blue";
    EXPECT_TRUE(RowAttr(7, 2, 79, 7));
}

// One entry typed after Number on a list of 40 frames, numbered 0 to 39, with the page and cursor
// row it must lead to.
struct NumberCase {
    const char* typed;
    int firstShown;  // the number on line 1
    int arrowRow;
};

class NumberSearchTest : public FrameListTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberSearchTest, ShowsThePageOfTheFrameWithTheCursorOnIt) {
    afterStartUp = [] { FillPool(40); };
    EXPECT_FALSE(Run("o"));
    EXPECT_FALSE(Continue(std::string("n") + GetParam().typed + "{Enter}"));
    // The target's page is the multiple of fifteen at or below it: 17 gives page 15 and its third
    // line, row 8.
    EXPECT_EQ(ShownNumbers()[0], GetParam().firstShown) << GetParam().typed;
    EXPECT_EQ(ArrowRow(), GetParam().arrowRow) << GetParam().typed;
}

// Numbers past the newest frame go to frame 39, on page 30 at row 6 + 9 = 15. 65537 would become 1
// if cut to 16 bits and land on row 7, so it guards against that. An empty entry counts as 0.
INSTANTIATE_TEST_SUITE_P(Numbers, NumberSearchTest,
                         ::testing::Values(NumberCase{"0", 0, 6}, NumberCase{"12", 0, 18}, NumberCase{"17", 15, 8},
                                           NumberCase{"9999", 30, 15}, NumberCase{"65535", 30, 15},
                                           NumberCase{"65537", 30, 15}, NumberCase{"", 0, 6}));

TEST_F(FrameListTest, NumberSkipsFramesThatDoNotAppear) {
    afterStartUp = [] {
        // Only frame 12 fails the filter, so asking for it must lead to the next frame that
        // appears, 13.
        FillPool(14, [](uint16_t i) -> uint8_t { return i == 12 ? 0xF0 : 0x04; });
        appearFilters.entry[0].criteria = CRIT_DSAP;
        appearFilters.entry[0].dsap = 0x04;
        NoteFilterTableChanged(appearFilters);
    };
    EXPECT_FALSE(Run("on12{Enter}"));
    EXPECT_EQ(Row(ArrowRow(), 2, 5), "  13");
}

TEST_F(FrameListTest, NumberWithANonDigitOrEscChangesNothing) {
    afterStartUp = [] { FillPool(40); };
    // The list is moved to page 15 first. Both 1 and 3 lie on page 0, so an entry wrongly accepted
    // would show.
    EXPECT_FALSE(Run("o{PgDn}n1x{Enter}"));
    EXPECT_EQ(ShownNumbers()[0], 15);
    EXPECT_FALSE(Continue("n3{Esc}"));
    EXPECT_EQ(ShownNumbers()[0], 15);
}

TEST_F(FrameListTest, NumberFindsFramesOnBothSidesOfTheWrap) {
    afterStartUp = [] {
        // The expected numbers need a pool of 10000 records. A frame's number is its distance from
        // the oldest, so index 9999 is 9999 - 100 = 9899, and index 0 follows as 9900.
        FillPool(bufferPool.allocatedCount);
        bufferPool.notWrapped = false;
        bufferPool.nextIndex = 100;  // the oldest frame is at index 100
        UpdateHeldFrames();
    };
    EXPECT_FALSE(Run("o"));
    EXPECT_EQ(ShownNumbers()[0], 0);
    EXPECT_FALSE(Continue("n9899{Enter}"));
    EXPECT_EQ(Row(ArrowRow(), 2, 5), "9899") << "index 9999, just before the wrap";
    EXPECT_FALSE(Continue("n9900{Enter}"));
    EXPECT_EQ(Row(ArrowRow(), 2, 5), "9900") << "index 0, just after it";
}

// With no cursor shown, the search takes in the top of the list and finds frame 2. Afterwards it
// starts behind the cursor line, so repeated Locates step through 2, 3 and 33.
TEST_F(FrameListTest, LocateFindsTheNextMatchAfterTheCursorLine) {
    afterStartUp = [] {
        FillPool(40, [](uint16_t i) -> uint8_t { return i == 2 || i == 3 || i == 33 ? 0x04 : 0xF0; });
        locateFilters.entry[0].criteria = CRIT_DSAP;
        locateFilters.entry[0].dsap = 0x04;
        NoteFilterTableChanged(locateFilters);
    };
    EXPECT_FALSE(Run("ol"));
    EXPECT_EQ(Row(ArrowRow(), 2, 5), "   2");
    EXPECT_FALSE(Continue("l"));
    EXPECT_EQ(Row(ArrowRow(), 2, 5), "   3") << "never the frame on the cursor line";
    EXPECT_FALSE(Continue("l"));
    EXPECT_EQ(Row(ArrowRow(), 2, 5), "  33");
    EXPECT_EQ(ShownNumbers()[0], 30);
    EXPECT_FALSE(Continue("l"));
    EXPECT_EQ(Row(ArrowRow(), 2, 5), "  33") << "nothing further: page and cursor stay";
}

TEST_F(FrameListTest, MarkedTakesTheFrameOnTheCursorLine) {
    afterStartUp = [] { FillPool(10); };
    EXPECT_FALSE(Run("o{Down}{Down}{Down}{Down}tm"));
    EXPECT_EQ(TimeMode(), TIME_MARKED);
    EXPECT_EQ(frameList.markTime.second, 0);
    EXPECT_EQ(frameList.markTime.hundredths, 75) << "frame 3, on line 4";
    EXPECT_EQ(Row(9, 68, 79), "  0 00 00.00") << "its time column reads zero";
}

// afterStartUp is not set, so no frame is ever put into the pool.
TEST_F(FrameListTest, AnEmptyPoolSaysSoAndIgnoresKeys) {
    EXPECT_FALSE(Run("o"));
    EXPECT_EQ(Row(12, 20, 59), "No Frames to Display [Buffer Pool Empty]");
    EXPECT_FALSE(Continue("{Down}d"));
    EXPECT_EQ(ArrowRow(), 0);
    EXPECT_FALSE(frameList.detailOpen);
}

// The pool holds frames but the list is empty, so Number and Locate run through every record
// without a hit and must still return.
TEST_F(FrameListTest, WhenNoFramePassesTheAppearFiltersSearchesEndAndNothingOpens) {
    afterStartUp = [] {
        FillPool(30);
        appearFilters.entry[0].criteria = CRIT_DSAP;
        appearFilters.entry[0].dsap = 0x04;
        NoteFilterTableChanged(appearFilters);
    };
    EXPECT_FALSE(Run("on5{Enter}"));
    EXPECT_EQ(ShownNumbers(), Range(0, -1));
    EXPECT_FALSE(Continue("l{Down}d"));
    EXPECT_EQ(ArrowRow(), 0);
    EXPECT_FALSE(frameList.detailOpen) << "no frame to show in detail";
}
}  // namespace

// A pool that has wrapped holds a frame in every record, the oldest at
// nextIndex. nextIndex 0 (the last record took the newest frame, wrapping
// on) and allocatedCount (the same with wrapping off) put the newest frame
// in the last record; 1 puts it in the first. Every key and search must end
// on the page and cursor line the list gives, whatever nextIndex is, and the
// list ends at its newest shown frame when newer frames do not appear.
namespace {
// The memory budget and the frame size answer together decide how many records are allocated;
// records states the expected count. hidden must stay below records, or no frame would be left for
// the list to end on.
struct WrappedPool {
    const char* name;
    int64_t farMemory;
    const char* frameSize;  // the answer at start-up
    uint16_t records;
    uint16_t nextIndex;
    bool appearInUse;  // an appear entry: the list steps by the marks
    uint16_t hidden;   // the newest frames that fail it; the others pass
};

// The expectation is given as a page and a cursor place, not as numbers, so that each walk can be
// combined with each pool.
enum class Page { First, Last };
enum class Cursor { None, FirstLine, LastLine };

struct WalkKeys {
    const char* name;
    const char* keys;  // after entering Output
    Page page;
    Cursor cursor;
};

// googletest finds these by argument type, so they must stay in the namespace of the two structs.
// Without them a failure would print raw bytes.
void PrintTo(const WrappedPool& pool, std::ostream* os) { *os << pool.name; }
void PrintTo(const WalkKeys& walk, std::ostream* os) { *os << walk.name; }

class WrappedPoolTest : public FrameListTest,
                        public ::testing::WithParamInterface<std::tuple<WrappedPool, WalkKeys>> {};

TEST_P(WrappedPoolTest, EveryWalkEndsAtTheNewestFrame) {
    const WrappedPool& pool = std::get<0>(GetParam());
    const WalkKeys& walk = std::get<1>(GetParam());
    // Must come before StartOnly, as the pool is allocated during start-up.
    SetFarHeapBudget(pool.farMemory);
    afterStartUp = [pool] {
        // The fill leaves the pool marked as not wrapped, so the wrapped state is set after it and
        // the held frames are worked out again.
        FillPool(bufferPool.allocatedCount);
        bufferPool.notWrapped = false;
        bufferPool.nextIndex = pool.nextIndex;
        UpdateHeldFrames();
        // Walks back from the newest frame, which sits just before nextIndex. With nextIndex 1, 26
        // records and 11 hidden frames it changes index 0, then 25 down to 16.
        for (uint16_t back = 1; back <= pool.hidden; ++back)
            RecordData(FrameTable[(pool.nextIndex + pool.records - back) % pool.records])[14] = 0x04;
        if (pool.appearInUse) {
            appearFilters.entry[0].criteria = CRIT_DSAP;
            appearFilters.entry[0].dsap = 0xF0;
            NoteFilterTableChanged(appearFilters);
        }
        // Frames hidden above do carry 0x04, but the appear entry keeps them out of the list, so
        // Locate must find nothing in that case too.
        locateFilters.entry[0].criteria = CRIT_DSAP;
        locateFilters.entry[0].dsap = 0x04;  // no frame has it
        NoteFilterTableChanged(locateFilters);
    };
    StartOnly(pool.frameSize);
    // The sums below rest on the record count, so a different allocation ends the test here.
    ASSERT_EQ(bufferPool.allocatedCount, pool.records);
    ASSERT_FALSE(Continue(std::string("o") + walk.keys));

    // The list cut into pages of 15 from the oldest frame, which is number 0.
    int last = pool.records - pool.hidden - 1;
    // With 26 shown frames last is 25 and the last page starts at 25 / 15 * 15 = 15. With 11
    // hidden, last is 14 and the first page is also the last.
    int first = walk.page == Page::Last ? last / 15 * 15 : 0;
    if (walk.page == Page::First && last > 14) last = 14;
    EXPECT_EQ(ShownNumbers(), Range(first, last));
    // For frames 15 to 25 the last line is row 6 + 10 = 16.
    int arrowRow = walk.cursor == Cursor::None ? 0 : walk.cursor == Cursor::FirstLine ? 6 : 6 + last - first;
    EXPECT_EQ(ArrowRow(), arrowRow);
    if (walk.cursor == Cursor::LastLine) {
        // With nextIndex 1 and 11 hidden frames this is (1 + 26 - 11 - 1) % 26 = 15, just before
        // the hidden ones.
        int newest = (pool.nextIndex + pool.records - pool.hidden - 1) % pool.records;
        EXPECT_EQ(frameList.selectedIndex, newest) << "the cursor on the newest shown frame";
    }
}

// Joins both names, as in NextIndex0_End. googletest accepts only letters, digits and underscores
// here, and each result must be unique.
std::string WrappedPoolName(const ::testing::TestParamInfo<std::tuple<WrappedPool, WalkKeys>>& param) {
    return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
}

// Seven pools times seven walks. Fifteen shown frames fill one page exactly, where paging on must
// not open an empty second page; a single record is oldest and newest at once.
INSTANTIATE_TEST_SUITE_P(
    Walks, WrappedPoolTest,
    ::testing::Combine(
        ::testing::Values(WrappedPool{"NextIndex0", 32768, "{Enter}", 26, 0, false, 0},
                          WrappedPool{"NextIndex1", 32768, "{Enter}", 26, 1, false, 0},
                          WrappedPool{"NextIndex0Appear", 32768, "{Enter}", 26, 0, true, 0},
                          WrappedPool{"NextIndexAtTheEndAppear", 32768, "{Enter}", 26, 26, true, 0},
                          WrappedPool{"NextIndex1FifteenAppear", 32768, "{Enter}", 26, 1, true, 11},
                          WrappedPool{"OneRecord", 70656, "1514{Enter}", 1, 0, false, 0},
                          WrappedPool{"OneRecordAppear", 70656, "1514{Enter}", 1, 0, true, 0}),
        ::testing::Values(WalkKeys{"End", "{End}", Page::Last, Cursor::None},
                          WalkKeys{"EndWithTheCursor", "{Down}{End}", Page::Last, Cursor::LastLine},
                          WalkKeys{"PgDnPastTheLastPage", "{PgDn}{PgDn}{PgDn}", Page::Last, Cursor::None},
                          WalkKeys{"DownOnTheNewestLine", "{Down}{End}{Down}{Down}", Page::Last, Cursor::LastLine},
                          WalkKeys{"NumberPastTheNewest", "n9999{Enter}", Page::Last, Cursor::LastLine},
                          WalkKeys{"LocateFindingNothing", "{Down}l", Page::First, Cursor::FirstLine},
                          WalkKeys{"LocateFromTheNewest", "{Down}{End}l", Page::Last, Cursor::LastLine})),
    WrappedPoolName);
}  // namespace

namespace {
// Keys are given as {0:n}, the zero byte and scan code of an extended key.
struct ModifiedKeyCase {
    const char* keys;  // after entering Output with the cursor on line 1
    int firstShown;
    int arrowRow;
};

class ModifiedKeyTest : public FrameListTest, public ::testing::WithParamInterface<ModifiedKeyCase> {};

// With 40 frames End leads to page 30 and row 15. Keys that must do nothing start where acting as
// the plain key would change the page: after PgDn the list shows 15, and a page up would bring
// back 0.
TEST_P(ModifiedKeyTest, CtrlAndAltKeysInTheList) {
    afterStartUp = [] { FillPool(40); };
    EXPECT_FALSE(Run(std::string("o{Down}") + GetParam().keys));
    EXPECT_EQ(ShownNumbers()[0], GetParam().firstShown) << GetParam().keys;
    EXPECT_EQ(ArrowRow(), GetParam().arrowRow) << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ModifiedKeyTest,
    ::testing::Values(ModifiedKeyCase{"{0:117}", 30, 15},          // Ctrl+End: as End
                      ModifiedKeyCase{"{0:159}", 30, 15},          // Alt+End
                      ModifiedKeyCase{"{End}{0:119}", 0, 6},       // Ctrl+Home: as Home
                      ModifiedKeyCase{"{End}{0:151}", 0, 6},       // Alt+Home
                      ModifiedKeyCase{"{0:118}", 0, 6},            // Ctrl+PgDn: nothing in the list
                      ModifiedKeyCase{"{PgDn}{0:132}", 15, 6},     // Ctrl+PgUp: nothing in the list
                      ModifiedKeyCase{"{PgDn}{0:153}", 15, 6},     // Alt+PgUp
                      ModifiedKeyCase{"{0:161}", 0, 6}));          // Alt+PgDn
}  // namespace
