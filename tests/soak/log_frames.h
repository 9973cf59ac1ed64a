// A buffer-pool file read record by record, as the soak reads the Put
// file and every file of the series: the header, the records whole, and
// each record's frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/soak/frame_order.h"

struct LogFrames {
    uint16_t frameSize = 0;
    uint16_t heldCount = 0;  // as the header says
    std::vector<HeldFrame> frames;
    uint64_t digest = 0;  // of every record's bytes, in order
};

// Reads `path` into `buffer` (kept by the caller, so that the soak's reads
// reuse one) and fills *log: "" when the file is a whole buffer-pool file
// of version 3.01 whose every record holds a whole soak frame, else what
// is wrong with it.
std::string ReadLogFrames(const std::filesystem::path& path, std::vector<uint8_t>* buffer, LogFrames* log);

// The whole file into `buffer`; false with errno set when it cannot be
// read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>* buffer);

// The digest of records laid one after another, as ReadLogFrames makes it:
// a pool's held records give the digest of the file Put makes of them.
uint64_t RecordDigest(uint64_t digest, const uint8_t* record, size_t size);
