#include "adapter/source_notice.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
constexpr size_t kNoticeSize = 256;

// The text is written by a source's thread and read by the program's, in
// turns under the lock: a notice cleared and set again while the screen
// draws the last one rewrites the source's text, never the copy drawn.
// Never destroyed: a source's thread may still set a notice on the way out.
struct Notice {
    std::mutex lock;
    char text[kNoticeSize] = "";  // under lock
    // Under lock as well; read without it to find "none" cheaply on every
    // idle pass of a trace.
    std::atomic<bool> set{false};
};

Notice& notice() {
    static Notice& n = *new Notice;
    return n;
}

char shown[kNoticeSize];  // the program's thread's copy
}  // namespace

void SetSourceNotice(const char* text) {
    Notice& n = notice();
    std::lock_guard<std::mutex> hold(n.lock);
    if (n.set.load(std::memory_order_relaxed)) return;
    std::snprintf(n.text, sizeof n.text, "%s", text);
    n.set.store(true, std::memory_order_release);
}

void ClearSourceNotice() {
    Notice& n = notice();
    std::lock_guard<std::mutex> hold(n.lock);
    n.set.store(false, std::memory_order_release);
}

const char* SourceNotice() {
    Notice& n = notice();
    if (!n.set.load(std::memory_order_acquire)) return "";
    std::lock_guard<std::mutex> hold(n.lock);
    if (!n.set.load(std::memory_order_relaxed)) return "";
    std::memcpy(shown, n.text, sizeof shown);
    return shown;
}
