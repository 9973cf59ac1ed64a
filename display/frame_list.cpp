/*
 * Lists the pool's frames as summary lines, a page at a time, and turns keys into cursor moves,
 * searches and the detail view. FrameListKey lets HandleKey change the shared frameList state,
 * then redraws from it unless only the arrows have to move. DrawPage is the centre: it walks the
 * ring of frames, passes over those the appear table hides, and notes which frame stands on each
 * line and where the next page starts. Searches run the same walk without drawing. SetAppearMarks
 * has to run first, since the moves rely on its home and last page positions.
 */
#include "display/frame_list.h"

#include <cstdlib>
#include <cstring>

#include "display/detail_view.h"
#include "display/frame_number.h"
#include "display/highlight_colours.h"
#include "display/summary_line.h"
#include "filters/filter_table.h"
#include "filters/match.h"
#include "shell/line_input.h"
#include "shell/menu_engine.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/screen.h"

FrameListState frameList;

namespace {
constexpr uint8_t SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73, SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81;
constexpr uint8_t SCAN_CTRL_END = 117, SCAN_CTRL_PGDN = 118, SCAN_CTRL_HOME = 119, SCAN_CTRL_PGUP = 132;
constexpr uint8_t SCAN_ALT_HOME = 151, SCAN_ALT_PGUP = 153, SCAN_ALT_END = 159, SCAN_ALT_PGDN = 161;
constexpr int kHeaderRow = 5;

// Where each line of the page shows a frame, for cursor moves that redraw
// only the arrows; and how many frames the page shows.
uint16_t lineFrame[kListLines + 1];
// Counts the lines of any page, whereas frameList.pageLines stays 0 while more frames follow.
uint16_t shownOnPage = 0;
// The newest frame that carries the appear mark: while the appear table is
// in use the list ends there, though frames that do not appear follow it.
uint16_t lastAppearingIndex = 0;

// The next index can also be 0 after the ring has wrapped, when the pool is full, so both tests
// are needed.
bool PoolEmpty() { return bufferPool.notWrapped && bufferPool.nextIndex == 0; }

bool Appears(uint16_t index) { return (FrameTable[index]->marks & MARK_APPEAR) != 0; }

// Gives the number of the matching entry counted from 1, or 0 when none matches.
uint16_t MatchRecord(const FilterTable& table, uint16_t index, MatchOptions options) {
    return MatchTable(table, RecordBytes(FrameTable[index]), PoolHeldBytes(index), index, options);
}

// The appear marks of every held frame, and the first page's and the last
// page's starts.
void MarkAppearingFrames() {
    uint16_t index = bufferPool.oldestIndex;
    uint32_t appearing = 0;
    for (uint16_t i = 0; i < bufferPool.heldCount; ++i, index = PoolFollowing(index)) {
        FrameRecord* record = FrameTable[index];
        if (MatchRecord(appearFilters, index, {}) == 0) {
            record->marks = static_cast<uint8_t>(record->marks & ~MARK_APPEAR);
            continue;
        }
        record->marks |= MARK_APPEAR;
        lastAppearingIndex = index;
        if (appearing == 0) frameList.homeIndex = index;
        // Each time a page's worth of appearing frames has gone by, the next one opens a new page
        // and the line count starts again. The last such frame met is therefore the start of the
        // last page.
        if (appearing % kListLines == 0) {
            frameList.lastPageIndex = index;
            frameList.lastPageLines = 0;
        }
        ++frameList.lastPageLines;
        ++appearing;
    }
}

bool Searching() { return frameList.gotoTarget != 0 || frameList.locating; }

// One line of a search: does the frame end it?
bool SearchFinds(uint16_t index, uint16_t line) {
    if (frameList.locating) {
        bool onCursorLine = line == frameList.cursorLine;
        // The frame under the cursor is passed over in the list, so that repeating Locate moves
        // on, but is tested in the detail view, where it may hold a further hit.
        bool tested = line > frameList.cursorLine || (onCursorLine && frameList.detailOpen);
        if (!tested) return false;
        // Only the frame the detail view shows goes on after its last hit;
        // any other frame, the located one included, is searched from its
        // start, as in the list view.
        MatchOptions options{onCursorLine, onCursorLine && frameList.detailOpen};
        if (MatchRecord(locateFilters, index, options) == 0) return false;
        frameList.locating = false;
        frameList.cursorLine = line;
        return false;  // a Locate find is told by `locating`
    }
    // The cursor follows each frame tried, so a number beyond the end leaves it on the last frame
    // listed. A number that the appear table hides ends at the next higher one shown.
    frameList.cursorLine = line;
    return FrameNumber(index) + 1u >= frameList.gotoTarget;
}

void CommonRedraw(uint8_t key) {
    // Comes before ShowDetail even though it draws no lines while the detail is open: it sets
    // selectedIndex from the cursor line, and ShowDetail draws that frame.
    DrawPage(frameList.topIndex);
    if (frameList.detailOpen) ShowDetail(key);
    SetColour(COLOUR_FRAME);
    WorkFrame();
}

// A cursor move that keeps the page: only the arrows move.
void MoveArrows() {
    if (frameList.cursorLine != 0) frameList.selectedIndex = lineFrame[frameList.cursorLine];
    SetColour(COLOUR_FRAME);
    WorkFrame();
}

bool CursorUp() {
    FrameListState& list = frameList;
    if (list.topIndex == list.homeIndex && list.cursorLine == 0) return false;
    if (list.cursorLine > 1 || list.topIndex == list.homeIndex) {
        --list.cursorLine;
        return false;
    }
    uint16_t index = list.topIndex;
    do {
        index = PoolPreceding(index);
    } while (index != list.homeIndex && TableInUse(appearFilters) && !Appears(index));
    list.topIndex = index;
    return true;
}

// Returns true when the page scrolled.
bool CursorDown() {
    FrameListState& list = frameList;
    if (list.cursorLine < kListLines) {
        ++list.cursorLine;
        // A nonzero pageLines means the list ends on this page, so the cursor is taken back to its
        // last line.
        if (list.pageLines != 0 && list.cursorLine > list.pageLines) --list.cursorLine;
        if (list.cursorLine > shownOnPage) list.cursorLine = shownOnPage;
        return false;
    }
    // The page already shows the end of the list, so there is nothing to scroll to.
    if (list.pageLines != 0) return false;
    // Scrolls by one listed frame: the new top is the next one that appears, which may lie several
    // pool frames further on.
    for (uint16_t index = list.topIndex; !IsNewest(index);) {
        index = PoolFollowing(index);
        if (!TableInUse(appearFilters) || Appears(index)) {
            list.topIndex = index;
            return true;
        }
    }
    return false;
}

void Home() {
    if (frameList.cursorLine != 0) frameList.cursorLine = 1;
    // The selection is set here as well, because DrawPage sets it only when there is a cursor
    // line.
    frameList.topIndex = frameList.selectedIndex = frameList.homeIndex;
}

void End() {
    if (frameList.cursorLine != 0) frameList.cursorLine = frameList.lastPageLines;
    frameList.topIndex = frameList.lastPageIndex;
    detailPage = 0;
}

void PageUp() {
    // While the detail is open the key turns the pages of the one frame and leaves the list where
    // it is.
    if (frameList.detailOpen) {
        if (detailPage != 0) --detailPage;
        return;
    }
    frameList.topIndex = PreviousPageStart(frameList.topIndex);
    detailPage = 0;
}

void PageDown() {
    if (frameList.detailOpen) {
        if (detailPage != detailLastPage) ++detailPage;
        return;
    }
    if (frameList.pageLines != 0) return;
    // DrawPage left this position when it last walked the page.
    frameList.topIndex = frameList.nextPageIndex;
    detailPage = 0;
}

void NumberSearch() {
    SetColour(COLOUR_MENU);
    ClearLine(kTitleLineRow);
    WriteText("  Frame Number to display (F3 to exit) : ");
    SetCursorVisible(true);
    int16_t result = LineInput("");
    SetCursorVisible(false);
    if (result != 0 || NonDigitCount != 0) return;
    unsigned long long wanted = std::strtoull(InputBuffer, nullptr, 10);
    // The target is the wanted number plus one, so that 0 can mean no search: frame 5 is kept as
    // 6. Large input is capped before the addition can wrap.
    frameList.gotoTarget = wanted >= 0xFFFFFFFEull ? 0xFFFFFFFFu : static_cast<uint32_t>(wanted + 1);
    frameList.topIndex = frameList.homeIndex;
    // A page that shows no frame ends the search too: nothing follows it.
    while (DrawPage(frameList.topIndex) == 0 && shownOnPage != 0) frameList.topIndex = frameList.nextPageIndex;
    frameList.gotoTarget = 0;
}

void LocateSearch() {
    // Kept so that a failed search can put the list back as it was.
    uint16_t top = frameList.topIndex, line = frameList.cursorLine;
    frameList.locating = true;
    for (;;) {
        uint16_t reached = DrawPage(frameList.topIndex);
        if (!frameList.locating || reached != 0 || shownOnPage == 0) break;
        frameList.topIndex = frameList.nextPageIndex;
        // Without a cursor line, each line of the following pages is tested from its first one on.
        frameList.cursorLine = 0;
    }
    // SearchFinds clears the flag at a find, and the page and cursor it reached then stay.
    if (!frameList.locating) return;
    frameList.topIndex = top;
    frameList.cursorLine = line;
    frameList.locating = false;
}

void TimeCommand() {
    RunPicker(&TimePicker, 'o');
    // The selected frame's time becomes the reference only in the marked mode; otherwise the
    // earlier mark is kept.
    if (TimeMode() != TIME_MARKED || shownOnPage == 0) return;
    const FrameRecord* record = FrameTable[frameList.selectedIndex];
    frameList.markTime = {record->hour, record->minute, record->second, record->hundredths};
}

void ToggleDetail() {
    if (frameList.detailOpen) {
        frameList.detailOpen = false;
        return;
    }
    if (shownOnPage == 0) return;  // no frame to show
    detailPage = 0;
    // The detail view needs a selected frame, so a hidden cursor is placed on the first line.
    if (frameList.cursorLine == 0) {
        frameList.cursorLine = 1;
        frameList.selectedIndex = lineFrame[1];
    }
    frameList.detailOpen = true;
}

// The keys of the list and the detail view; false when the key was handled
// without the common redraw.
bool HandleKey(uint8_t key, uint8_t extended) {
    bool detail = frameList.detailOpen;
    // Number, Locate, Time and the character set answer with either flag.
    switch (key) {
    case 'n': NumberSearch(); return true;
    case 'l': LocateSearch(); return true;
    case 't': TimeCommand(); return true;
    case 'a':
    case 'e':
        if (detail) CharsetIsEbcdic = key == 'e';
        return true;
    default: break;
    }
    // The same number means a letter or a scan code according to this flag: 81 is Q without it and
    // PgDn with it.
    if (extended == 0) {
        if (key == 'd') ToggleDetail();
        if (key == SCAN_PGDN && detail) PageDown();  // the letter Q pages the detail view
        return true;
    }
    switch (key) {
    case SCAN_PGUP: PageUp(); return true;
    case SCAN_PGDN: PageDown(); return true;
    case SCAN_HOME:
        if (detail) detailPage = 0;
        else Home();
        return true;
    // These reach the ends of the list even from the detail view, where plain Home and End stay
    // within the frame.
    case SCAN_CTRL_HOME:
    case SCAN_ALT_HOME:
        detailPage = 0;
        Home();
        return true;
    case SCAN_END:
        if (detail) detailPage = detailLastPage;
        else End();
        return true;
    case SCAN_CTRL_END:
    case SCAN_ALT_END: End(); return true;
    case SCAN_UP:
    case SCAN_DOWN: {
        bool scrolled = key == SCAN_UP ? CursorUp() : CursorDown();
        // In the detail view the move changes the frame shown, so it starts again at page 0 and
        // needs the full redraw even when the list did not scroll.
        if (detail) {
            detailPage = 0;
            return true;
        }
        if (scrolled) return true;
        MoveArrows();
        return false;
    }
    case SCAN_CTRL_PGUP:
    case SCAN_ALT_PGUP:
        if (detail) PageUp();
        return true;
    case SCAN_CTRL_PGDN:
    case SCAN_ALT_PGDN:
        if (detail) PageDown();
        return true;
    default: return true;
    }
}

// The column header's words and their colours, by decode mode.
struct HeaderPiece {
    const char* text;
    const char* colours;  // 'c' black on cyan, 'g' grey on black, one a character
};
constexpr HeaderPiece kAddressColumns = {" Num Dest Address DS Src  Address SS ",
                                         "ccccgccccccccccccgccgccccccccccccgccg"};
constexpr HeaderPiece kLlcColumns = {"TYPE LPDU                    ", "ccccgcccccccccccccccccccccccc"};
constexpr HeaderPiece kTcpipColumns = {"TCP/IP                       ", "ccccccccccccccccccccccccccccc"};
constexpr HeaderPiece kSnaColumns = {"FID MPF ODAI EFI OAF DAF SNF ", "ccccccccccccccccccccccccccccc"};
constexpr HeaderPiece kEditorColumns = {"LPDU      ", "cccccccccc"};
constexpr HeaderPiece kTimeColumns = {" Hr Mn Secnd", "gccccccccccc"};

const HeaderPiece& ModeColumns() {
    switch (DecodeMode()) {
    case DECODE_TCPIP: return kTcpipColumns;
    case DECODE_SNA: return kSnaColumns;
    default: return kLlcColumns;
    }
}

void DrawPiece(const HeaderPiece& piece) {
    uint8_t attributes[kSummaryLineBuffer];
    size_t length = std::strlen(piece.text);
    // The colour string is read once for each character of the text, so the two have to be of
    // equal length.
    for (size_t i = 0; i < length; ++i) attributes[i] = piece.colours[i] == 'g' ? COLOUR_TEXT : COLOUR_HEADER;
    DrawAttributedText(piece.text, attributes);
}
}  // namespace

