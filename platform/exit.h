// Ending the program. Every way out goes through here, so that the terminal
// is restored first.
#pragma once

// Restores the terminal (ConClose), removes the temporaries of a write
// under way (temporaries.h), runs the exit hooks and ends the program
// with this status.
[[noreturn]] void PlatformExit(int status);

// Restores the terminal, prints the message on standard output and ends the
// program with this status: the stops that leave no way on.
[[noreturn]] void PlatformFatal(const char* message, int status);

// Work that every way out through PlatformExit must do before the program
// ends: a frame source stops and joins its delivery thread here, since a
// std::thread still joinable when the program's statics are destroyed
// aborts the program (status 134). The hooks run once,
// in the order they were added, after the terminal is restored; adding one
// that is already there does nothing. Signals from outside end the program
// without them (a signal handler cannot wait for a thread), which is safe:
// _exit runs no destructor that could meet a running thread.
void PlatformAddExitHook(void (*hook)());

// What PlatformExit finally calls after the terminal is restored; std::exit
// by default. Tests replace it with a function that ends their run of the
// program instead of the test process (it must not return).
extern void (*platformExitHook)(int status);
