#include "tests/soak/soak_frames.h"

#include <array>
#include <cstring>

namespace {
constexpr size_t kTypeAt = 12;
constexpr size_t kSequenceAt = 14;
constexpr size_t kChecksumAt = 22;
constexpr size_t kPayloadAt = 30;
constexpr uint8_t kAddresses[12] = {0x02, 0x53, 0x4F, 0x41, 0x4B, 0x01, 0x02, 0x53, 0x4F, 0x41, 0x4B, 0x02};
constexpr uint16_t kSoakType = 0x88B5;  // the local experimental type

uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    return x ^ (x >> 33);
}

// The bytes the payloads are cut from: a frame's payload starts where its
// number says, so neighbouring frames differ in every byte.
constexpr size_t kSourceSize = 8192;
const std::array<uint8_t, kSourceSize + kSoakLongest>& PayloadSource() {
    static const auto source = [] {
        std::array<uint8_t, kSourceSize + kSoakLongest> bytes{};
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(Mix(i));
        return bytes;
    }();
    return source;
}

void Put64(uint8_t* at, uint64_t value) { std::memcpy(at, &value, sizeof value); }
uint64_t Get64(const uint8_t* at) {
    uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Every 8-byte word weighed by its place, and the length: a changed,
// moved or missing byte changes the sum. The checksum's own field is zero
// while it is summed.
uint64_t Checksum(const uint8_t* bytes, uint32_t length) {
    uint64_t sum = Mix(length);
    uint64_t weight = 0x9E3779B97F4A7C15ULL;
    size_t i = 0;
    for (; i + 8 <= length; i += 8, weight += 0x3C6EF372FE94F82AULL) {
        sum += Get64(bytes + i) * weight;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, bytes + i, length - i);
    return sum + tail * weight;
}


uint32_t LengthOf(uint64_t sequence) {
    return kSoakShortest + static_cast<uint32_t>(Mix(sequence) % (kSoakLongest - kSoakShortest + 1));
}
}  // namespace

uint32_t MakeSoakFrame(uint64_t sequence, uint8_t* bytes) {
    uint32_t length = LengthOf(sequence);
    std::memcpy(bytes, kAddresses, sizeof kAddresses);
    bytes[kTypeAt] = static_cast<uint8_t>(kSoakType >> 8);
    bytes[kTypeAt + 1] = static_cast<uint8_t>(kSoakType & 0xFF);
    Put64(bytes + kSequenceAt, sequence);
    std::memcpy(bytes + kPayloadAt, PayloadSource().data() + sequence * 61 % kSourceSize, length - kPayloadAt - 8);
    Put64(bytes + length - 8, sequence);
    Put64(bytes + kChecksumAt, 0);
    Put64(bytes + kChecksumAt, Checksum(bytes, length));
    return length;
}

bool ReadSoakFrame(const uint8_t* bytes, uint32_t length, uint64_t* sequence) {
    if (length < kSoakShortest || length > kSoakLongest) return false;
    uint64_t number = Get64(bytes + kSequenceAt);
    if (LengthOf(number) != length || Get64(bytes + length - 8) != number) return false;
    uint8_t copy[kSoakLongest];
    std::memcpy(copy, bytes, length);
    Put64(copy + kChecksumAt, 0);
    if (Checksum(copy, length) != Get64(bytes + kChecksumAt)) return false;
    *sequence = number;
    return true;
}