SummaryContext FrameListContext() { return {DecodeMode(), TimeMode(), frameList.markTime, frameList.homeIndex}; }

void SetAppearMarks() {
    // These values stand when the pool is empty or no frame appears, so the home and last page
    // positions are set in either case.
    frameList.homeIndex = bufferPool.oldestIndex;
    frameList.lastPageIndex = bufferPool.oldestIndex;
    frameList.lastPageLines = 0;
    if (PoolEmpty()) return;
    lastAppearingIndex = NewestIndex();
    MarkAppearingFrames();
}

void EnterFrameList() {
    frameList.cursorLine = 0;
    frameList.detailOpen = false;
    frameList.gotoTarget = 0;
    SetAppearMarks();
    // Has to follow SetAppearMarks, which finds the home frame.
    frameList.topIndex = frameList.homeIndex;
}

void DrawColumnHeader(char* buffer) {
    // The buffer's first character chooses the job: when it is not the terminator, the words are
    // copied into the buffer and nothing is drawn. The caller's buffer then needs room for 37 + 29
    // + 12 = 78 characters and a terminator.
    if (buffer[0] != '\0') {
        std::strcpy(buffer, kAddressColumns.text);
        std::strcat(buffer, ModeColumns().text);
        std::strcat(buffer, kTimeColumns.text);
        return;
    }
    GotoRowColumn(kHeaderRow, 2);
    DrawPiece(kAddressColumns);
    if (FocusBar == &ConfigBar) {
        DrawPiece(kEditorColumns);
        return;
    }
    DrawPiece(ModeColumns());
    DrawPiece(kTimeColumns);
}

