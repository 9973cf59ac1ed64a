// A program that makes the fault its argument names, for the tests of the
// sanitizer watch: a sanitized build reports it and ends, a plain one runs
// through it. Not part of lens.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
int shared;

// One byte past the block; the index comes from the command line, so that
// no compiler sees the overrun.
int HeapOverflow(int past) {
    char* block = new char[4];
    std::memset(block, 0, 4);
    volatile char* at = block;
    int value = at[past];
    delete[] block;
    return value;
}

int SignedOverflow(int plus) {
    volatile int largest = INT_MAX;
    return largest + plus > 0 ? 0 : 1;
}

// Two threads count in the same int without a lock.
int Race() {
    auto count = [] {
        for (int i = 0; i < 100000; ++i) shared = shared + 1;
    };
    std::thread first(count), second(count);
    first.join();
    second.join();
    return shared > 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    const char* fault = argc > 1 ? argv[1] : "";
    if (std::strcmp(fault, "heap-overflow") == 0) HeapOverflow(argc + 2);
    else if (std::strcmp(fault, "signed-overflow") == 0) SignedOverflow(argc - 1);
    else if (std::strcmp(fault, "race") == 0) Race();
    else if (*fault != '\0') {
        std::fprintf(stderr, "usage: sanitizer_fault [heap-overflow|signed-overflow|race]\n");
        return 2;
    }
    return 0;
}
