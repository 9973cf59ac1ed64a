// lens record --series: each full pool is handed to a writer thread and
// written as the next file of the series NAME.log, NAME-2.log ... while
// the trace goes on into a second pool, so that the tracing loop never
// waits for the disk.
#pragma once

#include <atomic>

struct SeriesSettings {
    const char* outPath;  // NAME.log
    unsigned keep;        // -W: the files kept, their names reused in turn; 0: no limit
    const std::atomic<int>* stopRequests;  // a second stop abandons the file being written
};

// The second pool, as large as the trace's, and the writer. false when
// memory runs out (nothing started).
bool StartSeries(const SeriesSettings& settings);

// Whether the writer has given back the second pool: a hand-over now
// would not wait.
bool SeriesSpareFree();
// The trace's pool, its frames from 0 to nextIndex, goes to the writer as
// the next file; the trace goes on into the second pool's records, the
// pool empty again (its earlier frames counted in earlierPasses). Only
// while SeriesSpareFree().
void HandOverPool();
// Waits up to `nanoseconds` for the writer to give back the second pool.
void WaitForSpare(long nanoseconds);

// Files written whole so far, and the files handed over.
unsigned SeriesFilesWritten();
unsigned SeriesFilesHanded();
// A file could not be written (said on standard error already).
bool SeriesWriteFailed();

// The end, once the trace is closed: with `writeHeld`, the frames held are
// handed over as the last file (an empty one when the series has none
// yet) unless a second stop came; the writer is waited for and stopped,
// and the second pool given back. true when every file handed was written
// whole.
bool EndSeries(bool writeHeld);