// Walks one page from `start` and returns 0 while more frames follow and no Number search has
// ended. Otherwise it returns 1 for a find or the count of lines on the last page.
uint16_t DrawPage(uint16_t start) {
    FrameListState& list = frameList;
    list.pageLines = 0;
    bool found = false;
    uint16_t line = 1, index = start, last = start;
    shownOnPage = 0;
    bool skipping = TableInUse(appearFilters);
    bool searching = Searching();  // a search pass draws nothing, even after its find
    while (!PoolEmpty() && line <= kListLines) {
        bool ended = false;
        while (skipping && !Appears(index)) {
            // The newest frame has to stop the skipping, or the walk would go on round the ring to
            // the oldest frames.
            if (IsNewest(index)) {
                ended = true;
                break;
            }
            index = PoolFollowing(index);
        }
        if (ended) {
            list.pageLines = static_cast<uint16_t>(line - 1);
            break;
        }
        if (Searching() && !found) found = SearchFinds(index, line);
        // Comes after SearchFinds, which may just have moved the cursor to this line, so that the
        // selection follows the find.
        if (line == list.cursorLine) list.selectedIndex = index;
        lineFrame[line] = index;
        shownOnPage = line;
        if (!searching && !list.detailOpen) DrawListLine(index, line);
        last = index;
        // Stopping at the last appearing frame matters when it fills the page's last line:
        // pageLines would otherwise stay 0 and promise a further page.
        if (IsNewest(index) || (skipping && index == lastAppearingIndex)) {
            list.pageLines = line;
            // Moves on to the first free line, where the clearing below starts.
            ++line;
            break;
        }
        index = PoolFollowing(index);
        ++line;
    }
    if (!searching && !list.detailOpen) {
        SetColour(COLOUR_TEXT);
        ClearWorkArea(line);
        if (PoolEmpty()) {
            GotoRowColumn(12, 20);
            WriteText("No Frames to Display [Buffer Pool Empty]");
        }
    }
    // This may be a frame that does not appear; the next call skips ahead from it.
    list.nextPageIndex = shownOnPage == 0 ? start : PoolFollowing(last);
    if (shownOnPage == 0) list.cursorLine = 0;  // no frame, no cursor line
    if (list.pageLines != 0 && list.cursorLine > list.pageLines) list.cursorLine = list.pageLines;
    return found ? 1 : list.pageLines;
}

