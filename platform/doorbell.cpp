/*
 * Lets a consumer sleep on a futex until a producer rings or the time runs out. The ring counter
 * is read before the wait is announced, so a ring in between changes it and the futex call returns
 * at once instead of sleeping through it.
 */
#include "platform/doorbell.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace {
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

long Futex(std::atomic<uint32_t>* word, int operation, uint32_t value, const timespec* timeout) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), operation, value, timeout, nullptr, 0);
}
}  // namespace

void DoorbellWait(Doorbell* bell, long nanoseconds, bool (*stillIdle)()) {
    uint32_t seen = bell->rings.load(std::memory_order_acquire);
    bell->waiting.store(true, std::memory_order_seq_cst);
    if (stillIdle()) {
        // The seconds are fixed at 0, so nanoseconds must stay below 1,000,000,000.
        timespec timeout{0, nanoseconds};
        Futex(&bell->rings, FUTEX_WAIT_PRIVATE, seen, &timeout);
    }
    bell->waiting.store(false, std::memory_order_relaxed);
}

void DoorbellRing(Doorbell* bell) {
    if (!bell->waiting.load(std::memory_order_seq_cst)) return;
    bell->rings.fetch_add(1, std::memory_order_release);
    Futex(&bell->rings, FUTEX_WAKE_PRIVATE, 1, nullptr);
}
