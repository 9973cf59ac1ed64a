/*
 * Turns the answer to a prompt into an allocated pool. SetUpPool warns about the system, asks for
 * the frame size and empties the pool, then stores the sizes that the ring and the records are
 * allocated from. The ring comes first, and the records follow up to the target count.
 * farMemoryAvailable is only read here, so it must have been measured before.
 */
#include "capture/pool_setup.h"

#include "capture/buffer_pool.h"
#include "capture/rx_ring.h"
#include "capture/status_screen.h"
#include "platform/exit.h"
#include "platform/far_heap.h"
#include "platform/os.h"
#include "shell/line_input.h"
#include "shell/menu_engine.h"
#include "shell/screen.h"
#include "shell/title_line.h"

namespace {
constexpr uint8_t SCAN_F3 = 61;
constexpr int kOutOfMemoryStatus = 1;

void Warn(const char* text) {
    SetColour(COLOUR_WARNING);
    ClearLine(kTopBarRow);
    WriteText(text);
    ReadWholeKey();
}

void WarnAboutTheSystem() {
    // OS/2 reports version 10 or higher to DOS programs. Either warning only waits for a key, and
    // start-up then goes on.
    if (osVersion.major >= 10)
        Warn("  **** Warning : cannot trace in OS/2 DOS ***** (Any key to continue)");
    else if (osVersion.major < 3)
        Warn("  **** Warning : DOS version not supported **** (Any key to continue)");
}

// Asks until an answer comes. Esc or F3 go to the quit prompt; declining
// to quit asks again, because the program cannot go on without a pool.
uint16_t AskFrameSize() {
    for (;;) {
        DrawTitleLine();
        SetColour(COLOUR_HEADER);
        ClearLine(kTopBarRow);
        WriteText("  Specify Frame Size (Esc, F3 to Exit,\x11\xC4\xC4\xD9 for default) : ");
        SetCursorVisible(true);
        int16_t result = LineInput("");
        SetCursorVisible(false);
        if (result == 0) return FrameSizeFromAnswer(InputBuffer);
        LeaveMenu(SCAN_F3);
    }
}

[[noreturn]] void OutOfMemory() { PlatformFatal("\nRan Out of MEMORY\n", kOutOfMemoryStatus); }

void ShowProgressStart() {
    RedrawMenus();
    DrawStatusScreen();
    SetColour(COLOUR_HEADER);
    GotoRowColumn(kTitleRow, 2);
    ShowCentred("Allocating Storage Buffers");
}

// A key stops the allocation only once a record is counted, so the pool is
// never empty; the buffer obtained when it stops is given back.
void AllocateRecords(uint16_t target) {
    uint16_t recordSize = bufferPool.recordSize;
    // About seven eighths of the target, each shift rounding down: 10000 gives 5000 + 2500 + 1250
    // = 8750. Past it the screen is redrawn every 8 records instead of every 256.
    uint16_t threshold = static_cast<uint16_t>((target >> 1) + (target >> 2) + (target >> 3));
    bufferPool.allocatedCount = 0;
    while (bufferPool.allocatedCount < target) {
        void* buffer = FarAlloc(recordSize);
        if (buffer == nullptr) OutOfMemory();
        uint16_t count = bufferPool.allocatedCount;
        FrameTable[count] = static_cast<FrameRecord*>(buffer);
        if (count % 8 == 0) {
            // Keys are looked at on every eighth record only, so the earliest stop leaves 8
            // records, in slots 0 to 7.
            if (count != 0 && PollKey() != 0) {
                FarFree(buffer, recordSize);
                FrameTable[count] = nullptr;
                return;
            }
            if (count > threshold || (count != 0 && count % 256 == 0)) DrawStatusScreen();
        }
        bufferPool.allocatedCount = static_cast<uint16_t>(count + 1);
    }
}
}  // namespace

void SetUpPool() {
    WarnAboutTheSystem();
    uint16_t frameSize = AskFrameSize();
    SetColour(COLOUR_HEADER);
    ClearWorkArea(0);
    SetColour(COLOUR_FRAME);
    WorkFrame();
    Bufclear();
    bufferPool.frameSize = frameSize;
    bufferPool.recordSize = static_cast<uint16_t>(frameSize + kRecordHeaderSize);
    // Measuring blocks still held would occupy both the frame table and the memory the records
    // need; farMemoryAvailable survives their release.
    ReleaseMeasuringBlocks();
    ShowProgressStart();
    uint16_t target = PoolTargetCount(bufferPool.farMemoryAvailable, bufferPool.recordSize);
    if (!InitRing(bufferPool.recordSize)) OutOfMemory();
    AllocateRecords(target);
    DrawStatusScreen();
}
