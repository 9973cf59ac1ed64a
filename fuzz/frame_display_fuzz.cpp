// The frame display on any record: the summary line in every decode mode
// and time mode (the pickers' three items and a value none of them has),
// the frame list's page, the detail view of every page in both character
// sets (the LLC mode's dump rows, the TCP/IP and SNA modes' decoded
// lines) drawn on the virtual console, and the decoders' columns and
// lines as `lens report` takes them. The pool holds two records, each
// allocated at exactly the frame size + 8 bytes, so that a read past a
// record stops the run; bytes of a record past the frame given are stale.
// Input layout:
//   0..1   the frame size, 20 + (value % 1495), little-endian
//   2..3   how many bytes of the frame were captured (0xFFFF: all)
//   4..11  the record's header: time of day, length (little-endian), marks
//   12..19 the header of the record before it (its frame bytes stale)
//   20..23 the Marked time reference: hour, minute, second, hundredths
//   24..27 the pool's base time, the same
//   28..31 the capture date: day, month, year (little-endian)
//   32..33 where Locate found its pattern, a record offset (0: nowhere)
//   34     the pattern's length
//   35     bit 0: the pool has wrapped; bit 1: the previous record is the
//          list's first frame; bit 2: the detail view's characters are
//          EBCDIC; bit 3: the list's time mode is the last of kModes, not
//          the one of bits 4..5 (the console's drawing is most of a run's
//          time: the summary lines themselves are checked in every pair
//          of modes); bits 4..7: the pool's earlier passes
//   36..   the frame bytes, up to the frame size
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "capture/buffer_pool.h"
#include "display/decoded_detail.h"
#include "display/detail_view.h"
#include "display/frame_list.h"
#include "display/frame_view.h"
#include "display/hex_dump.h"
#include "display/llc_decode.h"
#include "display/sna_decode.h"
#include "display/sna_detail.h"
#include "display/summary_line.h"
#include "display/tcpip_columns.h"
#include "display/tcpip_detail.h"
#include "filters/filter_table.h"
#include "platform/console.h"
#include "shell/menus.h"
#include "shell/options.h"

