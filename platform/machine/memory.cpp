/*
 * Translates segment:offset addresses to host pointers through a small table of mapped ranges,
 * which points at the callers' bytes and owns none of them.
 */
#include "platform/machine/memory.h"

namespace {
struct Mapping {
    uint8_t* bytes;
    uint32_t physical;
    uint32_t size;
};

constexpr int kMaxMappings = 4;
Mapping mappings[kMaxMappings];
}  // namespace

void MapMemory(uint8_t* bytes, uint32_t physical, uint32_t size) {
    UnmapMemory(bytes);
    for (Mapping& mapping : mappings) {
        if (mapping.bytes != nullptr) continue;
        mapping = {bytes, physical, size};
        return;
    }
}

void UnmapMemory(uint8_t* bytes) {
    for (Mapping& mapping : mappings)
        if (mapping.bytes == bytes) mapping = {};
}

uint8_t* FarMemory(uint16_t segment, uint16_t offset, uint32_t length) {
    // 0xD000:0x0010 gives 0xD0010.
    uint32_t physical = static_cast<uint32_t>(segment) * 16 + offset;
    for (const Mapping& mapping : mappings) {
        if (mapping.bytes == nullptr || physical < mapping.physical) continue;
        uint32_t at = physical - mapping.physical;
        // Subtracting keeps a huge length from wrapping a sum: at 0x3FFE in a 0x4000-byte range,
        // length 2 fits and 3 does not.
        if (at < mapping.size && length <= mapping.size - at) return mapping.bytes + at;
    }
    return nullptr;
}
