// The emulated machine's two 8259 interrupt controllers: master at ports
// 0x20/0x21 (IRQ 0..7, vectors 0x08..0x0F), slave at 0xA0/0xA1 (IRQ 8..15,
// vectors 0x70..0x77), cascaded on the master's line 2. Each has its mask
// register (the odd port), its request and in-service registers, and takes
// the non-specific end of interrupt (0x20 to the even port).
//
// Lines are level-sensitive: a device holds its line high while it wants
// service. A high line is latched as a request; the processor takes the
// highest unmasked request that no in-service line blocks, marks it in
// service, clears the request and runs its vector with the interrupt gate
// held. A line still high after the end of interrupt requests again.
#pragma once

#include <cstdint>

// Every register to its power-on state: all lines masked, nothing pending.
void ResetPics();

// A device's line, called with the interrupt gate held.
void SetIrqLine(uint8_t irq, bool high);

// Called whenever a request becomes deliverable, with the interrupt gate
// held: the thread that plays the processor's interrupt input waits for it.
extern void (*interruptRequested)();

// True while an unmasked request waits to be taken (gate held).
bool InterruptWaiting();

// The processor taking interrupts: runs every deliverable request's
// vector, one at a time and never nested, until none is left, or until
// `stop` (asked between handlers) says the thread must see to something
// else: a line that asks again after every end of interrupt would
// otherwise keep it here for ever. Called without the gate, which it
// takes around each handler.
void TakeInterrupts(bool (*stop)() = nullptr);
