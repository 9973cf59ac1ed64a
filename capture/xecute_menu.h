// The Xecute menu: "  Trace     Wrap      Update    Bufclear".
#pragma once

#include <cstdint>

void XecuteMenuHandler(uint8_t key, uint8_t extended);
