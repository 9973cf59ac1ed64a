// The data files of the Files menu, screen-free: a file opened for reading
// only when it is an ordinary file, and a written file that replaces its
// target only once it is whole, where that can be done. The headless
// commands save through the same calls.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// A written file goes into a hidden temporary beside its target and is
// renamed over the target when the command keeps it, so a command that is
// abandoned or fails leaves the target as it was. A target that a rename
// could not replace, or could replace only by taking it from its owner or
// splitting it from its other links, is written in place instead, as a
// plain write would: not emptied before the first byte goes out, and cut
// at the end to what was written.
constexpr size_t kDataFileBuffer = 1 << 16;

struct DataFile {
    int fd = -1;
    bool writing = false;
    bool targetExisted = false;  // a written file's target was there before
    bool inPlace = false;  // written straight into the target: no temporary
    bool stream = false;   // a FIFO, pipe or device: written as it goes
    bool touched = false;  // a byte reached the descriptor
    bool failed = false;  // a read or a write failed: `error` says why
    int error = 0;        // the error number of the call that failed
    int64_t position = 0;  // read: the next byte; written: bytes gone out
    int64_t writebackFrom = 0;  // a temporary's bytes from here are not yet on their way to the disk
    char target[PATH_MAX];     // the written file's target, its links resolved
    char temporary[PATH_MAX];  // where it is written until it is kept; empty
                               // in place and for a stream
    size_t buffered = 0;  // bytes in the buffer: to be written, or read ahead
    size_t readAt = 0;    // a read file's next byte in the buffer
    // A file in memory (DataFileAttachMemory): read and written straight
    // at `position`, never past `capacity`; no descriptor, no buffer.
    uint8_t* memory = nullptr;
    size_t capacity = 0;
    // A written file that is kept gets the modification time `datedAt`
    // (seconds since the epoch), the date it holds frames of, when `dated`
    // is set; otherwise the time of its writing.
    bool dated = false;
    int64_t datedAt = 0;
    uint8_t buffer[kDataFileBuffer];
};

// Opens an existing ordinary file named in the program's form for reading,
// without blocking on a FIFO or a device. 0, or the error number.
int DataFileOpenRead(DataFile* file, const char* name);
// Starts writing a file: a target that exists must be an ordinary file the
// program may write. The temporary takes the target's mode, or the mode a
// new file would get. A link on the way is followed, but a process that
// may write what its user may not (root, capabilities) follows only its
// own user's links: another's is refused with EACCES and nothing is
// written. 0, or the error number.
int DataFileOpenWrite(DataFile* file, const char* name);
// The same for an output named on a command line, which may also be a
// FIFO, a pipe or a character device: that is written as a stream (see
// `stream`), nothing renamed, nothing taken back.
int DataFileOpenOutput(DataFile* file, const char* name);
// While `stopped` is set, DataFileOpenOutput waits for a FIFO's reader in
// a way that ends, with EINTR, once `stopped` says so (a stop noted by a
// signal handler); nullptr: the open waits as long as it takes.
void DataFileSetStreamWaitStop(bool (*stopped)());

// Writes to an open descriptor (standard output) through the same buffer;
// nothing is renamed and the descriptor stays open. End with DataFileFlush.
void DataFileAttach(DataFile* file, int fd);
// A file in memory, `capacity` bytes at `area`, instead of one on disk:
// the bytes a file gets, made by the same code, for another thread to
// write out (DataFileMemorySize tells how many); or the bytes another
// thread read, to be read as the file. Both start at the area's start,
// and the file's size is the capacity. A write past the capacity fails
// with ENOSPC; a write of bytes that already lie where they are written,
// or a read into where the bytes already lie, copies nothing.
void DataFileAttachMemory(DataFile* file, uint8_t* area, size_t capacity);
size_t DataFileMemorySize(const DataFile* file);
// Writes out what is buffered; false once a write has failed.
bool DataFileFlush(DataFile* file);

// Reads up to `size` bytes; fewer at the end of the file or after a read
// error (then `failed` is set). Small reads come from a buffer read ahead,
// so that record after record costs few calls.
size_t DataFileRead(DataFile* file, void* bytes, size_t size);
// Moves the read position forward, or back to the start.
bool DataFileSkip(DataFile* file, int64_t bytes);
bool DataFileRewind(DataFile* file);
// The file's size; -1 when it cannot be told.
int64_t DataFileSize(const DataFile* file);
void DataFileClose(DataFile* file);

// Writes bytes, buffered; false once a write has failed.
bool DataFileWrite(DataFile* file, const void* bytes, size_t size);
// Writes bytes again over the start of a written file (a header whose
// count is known only at the end); false once a write has failed.
bool DataFileRewriteStart(DataFile* file, const void* bytes, size_t size);
// Ends a written file. keep: flush, sync, close and rename it over the
// target, true when all of that worked (else `failed` and `error` tell why
// and the target is untouched); not keep: remove the temporary, leave the
// target. In place and for a stream there is nothing to rename or remove.
bool DataFileFinish(DataFile* file, bool keep);
// Ends a written file that is to replace its target only with others (a
// command that writes several files keeps all of them or none): flushes
// and closes it, true when all of that worked; the temporary stays, named
// in `temporary`, for the caller to put in place or remove with the two
// calls below.
bool DataFileComplete(DataFile* file);
// Syncs a completed temporary and renames it over its target: 0, or the
// error number (the temporary is then removed). Nothing to do in place.
int DataFileKeepTemporary(const char* temporary, const char* target);
void DataFileDropTemporary(const char* temporary);
