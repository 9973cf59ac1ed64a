// Filter-set files: the six filter tables byte for byte, 3120 bytes, in
// the order trace, appear, start, end, highlight, locate. Screen-free.
#pragma once

#include <cstddef>

#include "files/data_file.h"

constexpr size_t kFilterSetSize = 3120;

// Writes the six tables; false after a write error.
bool WriteFilterSet(DataFile* file);
// Reads into the six tables in order, each as far as the file's bytes
// reach; the bytes beyond 3120 are not read. Every table is noted as
// changed. Returns the bytes read; `failed` tells of a read error.
size_t ReadFilterSet(DataFile* file);
