/*
 * Stamps the marker and program version into the shared header, leaving frameSize, recordSize and
 * heldCount untouched.
 */
#include "capture/pool_header.h"

#include <cstring>

PoolHeader poolHeader;

void StampPoolHeader() {
    poolHeader.marker = POOL_MARKER;
    poolHeader.versionMajor = PROGRAM_VERSION_MAJOR;
    poolHeader.versionMinor = PROGRAM_VERSION_MINOR;
    poolHeader.reserved = 0;
    std::memset(poolHeader.reserved2, 0, sizeof poolHeader.reserved2);
}
