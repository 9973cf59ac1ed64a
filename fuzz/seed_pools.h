// Pools of the project's own frames for the seed makers: each capture of
// tests/data/captures read through convert's code, and the simulated
// segment's traffic (what lens-simulate writes), stored as a trace would
// store them; and the bytes Put writes of such a pool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using SeedBytes = std::vector<uint8_t>;

struct SeedSource {
    std::string name;  // for the seeds' file names
    std::string path;  // empty: the simulated segment
};

// Every capture libpcap can open in the directory, in name order, then
// the simulated segment.
std::vector<SeedSource> SeedSources(const char* capturesDirectory);

// The headless pool at `frameSize` (0 to 1514) with up to `count` frames
// of the source, not wrapped; the frames stored.
uint16_t FillSeedPool(const SeedSource& source, uint16_t frameSize, uint16_t count);

// What Put writes of the pool: the header and the held records.
SeedBytes PutBytes();
// The held records as a version 1.0 file holds them: 32 frame bytes, then
// the time, length and marks (the pool must have frame size 32).
SeedBytes OldVersionBytes();

void WriteSeed(const std::string& directory, const std::string& name, const SeedBytes& prefix, const SeedBytes& bytes);
