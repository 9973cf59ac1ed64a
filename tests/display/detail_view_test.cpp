// The detail view on the virtual console: the dump's rows, pages and
// colours to the cell, the character sets, Locate's page and colouring
// through the frame list's keys, the SNA mode's decoded lines and their
// pages, the TCP/IP mode's notice and the length and time rows. Also the
// dump's screen-free pieces that the report shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "capture/buffer_pool.h"
#include "display/decoded_detail.h"
#include "display/detail_view.h"
#include "display/ebcdic.h"
#include "display/frame_list.h"
#include "display/frame_view.h"
#include "display/hex_dump.h"
#include "display/sna_detail.h"
#include "display/summary_line.h"
#include "display/tcpip_detail.h"
#include "filters/filter_table.h"
#include "platform/console.h"
#include "platform/virtual_console.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/screen.h"
#include "shell/upcalls.h"
#include "tests/display/test_pool.h"
#include "tests/display/tcpip_frames.h"
#include "tests/support/screen_fixture.h"

namespace {

// Screen columns of the dump row, which starts at column 2.
constexpr int kRowStart = 2;
// The offset takes the first eight columns of the row (three blanks, three digits, two blanks), so
// the hex part begins at screen column 10. Its 47 columns and three more blanks put the characters
// at column 60.
constexpr int kHexColumn = kRowStart + 8;    // byte k at kHexColumn + 3k
constexpr int kCharColumn = kRowStart + 58;  // byte k at kCharColumn + k
constexpr uint8_t kScan = 1;                 // the extended flag
constexpr uint8_t SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73, SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81;
constexpr uint8_t kBorder = 186;

// Takes a format with exactly one unsigned conversion. The text is cut at 15 characters, which the
// short hex formats used here stay well below.
std::string Format(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

char AsciiShown(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.'; }

// A dump row in the ASCII column, written out from its format string.
std::string ExpectedAsciiRow(const Bytes& frame, size_t shown, unsigned first) {
    // The precision pads the offset with zeros to three digits, so 0x80 reads "080" and 0x580
    // reads "580".
    std::string row = "   " + Format("%.3X", first) + "  ";
    for (unsigned k = 0; k < 16; ++k) {
        size_t position = first + k;
        // `shown` is the number of bytes the dump has to show and must not exceed the frame's
        // size. A position past it becomes two blanks, so the columns to its right keep their
        // places.
        row += position < shown ? Format("%02X", frame[position]) : "  ";
        if (k < 15) row += ' ';
    }
    row += "   ";
    for (unsigned k = 0; k < 16; ++k) row += first + k < shown ? AsciiShown(frame[first + k]) : ' ';
    // The four blanks fill the row to the 78 columns between the borders: 8 + 47 + 3 + 16 + 4.
    return row + "    ";
}

// A dump row's colours: offset grey, the rest light cyan, header bytes
// white, the located pattern yellow on cyan in both columns.
std::vector<uint8_t> ExpectedRowColours(unsigned first, unsigned headerEnd, unsigned locatedFirst = 0,
                                        unsigned locatedLength = 0) {
    // Index 0 stands for screen column 2, so the vector compares directly with what RowColours
    // returns by default.
    std::vector<uint8_t> colours(78, 11);
    // Grey covers the three blanks and the three digits of the offset. The two blanks after them
    // already have the light cyan of the rest.
    for (int c = 0; c < 6; ++c) colours[static_cast<size_t>(c)] = 7;
    for (unsigned k = 0; k < 16; ++k) {
        unsigned position = first + k;
        size_t hex = 8 + 3 * k;
        // The blank after a byte is painted with its two digits, so a header is one unbroken white
        // run. A 14-byte header takes 42 cells, and the character column is left alone.
        if (position < headerEnd) colours[hex] = colours[hex + 1] = colours[hex + 2] = 15;
        // This test comes after the header's, so a pattern inside the header would be expected in
        // its own colour. With the default length of 0 the range is empty and no cell is coloured.
        if (position >= locatedFirst && position < locatedFirst + locatedLength) {
            // 62 is 3 * 16 + 14: background cyan, foreground yellow.
            colours[hex] = colours[hex + 1] = colours[hex + 2] = 62;
            colours[58 + k] = 62;
        }
    }
    return colours;
}

// Both column bounds are inclusive and count from 1. The result starts at `first`, so for a
// narrower range its indexes no longer match those of ExpectedRowColours.
std::vector<uint8_t> RowColours(int row, int first = kRowStart, int last = 79) {
    std::vector<uint8_t> colours;
    for (int column = first; column <= last; ++column) colours.push_back(VirtualAttribute(row, column));
    return colours;
}

// Checks character and colour together. SetUp fills the screen with 'x' in colour 1, so a cell
// that the view left untouched fails here instead of passing as blank.
bool RowIsBlank(int row, uint8_t colour) {
    for (int column = 2; column <= 79; ++column)
        if (VirtualRowText(row, column, column) != " " || VirtualAttribute(row, column) != colour) return false;
    return true;
}

// Frame bytes that tell their own position (mod 256); the type field
// reads 0x0C0D, a typed frame.
Bytes CountingFrame(size_t length) {
    Bytes frame(length);
    // The cast wraps at 256, so position 0x5E0 holds 0xE0: the low two digits of a row's offset
    // reappear in its first byte.
    for (size_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(i);
    return frame;
}

// Cases print and are named by their name.
template <typename Case>
    requires requires(const Case& c) { c.name; }
// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct. The constraint keeps it away from types without a `name`.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    // GoogleTest needs these names to be unique within a suite and made of letters, digits and
    // underscores, so new cases must keep to that.
    return param.param.name;
}

// The text is 58 characters long, so whatever is appended to it begins at kCharColumn.
const std::string kColumnHeader = "        00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F   ";

class DetailViewTest : public ::testing::Test {
protected:
    // The view works on global state, so the settings that a test depends on are put back before
    // each one. No pool is made here: tests differ in frame size and call MakePool themselves.
    void SetUp() override {
        ConSelectDriver(&virtualConsoleDriver);
        ConReset();
        ClearShellUpcalls();
        BuildMenus();
        ClearAllFilterTables();
        ClearLocateMemory();
        lastMatchCriteria = 0;
        CharsetIsEbcdic = true;
        CaptureDate = {3, 3, 1991, 0};
        frameList = {};
        detailPage = 0;
        detailLastPage = 0;
        // Every cell 'x' in colour 1, so that every blank the view writes shows.
        for (auto& row : consoleState.cells)
            for (auto& cell : row) cell = {'x', 1};
    }
    void TearDown() override {
        pool.reset();
        ClearAllFilterTables();
        ClearLocateMemory();
        ClearShellUpcalls();
        CharsetIsEbcdic = true;
        // The notice tests and the out-of-range test leave a non-zero decode mode behind, which
        // would keep the dump from being drawn or alter what a later test starts from.
        ModePicker.current = 0;
    }

    // Call this once per test, before storing frames. A second call would build the new pool
    // before the old one is destroyed, because the assignment evaluates its right side first.
    void MakePool(uint16_t count, uint16_t frameSize) {
        pool = std::make_unique<TestPool>(count, frameSize);
        UpdateHeldFrames();
    }

    // The view as the frame list shows it with `index` on the cursor line.
    void Show(uint16_t index, uint8_t key = 0) {
        // Sets the list's state directly and passes by its key handling, so the page a test put in
        // detailPage reaches ShowDetail unchanged.
        frameList.selectedIndex = index;
        frameList.cursorLine = 1;
        frameList.detailOpen = true;
        ShowDetail(key);
    }

    // The Output menu entered and drawn, then Detail on its first frame.
    void OpenThroughTheList() {
        EnterFrameList();
        DrawFrameListPage();
        FrameListKey('d', 0);
        // A fatal failure here returns from this helper alone; the calling test goes on and its
        // own checks then fail as well.
        ASSERT_TRUE(frameList.detailOpen);
    }

    // The expected text uses the ASCII column and the expected colours hold no located pattern, so
    // a test must clear CharsetIsEbcdic first and have nothing located on the row.
    void ExpectDumpRow(int row, const Bytes& frame, size_t shown, unsigned first, unsigned headerEnd) {
        EXPECT_EQ(VirtualRowText(row, kRowStart, 79), ExpectedAsciiRow(frame, shown, first)) << "row " << row;
        EXPECT_EQ(RowColours(row), ExpectedRowColours(first, headerEnd)) << "row " << row;
    }

    bool AnyLocatedColour() const {
        // Rows 9 to 16 are the eight lines of a full dump page.
        for (int row = 9; row <= 16; ++row)
            for (int column = 2; column <= 79; ++column)
                if (VirtualAttribute(row, column) == 62) return true;
        return false;
    }

    std::unique_ptr<TestPool> pool;
};

// ---------------------------------------------------------------------------
// Rows and pages of the dump.

struct PageCase {
    const char* name;
    uint16_t frameSize;
    uint16_t length;
    uint16_t page;  // detailPage before drawing
    uint16_t shownPage;
    uint16_t lastPage;
    int lines;
    uint16_t captured = kAllCaptured;  // bytes of the frame its source captured
};

class DetailPageTest : public DetailViewTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(DetailPageTest, DrawsEveryRowOfThePage) {
    const PageCase& c = GetParam();
    MakePool(1, c.frameSize);
    const Bytes frame = CountingFrame(c.length);
    pool->Store(0, frame, {9, 5, 7, 3}, 0, -1, c.captured);
    const size_t shown = std::min<size_t>({c.length, c.frameSize, c.captured});
    CharsetIsEbcdic = false;
    detailPage = c.page;
    Show(0);

    EXPECT_EQ(detailLastPage, c.lastPage);
    EXPECT_EQ(detailPage, c.shownPage);
    EXPECT_TRUE(RowIsBlank(7, 15));
    EXPECT_EQ(VirtualRowText(8, 2, 79), kColumnHeader + "ASCII" + std::string(15, ' '));
    EXPECT_EQ(RowColours(8), std::vector<uint8_t>(78, 7));
    int row = 9;
    for (int line = 0; line < c.lines; ++line, ++row)
        ExpectDumpRow(row, frame, shown, c.shownPage * 128u + 16u * static_cast<unsigned>(line), 14);
    EXPECT_TRUE(RowIsBlank(row++, 11)) << "the row after the dump";
    char length[16];
    std::snprintf(length, sizeof length, "%8d ", c.length);
    EXPECT_EQ(VirtualRowText(row++, 2, 44), "   Frame Length " + std::string(18, ' ') + length)
        << "the length on the wire";
    EXPECT_EQ(VirtualRowText(row++, 2, 17), "   Frame Time   ");
    for (; row <= 20; ++row) EXPECT_TRUE(RowIsBlank(row, 15)) << "row " << row;
    for (row = 7; row <= 20; ++row) {
        EXPECT_EQ(consoleState.cells[row - 1][0].character, kBorder) << "row " << row;
        EXPECT_EQ(consoleState.cells[row - 1][79].character, kBorder) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DetailPageTest,
    ::testing::Values(
        // Frame size 32 keeps two lines of every frame, whatever its length.
        PageCase{"Size32Length60", 32, 60, 0, 0, 0, 2},
        PageCase{"Size20Length60", 20, 60, 0, 0, 0, 2},
        PageCase{"Size100Length100", 100, 100, 0, 0, 0, 7},
        PageCase{"Size128Length200", 128, 200, 0, 0, 0, 8},
        // Eight lines a page, whatever the frame's own length.
        PageCase{"Size1514Length60", 1514, 60, 0, 0, 0, 8},
        PageCase{"Size1514Length1514First", 1514, 1514, 0, 0, 11, 8},
        PageCase{"Size1514Length1514Middle", 1514, 1514, 5, 5, 11, 8},
        PageCase{"Size1514Length1514Last", 1514, 1514, 11, 11, 11, 8},
        // Exactly 256 bytes make two pages, one more byte three.
        PageCase{"Length256Second", 1514, 256, 1, 1, 1, 8},
        PageCase{"Length257Third", 1514, 257, 2, 2, 2, 8},
        PageCase{"Length128", 1514, 128, 0, 0, 0, 8},
        PageCase{"LengthZero", 1514, 0, 0, 0, 0, 8},
        // A page kept from a longer frame (Number in the view) is cut to this one's last.
        PageCase{"PageBeyondTheFrame", 1514, 300, 11, 2, 2, 8},
        // A capture that stopped short: the dump ends where it stopped,
        // the length stays the one on the wire.
        PageCase{"CapturedShortLastPage", 1514, 300, 11, 1, 1, 8, 150},
        PageCase{"CapturedShortFirstPage", 1514, 300, 0, 0, 1, 8, 150},
        PageCase{"CapturedBelowTheFrameSize", 64, 300, 0, 0, 0, 4, 40},
        PageCase{"CapturedNothing", 1514, 300, 0, 0, 0, 8, 0}),
    CaseName<PageCase>);

// Page 11 starts at 11 * 128 = 1408 = 0x580, and the frame ends at 1514 = 0x5EA. Row 15 therefore
// has ten bytes and six blank places, and row 16 has just its offset.
TEST_F(DetailViewTest, TheLastPageOfAFullFrameEndsInBlanks) {
    MakePool(1, 1514);
    pool->Store(0, CountingFrame(1514));
    CharsetIsEbcdic = false;
    detailPage = 11;
    Show(0);
    EXPECT_EQ(VirtualRowText(9, 2, 7), "   580");
    EXPECT_EQ(VirtualRowText(15, 2, 79),
              "   5E0  E0 E1 E2 E3 E4 E5 E6 E7 E8 E9" + std::string(21, ' ') + ".........." + std::string(10, ' '));
    EXPECT_EQ(VirtualRowText(16, 2, 79), "   5F0" + std::string(72, ' '));
}

// The pages through the frame list's keys: PgDn stops at the last page,
// End and Home jump, a frame of two lines has one page only.
TEST_F(DetailViewTest, DetailKeysPageWithinTheFrame) {
    MakePool(2, 1514);
    pool->Store(0, CountingFrame(1514));
    // Sixty bytes fit on one page, so after the move down to this frame PgDn and End have nowhere
    // to go.
    pool->Store(1, CountingFrame(60));
    OpenThroughTheList();
    struct Step {
        uint8_t key, extended;
        uint16_t page;
        const char* firstOffset;
    };
    const Step steps[] = {
        {SCAN_PGDN, kScan, 1, "080"}, {SCAN_END, kScan, 11, "580"}, {SCAN_PGDN, kScan, 11, "580"},
        {SCAN_PGUP, kScan, 10, "500"}, {SCAN_HOME, kScan, 0, "000"}, {SCAN_PGUP, kScan, 0, "000"},
        {'Q', 0, 1, "080"},  // PgDn's code without the extended flag pages too
        {SCAN_DOWN, kScan, 0, "000"}, {SCAN_PGDN, kScan, 0, "000"}, {SCAN_END, kScan, 0, "000"},
    };
    // The steps build on each other: each one starts from the page and frame the step before left,
    // so inserting or reordering steps changes the later expectations.
    for (const Step& step : steps) {
        FrameListKey(step.key, step.extended);
        EXPECT_EQ(detailPage, step.page) << "key " << int{step.key};
        EXPECT_EQ(VirtualRowText(9, 5, 7), step.firstOffset) << "key " << int{step.key};
    }
    // The single cursor-down step moved to the second frame, and the paging keys after it left the
    // selection there.
    EXPECT_EQ(frameList.selectedIndex, 1);
    EXPECT_EQ(detailLastPage, 0);
}

// The pool keeps 32 of the 60 bytes. The dump and its paging follow the stored bytes, while the
// length row reports the full 60.
TEST_F(DetailViewTest, FrameSize32ShowsTwoLinesAndTheLengthOnTheWire) {
    MakePool(1, 32);
    const Bytes frame = CountingFrame(60);
    pool->Store(0, frame);
    OpenThroughTheList();
    // Thirty-two bytes are less than one page, so this key must leave the view where it is.
    FrameListKey(SCAN_PGDN, kScan);
    EXPECT_EQ(detailPage, 0);
    EXPECT_EQ(VirtualRowText(9, 5, 7), "000");
    EXPECT_EQ(VirtualRowText(10, 5, 7), "010");
    EXPECT_EQ(VirtualRowText(10, kHexColumn, kHexColumn + 46),
              "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F");
    EXPECT_EQ(VirtualRowText(12, 2, 44), "   Frame Length                         60 ");
    EXPECT_TRUE(RowIsBlank(14, 15));
}

// ---------------------------------------------------------------------------
// The header bytes in white.

struct HeaderCase {
    const char* name;
    Bytes frame;
    // One past the last header byte, so it serves both as the limit of the white positions and as
    // their count.
    unsigned headerEnd;
};

class DetailHeaderTest : public DetailViewTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(DetailHeaderTest, PaintsTheHeaderBytesWhite) {
    const HeaderCase& c = GetParam();
    MakePool(1, 1514);
    pool->Store(0, c.frame);
    CharsetIsEbcdic = false;
    Show(0);
    ExpectDumpRow(9, c.frame, c.frame.size(), 0, c.headerEnd);
    // The second line is needed for the 17-byte headers, whose last byte, position 16, falls
    // there. For the 14-byte ones it shows that no white spills over.
    ExpectDumpRow(10, c.frame, c.frame.size(), 16, c.headerEnd);
    // Counting over the whole dump catches white cells outside the two rows compared above. Each
    // header byte adds three: 42 for 14 bytes, 51 for 17.
    int white = 0;
    for (int row = 9; row <= 16; ++row)
        for (int column = 2; column <= 79; ++column) white += VirtualAttribute(row, column) == 15;
    EXPECT_EQ(white, static_cast<int>(3 * c.headerEnd));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DetailHeaderTest,
    ::testing::Values(HeaderCase{"Typed", EthernetFrame(kStationA, kStationB, 0x0800, {0x45}), 14},
                      HeaderCase{"Llc", LlcFrame(0x0046, 0x04, 0x04, 0x03, 0x00), 14},
                      // The length and pad byte before the 802.2 header: 16 + 1 bytes.
                      HeaderCase{"Dix80D5", DixFrame(0x0010, 0x04, 0x04, 0x03, 0x00), 17},
                      HeaderCase{"Dix80D5Short", EthernetFrame(kStationA, kStationB, 0x80D5, {}, 15), 17},
                      // Stored bytes ending inside the header: the white columns hold blanks.
                      HeaderCase{"EndsInTheAddresses", Bytes{0x40, 0, 0, 0, 0, 1, 0x02, 0, 0}, 14}),
    CaseName<HeaderCase>);

TEST_F(DetailViewTest, The80D5HeaderTakesTheWholeFirstLineAndOneByteMore) {
    MakePool(1, 1514);
    pool->Store(0, DixFrame(0x0010, 0x04, 0x04, 0x03, 0x00));
    Show(0);
    // Covers 48 columns: sixteen bytes of three columns each, including the blank after the last
    // byte.
    for (int column = kHexColumn; column <= kHexColumn + 47; ++column) EXPECT_EQ(VirtualAttribute(9, column), 15);
    for (int column = kHexColumn; column <= kHexColumn + 2; ++column) EXPECT_EQ(VirtualAttribute(10, column), 15);
    // This is position 17, the first byte past the header.
    EXPECT_EQ(VirtualAttribute(10, kHexColumn + 3), 11);
    // The character columns stay light cyan.
    for (int column = kCharColumn; column < kCharColumn + 16; ++column) EXPECT_EQ(VirtualAttribute(9, column), 11);
}

// ---------------------------------------------------------------------------
// The character column.

struct CharsetCase {
    const char* name;
    bool ebcdic;
    Bytes bytes;  // at frame positions 32..47: the third dump line
    // Sixteen characters, the whole third line. The frame bytes after the case's own are zero and
    // show as dots in both sets.
    const char* shown;
};

class DetailCharsetTest : public DetailViewTest, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(DetailCharsetTest, ShowsTheBytesInTheCharacterSet) {
    const CharsetCase& c = GetParam();
    MakePool(1, 1514);
    Bytes frame = EthernetFrame(kStationA, kStationB, 0x0800, {}, 64);
    // A case may have at most sixteen bytes, or they would run on into the fourth line, which is
    // not compared.
    std::copy(c.bytes.begin(), c.bytes.end(), frame.begin() + 32);
    pool->Store(0, frame);
    CharsetIsEbcdic = c.ebcdic;
    Show(0);
    // The blank after "ASCII" is part of the check: the shorter name has to overwrite all six
    // columns that "EBCDIC" can take.
    EXPECT_EQ(VirtualRowText(8, 2 + 58, 2 + 63), c.ebcdic ? "EBCDIC" : "ASCII ");
    EXPECT_EQ(VirtualRowText(11, kCharColumn, kCharColumn + 15), c.shown);
    std::string hex;
    // The hex part is built from the frame alone, so it must come out the same in either character
    // set.
    for (size_t k = 0; k < 16; ++k) hex += Format(k < 15 ? "%02X " : "%02X", frame[32 + k]);
    EXPECT_EQ(VirtualRowText(11, kHexColumn, kHexColumn + 46), hex);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, DetailCharsetTest,
    ::testing::Values(
        CharsetCase{"EbcdicHello", true, {0xC8, 0x85, 0x93, 0x93, 0x96}, "Hello..........."},
        CharsetCase{"EbcdicPunctuation", true,
                    {0x40, 0x4B, 0x4D, 0x4E, 0x5D, 0x5E, 0x60, 0x61, 0x6B, 0x6F, 0x7A, 0x7E, 0xFF, 0x5A, 0x4A, 0x41},
                    " .(+);-/,?:= ..."},
        CharsetCase{"EbcdicLetterRuns", true,
                    {0xC1, 0xC9, 0xD1, 0xD9, 0xE2, 0xE9, 0x81, 0x89, 0x91, 0x99, 0xA2, 0xA9, 0xF0, 0xF9, 0xC0, 0xCA},
                    "AIJRSZaijrsz09.."},
        // 'o' is 0x6F, the question mark in EBCDIC.
        CharsetCase{"EbcdicAsciiLetters", true, {'H', 'e', 'l', 'l', 'o', 0x20}, "....?..........."},
        CharsetCase{"AsciiText", false, {'H', 'e', 'l', 'l', 'o', ' ', '~', 0x7F, 0x80, 0x1F, 0xC8, 0xFF}, "Hello ~........."},
        CharsetCase{"AsciiEbcdicHello", false, {0xC8, 0x85, 0x93, 0x93, 0x96}, "................"}),
    CaseName<CharsetCase>);

// ---------------------------------------------------------------------------
// Locate: the page of the pattern, its colours, and the character set.

constexpr char kPattern[] = "LOCATE";
// Leaves out the terminating zero of kPattern, which is neither stored in a frame nor searched
// for.
constexpr uint16_t kPatternLength = 6;

// Does no bounds check: the frame must have at least six bytes from `position` on.
void PutPattern(Bytes* frame, size_t position) { std::memcpy(frame->data() + position, kPattern, kPatternLength); }

// The pattern bytes are the ASCII letters for every kind, so even the EBCDIC kind finds the same
// bytes in the frame. The kind affects which character set the view ends up in.
void SetLocatePattern(uint8_t kind) {
    FilterEntry& entry = locateFilters.entry[0];
    entry.criteria = kind;
    SetPatternLength(entry, kPatternLength);
    std::memcpy(entry.pattern, kPattern, kPatternLength);
    // Comes last, when the entry is complete, so that whatever depends on the table sees the
    // finished pattern.
    NoteFilterTableChanged(locateFilters);
}

// Three frames; the middle one holds the pattern at frame position 300
// (page 2: line 0x120 from byte 12, and the first two bytes of line 0x130)
// and, when asked, again at 1000.
class DetailLocateTest : public DetailViewTest {
protected:
    // The plain frames on either side let a test see that Locate moves past the first frame, and
    // that the colouring does not appear in the third.
    void FillPool(bool secondHit = false) {
        MakePool(3, 1514);
        const Bytes plain = EthernetFrame(kStationA, kStationB, 0x0800, {}, 1514);
        Bytes located = plain;
        PutPattern(&located, 300);
        if (secondHit) PutPattern(&located, 1000);
        pool->Store(0, plain);
        pool->Store(1, located);
        pool->Store(2, plain);
    }

    void ExpectPatternAt300() {
        // Position 300 divided by 128 gives page 2 with 44 bytes over. Those 44 are two full lines
        // and 12 bytes, hence row 9 + 2 = 11 and byte 12.
        EXPECT_EQ(detailPage, 2);
        EXPECT_EQ(VirtualRowText(9, 5, 7), "100");
        EXPECT_EQ(RowColours(11), ExpectedRowColours(0x120, 14, 300, kPatternLength));
        EXPECT_EQ(RowColours(12), ExpectedRowColours(0x130, 14, 300, kPatternLength));
        // Byte 12 begins 36 columns into the hex part, since each byte takes three. "LOCA" ends
        // the line and "TE" starts the next.
        EXPECT_EQ(VirtualRowText(11, kHexColumn + 36, kHexColumn + 46), "4C 4F 43 41");
        EXPECT_EQ(VirtualRowText(12, kHexColumn, kHexColumn + 4), "54 45");
        int located = 0;
        for (int row = 9; row <= 16; ++row)
            for (int column = 2; column <= 79; ++column) located += VirtualAttribute(row, column) == 62;
        // Every pattern byte colours three hex cells and one character cell, 24 in all. The total
        // shows that nothing else on the page is coloured.
        EXPECT_EQ(located, 4 * kPatternLength);
    }
};

struct KindCase {
    const char* name;
    uint8_t kind;
    bool startEbcdic;
    bool highlightInUse;  // the summary line's highlight match runs between Locate and the dump
    bool endEbcdic;
};

class DetailLocateKindTest : public DetailLocateTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(DetailLocateKindTest, OpensAtThePatternsPageInItsCharacterSet) {
    const KindCase& c = GetParam();
    FillPool();
    SetLocatePattern(c.kind);
    if (c.highlightInUse) {
        FilterEntry& entry = highlightFilters.entry[0];
        // Gives the located frame's summary line a highlight by its destination address. That
        // match runs after Locate's, and the pattern's page and colours must survive it.
        entry.criteria = CRIT_DEST;
        std::memcpy(entry.destination, "\x40\x00\x00\x00\x00\x01", 6);
        entry.colour = 7;
        NoteFilterTableChanged(highlightFilters);
    }
    CharsetIsEbcdic = c.startEbcdic;
    OpenThroughTheList();
    FrameListKey('l', 0);
    EXPECT_EQ(frameList.selectedIndex, 1);
    // An ASCII or EBCDIC pattern switches the view to its own set. A hex pattern names no set, so
    // the one in use stays.
    EXPECT_EQ(CharsetIsEbcdic, c.endEbcdic);
    EXPECT_EQ(VirtualRowText(8, 2 + 58, 2 + 63), c.endEbcdic ? "EBCDIC" : "ASCII ");
    ExpectPatternAt300();
    EXPECT_EQ(VirtualAttribute(6, 2), c.highlightInUse ? 0x1E : 7) << "the summary line in its highlight colour";
    // The letters are readable in the ASCII column alone; under EBCDIC the same bytes have other
    // display forms or none.
    if (!c.endEbcdic) {
        EXPECT_EQ(VirtualRowText(11, kCharColumn + 12, kCharColumn + 15), "LOCA");
        EXPECT_EQ(VirtualRowText(12, kCharColumn, kCharColumn + 1), "TE");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DetailLocateKindTest,
                         ::testing::Values(KindCase{"AsciiFromEbcdic", PATTERN_ASCII, true, false, false},
                                           KindCase{"AsciiUnderHighlight", PATTERN_ASCII, true, true, false},
                                           KindCase{"EbcdicFromAscii", PATTERN_EBCDIC, false, false, true},
                                           KindCase{"HexKeepsEbcdic", PATTERN_HEX, true, false, true},
                                           KindCase{"HexKeepsAscii", PATTERN_HEX, false, false, false}),
                         CaseName<KindCase>);

// The colouring stays with the frame: it goes with a page turn or another
// frame and comes back with them; only Locate itself turns the page.
TEST_F(DetailLocateTest, ThePatternKeepsItsColoursWhileItsFrameIsShown) {
    FillPool();
    SetLocatePattern(PATTERN_ASCII);
    OpenThroughTheList();
    FrameListKey('l', 0);
    ExpectPatternAt300();

    FrameListKey(SCAN_PGUP, kScan);
    EXPECT_EQ(detailPage, 1);
    EXPECT_FALSE(AnyLocatedColour());
    // A plain redraw of the located frame must stay on page 1. Jumping to page 2 again would undo
    // the user's page turn.
    ShowDetail(0);  // as when help mode ends
    EXPECT_EQ(detailPage, 1);
    FrameListKey(SCAN_PGDN, kScan);
    ExpectPatternAt300();

    FrameListKey(SCAN_DOWN, kScan);
    EXPECT_EQ(frameList.selectedIndex, 2);
    EXPECT_EQ(detailPage, 0);
    FrameListKey(SCAN_PGDN, kScan);
    // The third frame is now on the same page number as the pattern was, so a colouring tied to
    // position and not to the frame would show up here.
    FrameListKey(SCAN_PGDN, kScan);
    EXPECT_EQ(detailPage, 2);
    EXPECT_FALSE(AnyLocatedColour());

    FrameListKey(SCAN_UP, kScan);
    EXPECT_EQ(frameList.selectedIndex, 1);
    // Coming back to the located frame starts at its first page like any other frame, without a
    // jump to the pattern.
    EXPECT_EQ(detailPage, 0);
    FrameListKey(SCAN_PGDN, kScan);
    FrameListKey(SCAN_PGDN, kScan);
    ExpectPatternAt300();
    EXPECT_FALSE(CharsetIsEbcdic);
}

TEST_F(DetailLocateTest, LocateAgainFindsTheNextOccurrenceInTheSameFrame) {
    FillPool(true);
    SetLocatePattern(PATTERN_ASCII);
    OpenThroughTheList();
    FrameListKey('l', 0);
    ExpectPatternAt300();
    FrameListKey('l', 0);
    // The search went on behind position 300 in the same frame instead of moving to the next one.
    EXPECT_EQ(frameList.selectedIndex, 1);
    // 1000 = 0x3E8: page 7, line 0x3E0 (row 15) from byte 8.
    EXPECT_EQ(detailPage, 7);
    // Page 7 begins at 896 = 0x380, and 0x3E0 is six lines further down, so row 9 + 6 = 15.
    EXPECT_EQ(RowColours(15), ExpectedRowColours(0x3E0, 14, 1000, kPatternLength));
    EXPECT_EQ(VirtualRowText(15, kCharColumn + 8, kCharColumn + 13), "LOCATE");
    // Goes back to the first occurrence's page without a key or another Locate, so the last hit
    // remains the one at 1000.
    detailPage = 2;
    ShowDetail(0);
    EXPECT_FALSE(AnyLocatedColour()) << "the first occurrence is no longer the located one";
}

// From another frame the located frame is searched from its start, as the
// list view searches it: its first occurrence, not the one after the hit.
TEST_F(DetailLocateTest, LocateFromAnotherFrameFindsTheFirstOccurrenceAgain) {
    constexpr uint8_t SCAN_CTRL_HOME = 119;
    FillPool(true);
    SetLocatePattern(PATTERN_ASCII);
    OpenThroughTheList();
    FrameListKey('l', 0);
    ExpectPatternAt300();
    FrameListKey(SCAN_CTRL_HOME, kScan);
    // Has to hold before going on: if the selection were still on the located frame, the next
    // Locate would rightly stop at 1000 and not at 300.
    ASSERT_EQ(frameList.selectedIndex, 0);
    FrameListKey('l', 0);
    EXPECT_EQ(frameList.selectedIndex, 1);
    ExpectPatternAt300();
}

// ---------------------------------------------------------------------------
// The other decode modes, and the rows above the dump.

// ---------------------------------------------------------------------------
// The TCP/IP mode: the decoded lines, eleven a page from row 7, paged by
// the dump's keys, above the frame's length and time.

// A full-size TCP segment from 10.0.0.2 to 10.0.0.1, and a short ARP
// request, whose lines fill one page.
Bytes LongTcpFrame() {
    using namespace tcpip;
    return Ether(0x0800, Ipv4({V4(10, 0, 0, 2), V4(10, 0, 0, 1), 6}, Tcp({20, 1025, 7, 8, PSH | ACK}, Filler(1460))));
}
Bytes ShortArpFrame() {
    using namespace tcpip;
    return Ether(0x0806, Arp(1, kStationB, V4(10, 0, 0, 2), 0, V4(10, 0, 0, 1)));
}

class DetailTcpipTest : public DetailViewTest {
protected:
    void SetUp() override {
        DetailViewTest::SetUp();
        ModePicker.current = DECODE_TCPIP;
        MakePool(2, 1514);
        pool->Store(0, LongTcpFrame(), {9, 5, 7, 3});
        pool->Store(1, ShortArpFrame());
        CharsetIsEbcdic = false;
    }

    // The decoded lines of the frame, made as the view makes them.
    static const DecodedDetail& Expected(uint16_t index) {
        static DecodedDetail detail;
        DecodeTcpipDetail(ViewPoolRecord(index), CharsetIsEbcdic ? DumpCharset::Ebcdic : DumpCharset::Ascii, &detail);
        return detail;
    }

    // Rows 7 to 17 hold page `page` of the lines, each to column 79 with
    // the two columns after the line blank; rows 18 and 19 the length
    // and time, row 20 blank.
    void ExpectPage(uint16_t index, uint16_t page) {
        const DecodedDetail& detail = Expected(index);
        for (int row = 7; row <= 17; ++row) {
            uint16_t line = static_cast<uint16_t>(page * kDecodedLinesPerPage + (row - 7));
            std::string text = line < detail.count ? std::string(detail.lines[line].text) : std::string(76, ' ');
            EXPECT_EQ(VirtualRowText(row, 2, 79), text + "  ") << "row " << row << " page " << page;
            for (int column = 2; line < detail.count && column < 78; ++column)
                EXPECT_EQ(VirtualAttribute(row, column), detail.lines[line].attributes[column - 2]) << row << " " << column;
            EXPECT_EQ(VirtualAttribute(row, 78), 7) << "row " << row;
        }
        EXPECT_EQ(VirtualRowText(18, 2, 17), "   Frame Length ");
        EXPECT_EQ(VirtualRowText(19, 2, 17), "   Frame Time   ");
        EXPECT_TRUE(RowIsBlank(20, 15));
        EXPECT_EQ(detailPage, page);
    }
};

TEST_F(DetailTcpipTest, ShowsTheDecodedLinesAPageAtATime) {
    Show(0);
    const DecodedDetail& detail = Expected(0);
    ASSERT_GT(detail.count, 3 * kDecodedLinesPerPage) << "the frame fills several pages";
    EXPECT_EQ(detailLastPage, DecodedLastPage(detail));
    ExpectPage(0, 0);
    EXPECT_EQ(VirtualRowText(7, 2, 10), "Ethernet ");
    EXPECT_EQ(VirtualRowText(18, 2, 44), "   Frame Length                       1514 ");
    EXPECT_EQ(VirtualRowText(19, 2, 44), "   Frame Time    Mar 03 1991    9:05:07.03 ");
    for (int row = 7; row <= 20; ++row) EXPECT_EQ(consoleState.cells[row - 1][79].character, kBorder) << row;
}

// PgDn, PgUp, Home and End page the lines as they page the dump; Down
// shows the next frame from its first page, whose lines fill one page.
TEST_F(DetailTcpipTest, TheDumpsKeysPageTheLines) {
    OpenThroughTheList();
    const uint16_t last = DecodedLastPage(Expected(0));
    struct Step {
        uint8_t key, extended;
        uint16_t index, page;
    };
    const Step steps[] = {
        {SCAN_PGDN, kScan, 0, 1}, {SCAN_PGDN, kScan, 0, 2},    {SCAN_PGUP, kScan, 0, 1},
        {SCAN_END, kScan, 0, last}, {SCAN_PGDN, kScan, 0, last}, {'Q', 0, 0, last},  // PgDn's code unextended
        {SCAN_HOME, kScan, 0, 0},   {SCAN_PGUP, kScan, 0, 0},    {'Q', 0, 0, 1},
        {SCAN_DOWN, kScan, 1, 0},   {SCAN_PGDN, kScan, 1, 0},    {SCAN_END, kScan, 1, 0},
        {SCAN_UP, kScan, 0, 0},     {SCAN_END, kScan, 0, last},
    };
    for (const Step& step : steps) {
        FrameListKey(step.key, step.extended);
        ASSERT_EQ(frameList.selectedIndex, step.index) << "key " << int{step.key};
        ExpectPage(step.index, step.page);
    }
}

// The character set of the data's column follows a and e, as the dump's does.
TEST_F(DetailTcpipTest, TheCharacterSetKeysTurnTheDataColumn) {
    OpenThroughTheList();
    FrameListKey(SCAN_PGDN, kScan);
    ExpectPage(0, 1);
    FrameListKey('e', 0);
    EXPECT_TRUE(CharsetIsEbcdic);
    ExpectPage(0, 1);
    FrameListKey('a', 0);
    ExpectPage(0, 1);
}

// ---------------------------------------------------------------------------
// The SNA mode: the frame's headers decoded, a page of lines at a time.

// An SNA request on SAP 04 whose 120-byte unit makes 29 lines: three pages,
// the last of them the unit's rows 010 to 070.
Bytes SnaRequestFrame() {
    Bytes piu = {0x2C, 0x00, 0x01, 0x02, 0x00, 0x07, 0x0B, 0x80, 0x00};
    for (int i = 0; i < 120; ++i) piu.push_back(static_cast<uint8_t>(0xC1 + i % 9));
    return LlcFrame(static_cast<uint16_t>(4 + piu.size()), 0x04, 0x04, 0x0E, 0x10, piu);
}

class DetailSnaTest : public DetailViewTest {
protected:
    void SetUp() override {
        DetailViewTest::SetUp();
        ModePicker.current = DECODE_SNA;
        MakePool(2, 1514);
        pool->Store(0, SnaRequestFrame(), {9, 5, 7, 3});
        pool->Store(1, EthernetFrame(kStationA, kStationB, 0x0800, {0x45}), {9, 5, 8, 0});
    }

    // Rows 7 to 17 hold page `page` of the frame's lines, in their colours,
    // blank past the last line; the length and time keep rows 18 and 19.
    void ExpectPage(uint16_t page) {
        const DumpCharset charset = CharsetIsEbcdic ? DumpCharset::Ebcdic : DumpCharset::Ascii;
        DecodeSnaDetail(ViewPoolRecord(frameList.selectedIndex), charset, &expected);
        EXPECT_EQ(detailPage, page);
        for (int row = 7; row <= 17; ++row) {
            const size_t line = page * 11u + static_cast<size_t>(row - 7);
            if (line >= expected.count) {
                EXPECT_TRUE(RowIsBlank(row, 7)) << "row " << row;
                continue;
            }
            EXPECT_EQ(VirtualRowText(row, 2, 79), std::string(expected.lines[line].text) + "  ") << "row " << row;
            std::vector<uint8_t> colours(78, 7);  // the two cells after the line's 76 are blank
            for (size_t column = 0; column < 76; ++column) colours[column] = expected.lines[line].attributes[column];
            EXPECT_EQ(RowColours(row), colours) << "row " << row;
        }
        EXPECT_EQ(VirtualRowText(18, 2, 17), "   Frame Length ");
        EXPECT_EQ(VirtualRowText(19, 2, 17), "   Frame Time   ");
        EXPECT_TRUE(RowIsBlank(20, 15));
    }

    static DecodedDetail expected;
};

DecodedDetail DetailSnaTest::expected;

TEST_F(DetailSnaTest, TheFrameListsKeysPageTheDecodedLines) {
    OpenThroughTheList();
    ASSERT_EQ(frameList.selectedIndex, 0);
    EXPECT_EQ(VirtualRowText(7, 3, 14), "802.2 header");
    ExpectPage(0);
    EXPECT_EQ(detailLastPage, 2);
    struct Step {
        uint8_t key, extended;
        uint16_t page;
    };
    const Step steps[] = {
        {SCAN_PGDN, kScan, 1}, {SCAN_PGDN, kScan, 2}, {SCAN_PGDN, kScan, 2}, {SCAN_PGUP, kScan, 1},
        {SCAN_HOME, kScan, 0}, {SCAN_END, kScan, 2},  {'Q', 0, 2},           {SCAN_PGUP, kScan, 1},
    };
    for (const Step& step : steps) {
        FrameListKey(step.key, step.extended);
        ExpectPage(step.page);
    }
    // The last page ends with the unit's rows, in EBCDIC and then in ASCII.
    FrameListKey(SCAN_END, kScan);
    EXPECT_EQ(VirtualRowText(13, 2, 7), "   070");
    EXPECT_EQ(VirtualRowText(13, 60, 67), "EFGHIABC");
    FrameListKey('a', 0);
    ExpectPage(2);
    EXPECT_EQ(VirtualRowText(13, 60, 67), "........");

    // The next frame from its first page: a typed frame's one line.
    FrameListKey(SCAN_DOWN, kScan);
    EXPECT_EQ(frameList.selectedIndex, 1);
    ExpectPage(0);
    EXPECT_EQ(detailLastPage, 0);
    EXPECT_EQ(VirtualRowText(7, 2, 40), " No SNA transmission header: a frame of");
}

// Every row of the view is drawn: a row of the list that stood there, or a
// longer page of another frame, leaves nothing behind.
TEST_F(DetailSnaTest, APageOverwritesEveryCellOfItsRows) {
    EnterFrameList();
    DrawFrameListPage();
    for (auto& row : consoleState.cells)
        for (auto& cell : row) cell = {'x', 1};
    FrameListKey('d', 0);
    ExpectPage(0);
    FrameListKey(SCAN_END, kScan);
    ExpectPage(2);
}

// A mode no picker item has (a picker left by a top-menu letter) shows the dump.
TEST_F(DetailViewTest, AModeOutsideThePickerShowsTheDump) {
    MakePool(1, 1514);
    const Bytes frame = CountingFrame(100);
    pool->Store(0, frame);
    CharsetIsEbcdic = false;
    for (int16_t mode : kOutOfRangeModes) {
        ModePicker.current = mode;
        Show(0);
        // Row 12 is the fourth dump line, so it starts at position 48, past the header, and holds
        // counting bytes that the frame really has.
        ExpectDumpRow(12, frame, frame.size(), 48, 14);
    }
}

TEST_F(DetailViewTest, DrawsTheWorkFrameWithTheArrowsOnTheSummaryRow) {
    MakePool(1, 1514);
    pool->Store(0, CountingFrame(60));
    TopBar.current = TOP_OUTPUT;
    // Reads the flag when called, not when assigned, so it reports the value that Show sets
    // afterwards.
    shellUpcalls.detailOpen = [] { return frameList.detailOpen; };
    Show(0);
    // Index 5 is screen row 6, the summary line, where arrows replace the two border characters.
    EXPECT_EQ(consoleState.cells[5][0].character, 16);
    EXPECT_EQ(consoleState.cells[5][79].character, 17);
    EXPECT_EQ(consoleState.cells[3][0].character, 201);
    EXPECT_EQ(consoleState.cells[20][79].character, 188);
    for (int row = 7; row <= 20; ++row) EXPECT_EQ(consoleState.cells[row - 1][0].character, kBorder);
}

struct ValueRowCase {
    const char* name;
    OsDate date;
    FrameTime time;
    // Independent of the 60 bytes stored, so the row must take its value from the recorded length.
    // The 65535 case is the largest that sixteen bits can hold.
    int length;  // on the wire
    // Both values must be exactly 27 characters: 16 for the label, 27 for the value and 35 blanks
    // make the 78 columns compared.
    const char* lengthValue;
    const char* timeValue;
};

class DetailValueRowTest : public DetailViewTest, public ::testing::WithParamInterface<ValueRowCase> {};

TEST_P(DetailValueRowTest, ShowsLengthAndTimeOnCyan) {
    const ValueRowCase& c = GetParam();
    MakePool(1, 1514);
    pool->Store(0, CountingFrame(60), c.time, 0, c.length);
    CaptureDate = c.date;
    Show(0);
    EXPECT_EQ(VirtualRowText(18, 2, 79), std::string("   Frame Length ") + c.lengthValue + std::string(35, ' '));
    EXPECT_EQ(VirtualRowText(19, 2, 79), std::string("   Frame Time   ") + c.timeValue + std::string(35, ' '));
    std::vector<uint8_t> colours(78, 15);
    // Indexes 16 to 42 are the value's 27 columns, on screen 18 to 44. The label before them and
    // the blanks after them stay white.
    std::fill(colours.begin() + 16, colours.begin() + 43, 48);
    EXPECT_EQ(RowColours(18), colours);
    EXPECT_EQ(RowColours(19), colours);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DetailValueRowTest,
    ::testing::Values(ValueRowCase{"March1991", {3, 3, 1991, 0}, {9, 5, 7, 3}, 60,
                                   "                        60 ", " Mar 03 1991    9:05:07.03 "},
                      ValueRowCase{"LastOfTheYear", {31, 12, 2099, 4}, {23, 59, 59, 99}, 1514,
                                   "                      1514 ", " Dec 31 2099   23:59:59.99 "},
                      ValueRowCase{"Midnight", {1, 1, 1980, 2}, {0, 0, 0, 0}, 65535,
                                   "                     65535 ", " Jan 01 1980    0:00:00.00 "},
                      // A damaged pool file's month.
                      ValueRowCase{"UnknownMonth", {7, 13, 2001, 0}, {12, 30, 0, 50}, 0,
                                   "                         0 ", " ??? 07 2001   12:30:00.50 "}),
    CaseName<ValueRowCase>);

// ---------------------------------------------------------------------------
// The screen-free pieces.

TEST(EbcdicDisplayTable, HasADisplayFormForExactlyTheListedBytes) {
    struct Run {
        // `last` is inclusive. A run maps consecutive bytes to consecutive characters, so 0x81 to
        // 0x89 become 'a' to 'i'; the alphabet needs three runs because EBCDIC leaves gaps between
        // them.
        uint8_t first, last;
        char shownFirst;
    };
    const Run runs[] = {{0x40, 0x40, ' '}, {0x4B, 0x4B, '.'}, {0x4D, 0x4D, '('}, {0x4E, 0x4E, '+'},
                        {0x5D, 0x5D, ')'}, {0x5E, 0x5E, ';'}, {0x60, 0x60, '-'}, {0x61, 0x61, '/'},
                        {0x6B, 0x6B, ','}, {0x6F, 0x6F, '?'}, {0x7A, 0x7A, ':'}, {0x7E, 0x7E, '='},
                        {0x81, 0x89, 'a'}, {0x91, 0x99, 'j'}, {0xA2, 0xA9, 's'}, {0xC1, 0xC9, 'A'},
                        {0xD1, 0xD9, 'J'}, {0xE2, 0xE9, 'S'}, {0xF0, 0xF9, '0'}, {0xFF, 0xFF, ' '}};
    std::vector<int> expected(256);
    // A byte without a display form stands for itself in the table, so the expectation starts as
    // the identity and the runs then overwrite it. The int counters can pass 255 and end the
    // loops, even for the run ending at 0xFF.
    for (int byte = 0; byte < 256; ++byte) expected[static_cast<size_t>(byte)] = byte;
    for (const Run& run : runs)
        for (int byte = run.first; byte <= run.last; ++byte)
            expected[static_cast<size_t>(byte)] = run.shownFirst + byte - run.first;
    int forms = 0;
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(EbcdicDisplayTable[static_cast<size_t>(byte)], expected[static_cast<size_t>(byte)]) << byte;
        forms += EbcdicDisplayTable[static_cast<size_t>(byte)] != byte;
    }
    // Twelve single characters from the blank at 0x40 to '=', 26 small and 26 capital letters, ten
    // digits, and 0xFF as a second blank. None of them maps to its own value, so each one counts.
    EXPECT_EQ(forms, 12 + 26 + 26 + 10 + 1);
}

// The report's row: "%.3X  " and the hex part, with blanks where the dump
// ends, then the columns.
TEST(DumpPieces, ReportRowEndsInBlanksInEveryColumn) {
    Bytes frame = EthernetFrame(kStationA, kStationB, 0x0800, {}, 60);
    // The three bytes tell the sets apart: 0xC1 is 'A' in EBCDIC alone, 0x41 is 'A' in ASCII
    // alone, and 0x09 has no display form in either.
    frame[48] = 0xC1;
    frame[49] = 0x41;
    frame[50] = 0x09;
    char row[128];
    // Each piece returns the position after its last character, which the next one continues from.
    // No terminator is written, so the test adds it; 48 + 16 + 16 characters fit the buffer.
    char* at = PutDumpHex(row, {frame.data(), 60}, 48);
    at = PutDumpCharacters(at, {frame.data(), 60}, 48, DumpCharset::Ebcdic);
    at = PutDumpCharacters(at, {frame.data(), 60}, 48, DumpCharset::Ascii);
    *at = '\0';
    // Offset 48 leaves twelve of the 60 bytes. The hex part is 48 columns wide, counting the blank
    // after its sixteenth place, so 13 blanks follow the 35 columns of digits.
    EXPECT_EQ(std::string(row), "C1 41 09 00 00 00 00 00 00 00 00 00" + std::string(13, ' ') + "A..........." +
                                    std::string(4, ' ') + ".A.........." + std::string(4, ' '));
}

// ---------------------------------------------------------------------------
// The whole program: the Output menu's Detail item, the character-set item
// of its bar, Locate, and the view back after help mode.

// Two 1514-byte frames: "Hello" in EBCDIC at frame position 32 of the
// first, "LOCATE" at 300 of the second, which is stamped 9:05:07.03; an
// ASCII locate entry for it; the capture date 3 March 1991.
void FillDetailPool() {
    for (uint16_t i = 0; i < 2; ++i) {
        FrameRecord* record = FrameTable[i];
        // Clears the whole record first, so the fields not set below are zero, the first frame's
        // time among them.
        std::memset(record, 0, bufferPool.recordSize);
        const Bytes frame = EthernetFrame(kStationA, kStationB, 0x0800, {}, 1514);
        std::copy(frame.begin(), frame.end(), RecordData(record));
        SetRecordLength(record, 1514);
    }
    const uint8_t hello[] = {0xC8, 0x85, 0x93, 0x93, 0x96};
    // Position 32 starts the third dump line, which the view shows on row 11.
    std::memcpy(RecordData(FrameTable[0]) + 32, hello, sizeof hello);
    std::memcpy(RecordData(FrameTable[1]) + 300, kPattern, kPatternLength);
    FrameRecord* located = FrameTable[1];
    located->hour = 9;
    located->minute = 5;
    located->second = 7;
    located->hundredths = 3;
    // Tells the pool that its first two records are filled and that it has not wrapped. Both
    // values are set before UpdateHeldFrames works out the held frames.
    bufferPool.nextIndex = 2;
    bufferPool.notWrapped = true;
    UpdateHeldFrames();
    SaveBaseTime();
    SetLocatePattern(PATTERN_ASCII);
    CaptureDate = {3, 3, 1991, 0};
}

class DetailScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
        // The hook and the help file have to be in place before StartOnly runs the program, and
        // the frames can be filled in once start-up has made the pool for size 1514.
        afterStartUp = FillDetailPool;
        StartOnly("1514{Enter}");
    }
    void TearDown() override {
        ScreenTest::TearDown();
        ClearAllFilterTables();
    }

    std::string CharsetItem() const { return Row(22, 69, 78); }
    // Takes a screen row counted from 1. The two characters are codes 16 and 17, the arrows that
    // replace the borders on the cursor's row.
    bool ArrowsOn(int row) const { return Row(row, 1, 1) == "\x10" && Row(row, 80, 80) == "\x11"; }
};

TEST_F(DetailScreenTest, DetailOpensTheViewAndTheCharsetItemSwitchesTheColumn) {
    ASSERT_FALSE(Continue("od"));
    EXPECT_TRUE(ArrowsOn(6));
    EXPECT_EQ(Row(6, 2, 5), "   0");
    EXPECT_EQ(Row(8, kCharColumn, kCharColumn + 5), "EBCDIC");
    EXPECT_EQ(Row(11, kCharColumn, kCharColumn + 4), "Hello");
    // The item names the set it would switch to, not the one being shown.
    EXPECT_EQ(CharsetItem(), "  ASCII   ");

    ASSERT_FALSE(Continue("a"));
    EXPECT_EQ(Row(8, kCharColumn, kCharColumn + 5), "ASCII ");
    EXPECT_EQ(Row(11, kCharColumn, kCharColumn + 4), ".....");
    EXPECT_EQ(CharsetItem(), "  EBCDIC  ");

    ASSERT_FALSE(Continue("e"));
    EXPECT_EQ(Row(11, kCharColumn, kCharColumn + 4), "Hello");
    EXPECT_EQ(CharsetItem(), "  ASCII   ");

    // The same letter that opened the view closes it, and the rows below the first are frames of
    // the list again.
    ASSERT_FALSE(Continue("d"));
    EXPECT_EQ(Row(6, 2, 5), "   0");
    EXPECT_EQ(Row(7, 2, 5), "   1");
    EXPECT_EQ(RowBetweenBorders(8), std::string(78, ' ')) << "the list again";
    EXPECT_TRUE(ArrowsOn(6));
    // The item belongs to the open view, so its ten columns are blank in the list.
    EXPECT_EQ(CharsetItem(), std::string(10, ' '));
}

TEST_F(DetailScreenTest, LocateOpensThePatternsPageAndHelpModeKeepsTheView) {
    ASSERT_FALSE(Continue("odl"));
    EXPECT_EQ(Row(6, 2, 5), "   1");
    EXPECT_EQ(Row(9, 5, 7), "100");
    EXPECT_EQ(Row(8, kCharColumn, kCharColumn + 5), "ASCII ");
    EXPECT_EQ(Row(11, kCharColumn + 12, kCharColumn + 15), "LOCA");
    EXPECT_EQ(Attr(11, kCharColumn + 12), 62);
    EXPECT_EQ(Attr(12, kHexColumn), 62);
    EXPECT_EQ(CharsetItem(), "  EBCDIC  ");
    EXPECT_EQ(Row(19, 2, 44), "   Frame Time    Mar 03 1991    9:05:07.03 ");

    std::vector<std::string> rows;
    std::vector<std::vector<uint8_t>> colours;
    for (int row = 4; row <= 21; ++row) {
        rows.push_back(Row(row));
        colours.push_back(RowColours(row, 1, 80));
    }
    ASSERT_FALSE(Continue("?"));
    ASSERT_NE(Row(11, kCharColumn + 12, kCharColumn + 15), "LOCA") << "help mode shows the item's help";
    ASSERT_FALSE(Continue("?"));
    for (int row = 4; row <= 21; ++row) {
        EXPECT_EQ(Row(row), rows[static_cast<size_t>(row - 4)]) << "row " << row;
        EXPECT_EQ(RowColours(row, 1, 80), colours[static_cast<size_t>(row - 4)]) << "row " << row;
    }
}

// A pool of one frame, as start-up leaves it, for the modes' tests
// through the whole program.
void FillPoolWith(const Bytes& frame) {
    FrameRecord* record = FrameTable[0];
    std::memset(record, 0, bufferPool.recordSize);
    std::copy(frame.begin(), frame.end(), RecordData(record));
    SetRecordLength(record, static_cast<uint16_t>(frame.size()));
    bufferPool.nextIndex = 1;
    bufferPool.notWrapped = true;
    UpdateHeldFrames();
    SaveBaseTime();
    CaptureDate = {3, 3, 1991, 0};
}

// The SNA mode through the whole program: Config Mode SNA, then Detail,
// and PgDn and End page the decoded lines.
void FillSnaPool() { FillPoolWith(SnaRequestFrame()); }

class SnaDetailScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        afterStartUp = FillSnaPool;
        StartOnly("1514{Enter}");
    }
};

