// The Config menu: the editor of each of the six filter tables, and the
// decode-mode picker.
#pragma once

#include <cstdint>

void ConfigMenuHandler(uint8_t key, uint8_t extended);
