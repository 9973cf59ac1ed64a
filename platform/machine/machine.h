// The emulated Micro Channel machine that the card's driver runs on: a
// stand-in for hardware this computer does not have. The driver reaches it
// only as it would reach the real machine: I/O ports (io_ports.h), the slot
// configuration registers (pos.h), the BIOS's configuration service
// (bios.h), the interrupt controllers (pic.h), the vector table
// (vectors.h) and the memory its card maps (memory.h).
#pragma once

#include <cstdint>

// Power-on: every device to its reset state, the vector table to its
// defaults, no card in any slot, the configuration service answering with
// model byte 0xFC.
void PowerOnMachine();

// The short pause a driver makes between two polls of its hardware (about
// a microsecond, the time of an I/O cycle on the bus).
void MachineDelay();
