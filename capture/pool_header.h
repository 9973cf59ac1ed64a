// The header of a buffer-pool file. One copy lives in memory for the whole
// run: it carries the program's version, which the title line shows, so a
// saved file carries the version the screen showed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "buffer-pool files are little-endian and are written byte for byte");

constexpr uint8_t POOL_MARKER = 0xFF;  // any other first byte: a version 1.0 file

struct PoolHeader {
    uint8_t marker;
    uint8_t versionMajor;
    uint8_t versionMinor;
    uint8_t reserved;  // 0; the chooser does not offer a file with a non-zero byte here
    uint16_t frameSize;
    uint16_t recordSize;  // frameSize + 8
    uint16_t heldCount;   // informative only
    uint8_t reserved2[6];
};

static_assert(sizeof(PoolHeader) == 16);
static_assert(offsetof(PoolHeader, frameSize) == 4);
static_assert(offsetof(PoolHeader, recordSize) == 6);
static_assert(offsetof(PoolHeader, heldCount) == 8);
static_assert(offsetof(PoolHeader, reserved2) == 10);

extern PoolHeader poolHeader;

constexpr uint8_t PROGRAM_VERSION_MAJOR = 3;
constexpr uint8_t PROGRAM_VERSION_MINOR = 1;

// Marks the in-memory header as the current layout of this program: marker,
// version 3.01 and zero reserved bytes.
void StampPoolHeader();
