/*
 * Turns frames into seed bytes by way of the one shared bufferPool. FillSeedPool sizes the pool
 * and stores frames from a capture or the simulated traffic; PutBytes and OldVersionBytes then
 * serialise whatever the pool holds, so a fill has to come first. WriteSeed puts such bytes into a
 * file behind the caller's prefix.
 */
#include "fuzz/seed_pools.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "adapter/simulated/traffic.h"
#include "app/pool_input.h"
#include "capture/buffer_pool.h"
#include "capture/pool_header.h"
#include "files/data_file.h"
#include "files/pool_file.h"

namespace {
DataFile seedFile;

// The captures that tests keep because libpcap or convert refuses them
// make no seeds: convert's line about each is not shown.
bool Captures(const std::string& path) {
    // Text already buffered goes to the real stderr before the switch; the second flush sends what
    // OpenInput left buffered to /dev/null before the switch back.
    std::fflush(stderr);
    int standardError = dup(STDERR_FILENO);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(quiet, STDERR_FILENO);
    InputFile input{};
    bool capture = OpenInput("convert", path.c_str(), &input) && input.kind == InputKind::Capture;
    if (capture) CloseInput(&input);
    std::fflush(stderr);
    dup2(standardError, STDERR_FILENO);
    close(standardError);
    close(quiet);
    return capture;
}

uint16_t FillFromCapture(const std::string& path) {
    InputFile input{};
    if (!OpenInput("convert", path.c_str(), &input)) return 0;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    // Ends at the first result that is not a frame or the first frame the pool refuses, so a long
    // capture gives only its leading frames.
    while (NextCaptureFrame(&input, &header, &bytes) == CaptureRead::Frame && StoreCapturedFrame(*header, bytes)) {
    }
    CloseInput(&input);
    UpdateHeldFrames();
    return bufferPool.heldCount;
}

uint16_t FillFromSegment() {
    static SimulatedTraffic traffic;
    static SimulatedFrame frame;
    // Starting again from the same seed gives each call the same traffic from its beginning,
    // although both objects are static.
    InitSimulatedTraffic(&traffic, kSimulatedDefaultSeed);
    for (;;) {
        NextSimulatedFrame(&traffic, &frame);
        pcap_pkthdr header{};
        header.ts.tv_sec = static_cast<time_t>(frame.microseconds / 1000000);
        header.ts.tv_usec = static_cast<suseconds_t>(frame.microseconds % 1000000);
        header.caplen = header.len = frame.length;
        // The loop has no other end: it runs until the pool refuses a frame.
        if (!StoreCapturedFrame(header, frame.bytes)) break;
    }
    UpdateHeldFrames();
    return bufferPool.heldCount;
}
}  // namespace

std::vector<SeedSource> SeedSources(const char* capturesDirectory) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(capturesDirectory))
        if (entry.path().extension() == ".pcap" || entry.path().extension() == ".pcapng")
            paths.push_back(entry.path().string());
    // directory_iterator promises no order; sorting keeps the sources in the same order from run
    // to run.
    std::sort(paths.begin(), paths.end());
    std::vector<SeedSource> sources;
    for (const std::string& path : paths)
        if (Captures(path)) sources.push_back({std::filesystem::path(path).stem().string(), path});
    sources.push_back({"simulated", ""});
    return sources;
}

uint16_t FillSeedPool(const SeedSource& source, uint16_t frameSize, uint16_t count) {
    if (!SizeHeadlessPool("convert", frameSize, count, false)) std::exit(1);
    return source.path.empty() ? FillFromSegment() : FillFromCapture(source.path);
}

SeedBytes PutBytes() {
    // The records are written straight into this buffer, so it is sized beforehand and cut to the
    // length written only after the save.
    SeedBytes bytes(SavedPoolBytes());
    DataFileAttachMemory(&seedFile, bytes.data(), bytes.size());
    StampPoolHeader();
    if (SavePoolRecords(&seedFile, [](uint16_t) { return true; }) != PoolSaveStatus::Written) std::exit(1);
    bytes.resize(DataFileMemorySize(&seedFile));
    return bytes;
}

SeedBytes OldVersionBytes() {
    SeedBytes bytes;
    for (uint16_t position = 0; position < bufferPool.heldCount; ++position) {
        const uint8_t* record = RecordBytes(FrameTable[DisplayIndex(position)]);
        // 32 frame bytes, the record's first 7 bytes and a zero make 40 per frame, so three held
        // frames give 120.
        bytes.insert(bytes.end(), record + REC_DATA, record + REC_DATA + kOldFrameSize);
        bytes.insert(bytes.end(), record, record + 7);
        bytes.push_back(0);
    }
    return bytes;
}

void WriteSeed(const std::string& directory, const std::string& name, const SeedBytes& prefix, const SeedBytes& bytes) {
    std::filesystem::create_directories(directory);
    // Opening this way empties an existing file of the same name.
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "file_seeds: cannot write %s/%s\n", directory.c_str(), name.c_str());
        std::exit(1);
    }
}
