// A receive side of the tests' own behind the adapter boundary: its upcall
// copies each frame through the source's CopyReceived and keeps it, and it
// has a ring of a capacity the test sets, which the test empties.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct ReceivedFrame {
    uint16_t length;
    uint16_t accumulator;
    uint8_t flag;
    uint16_t copyStatus;
    bool wroteBeyondCount;       // the copy touched bytes past what was asked
    std::vector<uint8_t> bytes;  // what the copy wrote
    std::chrono::steady_clock::time_point at;
};

// How the upcall calls CopyReceived.
enum class CopyMode {
    WholeFrame,        // count = length
    Prefix32,          // count = min(length, 32), as a 32-byte frame size would
    Discard,           // count 0 with the discard flag
    ZeroWithoutFlag,   // count 0 without it: a bad copy
};

// Forgets every frame and loss; the ring holds `ringCapacity` frames the
// test has not taken (0: without limit).
void ResetReceiver(size_t ringCapacity = 0, CopyMode mode = CopyMode::WholeFrame);
// Also fills receiveSide with this receiver's calls.
void InstallReceiver();

void TestUpcall(uint16_t accumulator, uint16_t length, uint8_t flag);

// Everything received so far, with the gate held while it is read.
std::vector<ReceivedFrame> ReceivedFrames();
uint32_t FramesLost();
// True if the upcall ever ran while the ring had no room.
bool UpcallIntoFullRing();

// Takes up to `count` frames out of the ring, making room.
void TakeFromRing(size_t count);
size_t FramesInRing();

// Polls until `done` is true of the frames received and the count of
// frames lost, or the time is up. It is asked with the gate held.
using ReceiverTest = std::function<bool(const std::vector<ReceivedFrame>& frames, uint32_t lost)>;
bool WaitFor(const ReceiverTest& done, std::chrono::milliseconds timeout);
bool WaitForFrames(size_t count, std::chrono::milliseconds timeout);
