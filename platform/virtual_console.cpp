/*
 * Feeds the program from a queue of key bytes in memory and lets callers read back what it put on
 * the screen. VirtualPushBytes and VirtualPushExtended append to the queue; VirtualReadKey and
 * VirtualKeyWaiting, reached through the driver table, serve from it and give a hook the chance to
 * refill it when it is empty. The drawing callbacks do nothing, because VirtualRowText and
 * VirtualAttribute read the cells in consoleState directly.
 */
#include "platform/virtual_console.h"

#include <deque>

#include "platform/console.h"
#include "platform/exit.h"

void (*virtualKeysExhausted)() = nullptr;
void (*virtualIdleHook)() = nullptr;
bool virtualMonochrome = false;
unsigned virtualBells = 0;
std::string virtualStandardOutput;

namespace {
std::deque<uint8_t> keyQueue;

void VirtualOpen() {}
void VirtualClose() {}
bool VirtualIsMonochrome() { return virtualMonochrome; }
void VirtualCellsChanged(int, int, int) {}
void VirtualCursorChanged() {}
void VirtualFlush() {}

int VirtualReadKey() {
    if (keyQueue.empty() && virtualKeysExhausted) virtualKeysExhausted();
    // Tested a second time because the hook above may have queued keys; without this exit, front()
    // would run on an empty deque.
    if (keyQueue.empty()) PlatformExit(3);
    uint8_t byte = keyQueue.front();
    keyQueue.pop_front();
    return byte;  // the queue already holds 0 and the scan code as two bytes
}

bool VirtualKeyWaiting() {
    if (keyQueue.empty() && virtualIdleHook) virtualIdleHook();
    return !keyQueue.empty();
}

void VirtualWriteStandardOutput(const char* text) { virtualStandardOutput += text; }

bool VirtualUsable(char*, size_t) { return true; }
}  // namespace

const ConsoleDriver virtualConsoleDriver = {
    "virtual",           VirtualOpen,          VirtualClose,      VirtualIsMonochrome,
    VirtualCellsChanged, VirtualCursorChanged, VirtualFlush,      VirtualReadKey,
    VirtualKeyWaiting,   VirtualWriteStandardOutput, VirtualUsable,
    [] { ++virtualBells; },
};

void VirtualPushBytes(const std::string& bytes) {
    for (char c : bytes) keyQueue.push_back(static_cast<uint8_t>(c));
}

void VirtualPushExtended(uint8_t scan) {
    // Two entries, so one extended key adds 2 to VirtualKeysLeft and takes two reads.
    keyQueue.push_back(0);
    keyQueue.push_back(scan);
}

void VirtualClearKeys() { keyQueue.clear(); }
size_t VirtualKeysLeft() { return keyQueue.size(); }

std::string VirtualRowText(int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column)
        text += static_cast<char>(consoleState.cells[row - 1][column - 1].character);
    return text;
}

uint8_t VirtualAttribute(int row, int column) {
    return consoleState.cells[row - 1][column - 1].attribute;
}