TEST_F(SnaDetailScreenTest, DetailShowsTheHeadersAndPagesThem) {
    ASSERT_FALSE(Continue("cmsod"));
    EXPECT_EQ(Row(2, 2, 79), Centred("SNA Frame Display Mode"));
    EXPECT_EQ(Row(6, 39, 67), " 2  whole  0  0   2   1  0007");
    EXPECT_EQ(Row(7, 2, 79), std::string(" 802.2 header                      04 04 0E 10") + std::string(32, ' '));
    EXPECT_EQ(Row(10, 2, 41), " Transmission header, format 2     2C 00");
    EXPECT_EQ(Row(15, 2, 17), " Request header ");
    EXPECT_EQ(Attr(15, 3), 15);
    EXPECT_EQ(Row(18, 2, 44), "   Frame Length                        147 ");

    ASSERT_FALSE(Continue("{PgDn}"));
    EXPECT_EQ(Row(7, 2, 51), "   BCI   1   first in chain              ECI   1  ");
    EXPECT_EQ(Row(16, 2, 41), " Request unit, 120 bytes                ");
    EXPECT_EQ(Row(17, 2, 7), "   000");
    ASSERT_FALSE(Continue("{End}"));
    EXPECT_EQ(Row(7, 2, 7), "   010");
    EXPECT_EQ(Row(13, 2, 7), "   070");
    EXPECT_EQ(Row(14, 2, 79), std::string(78, ' '));
    ASSERT_FALSE(Continue("{Home}"));
    EXPECT_EQ(Row(7, 3, 14), "802.2 header");
}

