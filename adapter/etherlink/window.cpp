// What the driver's parts share: the window's words, the control register,
// channel attention, the bounded wait, the failure text.
#include <cstdio>
#include <cstring>

#include "adapter/etherlink/driver_state.h"
#include "platform/machine/io_ports.h"
#include "platform/machine/machine.h"

Driver driver = {};
thread_local bool onAdapterInterrupt = false;
bool etherlinkNoticesToStandardError = true;

namespace {
// A word of the window at a driver offset, or nullptr outside it (or when
// nothing answers at the window).
uint8_t* WindowBytes(uint16_t offset, uint16_t length) {
    if (driver.window == nullptr || offset < kWindowOffset) return nullptr;
    if (static_cast<uint32_t>(offset - kWindowOffset) + length > kWindowSize) return nullptr;
    return driver.window + (offset - kWindowOffset);
}
}  // namespace

// Memory that does not answer reads with all bits high, as the open bus.
uint16_t Peek(uint16_t offset) {
    const uint8_t* p = WindowBytes(offset, 2);
    return p != nullptr ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0xFFFF;
}

void Poke(uint16_t offset, uint16_t value) {
    uint8_t* p = WindowBytes(offset, 2);
    if (p == nullptr) return;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

uint32_t Peek32(uint16_t offset) {
    return Peek(offset) | static_cast<uint32_t>(Peek(static_cast<uint16_t>(offset + 2))) << 16;
}

void Poke32(uint16_t offset, uint32_t value) {
    Poke(offset, static_cast<uint16_t>(value));
    Poke(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

void WriteControl(uint8_t value) {
    driver.control = value;
    PortOut(driver.config.controlPort, value);
}

// Bit 6 set and cleared again: the card turns the rising edge into the
// 82586's channel attention.
void ChannelAttention() {
    PortOut(driver.config.controlPort, static_cast<uint8_t>(driver.control | CONTROL_ATTENTION));
    PortOut(driver.config.controlPort, driver.control);
}

bool WaitFor(bool (*ready)()) {
    for (uint16_t poll = 0; poll < driver.timeoutCount; ++poll) {
        if (ready()) return true;
        MachineDelay();
    }
    return ready();
}

bool CommandWordClear() { return Peek(kScbCommand) == 0; }

bool IsRfd(uint16_t offset) {
    return offset >= kRfdFirst && offset <= kRfdLast && (offset - kRfdFirst) % kRfdSize == 0;
}

bool IsRbd(uint16_t offset) {
    return offset >= kRbdFirst && offset <= kRbdLast && (offset - kRbdFirst) % kRbdSize == 0;
}

bool IsBuffer(uint32_t address) {
    return address >= kBufferFirst && address < kBufferEnd && (address - kBufferFirst) % kBufferSize == 0;
}

uint16_t BufferOf(uint16_t rbd) {
    return static_cast<uint16_t>(kBufferFirst + (rbd - kRbdFirst) / kRbdSize * kBufferSize);
}

uint16_t Failed(uint16_t status, const char* step) {
    driver.lastStatus = status;
    std::snprintf(driver.step, sizeof driver.step, "%s", step);
    return status;
}

// The program shows nothing of the driver's diagnostics; the last one is
// kept for the tests.
void DiagnosticHook(const char* message) {
    std::snprintf(driver.diagnostic, sizeof driver.diagnostic, "%s", message);
}
