#include "capture/trace_command.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#include "adapter/adapter.h"
#include "adapter/source_notice.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "capture/status_screen.h"
#include "capture/trace_steps.h"
#include "filters/filter_table.h"
#include "filters/frame_accept.h"
#include "platform/os.h"
#include "shell/menu_engine.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/screen.h"

namespace {
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t kKeyCheckPasses = 64;
constexpr uint16_t kRedrawAfterIdlePasses = 1024;
constexpr long kIdleWaitNanoseconds = 100000;  // an idle pass waits at most 0.1 ms for a frame
// On a segment that is never quiet for 1024 idle passes the counts still
// move on the screen, twice a second.
constexpr auto kBusyRedrawInterval = std::chrono::milliseconds(500);
// A busy stream's batches can be a frame or two: the clock for that redraw
// is read once every this many batches, not for each.
constexpr uint16_t kBatchesPerClockRead = 16;

bool RefuseUnderOs2() {
    if (osVersion.major < 10) return false;
    SetColour(COLOUR_WARNING);
    ClearLine(kTopBarRow);
    WriteText("  **** cannot trace in OS/2 DOS ***** (Any key to continue)");
    ReadWholeKey();
    return true;
}

enum class FullPool { NotFull, Wrap, Bufclear, Refused };

FullPool AskAboutAFullPool() {
    if (bufferPool.nextIndex != bufferPool.allocatedCount) return FullPool::NotFull;
    if (bufferPool.wrapEnabled != 0) return FullPool::Wrap;
    SetColour(COLOUR_TEXT);
    ClearWorkArea(0);
    GotoRowColumn(10, 3);
    SetColour(COLOUR_WARNING);
    ShowCentred("BUFFER POOL FULL !!");
    GotoRowColumn(13, 3);
    SetColour(COLOUR_TEXT);
    WriteText("To trace frames specify Wrap or Bufclear");
    GotoRowColumn(16, 3);
    WriteText("<Enter> to Bufclear and trace  ");
    bool extended = false;
    uint8_t key = ReadWholeKey(&extended);
    return !extended && key == KEY_ENTER ? FullPool::Bufclear : FullPool::Refused;
}

// What a trace's start changes before the source is open, so that a start
// that fails leaves everything as it found it.
struct TraceStartState {
    BufferPool pool;
    uint8_t filteringActive, startFired, endFired;
    uint16_t locateOffset, locateFrame, locateLength;
    uint8_t locateCriteria;
};

TraceStartState SaveStartState() {
    return {bufferPool,   filteringActive, startFired.load(), endFired.load(),
            locateOffset, locateFrame,     locateLength,      locateCriteria};
}

void RestoreStartState(const TraceStartState& saved) {
    bufferPool = saved.pool;
    filteringActive = saved.filteringActive;
    startFired.store(saved.startFired, std::memory_order_release);
    endFired.store(saved.endFired, std::memory_order_release);
    locateOffset = saved.locateOffset;
    locateFrame = saved.locateFrame;
    locateLength = saved.locateLength;
    locateCriteria = saved.locateCriteria;
}

// The source's reason from this row on, cut at blanks into lines that fit
// between the frame's borders, three at most.
void WriteReason(const char* reason, int row) {
    constexpr size_t kWidth = 76;
    for (int line = 0; line < 3 && *reason != '\0'; ++line) {
        size_t take = std::strlen(reason);
        if (take > kWidth) {
            take = kWidth;
            while (take > 0 && reason[take] != ' ') --take;
            if (take == 0) take = kWidth;
        }
        GotoRowColumn(row + line, 3);
        WriteChars(reason, take);
        reason += take;
        while (*reason == ' ') ++reason;
    }
}

// An error the operator can fix: the message in white on red, the source's
// own reason below it, and a key to go on.
void ShowAdapterFailure(const AdapterFailure& failure) {
    SetColour(COLOUR_TEXT);
    ClearWorkArea(0);
    SetColour(COLOUR_ERROR);
    GotoRowColumn(10, 3);
    WriteText(failure.message);
    WriteReason(failure.reason != nullptr ? failure.reason : "", 11);
    ReadWholeKey();
}

// The start: the full pool's answer, the triggers armed, the source open.
bool StartTrace() {
    if (RefuseUnderOs2()) return false;
    FullPool full = AskAboutAFullPool();
    if (full == FullPool::Refused) return false;
    TraceStartState saved = SaveStartState();
    if (full == FullPool::Wrap) {
        bufferPool.earlierPasses += bufferPool.allocatedCount;
        bufferPool.notWrapped = false;
        bufferPool.nextIndex = 0;
    } else if (full == FullPool::Bufclear) {
        Bufclear();
    }
    AdapterFailure failure{};
    if (OpenTrace(&failure)) return true;
    RestoreStartState(saved);
    ShowAdapterFailure(failure);
    return false;
}

bool StillTracing(int16_t item) {
    return FocusBar == &XecuteBar && XecuteBar.current == item && XecuteBar.highlightColour == COLOUR_EXECUTING;
}

// The keys that came during a trace: 'w' turns wrapping on and 'u' redraws
// the status screen, both without stopping; anything that takes the focus,
// the item or the executing colour away stops the trace. Returns true when
// the trace goes on.
bool HandleTraceKeys(int16_t item, uint8_t* pollCounter) {
    bool handled = false;
    for (int8_t key = PollKey(); key != 0; key = PollKey()) {
        if (FocusBar != &XecuteBar || XecuteBar.extended != 0) break;
        if (key == 'w') {
            bufferPool.wrapEnabled = 1;
        } else if (key != 'u') {
            break;
        }
        ++*pollCounter;
        XecuteBar.current = item;
        XecuteBar.highlightColour = COLOUR_EXECUTING;
        // The trace has used the key: Wrap must not run again afterwards
        // and turn wrapping back off.
        DispatchPending = false;
        handled = true;
    }
    if (!StillTracing(item)) return false;
    if (handled) DrawStatusScreen();
    return true;
}

void RunTraceLoop() {
    int16_t item = XecuteBar.current;
    uint8_t pollCounter = 0;
    uint16_t idlePasses = 0;
    uint16_t batches = 0;
    auto lastRedraw = std::chrono::steady_clock::now();
    bool noticeShown = SourceNotice()[0] != '\0';
    for (;;) {
        uint32_t moved = 0;
        switch (StepTrace(UINT32_MAX, &moved)) {
        case TraceStep::Took: {
            idlePasses = 0;
            if (++batches % kBatchesPerClockRead != 0) continue;
            auto now = std::chrono::steady_clock::now();
            if (now - lastRedraw >= kBusyRedrawInterval) {
                // A source that never lets the ring stay empty (a file at
                // top speed) still lets a key stop the trace.
                if (!HandleTraceKeys(item, &pollCounter)) return;
                DrawStatusScreen();
                lastRedraw = now;
            }
            continue;
        }
        case TraceStep::Again: continue;
        case TraceStep::Idle: break;
        case TraceStep::PoolFull:
        case TraceStep::EndTrigger:
        case TraceStep::SourceEnded: return;
        }
        ++pollCounter;
        // Once the segment has been quiet for the redraw's passes the loop
        // waits longer and looks at the keys at every pass: a frame rings
        // the doorbell whatever the wait, a key is seen as soon as before,
        // and a quiet trace costs next to nothing.
        bool quiet = idlePasses == kRedrawAfterIdlePasses;
        if (quiet || pollCounter % kKeyCheckPasses == 0) {
            if (!HandleTraceKeys(item, &pollCounter)) return;
            if (!quiet) continue;
        }
        // A notice that comes while the source is quiet (a stream's end)
        // is shown without waiting for a key.
        bool noticeNew = !noticeShown && SourceNotice()[0] != '\0';
        if (!quiet) ++idlePasses;
        if ((!quiet && idlePasses == kRedrawAfterIdlePasses) || noticeNew) {
            noticeShown = SourceNotice()[0] != '\0';
            DrawStatusScreen();
            lastRedraw = std::chrono::steady_clock::now();
        }
        WaitForFrame(quiet ? kQuietWaitNanoseconds : kIdleWaitNanoseconds);
    }
}

void StopTrace() {
    AdapterFailure failure{};
    bool closed = CloseTrace(&failure, nullptr);
    // Frames their source stamped are shown with the date they were seen.
    if (stampedPoolDate.known) CaptureDate = stampedPoolDate.date;
    if (FocusBar != &XecuteBar) XecuteBar.current = kNoItem;
    XecuteBar.highlightColour = COLOUR_TEXT;
    traceState = TRACE_IDLE;
    DrawStatusScreen();
    if (!closed) ShowAdapterFailure(failure);
    else if (DeliveryFailed()) ShowAdapterFailure(DeliveryFailure());
}
}  // namespace

void TraceCommand() {
    if (!StartTrace()) return;
    traceState = TRACE_ACTIVE;
    DrawStatusScreen();
    RunTraceLoop();
    StopTrace();
}
