// What the file tests share: a scratch working directory, whole files as
// bytes, a pool of exactly sized records with bytes that tell them apart,
// a limit on the size of written files, and a way to run a check as a
// user that the permission bits bind.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
// The names in a directory, sorted, hidden ones included.
std::vector<std::string> DirectoryNames(const std::filesystem::path& path);
// A file's bytes as text.
std::string ReadText(const std::filesystem::path& path);
// Whether a directory holds a hidden file: a temporary left behind.
bool AnyHiddenFile(const std::filesystem::path& directory);

// A fresh directory that is the working directory while the test runs.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_, previous_;
};

// A pool of `count` records at frame size `frameSize`, each allocated at
// exactly its record size (AddressSanitizer sees a byte past it), record i
// filled by RecordPattern. The pool is empty until the test sets its
// counters; wrapping is off.
class PatternPool {
public:
    PatternPool(uint16_t count, uint16_t frameSize);
    ~PatternPool();
    PatternPool(const PatternPool&) = delete;
    PatternPool& operator=(const PatternPool&) = delete;
    // The bytes of record `index` as the pool holds them now.
    Bytes Record(uint16_t index) const;

private:
    uint16_t count_;
};
// Bytes of a record that name it: its time stamp, length and every data
// byte follow from `tag`, so a record in the wrong place shows.
Bytes RecordPattern(uint32_t tag, uint16_t recordSize);

// Written files may grow to `bytes` while this lives; SIGXFSZ is ignored,
// so a write past the limit fails with EFBIG instead of ending the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// Runs `check` as a user whom the permission bits bind and returns its
// answer. As root the check runs in a child process that has taken the
// nobody user's ids (what setpriv --reuid --regid --clear-groups does),
// which gives its answer back as its exit status; not root, it runs here.
// No answer, with *why set, when no such user can be had: the test skips.
std::optional<bool> RunAsUnprivilegedUser(const std::function<bool()>& check, std::string* why);
// The user and group ids that RunAsUnprivilegedUser takes as root.
constexpr uid_t kNobody = 65534;