void DrawListLine(uint16_t index, uint16_t line) {
    char text[kSummaryLineBuffer];
    BuildSummaryLine(text, index, FrameListContext());
    GotoRowColumn(line + 5, 2);
    SetColour(COLOUR_TEXT);
    if (TableInUse(highlightFilters)) {
        uint16_t entry = MatchRecord(highlightFilters, index, {});
        // Entry numbers count from 1, the array from 0.
        if (entry != 0) SetColour(HighlightAttribute(highlightFilters.entry[entry - 1].colour));
    }
    WriteText(text);
}

uint16_t PreviousPageStart(uint16_t index) {
    // The home frame ends the search at the start and in the loop, so a top less than a page from
    // home goes back to home itself.
    if (index == frameList.homeIndex) return index;
    uint16_t counted = 0;
    for (;;) {
        index = PoolPreceding(index);
        if (index == frameList.homeIndex) return index;
        if (!TableInUse(appearFilters) || Appears(index)) {
            if (++counted == kListLines) return index;
        }
    }
}

void FrameListKey(uint8_t key, uint8_t extended) {
    // With no frame held there is no record for a key to act on.
    if (PoolEmpty()) return;
    if (HandleKey(key, extended)) CommonRedraw(key);
}

void DrawFrameListPage() {
    // An empty string asks DrawColumnHeader to draw on the screen.
    char empty[1] = "";
    DrawColumnHeader(empty);
    DrawPage(frameList.topIndex);
}
