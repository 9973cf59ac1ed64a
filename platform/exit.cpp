#include "platform/exit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

void (*platformExitHook)(int status) = nullptr;

void PlatformExit(int status) {
    ConClose();
    std::fflush(stdout);
    if (platformExitHook) platformExitHook(status);
    std::exit(status);
}

void PlatformFatal(const char* message, int status) {
    ConClose();
    ConWriteStandardOutput(message);
    PlatformExit(status);
}
