// The interfaces libpcap can capture on: the check of what -i names and
// the list that -D prints. lens takes Ethernet frames only, so both know
// only the interfaces of an Ethernet link, numbered from 1 in the order
// the system lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Room for a source's one-line message (a path, libpcap's text).
constexpr size_t SOURCE_MESSAGE_SIZE = 1024;

struct CaptureInterface {
    bool found;
    bool ethernet;  // of an Ethernet link: one -i accepts
    bool byNumber;  // no interface had the name, and it was taken as a number
    bool hasAddress;
    uint8_t address[6];  // the station address, when the system gave one
    char name[256];      // the interface found, by its name
};

// Looks up what -i names: an interface of that name (its name wins, digits
// only or not), or else a number N, the N-th interface that -D lists.
// false with a message when the system could not list them; `found` says
// whether one was found.
bool FindCaptureInterface(const char* asked, CaptureInterface* result, char* message, size_t size);

// Writes one line per interface of an Ethernet link: its number, a dot,
// its name, and its description when it has one. false with a message
// when the system could not list them.
bool ListCaptureInterfaces(std::FILE* out, char* message, size_t size);
