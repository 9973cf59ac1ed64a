/*
 * Ends the program in a fixed order: the screen is given back, stdout flushed, temporaries
 * removed, the added hooks run in the order they were added, then platformExitHook, then
 * std::exit.
 */
#include "platform/exit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/temporaries.h"

void (*platformExitHook)(int status) = nullptr;

namespace {
constexpr int kMostExitHooks = 8;
void (*exitHooks[kMostExitHooks])() = {};
int exitHookCount = 0;

// A hook that ends the program itself must not run the hooks again.
void RunExitHooks() {
    int count = exitHookCount;
    exitHookCount = 0;
    for (int i = 0; i < count; ++i) exitHooks[i]();
}
}  // namespace

void PlatformAddExitHook(void (*hook)()) {
    // A hook added twice still runs once.
    for (int i = 0; i < exitHookCount; ++i)
        if (exitHooks[i] == hook) return;
    if (exitHookCount < kMostExitHooks) exitHooks[exitHookCount++] = hook;
}

void PlatformExit(int status) {
    ConClose();
    std::fflush(stdout);
    PlatformRemoveTemporaries();
    RunExitHooks();
    if (platformExitHook) platformExitHook(status);
    std::exit(status);
}

void PlatformFatal(const char* message, int status) {
    // Closed first so that the message reaches the restored terminal; PlatformExit's second
    // ConClose does nothing.
    ConClose();
    ConWriteStandardOutput(message);
    PlatformExit(status);
}
