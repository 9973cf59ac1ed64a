/*
 * Wraps malloc with a running byte count: with a budget of 1000 and 900 in use, a request for 101
 * fails.
 */
#include "platform/far_heap.h"

#include <cstdlib>

namespace {
int64_t budget = kFarHeapUnlimited;
size_t inUse = 0;
}  // namespace

void SetFarHeapBudget(int64_t bytes) { budget = bytes; }
int64_t FarHeapBudget() { return budget; }
size_t FarHeapInUse() { return inUse; }

void* FarAlloc(size_t bytes) {
    if (budget != kFarHeapUnlimited && static_cast<int64_t>(inUse + bytes) > budget) return nullptr;
    void* block = std::malloc(bytes);
    if (block != nullptr) inUse += bytes;
    return block;
}

void FarFree(void* block, size_t bytes) {
    if (block == nullptr) return;
    std::free(block);
    // Must be the size given to FarAlloc, or the count drifts.
    inUse -= bytes;
}
