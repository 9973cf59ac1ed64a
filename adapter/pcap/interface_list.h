// The interfaces libpcap can capture on: the check of a name given with -i
// and the list that -D prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Room for a source's one-line message (a path, libpcap's text).
constexpr size_t SOURCE_MESSAGE_SIZE = 1024;

struct CaptureInterface {
    bool found;
    bool hasAddress;
    uint8_t address[6];  // the station address, when the system gave one
};

// Looks `name` up among the interfaces; false with a message when the
// system could not list them. `found` says whether it is one of them.
bool FindCaptureInterface(const char* name, CaptureInterface* result, char* message, size_t size);

// Writes one line per interface, its name and its description; false with
// a message when the system could not list them.
bool ListCaptureInterfaces(std::FILE* out, char* message, size_t size);
