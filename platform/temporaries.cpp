#include "platform/temporaries.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

namespace {
// Entries are never freed, only reused, so that a handler walking the
// list never meets one that is gone; an entry's name is written only
// while it is not live, and the handler reads only live ones.
struct HeldTemporary {
    std::atomic<bool> live{false};
    char path[PATH_MAX];
    HeldTemporary* next = nullptr;
};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<HeldTemporary*>::is_always_lock_free);

std::atomic<HeldTemporary*> heldTemporaries{nullptr};
// Set by a handler before it removes them: another thread that makes a
// temporary while the program ends removes it itself.
std::atomic<bool> ending{false};

HeldTemporary* FreeEntry() {
    for (HeldTemporary* entry = heldTemporaries.load(); entry != nullptr; entry = entry->next)
        if (!entry->live.load()) return entry;
    auto* entry = new HeldTemporary;
    entry->next = heldTemporaries.load();
    heldTemporaries.store(entry);
    return entry;
}

extern "C" void RemoveAndEnd(int signalNumber) {
    PlatformEndWithSignal();
    _exit(128 + signalNumber);
}
}  // namespace

bool PlatformHoldTemporary(const char* path) {
    size_t length = std::strlen(path);
    if (length >= PATH_MAX) return false;
    HeldTemporary* entry = FreeEntry();
    std::memcpy(entry->path, path, length + 1);
    entry->live.store(true);
    return true;
}

void PlatformReleaseTemporary(const char* path) {
    for (HeldTemporary* entry = heldTemporaries.load(); entry != nullptr; entry = entry->next) {
        if (entry->live.load() && std::strcmp(entry->path, path) == 0) {
            entry->live.store(false);
            return;
        }
    }
}

bool PlatformTemporaryMayStay(const char* path) {
    if (!ending.load()) return true;
    unlink(path);
    PlatformReleaseTemporary(path);
    return false;
}

void PlatformEndWithSignal() {
    ending.store(true);
    PlatformRemoveTemporaries();
}

void PlatformRemoveTemporaries() {
    for (HeldTemporary* entry = heldTemporaries.load(); entry != nullptr; entry = entry->next) {
        if (!entry->live.load()) continue;
        unlink(entry->path);
        entry->live.store(false);
    }
}

// A signal the program was started with ignored stays ignored: nohup's
// SIGHUP, or a background job's SIGINT, must not end it.
void PlatformEndOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigfillset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

void PlatformBlockEndingSignals(sigset_t* before) {
    sigset_t endingSignals;
    sigemptyset(&endingSignals);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&endingSignals, signalNumber);
    pthread_sigmask(SIG_BLOCK, &endingSignals, before);
}

void PlatformRestoreSignals(const sigset_t* before) { pthread_sigmask(SIG_SETMASK, before, nullptr); }
