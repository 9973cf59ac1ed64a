// Ending the program. Every way out goes through here, so that the terminal
// is restored first.
#pragma once

// Restores the terminal (ConClose) and ends the program with this status.
[[noreturn]] void PlatformExit(int status);

// Restores the terminal, prints the message on standard output and ends the
// program with this status: the stops that leave no way on.
[[noreturn]] void PlatformFatal(const char* message, int status);

// What PlatformExit finally calls after the terminal is restored; std::exit
// by default. Tests replace it with a function that ends their run of the
// program instead of the test process (it must not return).
extern void (*platformExitHook)(int status);
