// The Reset menu: clears filter tables, trigger states, the pool or all.
#pragma once

#include <cstdint>

void ResetMenuHandler(uint8_t key, uint8_t extended);
