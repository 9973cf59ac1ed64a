// Whole files moved between memory and disk by worker threads. A convert
// of many buffer-pool files spends most of its time in the kernel copying
// their bytes; the workers do that copying, for several files at once,
// while the main thread makes the next file in memory with the code that
// would write it, or reads the last one read ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// Starts `workers` threads (at least one), with `areas` memory areas
// (more than the workers, so that one is in the main thread's hands while
// the others are with the workers).
void StartFileImages(unsigned workers, unsigned areas);

// The workers a convert gets: of the processors it may run on, one for
// the main thread, and at most four, past which the copies gain little.
unsigned FileImageWorkerCount();

// A free area of at least `size` bytes, waiting while none is free; its
// number, or -1 when memory runs out.
int TakeImageArea(size_t size);
// The same without waiting: -1 also when no area is free.
int TryTakeImageArea(size_t size);
uint8_t* ImageAreaBytes(int area);
// Gives back an area taken, whatever it holds.
void ReturnImageArea(int area);

// Hands over an area holding a file's `size` bytes: a worker writes them
// to the open descriptor `fd` from its start, sets the file's access and
// modification times to `modified`, and closes it; the area is then free.
// `tag` names the file when a failure is told.
void WriteImage(int area, size_t size, int fd, time_t modified, int tag);
// true once a write has failed, so that the main thread can stop early.
bool ImageWriteFailed();

// Hands over an area to be filled by a worker with up to `size` bytes of
// the open descriptor `fd`, which it then closes; the area stays the main
// thread's, to be given back once used.
void ReadImage(int area, size_t size, int fd);
// Waits for the read into `area`: 0 with the bytes read in *got, or the
// error number of the read that failed.
int WaitImageRead(int area, size_t* got);

// Waits for every write handed over and stops the workers. 0, or the
// error number of the failed write with the smallest tag, in *failedTag.
int StopFileImages(int* failedTag);
