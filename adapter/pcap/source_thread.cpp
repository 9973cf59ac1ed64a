#include "adapter/pcap/source_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace {
// A source that has given all it has (the end of a file or a stream) still
// keeps its thread until the stop: so the thread is over only once joined,
// and no end of the program finds one over and not joined. An end by a
// signal joins nothing, and ThreadSanitizer counts such a thread a leak.
void RunUntilStopped(SourceThread* thread, void (*body)()) {
    body();
    std::unique_lock<std::mutex> lock(thread->mutex);
    thread->wake.wait(lock, [thread] { return thread->stopping.load(); });
}
}  // namespace

bool StartSourceThread(SourceThread& thread, void (*body)()) {
    StopSourceThread(thread);
    thread.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (thread.wakeFd < 0) return false;
    thread.stopping.store(false);
    try {
        thread.worker = std::thread(RunUntilStopped, &thread, body);
    } catch (const std::system_error&) {
        close(thread.wakeFd);
        thread.wakeFd = -1;
        return false;
    }
    return true;
}

void StopSourceThread(SourceThread& thread) {
    if (!thread.worker.joinable()) return;
    {
        // Without the lock, a waiter between its check and its sleep could miss the notify.
        std::lock_guard<std::mutex> lock(thread.mutex);
        thread.stopping.store(true);
    }
    thread.wake.notify_all();
    uint64_t one = 1;
    ssize_t written = write(thread.wakeFd, &one, sizeof one);
    (void)written;  // the counter cannot overflow from one write
    thread.worker.join();
    // Only after the join, as the body may still poll this descriptor.
    close(thread.wakeFd);
    thread.wakeFd = -1;
}

bool StopRequested(const SourceThread& thread) { return thread.stopping.load(); }

bool WaitUnlessStopped(SourceThread& thread, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(thread.mutex);
    // True once the deadline passes, at once if already past; false on a stop, even one made
    // before the wait.
    return !thread.wake.wait_until(lock, deadline, [&thread] { return thread.stopping.load(); });
}
