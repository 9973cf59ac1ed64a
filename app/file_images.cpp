#include "app/file_images.h"

#include <sched.h>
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

#include "platform/temporaries.h"

namespace {
constexpr unsigned kMostWorkers = 4;
// Writes of a few megabytes at once, from several threads, were measured
// here to cost the kernel two to ten times what the same bytes cost in
// pieces of a megabyte.
constexpr size_t kPiece = 1 << 20;

enum class AreaState { Free, Taken, Writing, Reading, Read };

struct ImageArea {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    AreaState state = AreaState::Free;
    size_t got = 0;  // of a read
    int error = 0;   // of a read
};

struct ImageJob {
    int area;
    bool write;
    size_t size;
    int fd;
    time_t modified;
    int tag;
};

struct FileImages {
    std::mutex lock;
    std::condition_variable jobReady;  // a job queued, or the stop asked
    std::condition_variable areaDone;  // an area freed, or a read done
    std::vector<ImageArea> areas;
    std::deque<ImageJob> jobs;
    std::vector<std::thread> threads;
    bool stopping;
    bool failed;
    int error;  // of the failed write with the smallest tag
    int failedTag;
};
// Never destroyed: a process that ends while workers wait must not end in
// the destructor of a thread still joinable.
FileImages& images = *new FileImages;

// 0, or the error number of the first call that failed.
int WriteOut(const ImageJob& job, const uint8_t* bytes) {
    size_t done = 0;
    while (done < job.size) {
        size_t piece = job.size - done < kPiece ? job.size - done : kPiece;
        ssize_t written = write(job.fd, bytes + done, piece);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        done += static_cast<size_t>(written);
    }
    timespec times[2] = {{job.modified, 0}, {job.modified, 0}};
    // Only a file's owner may date it: one written in place that another
    // user owns keeps the time of its writing.
    if (futimens(job.fd, times) != 0 && errno != EPERM) return errno;
    return 0;
}

// Up to the job's size, until the end of the file: 0, or the error number.
int ReadIn(const ImageJob& job, uint8_t* bytes, size_t* got) {
    *got = 0;
    while (*got < job.size) {
        size_t piece = job.size - *got < kPiece ? job.size - *got : kPiece;
        ssize_t read = ::read(job.fd, bytes + *got, piece);
        if (read < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (read == 0) break;
        *got += static_cast<size_t>(read);
    }
    return 0;
}

void Finish(const ImageJob& job, int error, size_t got) {
    ImageArea& area = images.areas[static_cast<size_t>(job.area)];
    if (job.write) {
        if (error != 0 && (!images.failed || job.tag < images.failedTag)) {
            images.failed = true;
            images.error = error;
            images.failedTag = job.tag;
        }
        area.state = AreaState::Free;
    } else {
        area.got = got;
        area.error = error;
        area.state = AreaState::Read;
    }
    images.areaDone.notify_all();
}

void Work() {
    std::unique_lock<std::mutex> held(images.lock);
    for (;;) {
        images.jobReady.wait(held, [] { return !images.jobs.empty() || images.stopping; });
        if (images.jobs.empty()) return;
        ImageJob job = images.jobs.front();
        images.jobs.pop_front();
        uint8_t* bytes = images.areas[static_cast<size_t>(job.area)].bytes.get();
        held.unlock();
        size_t got = 0;
        int error = job.write ? WriteOut(job, bytes) : ReadIn(job, bytes, &got);
        if (close(job.fd) != 0 && error == 0 && job.write) error = errno;
        held.lock();
        Finish(job, error, got);
    }
}

// With the lock held: a free area made large enough, or -1.
int TakeFree(size_t size) {
    for (size_t i = 0; i < images.areas.size(); ++i) {
        ImageArea& area = images.areas[i];
        if (area.state != AreaState::Free) continue;
        if (area.capacity < size) {
            area.bytes.reset();  // the old one goes before the new one comes
            area.bytes.reset(new (std::nothrow) uint8_t[size]);
            area.capacity = area.bytes != nullptr ? size : 0;
            if (area.bytes == nullptr) return -1;
        }
        area.state = AreaState::Taken;
        return static_cast<int>(i);
    }
    return -1;
}

bool AnyFree() {
    for (const ImageArea& area : images.areas)
        if (area.state == AreaState::Free) return true;
    return false;
}

void Queue(const ImageJob& job, AreaState state) {
    std::lock_guard<std::mutex> held(images.lock);
    images.areas[static_cast<size_t>(job.area)].state = state;
    images.jobs.push_back(job);
    images.jobReady.notify_one();
}
}  // namespace

unsigned FileImageWorkerCount() {
    // The processors this process may run on, which taskset or a container
    // may make fewer than the machine's.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    unsigned cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? static_cast<unsigned>(CPU_COUNT(&allowed))
                                                                          : std::thread::hardware_concurrency();
    unsigned count = cores > 1 ? cores - 1 : 1;
    return count < kMostWorkers ? count : kMostWorkers;
}

void StartFileImages(unsigned workers, unsigned areas) {
    if (workers == 0) workers = 1;
    if (areas <= workers) areas = workers + 1;
    images.areas.clear();
    images.areas.resize(areas);
    images.jobs.clear();
    images.stopping = false;
    images.failed = false;
    images.error = 0;
    images.failedTag = INT_MAX;
    sigset_t before;
    PlatformBlockEndingSignals(&before);  // the handler runs on this thread only
    for (unsigned i = 0; i < workers; ++i) images.threads.emplace_back(Work);
    PlatformRestoreSignals(&before);
}

int TakeImageArea(size_t size) {
    std::unique_lock<std::mutex> held(images.lock);
    images.areaDone.wait(held, AnyFree);
    return TakeFree(size);
}

int TryTakeImageArea(size_t size) {
    std::lock_guard<std::mutex> held(images.lock);
    return TakeFree(size);
}

uint8_t* ImageAreaBytes(int area) { return images.areas[static_cast<size_t>(area)].bytes.get(); }

void ReturnImageArea(int area) {
    std::lock_guard<std::mutex> held(images.lock);
    images.areas[static_cast<size_t>(area)].state = AreaState::Free;
    images.areaDone.notify_all();
}

void WriteImage(int area, size_t size, int fd, time_t modified, int tag) {
    Queue({area, true, size, fd, modified, tag}, AreaState::Writing);
}

bool ImageWriteFailed() {
    std::lock_guard<std::mutex> held(images.lock);
    return images.failed;
}

void ReadImage(int area, size_t size, int fd) { Queue({area, false, size, fd, 0, 0}, AreaState::Reading); }

int WaitImageRead(int area, size_t* got) {
    std::unique_lock<std::mutex> held(images.lock);
    const ImageArea& image = images.areas[static_cast<size_t>(area)];
    images.areaDone.wait(held, [&image] { return image.state == AreaState::Read; });
    *got = image.got;
    return image.error;
}

int StopFileImages(int* failedTag) {
    {
        std::lock_guard<std::mutex> held(images.lock);
        images.stopping = true;
        images.jobReady.notify_all();
    }
    for (std::thread& thread : images.threads) thread.join();
    images.threads.clear();
    images.areas.clear();
    *failedTag = images.failedTag;
    return images.failed ? images.error : 0;
}