namespace {
constexpr size_t kFixedBytes = 36;
constexpr uint8_t kStale = 0xEE;
constexpr uint16_t kRecords = 2;
constexpr uint16_t kFrameIndex = 1;
// Mode values the pickers never give but the readers must take: a picker
// left by a top-menu letter gives -1.
constexpr int16_t kModes[] = {0, 1, 2, -1, 3};

std::vector<uint8_t> records[kRecords];
DecodedDetail detail;

uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
FrameTime Time(const uint8_t* at) { return {at[0], at[1], at[2], at[3]}; }

void SetUpPool(const uint8_t* data, size_t size) {
    uint16_t frameSize = static_cast<uint16_t>(kMinFrameSize + Word(data) % (kMaxFrameSize - kMinFrameSize + 1));
    bufferPool = {};
    bufferPool.frameSize = frameSize;
    bufferPool.recordSize = static_cast<uint16_t>(frameSize + kRecordHeaderSize);
    bufferPool.allocatedCount = kRecords;
    bool wrapped = (data[35] & 1) != 0;
    bufferPool.notWrapped = !wrapped;
    bufferPool.nextIndex = wrapped ? kFrameIndex : kRecords;
    bufferPool.earlierPasses = wrapped ? uint32_t{kRecords} * (1u + (data[35] >> 4)) : 0;
    bufferPool.baseTime = Time(data + 24);
    for (uint16_t i = 0; i < kRecords; ++i) {
        records[i].assign(bufferPool.recordSize, kStale);
        std::memcpy(records[i].data(), data + (i == kFrameIndex ? 4 : 12), kRecordHeaderSize);
        FrameTable[i] = reinterpret_cast<FrameRecord*>(records[i].data());
        FrameCaptured[i] = kAllCaptured;
    }
    FrameCaptured[kFrameIndex] = Word(data + 2);
    size_t given = size - kFixedBytes < frameSize ? size - kFixedBytes : frameSize;
    std::memcpy(records[kFrameIndex].data() + kRecordHeaderSize, data + kFixedBytes, given);
    UpdateHeldFrames();
}

void CheckSummaryLines(const SummaryContext& base) {
    for (int16_t decodeMode : kModes)
        for (int16_t timeMode : kModes)
            for (uint16_t index = 0; index < kRecords; ++index) {
                SummaryContext context = base;
                context.decodeMode = decodeMode;
                context.timeMode = timeMode;
                char line[kSummaryLineBuffer + 1];
                line[kSummaryLineBuffer] = '#';
                char* end = BuildSummaryLine(line, index, context);
                if (end - line != kSummaryLineWidth || line[kSummaryLineBuffer] != '#' ||
                    std::strlen(line) != static_cast<size_t>(kSummaryLineWidth))
                    std::abort();
            }
}

void CheckColumns(const FrameView& frame) {
    char columns[kDecodeColumnsWidth + 1];
    if (PutLlcColumns(columns, frame, ' ') - columns > kDecodeColumnsWidth) std::abort();
    if (PutTcpipColumns(columns, frame, ' ') - columns > kDecodeColumnsWidth) std::abort();
    if (PutSnaColumns(columns, frame, ' ') - columns != kDecodeColumnsWidth) std::abort();
}

void CheckDecoded() {
    if (detail.count > kMaxDecodedLines) std::abort();
    for (uint16_t i = 0; i < detail.count; ++i)
        if (std::strlen(detail.lines[i].text) != static_cast<size_t>(kDecodedLineWidth)) std::abort();
}

// What `lens report --detail` writes: every decoded line, every dump row.
void CheckReportPieces() {
    const FrameView frame = ViewPoolRecord(kFrameIndex);
    CheckColumns(frame);
    for (DumpCharset charset : {DumpCharset::Ascii, DumpCharset::Ebcdic}) {
        DecodeTcpipDetail(frame, charset, &detail);
        CheckDecoded();
        DecodeSnaDetail(frame, charset, &detail);
        CheckDecoded();
        const DumpSource source{RecordBytes(FrameTable[kFrameIndex]) + REC_DATA, frame.held};
        const DumpMarks marks{static_cast<uint16_t>(locateOffset), locateOffset, locateLength};
        for (uint32_t first = 0; first < frame.held; first += kDumpRowBytes) {
            DetailRow row;
            BuildDetailRow(&row, source, first, charset, marks);
            if (std::strlen(row.text) != static_cast<size_t>(kDetailRowWidth)) std::abort();
        }
    }
}

// The Output menu's list and the detail view of the frame, every page of
// it, in every decode mode.
void DrawOnConsole(uint8_t flags) {
    ConReset();
    BuildMenus();
    EnterFrameList();
    frameList.selectedIndex = kFrameIndex;
    frameList.cursorLine = 1;
    TimePicker.current = (flags & 8) != 0 ? kModes[std::size(kModes) - 1] : kModes[(flags >> 4) % 3];
    for (int16_t decodeMode : kModes) {
        ModePicker.current = decodeMode;
        DrawPage(frameList.homeIndex);
        CharsetIsEbcdic = (flags & 4) != 0;
        frameList.detailOpen = true;
        detailPage = 0;
        ShowDetail('l');
        for (uint16_t page = 1; page <= detailLastPage; ++page) {
            detailPage = page;
            ShowDetail(0);
        }
        frameList.detailOpen = false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        ConSelectDriver(&virtualConsoleDriver);
        started = true;
    }
    if (size < kFixedBytes) return 0;
    SetUpPool(data, size);
    CaptureDate = {data[28], data[29], Word(data + 30), 0};
    locateOffset = Word(data + 32);
    locateFrame = kFrameIndex;
    locateLength = data[34];
    locateCriteria = 0;
    SummaryContext context{DECODE_LLC, TIME_ABSOLUTE, Time(data + 20), (data[35] & 2) != 0 ? uint16_t{0} : kFrameIndex};
    CheckSummaryLines(context);
    context.relativeBase = 0;
    CheckSummaryLines(context);
    CheckReportPieces();
    frameList = {};
    frameList.markTime = Time(data + 20);
    DrawOnConsole(data[35]);
    for (uint16_t i = 0; i < kRecords; ++i) FrameTable[i] = nullptr;
    bufferPool = {};
    return 0;
}
