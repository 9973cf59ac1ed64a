// A series of buffer-pool files under one name: NAME.log, NAME-2.log,
// NAME-3.log ..., as convert writes a capture longer than a file's records
// and record --series writes one file per pool.
#pragma once

#include <cstddef>
#include <string>

// The n-th file of the series OUT (n from 1: OUT itself).
void SeriesFileName(const char* outPath, unsigned n, char* name, size_t size);

// Whether `entry`, a name in OUT's directory, is "STEM-K.log" with K from 2
// written as the series writes it (no leading zero).
bool IsLaterLogName(const char* entry, const std::string& stem);

// The inputs are read while OUT is written: none may be OUT, nor, when OUT
// names a series, one of the later files NAME-K.log already there (one
// line from `command` when one is).
bool NoInputIsWritten(const char* command, const char* outPath, const char* const* inputs, size_t count);

// Removes the later files NAME-K.log with K beyond `last`: an earlier
// series' files that are no part of the one just written, which a reader
// taking NAME*.log in order would otherwise run on into. The number
// removed.
unsigned RemoveLaterFilesBeyond(const char* outPath, unsigned last);

// Removes the hidden temporaries the safe write names ".NAME.log.XXXXXX"
// and ".NAME-K.log.XXXXXX" beside OUT, which only a hard end (kill -9, a
// crash, the machine's) leaves behind. The number removed.
unsigned RemoveStaleTemporaries(const char* outPath);
