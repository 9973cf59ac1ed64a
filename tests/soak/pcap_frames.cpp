/*
 * Reads the file whole, checks two fields of its header, then steps from record to record by the
 * lengths they state until the bytes are used up. A file that ends right after its header is
 * accepted and gives no numbers.
 */
#include "tests/soak/pcap_frames.h"

#include <cstring>

#include "tests/soak/log_frames.h"
#include "tests/soak/soak_frames.h"

namespace {
// Copies the bytes, since a record may start at an odd offset, and takes them in the machine's own
// order.
uint32_t Get32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
}  // namespace

std::string ReadPcapFrames(const std::filesystem::path& path, std::vector<uint8_t>* buffer,
                           std::vector<uint64_t>* sequences) {
    sequences->clear();
    if (!ReadWholeFile(path, buffer)) return "cannot be read: " + std::string(std::strerror(errno));
    const std::vector<uint8_t>& bytes = *buffer;
    if (bytes.size() < 24 || Get32(&bytes[0]) != 0xA1B2C3D4 || Get32(&bytes[20]) != 1)
        return "no pcap header of Ethernet frames";
    size_t at = 24;
    while (at < bytes.size()) {
        if (bytes.size() - at < 16) return "a partial record header at its end";
        uint32_t captured = Get32(&bytes[at + 8]);
        uint32_t length = Get32(&bytes[at + 12]);
        // The check above leaves at least 16 bytes, so this subtraction cannot wrap.
        if (captured != length || bytes.size() - at - 16 < captured) return "a record cut short";
        uint64_t sequence = 0;
        if (!ReadSoakFrame(&bytes[at + 16], length, &sequence))
            return "record " + std::to_string(sequences->size()) + " holds no whole frame";
        sequences->push_back(sequence);
        at += 16 + captured;
    }
    return "";
}
