// The emulated Micro Channel machine that the card's driver runs on: a
// stand-in for hardware this computer does not have. The driver reaches it
// only as it would reach the real machine: I/O ports (io_ports.h), the slot
// configuration registers (pos.h), the BIOS's configuration service
// (bios.h), the interrupt controllers (pic.h), the vector table
// (vectors.h) and the memory its card maps (memory.h).
#pragma once

#include <cstdint>

#include "platform/machine/wire.h"

// Power-on: every device to its reset state, the vector table to its
// defaults, no card in any slot, the configuration service answering with
// model byte 0xFC.
void PowerOnMachine();

// The short pause a driver makes between two polls of its hardware (about
// a microsecond, the time of an I/O cycle on the bus).
void MachineDelay();

// The machine as the program runs it: powered on, the card in slot 0
// (POS byte 2 0xD3: enabled, IRQ 9, window at 0xD0000, I/O base 0x1300)
// with a locally administered station address, its wire carrying `feed`
// at `speed` times its pace, the fault the operator chose (card_faults.h)
// set, and the wire's thread started. Program end stops the thread.
void StartEmulatedMachine(const WireFeed* feed, double speed);
