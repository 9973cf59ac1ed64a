// The thread a libpcap source delivers from, and the prompt stop of it: a
// trace's stop returns only once the thread has ended, so nothing is
// delivered after it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct SourceThread {
    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stopping{false};
    int wakeFd = -1;  // becomes readable when a stop is asked, for poll()
};

// Starts `body` on its own thread, which stays, once the body is over, until
// the stop; false when the thread or its wake-up descriptor could not be
// had.
bool StartSourceThread(SourceThread& thread, void (*body)());

// Asks the body to end and waits until it has. Must not be called with the
// interrupt gate held: the body may be waiting for it to deliver a frame.
void StopSourceThread(SourceThread& thread);

bool StopRequested(const SourceThread& thread);

// Waits until `deadline` or a stop, whichever is first: false on a stop.
bool WaitUnlessStopped(SourceThread& thread, std::chrono::steady_clock::time_point deadline);
