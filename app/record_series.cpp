#include "app/record_series.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/log_series.h"
#include "capture/buffer_pool.h"
#include "capture/pool_header.h"
#include "capture/spare_pool.h"
#include "files/data_file.h"
#include "files/pool_file.h"
#include "platform/far_heap.h"
#include "platform/temporaries.h"

namespace {
constexpr int32_t kSecondsPerDay = 86400;

// A pool handed over: the spare's first `count` records, the n-th file of
// the series, and the date of the trace's first stamped frame.
struct SeriesJob {
    uint16_t count;
    unsigned number;
    PoolDate firstDate;
};

// The writer's side. `pending` (under the mutex) says the spare holds a
// pool not yet written; `spareFree` mirrors it for the tracing loop's
// look, which takes no lock.
struct SeriesWriter {
    SeriesSettings settings;
    SparePool spare;
    PoolHeader header;
    uint16_t frameSize;
    std::mutex lock;
    std::condition_variable changed;
    bool pending;
    bool quit;
    SeriesJob job;
    std::thread thread;
    std::atomic<bool> spareFree{true};
    std::atomic<unsigned> written{0};
    std::atomic<bool> failed{false};
    unsigned handed;
    // The writer's walk over the times of day, so that a series running
    // past midnight dates each file by its own first frame's day.
    bool timeSeen;
    int32_t lastSecondOfDay;
    int32_t daysOn;
};
SeriesWriter writer;

// Told between progress lines, which a terminal has rewritten in place.
void Say(const char* format, const char* name, const char* detail) {
    const char* clear = isatty(STDERR_FILENO) == 1 ? "\r\x1b[K" : "";
    std::fprintf(stderr, "%slens record: ", clear);
    std::fprintf(stderr, format, name, detail);
    std::fputc('\n', stderr);
}

int32_t SecondOfDay(const FrameRecord* record) { return record->hour * 3600 + record->minute * 60 + record->second; }

// A time of day more than half a day before the last one is the next
// day's: the frames' own small disorders never look like midnight.
void FollowTimeOfDay(const FrameRecord* record) {
    int32_t second = SecondOfDay(record);
    if (writer.timeSeen && second + kSecondsPerDay / 2 < writer.lastSecondOfDay) ++writer.daysOn;
    writer.timeSeen = true;
    writer.lastSecondOfDay = second;
}

// The file carries its first frame's moment, as convert's files do; the
// frames the receive side stamped with its own clock give no date.
void DateJob(DataFile* file, const SeriesJob& job) {
    if (job.count == 0) return;
    FollowTimeOfDay(writer.spare.records[0]);
    if (job.firstDate.known) DateFileByRecord(file, job.firstDate.date, writer.spare.records[0], writer.daysOn);
    for (uint16_t i = 1; i < job.count; ++i) FollowTimeOfDay(writer.spare.records[i]);
}

bool GoOnWriting(uint16_t) { return writer.settings.stopRequests->load() < 2; }

// One file, whole or not there: the safe write's temporary beside it,
// renamed over it once synced. The first file in place retires an earlier
// series' later files, which this one replaces.
bool WriteJob(const SeriesJob& job) {
    static DataFile file;
    unsigned place = writer.settings.keep != 0 ? (job.number - 1) % writer.settings.keep + 1 : job.number;
    char name[PATH_MAX];
    SeriesFileName(writer.settings.outPath, place, name, sizeof name);
    if (!GoOnWriting(0)) {
        Say("stopped again: %s not written%s", name, "");
        return false;
    }
    if (int error = DataFileOpenWrite(&file, name); error != 0) {
        Say("cannot write %s: %s", name, std::strerror(error));
        return false;
    }
    DateJob(&file, job);
    RecordRun run{writer.spare.records, writer.spare.captured.data(), job.count, writer.frameSize};
    PoolSaveStatus status = SaveRecordRun(&file, writer.header, run, GoOnWriting);
    if (status == PoolSaveStatus::Written && DataFileFinish(&file, true)) {
        if (job.number == 1) RemoveLaterFilesBeyond(writer.settings.outPath, 1);
        return true;
    }
    int error = file.error != 0 ? file.error : EIO;
    bool kept = status == PoolSaveStatus::Stopped && file.inPlace && DataFileFinish(&file, true);
    if (!kept) DataFileFinish(&file, false);
    if (status != PoolSaveStatus::Stopped)
        Say("cannot write %s: %s", name, std::strerror(error));
    else if (kept)
        Say("stopped again: %s holds only the first frames%s", name, "");
    else
        Say("stopped again: %s not written%s", name, "");
    return false;
}

void WriterThread() {
    std::unique_lock<std::mutex> held(writer.lock);
    for (;;) {
        writer.changed.wait(held, [] { return writer.pending || writer.quit; });
        if (!writer.pending) return;
        SeriesJob job = writer.job;
        held.unlock();
        bool whole = WriteJob(job);
        held.lock();
        if (whole) writer.written.fetch_add(1);
        else writer.failed.store(true);
        writer.pending = false;
        writer.spareFree.store(true, std::memory_order_release);
        writer.changed.notify_all();
    }
}
}  // namespace

