// Capture without root: started as root, or with the capabilities to
// capture, the program opens its frame source before anything else and
// then gives up what opened it.
#pragma once

#include <cstddef>

// -Z USER: the user root becomes once the source is open; false with a
// message when there is no such user.
bool SetDropUser(const char* user);
// Back to no -Z, as before any command line.
void ForgetDropUser();

// With privileges: opens the chosen source now (the interface of -i,
// directly or on the card's wire, activated; the file of -r kept open for
// every trace's replay), then as root becomes the user of -Z, else the one
// of SUDO_UID and SUDO_GID (root named by neither stays root), and without
// root gives up every capability. Without privileges it does nothing, and
// the source opens at the first trace. False with a one-line message when
// any of it fails; the run must then end before it starts.
bool OpenSourceAndDropPrivileges(char* message, size_t size);
