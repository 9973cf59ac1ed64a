// Far memory: where the buffer pool and the receive ring live. Unlimited
// unless given a byte budget (tests, the --far-memory option); the budget
// counts the bytes asked for.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int64_t kFarHeapUnlimited = -1;

void SetFarHeapBudget(int64_t bytes);  // kFarHeapUnlimited for none
int64_t FarHeapBudget();
size_t FarHeapInUse();

// nullptr when the budget or the machine has no more.
void* FarAlloc(size_t bytes);
void FarFree(void* block, size_t bytes);