bool StartSeries(const SeriesSettings& settings) {
    writer.settings = settings;
    writer.header = poolHeader;
    writer.frameSize = bufferPool.frameSize;
    writer.pending = writer.quit = false;
    writer.handed = 0;
    writer.timeSeen = false;
    writer.lastSecondOfDay = writer.daysOn = 0;
    writer.written.store(0);
    writer.failed.store(false);
    writer.spareFree.store(true);
    if (!AllocateSparePool(&writer.spare)) {
        FreeSparePool(&writer.spare);
        return false;
    }
    // The stops are the main thread's: the handlers run where the
    // temporaries are held, never beside a write that holds one.
    sigset_t before;
    PlatformBlockEndingSignals(&before);
    writer.thread = std::thread(WriterThread);
    PlatformRestoreSignals(&before);
    return true;
}

bool SeriesSpareFree() { return writer.spareFree.load(std::memory_order_acquire); }

void HandOverPool() {
    uint16_t count = bufferPool.nextIndex;
    ExchangeWithSpare(&writer.spare, count);
    bufferPool.earlierPasses += count;
    bufferPool.nextIndex = 0;
    std::lock_guard<std::mutex> held(writer.lock);
    writer.job = {count, ++writer.handed, stampedPoolDate};
    writer.pending = true;
    writer.spareFree.store(false, std::memory_order_relaxed);
    writer.changed.notify_all();
}

void WaitForSpare(long nanoseconds) {
    std::unique_lock<std::mutex> held(writer.lock);
    writer.changed.wait_for(held, std::chrono::nanoseconds(nanoseconds), [] { return !writer.pending; });
}

unsigned SeriesFilesWritten() { return writer.written.load(); }
unsigned SeriesFilesHanded() { return writer.handed; }
bool SeriesWriteFailed() { return writer.failed.load(); }

bool EndSeries(bool writeHeld) {
    constexpr long kLookAgain = 5000000;  // a second stop is seen this soon
    while (writeHeld && !SeriesSpareFree() && writer.settings.stopRequests->load() < 2) WaitForSpare(kLookAgain);
    if (!writeHeld) {
    } else if (writer.settings.stopRequests->load() < 2) {
        if (bufferPool.nextIndex != 0 || writer.handed == 0) HandOverPool();
    } else if (bufferPool.nextIndex != 0) {
        char name[PATH_MAX];
        unsigned number = writer.handed + 1;
        unsigned place = writer.settings.keep != 0 ? (number - 1) % writer.settings.keep + 1 : number;
        SeriesFileName(writer.settings.outPath, place, name, sizeof name);
        Say("stopped again: %s not written%s", name, "");
        writer.failed.store(true);
    }
    {
        std::lock_guard<std::mutex> held(writer.lock);
        writer.quit = true;
        writer.changed.notify_all();
    }
    writer.thread.join();
    FreeSparePool(&writer.spare);
    return !writer.failed.load();
}
