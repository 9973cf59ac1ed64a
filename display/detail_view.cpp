/*
 * Draws the selected frame under its summary line, as a hex dump or as decoded lines according to
 * the decode mode. ShowDetail picks the body; both kinds work out the frame's last page, pull
 * detailPage back to it if need be, draw their rows and finish with the length and time. The frame
 * list moves detailPage between drawings and relies on the detailLastPage that the latest drawing
 * left. The two decoders share one static buffer, which is filled and drawn within the same call.
 */
#include "display/detail_view.h"

#include "capture/buffer_pool.h"
#include "display/frame_list.h"
#include "display/frame_time.h"
#include "display/decoded_detail.h"
#include "display/frame_view.h"
#include "display/hex_dump.h"
#include "display/line_text.h"
#include "display/sna_detail.h"
#include "display/tcpip_detail.h"
#include "filters/filter_entry.h"
#include "filters/filter_table.h"
#include "filters/frame_kind.h"
#include "shell/options.h"
#include "shell/screen.h"

uint16_t detailPage = 0;
uint16_t detailLastPage = 0;

namespace {

constexpr int kEmptyRow = 7;
constexpr int kColumnHeaderRow = 8;
constexpr int kFirstDumpRow = 9;
constexpr int kDumpColumn = 2;
constexpr uint16_t kMaxDumpLines = 8;
constexpr uint16_t kHeaderEnd = 14;       // destination, source, type/length
constexpr uint16_t kHeaderEnd80D5 = 17;   // and the length and pad byte before the 802.2 header

constexpr uint8_t COLOUR_LABEL = 15;
constexpr uint8_t COLOUR_VALUE = COLOUR_HEADER;

constexpr const char* kColumnHeader = "        00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F   ";

// The frame position of the pattern Locate found last, when it lies in the
// frame at `index`.
bool LocatedIn(uint16_t index, uint16_t* position) {
    // locateOffset counts from the start of the record, its header included, so a value below
    // kRecordHeader is no position in the frame.
    if (locateOffset < kRecordHeader || locateFrame != index) return false;
    *position = static_cast<uint16_t>(locateOffset - kRecordHeader);
    return true;
}

// A text pattern is best read in the character set it was typed in; a hex
// pattern leaves the set as it is.
void FollowPatternKind(uint8_t criteria) {
    switch (criteria & PATTERN_KIND_MASK) {
    case PATTERN_ASCII: CharsetIsEbcdic = false; break;
    case PATTERN_EBCDIC: CharsetIsEbcdic = true; break;
    default: break;
    }
}

uint16_t HeaderEnd(const FrameRecord* record, uint16_t shown) {
    return ClassifyFrame(RecordBytes(record), shown).kind == FrameKind::Dix80D5 ? kHeaderEnd80D5 : kHeaderEnd;
}

void DrawColumnHeaderRow() {
    GotoRowColumn(kColumnHeaderRow, kDumpColumn);
    SetColour(COLOUR_TEXT);
    WriteText(kColumnHeader);
    WriteText(CharsetIsEbcdic ? "EBCDIC" : "ASCII");
    ClearToEndOfLine();
}

// A white label and its value on cyan, the rest of the row white.
void DrawValueRow(int row, const char* label, const char* value) {
    SetColour(COLOUR_LABEL);
    GotoRowColumn(row, kDumpColumn);
    WriteText(label);
    SetColour(COLOUR_VALUE);
    WriteText(value);
    SetColour(COLOUR_LABEL);
    ClearToEndOfLine();
}

void DrawLengthRow(int row, const FrameRecord* record) {
    char value[32];
    char* at = PutRepeated(value, ' ', 18);
    at = PutDecimal(at, RecordLength(record), 8, ' ');
    *at++ = ' ';
    *at = '\0';
    DrawValueRow(row, "   Frame Length ", value);
}

void DrawTimeRow(int row, const FrameRecord* record) {
    char value[32];
    char* at = value;
    *at++ = ' ';
    at = PutDumpDate(at, CaptureDate);
    at = PutRepeated(at, ' ', 3);
    at = PutDumpClock(at, RecordTime(record));
    *at++ = ' ';
    *at = '\0';
    DrawValueRow(row, "   Frame Time   ", value);
}

}  // namespace

uint16_t DetailLastPage(uint16_t shown) {
    uint16_t last = static_cast<uint16_t>(shown / kDetailPageBytes);
    // A full last page would otherwise be followed by an empty one: 128 bytes divide to 1 and step
    // back to page 0, while 129 stay at page 1. Zero bytes are left out because the unsigned page
    // would wrap.
    if (shown != 0 && shown % kDetailPageBytes == 0) --last;
    return last;
}

