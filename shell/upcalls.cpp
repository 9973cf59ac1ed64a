/*
 * Fills the table with functions that do nothing instead of null pointers, so the shell can call a
 * slot before start-up sets it.
 */
#include "shell/upcalls.h"

namespace {
void Nothing() {}
void NothingWithKey(uint8_t) {}
bool No() { return false; }
uint16_t NoLine() { return 0; }
int16_t NoTopic(const char*) { return 1; }
int16_t NoFiles(const char*, int16_t) { return -1; }

constexpr ShellUpcalls kEmptySlots = {Nothing, Nothing, Nothing, NothingWithKey, No, NoLine, NoTopic, NoFiles};
}  // namespace

ShellUpcalls shellUpcalls = kEmptySlots;

void ClearShellUpcalls() { shellUpcalls = kEmptySlots; }
