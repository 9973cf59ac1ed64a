#include "filters/frame_accept.h"

#include "filters/filter_table.h"
#include "filters/match.h"

void ArmTriggers() {
    filteringActive = TableInUse(traceFilters) || TableInUse(startTriggers) || TableInUse(endTriggers) ? 1 : 0;
    startFired.store(TableInUse(startTriggers) ? 0 : 1, std::memory_order_release);
    endFired.store(0, std::memory_order_release);
}

uint8_t FrameAccept(const uint8_t* record, uint16_t held) {
    constexpr MatchOptions plain{false, false};
    // Nothing is captured before the start trigger; the frame that fires it
    // is, whatever the trace filters would say.
    if (startFired.load(std::memory_order_acquire) == 0) {
        if (MatchTable(startTriggers, record, held, 0, plain) == 0) return 0;
        startFired.store(1, std::memory_order_release);
        return 1;
    }
    // The end frame bypasses the trace filters; the tracing loop stops on
    // endFired.
    if (TableInUse(endTriggers) && MatchTable(endTriggers, record, held, 0, plain) != 0) {
        endFired.store(1, std::memory_order_release);
        return 1;
    }
    if (TableInUse(traceFilters)) return MatchTable(traceFilters, record, held, 0, plain) != 0 ? 1 : 0;
    return 1;
}
