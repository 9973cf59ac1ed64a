#include "display/frame_list_state.h"

#include "filters/filter_table.h"

FrameListState frameList;

namespace {
// The marks, the first frame, and the first page's and the last page's starts.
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
        frameList.lastAppearingIndex = index;
        if (appearing == 0) frameList.homeIndex = index;
        if (appearing % kListLines == 0) {
            frameList.lastPageIndex = index;
            frameList.lastPageLines = 0;
        }
        ++frameList.lastPageLines;
        ++appearing;
    }
}
}  // namespace

void SetAppearMarks() {
    frameList.homeIndex = bufferPool.oldestIndex;
    frameList.lastPageIndex = bufferPool.oldestIndex;
    frameList.lastPageLines = 0;
    if (PoolEmpty()) return;
    frameList.lastAppearingIndex = NewestIndex();
    MarkAppearingFrames();
}

SummaryContext ListSummaryContext(int16_t decodeMode, int16_t timeMode) {
    return {decodeMode, timeMode, frameList.markTime, frameList.homeIndex};
}

uint16_t MatchRecord(const FilterTable& table, uint16_t index, MatchOptions options) {
    return MatchTable(table, RecordBytes(FrameTable[index]), PoolHeldBytes(index), index, options);
}
