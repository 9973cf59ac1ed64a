// The emulated machine's BIOS: the one service a driver asks of it here,
// the return-system-configuration call, whose table carries the model byte
// (0xF8 is the Micro Channel model that needs the longer waits).
#pragma once

#include <cstdint>

// False when the machine has no configuration service (a machine without
// slot configuration); otherwise the model byte of its table.
bool BiosSystemConfiguration(uint8_t* modelByte);

// What the machine answers: tests and start-up set it.
void SetBiosModel(bool serviceAnswers, uint8_t modelByte);
