// Frames from a live interface through libpcap, behind the adapter
// boundary. The interface is opened (promiscuous, immediate delivery) at
// the first trace and kept open; each later trace restarts delivery on it.
// Frames the kernel had to drop are told to the receive side as lost.
#pragma once

#include <cstddef>

#include "adapter/adapter.h"

extern const AdapterDriver liveCaptureDriver;

// Chooses the interface the live source captures on, by its name or its
// number in the list of -D; false with a message when the system has no
// such interface, or it is not of an Ethernet link. Nothing is opened
// yet, so this needs no permission to capture.
bool SelectLiveInterface(const char* asked, char* message, size_t size);
// The name of the interface chosen; empty before one is.
const char* SelectedLiveInterface();

// Opens the chosen interface now, for the whole run, as the traces use it
// (promiscuous, keeping the largest frame size), while the program still
// holds the privileges to capture; false with a message when it cannot.
// Later traces use this handle and open another only when it is gone.
bool ActivateLiveInterfaceNow(char* message, size_t size);
