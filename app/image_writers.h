// Whole files written out by worker threads. The main thread makes each
// file's bytes in memory, with the code that would write the file, while
// the workers copy earlier ones into the kernel: a convert into many
// buffer-pool files spends most of its time in that copy, and the copies
// of different files run at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// Starts `workers` threads (at least one), with `areas` memory areas to
// make files in (more than the workers, so that one is being made while
// the others are written out).
void StartImageWriters(unsigned workers, unsigned areas);

// The workers a convert on this machine gets: a core of its own for the
// main thread, and at most four, past which the copies gain little.
unsigned ImageWriterCount();

// A free area of at least `size` bytes, waiting while every area is being
// written out; its number, or -1 when memory runs out.
int TakeImageArea(size_t size);
uint8_t* ImageAreaBytes(int area);
// Gives back an area taken but not handed over.
void ReturnImageArea(int area);

// Hands over an area holding a file's `size` bytes: a worker writes them
// to the open descriptor `fd` from its start, sets the file's access and
// modification times to `modified`, and closes it. `tag` names the file
// when a failure is told.
void WriteImage(int area, size_t size, int fd, time_t modified, int tag);

// true once a write has failed, so that the main thread can stop early.
bool ImageWriteFailed();

// Waits for every image handed over and stops the workers. 0, or the
// error number of the failure with the smallest tag, in *failedTag.
int StopImageWriters(int* failedTag);
