// The Files menu's command handler: Get, Put, Fetch, Store, ASCII, Dir and
// Erase by their keys.
#pragma once

#include <cstdint>

void FilesMenuHandler(uint8_t key, uint8_t extended);
