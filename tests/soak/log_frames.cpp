/*
 * Loads a whole file into the caller's buffer, checks its 16-byte header against its size, then
 * goes through the records. Each record enters the digest before its frame is judged, and a good
 * one gives an entry of number and mark. The first fault ends the reading, with the entries so far
 * left in the log.
 */
#include "tests/soak/log_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/frame_record.h"
#include "tests/soak/soak_frames.h"

namespace {
// The low byte comes first: bytes 20, 0 give 20, whatever the machine's own order.
uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>* buffer) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status{};
    bool read = fstat(fd, &status) == 0;
    if (read) {
        buffer->resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (read && done < buffer->size()) {
            // One read may give less than asked, so the next goes on where it stopped; a file that
            // ends before the size from fstat counts as a failure.
            ssize_t got = ::read(fd, buffer->data() + done, buffer->size() - done);
            read = got > 0;
            if (read) done += static_cast<size_t>(got);
        }
    }
    close(fd);
    return read;
}

// Takes the digest so far, so records given one at a time or in a single block end at the same
// value.
uint64_t RecordDigest(uint64_t digest, const uint8_t* record, size_t size) {
    for (size_t i = 0; i < size; ++i) digest = (digest ^ record[i]) * 0x100000001B3ULL;
    return digest;
}

std::string ReadLogFrames(const std::filesystem::path& path, std::vector<uint8_t>* buffer, LogFrames* log) {
    log->frames.clear();
    log->digest = 0xCBF29CE484222325ULL;
    if (!ReadWholeFile(path, buffer)) return "cannot be read: " + std::string(std::strerror(errno));
    const std::vector<uint8_t>& bytes = *buffer;
    if (bytes.size() < 16 || bytes[0] != 0xFF || bytes[1] != 3 || bytes[2] != 1 || bytes[3] != 0)
        return "no header of version 3.01";
    log->frameSize = Word(&bytes[4]);
    log->heldCount = Word(&bytes[8]);
    size_t recordSize = Word(&bytes[6]);
    if (recordSize != log->frameSize + 8u) return "a record size that is not the frame size + 8";
    // A file of 100 bytes with records of 28 leaves 84 after the header, three whole records.
    if ((bytes.size() - 16) % recordSize != 0) return "a partial record at its end";
    size_t count = (bytes.size() - 16) / recordSize;
    if (count != log->heldCount) return "the header counts " + std::to_string(log->heldCount) + " of its " +
                                        std::to_string(count) + " records";
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* record = &bytes[16 + k * recordSize];
        log->digest = RecordDigest(log->digest, record, recordSize);
        uint16_t length = Word(record + 4);
        uint64_t sequence = 0;
        // The length is tested first, so one above the frame size never reaches ReadSoakFrame.
        if (length > log->frameSize || !ReadSoakFrame(record + REC_DATA, length, &sequence))
            return "record " + std::to_string(k) + " holds no whole frame";
        log->frames.push_back({sequence, (record[6] & MARK_BREAK) != 0});
    }
    return "";
}
