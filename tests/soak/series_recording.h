// lens record --series beside the soak: a child process that reads a pcap
// stream on its standard input, which a thread of the test writes at a
// steady rate, frame after numbered frame, and that writes its series of
// buffer-pool files into the test's directory, keeping the newest few.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/soak/log_frames.h"

struct RecordCounts {
    unsigned long long received = 0, stored = 0, missed = 0, rejected = 0, discarded = 0;
    unsigned files = 0;
};

class SeriesRecording {
public:
    SeriesRecording() = default;
    SeriesRecording(const SeriesRecording&) = delete;
    SeriesRecording& operator=(const SeriesRecording&) = delete;
    // A soak that failed before Finish ends the stream and the child.
    ~SeriesRecording();

    // Starts the child and the stream; "" or why it could not.
    std::string Start(const std::filesystem::path& directory);
    // The files the series holds now: each whole, full, its frames whole
    // and in order, no two overlapping; with `convert`, the newest also
    // read back through lens convert. "" or what is wrong.
    std::string CheckFiles(bool convert);
    // Ends the stream and waits for the child: its status, its last line
    // and the files it left, all of them converted. "" or what is wrong.
    std::string Finish();

    pid_t Child() const { return child_; }
    uint64_t FramesWritten() const { return written_.load(); }
    const RecordCounts& Counts() const { return counts_; }
    long residentAfterFirstFile = -1;  // the child's VmRSS, kibibytes

private:
    std::string CheckFileSet(bool ended, bool convert);
    std::string Convert(const std::filesystem::path& log, const LogFrames& frames);

    std::filesystem::path directory_;
    pid_t child_ = -1;
    bool finished_ = false;  // the child waited for
    int stream_ = -1;
    std::thread writer_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> written_{0};
    std::atomic<int> writeError_{0};
    RecordCounts counts_;
    std::vector<uint8_t> buffer_;
    std::vector<uint64_t> sequences_;
    std::vector<LogFrames> logs_;  // the files last read, the first filesRead_ of them
    size_t filesRead_ = 0;
    std::vector<HeldFrame> all_;
};
