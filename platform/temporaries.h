// The files a write has made beside its target and not yet put in place.
// A signal from outside ends the program without the code that would
// remove them; so every such file is held here, where the signal's handler
// (and PlatformExit) can remove it with async-signal-safe calls alone.
#pragma once

#include <csignal>

// Holds a temporary from its creation until it is renamed or removed;
// false when the name is too long to hold (the file is then not made).
// Called from one thread at a time; the handler may run on any.
bool PlatformHoldTemporary(const char* path);
// Called once a held temporary exists: false (it is then removed) when
// the program is ending by a signal, which another thread may be handling
// while this one made it.
bool PlatformTemporaryMayStay(const char* path);
// The temporary is in place or gone: no longer to be removed.
void PlatformReleaseTemporary(const char* path);
// A signal's handler is ending the program: the held temporaries are
// removed, and those made from now on do not stay. Async-signal-safe.
void PlatformEndWithSignal();
// Removes every held temporary. Async-signal-safe.
void PlatformRemoveTemporaries();

// For the commands without the screen: SIGINT, SIGTERM and SIGHUP remove
// the held temporaries and end the program with status 128 + the signal;
// one that was ignored when the program started stays ignored.
// A command that catches one of them itself installs its own handler after.
void PlatformEndOnSignals();

// Threads started between these two calls take none of those signals, so
// that a handler always runs on the thread that holds and releases the
// temporaries, never beside it while it reuses an entry.
void PlatformBlockEndingSignals(sigset_t* before);
void PlatformRestoreSignals(const sigset_t* before);
