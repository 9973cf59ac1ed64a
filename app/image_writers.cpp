/*
 * Writes file images held in memory to open descriptors from a few worker threads, while the
 * caller fills further images. The caller starts the threads, takes an area, fills its bytes, then
 * either queues it for writing or gives it back; stopping comes last. Areas, the job queue and the
 * failure fields are shared under one lock, which workers drop while they write. A failed write
 * doesn't stop the others: it is kept for the caller to poll or to get at the stop.
 */
#include "app/image_writers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {
constexpr unsigned kMostWorkers = 4;
// Writes of a few megabytes at once, from several threads, were measured
// here to cost the kernel two to ten times what the same bytes cost in
// pieces of a megabyte.
constexpr size_t kWritePiece = 1 << 20;

struct ImageArea {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity;
    bool busy;  // taken, or waiting to be written, or being written
};

struct ImageJob {
    int area;
    size_t size;
    int fd;
    time_t modified;
    int tag;
};

struct ImageWriters {
    std::mutex lock;
    std::condition_variable jobReady;  // a job queued, or the stop asked
    std::condition_variable areaFree;
    std::vector<ImageArea> areas;
    std::deque<ImageJob> jobs;
    std::vector<std::thread> threads;
    bool stopping;
    bool failed;
    int error;      // of the failure with the smallest tag
    int failedTag;
};
ImageWriters writers;

// 0, or the error number of the first call that failed.
int WriteOut(const ImageJob& job, const uint8_t* bytes) {
    size_t done = 0;
    while (done < job.size) {
        // An image of 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB; a short write just moves
        // `done` by what was taken, and the next piece starts there.
        size_t piece = job.size - done < kWritePiece ? job.size - done : kWritePiece;
        ssize_t written = write(job.fd, bytes + done, piece);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(written);
    }
    // Set after the last write, since each write would move the modification time to the present
    // again.
    timespec times[2] = {{job.modified, 0}, {job.modified, 0}};
    if (futimens(job.fd, times) != 0) return errno;
    return 0;
}

void Work() {
    std::unique_lock<std::mutex> held(writers.lock);
    for (;;) {
        writers.jobReady.wait(held, [] { return !writers.jobs.empty() || writers.stopping; });
        // Tests the queue, not `stopping`, so that jobs still queued at the stop are written
        // before the workers leave.
        if (writers.jobs.empty()) return;
        ImageJob job = writers.jobs.front();
        writers.jobs.pop_front();
        // Looked up under the lock but used without it: the area stays busy until the write ends,
        // so nobody else is given it or replaces its buffer.
        const uint8_t* bytes = writers.areas[static_cast<size_t>(job.area)].bytes.get();
        held.unlock();
        int error = WriteOut(job, bytes);
        if (close(job.fd) != 0 && error == 0) error = errno;
        held.lock();
        // Jobs may end in any order: if tag 5 fails first, a later failure of tag 3 replaces it,
        // and one of tag 4 then changes nothing.
        if (error != 0 && (!writers.failed || job.tag < writers.failedTag)) {
            writers.failed = true;
            writers.error = error;
            writers.failedTag = job.tag;
        }
        writers.areas[static_cast<size_t>(job.area)].busy = false;
        writers.areaFree.notify_one();
    }
}
}  // namespace

unsigned ImageWriterCount() {
    unsigned cores = std::thread::hardware_concurrency();
    // An unknown count comes as 0 and gives one worker, as a single core does; 4 cores give 3, and
    // 8 give 4.
    unsigned count = cores > 1 ? cores - 1 : 1;
    return count < kMostWorkers ? count : kMostWorkers;
}

void StartImageWriters(unsigned workers, unsigned areas) {
    if (workers == 0) workers = 1;
    if (areas <= workers) areas = workers + 1;
    writers.areas.clear();
    // New areas have no buffer and capacity 0; memory comes when an area is first taken.
    writers.areas.resize(areas);
    writers.jobs.clear();
    writers.stopping = false;
    writers.failed = false;
    writers.error = 0;
    writers.failedTag = INT_MAX;
    for (unsigned i = 0; i < workers; ++i) writers.threads.emplace_back(Work);
}

int TakeImageArea(size_t size) {
    std::unique_lock<std::mutex> held(writers.lock);
    auto freeArea = [] {
        for (const ImageArea& area : writers.areas)
            if (!area.busy) return true;
        return false;
    };
    writers.areaFree.wait(held, freeArea);
    for (size_t i = 0; i < writers.areas.size(); ++i) {
        ImageArea& area = writers.areas[i];
        if (area.busy) continue;
        if (area.capacity < size) {
            area.bytes.reset();  // the old one goes before the new one comes
            area.bytes.reset(new (std::nothrow) uint8_t[size]);
            area.capacity = area.bytes != nullptr ? size : 0;
            // The area stays free with capacity 0, so a later call can try it again.
            if (area.bytes == nullptr) return -1;
        }
        area.busy = true;
        return static_cast<int>(i);
    }
    return -1;
}

uint8_t* ImageAreaBytes(int area) { return writers.areas[static_cast<size_t>(area)].bytes.get(); }

void ReturnImageArea(int area) {
    std::lock_guard<std::mutex> held(writers.lock);
    writers.areas[static_cast<size_t>(area)].busy = false;
    writers.areaFree.notify_one();
}

// The area must be a taken one; it stays busy, and the descriptor is the worker's to close from
// here on.
void WriteImage(int area, size_t size, int fd, time_t modified, int tag) {
    std::lock_guard<std::mutex> held(writers.lock);
    writers.jobs.push_back({area, size, fd, modified, tag});
    writers.jobReady.notify_one();
}

bool ImageWriteFailed() {
    std::lock_guard<std::mutex> held(writers.lock);
    return writers.failed;
}

int StopImageWriters(int* failedTag) {
    {
        std::lock_guard<std::mutex> held(writers.lock);
        writers.stopping = true;
        writers.jobReady.notify_all();
    }
    // Once joined, no worker can touch the areas or the failure fields, which are then used
    // without the lock.
    for (std::thread& thread : writers.threads) thread.join();
    writers.threads.clear();
    writers.areas.clear();
    *failedTag = writers.failedTag;
    return writers.failed ? writers.error : 0;
}