uint16_t DetailLinesPerPage(uint16_t frameSize) {
    // Rounds up, so a part row gets a line of its own: with 16 bytes a row, 100 bytes give 115 /
    // 16 = 7 lines.
    const auto lines = static_cast<uint16_t>((frameSize + kDumpRowBytes - 1) / kDumpRowBytes);
    return lines < kMaxDumpLines ? lines : kMaxDumpLines;
}

void ShowDetail(uint8_t key) {
    SetColour(COLOUR_FRAME);
    WorkFrame();
    DrawListLine(frameList.selectedIndex, 1);
    switch (DecodeMode()) {
    case DECODE_TCPIP: DrawTcpipDetail(); break;
    case DECODE_SNA: DrawSnaDetail(); break;
    default: DrawHexDetail(key, locateCriteria); break;
    }
}

void DrawHexDetail(uint8_t key, uint8_t patternCriteria) {
    const uint16_t index = frameList.selectedIndex;
    const FrameRecord* record = FrameTable[index];
    const uint16_t shown = PoolHeldBytes(index);
    detailLastPage = DetailLastPage(shown);
    uint16_t located = 0;
    const bool locatedHere = LocatedIn(index, &located);
    // The page turns only for the Locate key itself. After other keys the pattern is still marked,
    // but the user can page away from it. A pattern at frame byte 300 turns to page 300 / 128 = 2.
    if (key == 'l' && locatedHere) {
        detailPage = static_cast<uint16_t>(located / kDetailPageBytes);
        FollowPatternKind(patternCriteria);
    }
    // A Number search keeps the page; the frame it finds may have fewer.
    if (detailPage > detailLastPage) detailPage = detailLastPage;

    SetColour(COLOUR_LABEL);
    GotoRowColumn(kEmptyRow, kDumpColumn);
    ClearToEndOfLine();
    DrawColumnHeaderRow();

    const DumpSource source{RecordBytes(record) + REC_DATA, shown};
    // When the last find lies in another frame its length is passed as 0, because `located` is
    // then 0, which would otherwise read as a real position.
    const DumpMarks marks{HeaderEnd(record, shown), located, locatedHere ? locateLength : uint16_t{0}};
    const DumpCharset charset = CharsetIsEbcdic ? DumpCharset::Ebcdic : DumpCharset::Ascii;
    const uint32_t pageStart = uint32_t{detailPage} * kDetailPageBytes;
    int row = kFirstDumpRow;
    // The number of rows follows the pool's frame size and not this frame's length, so the length
    // and time rows stay where they are when the user steps between long and short frames.
    for (uint16_t line = 0; line < DetailLinesPerPage(bufferPool.frameSize); ++line, ++row) {
        DetailRow dump;
        BuildDetailRow(&dump, source, pageStart + uint32_t{line} * kDumpRowBytes, charset, marks);
        GotoRowColumn(row, kDumpColumn);
        DrawAttributedText(dump.text, dump.attributes);
    }
    GotoRowColumn(row++, kDumpColumn);
    ClearToEndOfLine();
    DrawLengthRow(row++, record);
    DrawTimeRow(row++, record);
    // `row` now stands just below the time, so what a longer list or dump left further down is
    // cleared.
    ClearWorkArea(row - kWorkFirstRow);
}

void DrawDecodedDetail(const DecodedDetail& detail) {
    const FrameRecord* record = FrameTable[frameList.selectedIndex];
    detailLastPage = DecodedLastPage(detail);
    if (detailPage > detailLastPage) detailPage = detailLastPage;
    uint16_t first = static_cast<uint16_t>(detailPage * kDecodedLinesPerPage);
    int row = kEmptyRow;
    for (uint16_t line = first; line < first + kDecodedLinesPerPage; ++line, ++row) {
        GotoRowColumn(row, kDumpColumn);
        // A line is 76 columns; the list's line or a dump row before it was 78.
        if (line < detail.count) DrawAttributedText(detail.lines[line].text, detail.lines[line].attributes);
        SetColour(COLOUR_TEXT);
        ClearToEndOfLine();
    }
    DrawLengthRow(row++, record);
    DrawTimeRow(row++, record);
    ClearWorkArea(row - kWorkFirstRow);
}

namespace {
// The decoded lines of the frame shown, made afresh at every drawing: 24 KiB
// of lines, kept off the stack.
DecodedDetail shownDetail;

// Read at each drawing, so a change of character set shows the next time the view is drawn.
DumpCharset ShownCharset() { return CharsetIsEbcdic ? DumpCharset::Ebcdic : DumpCharset::Ascii; }
}  // namespace

void DrawTcpipDetail() {
    DecodeTcpipDetail(ViewPoolRecord(frameList.selectedIndex), ShownCharset(), &shownDetail);
    DrawDecodedDetail(shownDetail);
}

void DrawSnaDetail() {
    DecodeSnaDetail(ViewPoolRecord(frameList.selectedIndex), ShownCharset(), &shownDetail);
    DrawDecodedDetail(shownDetail);
}
