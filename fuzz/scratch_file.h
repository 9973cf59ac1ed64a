// The file a fuzz target hands to a reader that opens by name: one
// directory per process, made at the first call in $TMPDIR (or /tmp) and
// removed when the process ends normally; each input is written over the
// last one, once.
#pragma once

#include <cstddef>
#include <cstdint>

// The path of `name` in the scratch directory, holding exactly the bytes
// given. Stops the run when the file cannot be written: nothing the target
// does afterwards would mean anything.
const char* WriteScratchFile(const char* name, const uint8_t* data, size_t size);
