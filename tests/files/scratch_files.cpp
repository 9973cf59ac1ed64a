/*
 * Helpers that set up process-wide state for a test and put it back afterwards. The scratch
 * directory, the pattern pool and the file size limit each change something global in the
 * constructor (working directory, frame tables, signal handler and limit) and undo it in the
 * destructor, so lifetimes of the same kind must nest or follow one another. The remaining
 * functions read, write and list files, or run a check under other user ids.
 */
#include "tests/files/scratch_files.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "capture/buffer_pool.h"

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> DirectoryNames(const std::filesystem::path& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

ScratchDirectory::ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lens-files-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    // Step out first, so that the working directory is not the one being deleted.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // A test may have taken away the owner's bits, and without them the entries could not be
    // removed. Errors go to a code because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

Bytes RecordPattern(uint32_t tag, uint16_t recordSize) {
    Bytes record(recordSize);
    // Needs a recordSize of at least 8. Tag 6123 gives 0, 1, 1, 23 here, then 235 and 23 as its
    // low and high bytes.
    record[0] = static_cast<uint8_t>(tag / 360000 % 24);
    record[1] = static_cast<uint8_t>(tag / 6000 % 60);
    record[2] = static_cast<uint8_t>(tag / 100 % 60);
    record[3] = static_cast<uint8_t>(tag % 100);
    record[4] = static_cast<uint8_t>(tag);
    record[5] = static_cast<uint8_t>(tag >> 8);
    record[6] = static_cast<uint8_t>(tag % 3);
    record[7] = 0;
    for (size_t i = 8; i < record.size(); ++i) record[i] = static_cast<uint8_t>(tag * 31 + i * 7 + (tag >> 8));
    return record;
}

PatternPool::PatternPool(uint16_t count, uint16_t frameSize) : count_(count) {
    bufferPool = {};
    bufferPool.frameSize = frameSize;
    bufferPool.recordSize = static_cast<uint16_t>(frameSize + kRecordHeaderSize);
    bufferPool.allocatedCount = count;
    bufferPool.notWrapped = true;
    for (uint16_t i = 0; i < count; ++i) {
        Bytes pattern = RecordPattern(i, bufferPool.recordSize);
        auto* record = new uint8_t[bufferPool.recordSize];
        std::memcpy(record, pattern.data(), pattern.size());
        FrameTable[i] = reinterpret_cast<FrameRecord*>(record);
        FrameCaptured[i] = kAllCaptured;
    }
}

PatternPool::~PatternPool() {
    // Goes by its own count_, since a test may change the counters in bufferPool.
    for (uint16_t i = 0; i < count_; ++i) {
        delete[] reinterpret_cast<uint8_t*>(FrameTable[i]);
        FrameTable[i] = nullptr;
        FrameCaptured[i] = kAllCaptured;
    }
    bufferPool = {};
}

Bytes PatternPool::Record(uint16_t index) const {
    const uint8_t* bytes = RecordBytes(FrameTable[index]);
    return Bytes(bytes, bytes + bufferPool.recordSize);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit drops; the hard one stays, so the destructor may raise it again without
    // privileges.
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0) << std::strerror(errno);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

std::optional<bool> RunAsUnprivilegedUser(const std::function<bool()>& check, std::string* why) {
    if (geteuid() != 0) return check();
    pid_t child = fork();
    if (child < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (child == 0) {
        // Groups and group ids go first: once the user id is given up, the process may no longer
        // change them.
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(3);
        // _exit leaves the parent's exit handlers and copied stdio buffers alone.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        *why = "cannot take the ids of an unprivileged user here";
        return std::nullopt;
    }
    // A child ended by a signal counts as a failed check.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadText(const std::filesystem::path& path) {
    Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool AnyHiddenFile(const std::filesystem::path& directory) {
    // The directory iterator leaves out "." and "..", so they cannot match.
    for (const std::string& name : DirectoryNames(directory))
        if (name[0] == '.') return true;
    return false;
}
