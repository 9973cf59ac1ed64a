// A capture file opened once, while the program may still read what the
// user who started it may not, and read again from its start by every
// trace through its descriptor: no later open, so no later permission
// check, and the same file even when its name is given to another.
#pragma once

#include <cstddef>
#include <cstdio>

struct KeptFile {
    int descriptor = -1;
};

// Opens `path` for reading; false with a message when it cannot. Only a
// regular file is kept: a stream cannot be read from its start again.
bool KeepFileOpen(KeptFile& kept, const char* path, char* message, size_t size);

// A stream of its own over the kept file, at its start, for one reading
// (fclose ends it and leaves the kept descriptor open); nullptr with errno
// when the file is not kept or cannot be read again.
std::FILE* ReopenKeptFile(const KeptFile& kept);

void ForgetKeptFile(KeptFile& kept);
