// The emulated machine's interrupt vector table: 256 entries, each the
// routine the processor runs for that interrupt number. A handler runs with
// the interrupt gate held, as the processor enters it with interrupts off.
// Entries nothing has hooked hold a default handler that only sends the
// end of interrupt its controller needs, so a stray request never blocks
// its line.
#pragma once

#include <cstdint>

using InterruptHandler = void (*)(uint8_t vector);

constexpr int kVectorCount = 256;

InterruptHandler GetVector(uint8_t vector);
void SetVector(uint8_t vector, InterruptHandler handler);

// The default handler of `vector`, what an unhooked entry holds.
InterruptHandler DefaultVector(uint8_t vector);
// Every entry back to its default.
void ResetVectors();
