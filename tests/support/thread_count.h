// The threads of the test's own process, as the kernel lists them: a
// thread that is over is gone from the list even before it is joined.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

inline size_t ThreadCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Whether the count comes down to `count` within the time given.
inline bool ThreadCountFallsTo(size_t count, std::chrono::milliseconds within) {
    auto deadline = std::chrono::steady_clock::now() + within;
    while (ThreadCount() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