// The Mode picker's TCP/IP, then Detail and the paging keys, through the
// whole program, on a pool of the full-size TCP segment.
void FillTcpipPool() { FillPoolWith(LongTcpFrame()); }

class DetailTcpipScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
        afterStartUp = FillTcpipPool;
        StartOnly("1514{Enter}");
    }
    void TearDown() override {
        ScreenTest::TearDown();
        ClearAllFilterTables();
    }
};

TEST_F(DetailTcpipScreenTest, TheDetailShowsTheDecodedLinesAndTheKeysPageThem) {
    ASSERT_FALSE(Continue("cmtod"));
    EXPECT_EQ(Row(6, 39, 67), "*.0.2:20>*.0.1:1025   P. 1460") << "the frame's line, in TCP/IP mode";
    EXPECT_EQ(Row(7, 2, 10), "Ethernet ");
    EXPECT_EQ(Row(8, 2, 5), "IPv4");
    EXPECT_EQ(Row(18, 2, 44), "   Frame Length                       1514 ");
    const std::string first = Row(7);
    ASSERT_FALSE(Continue("{PgDn}"));
    EXPECT_EQ(Row(7, 2, 7), "   030") << "the second page goes on with the data";
    EXPECT_EQ(Row(18, 2, 17), "   Frame Length ");
    ASSERT_FALSE(Continue("{End}"));
    EXPECT_EQ(Row(7, 2, 7), "   5B0") << "the last page holds the data's last row";
    EXPECT_EQ(Row(8, 2, 79), std::string(78, ' '));
    ASSERT_FALSE(Continue("{PgUp}"));
    EXPECT_EQ(Row(7, 2, 7), "   500");
    ASSERT_FALSE(Continue("{Home}"));
    EXPECT_EQ(Row(7), first);
    ASSERT_FALSE(Continue("cmlod"));
    EXPECT_EQ(Row(9, 2, 12), "   000  40 ") << "LLC mode shows the dump again";
}
}  // namespace
