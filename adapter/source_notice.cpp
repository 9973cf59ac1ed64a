#include "adapter/source_notice.h"

#include <atomic>
#include <cstdio>

namespace {
// Written once by the delivery thread and published by the flag, so that
// the main program reads it whole without taking the gate.
char noticeText[256];
std::atomic<bool> noticeSet{false};
}  // namespace

void SetSourceNotice(const char* text) {
    if (noticeSet.load(std::memory_order_relaxed)) return;
    std::snprintf(noticeText, sizeof noticeText, "%s", text);
    noticeSet.store(true, std::memory_order_release);
}

void ClearSourceNotice() { noticeSet.store(false, std::memory_order_release); }

const char* SourceNotice() { return noticeSet.load(std::memory_order_acquire) ? noticeText : ""; }
