// The virtual console: the console's cells and a queue of key bytes, with no
// terminal behind it. Screen tests drive the whole program through it.
#pragma once

#include <cstdint>
#include <string>

// Queue key bytes exactly as the program will read them.
void VirtualPushBytes(const std::string& bytes);
// Queue an extended key: 0 and its scan code.
void VirtualPushExtended(uint8_t scan);
void VirtualClearKeys();
size_t VirtualKeysLeft();

// Called when the program waits for a key and the queue is empty: the end of
// a key script. Tests set it to queue more keys or to end their run of the
// program; when the queue is still empty afterwards the program ends through
// PlatformExit with status 3.
extern void (*virtualKeysExhausted)();

// Called when the program tests for a key and none is queued (a long
// command polling the keyboard); tests use it to take a turn while the
// command runs. Nothing by default.
extern void (*virtualIdleHook)();

// Pretend the display is monochrome.
extern bool virtualMonochrome;

// Everything the program wrote to standard output while the virtual console
// was selected.
extern std::string virtualStandardOutput;
// Times the bell sounded.
extern unsigned virtualBells;

// Screen contents for tests: the characters of a row (1-based), columns
// first..last inclusive, and the attribute of one cell.
std::string VirtualRowText(int row, int first = 1, int last = 80);
uint8_t VirtualAttribute(int row, int column);
