#include "files/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os.h"

namespace {
void Fail(DataFile* file, int error) {
    if (file->failed) return;  // the first failure is the one to tell
    file->failed = true;
    file->error = error;
}

void Reset(DataFile* file) {
    file->fd = -1;
    file->writing = false;
    file->targetExisted = false;
    file->failed = false;
    file->error = 0;
    file->position = 0;
    file->target[0] = file->temporary[0] = '\0';
    file->buffered = 0;
    file->readAt = 0;
    file->memory = nullptr;
    file->capacity = 0;
}

bool WriteAll(DataFile* file, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(file->fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(file, errno);
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool Flush(DataFile* file) {
    if (file->buffered == 0) return !file->failed;
    bool done = WriteAll(file, file->buffer, file->buffered);
    file->buffered = 0;
    return done;
}

// The mode a new file gets: what the process's mask leaves of rw-rw-rw-.
mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The target of a written name: the file a link points to, so the link
// stays a link; a name that does not exist yet is its own target.
int ResolveTarget(const char* disk, char* target, mode_t* mode, uid_t* owner, gid_t* group, bool* existed) {
    struct stat status{};
    if (stat(disk, &status) != 0) {
        if (errno != ENOENT) return errno;
        if (std::strlen(disk) >= PATH_MAX) return ENAMETOOLONG;
        std::strcpy(target, disk);
        *mode = NewFileMode();
        return 0;
    }
    if (!S_ISREG(status.st_mode)) return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    if (access(disk, W_OK) != 0) return errno;
    if (realpath(disk, target) == nullptr) return errno;
    *mode = static_cast<mode_t>(status.st_mode & 07777);
    *owner = status.st_uid;
    *group = status.st_gid;
    *existed = true;
    return 0;
}

// ".name.XXXXXX" in the target's directory.
bool TemporaryName(const char* target, char* temporary) {
    const char* slash = std::strrchr(target, '/');
    size_t directoryLength = slash == nullptr ? 0 : static_cast<size_t>(slash - target + 1);
    const char* base = target + directoryLength;
    int length = std::snprintf(temporary, PATH_MAX, "%.*s.%s.XXXXXX", static_cast<int>(directoryLength), target, base);
    return length > 0 && length < PATH_MAX;
}
}  // namespace

int DataFileOpenRead(DataFile* file, const char* name) {
    Reset(file);
    char disk[PATH_MAX];
    if (!OsNameToDisk(name, disk, sizeof disk)) return ENAMETOOLONG;
    int fd = open(disk, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat status{};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        int error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return error;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file->fd = fd;
    return 0;
}

int DataFileOpenWrite(DataFile* file, const char* name) {
    Reset(file);
    char disk[PATH_MAX];
    if (!OsNameToDisk(name, disk, sizeof disk)) return ENAMETOOLONG;
    mode_t mode = 0;
    uid_t owner = static_cast<uid_t>(-1);
    gid_t group = static_cast<gid_t>(-1);
    if (int error = ResolveTarget(disk, file->target, &mode, &owner, &group, &file->targetExisted); error != 0)
        return error;
    if (!TemporaryName(file->target, file->temporary)) return ENAMETOOLONG;
    int fd = mkostemp(file->temporary, O_CLOEXEC);
    if (fd < 0) return errno;
    // A replaced file keeps its owner where the program may give it (root
    // writing a user's file); elsewhere the writer owns it, as the
    // system would have it. The mode comes after, since a change of owner
    // clears the set-id bits.
    if (file->targetExisted && fchown(fd, owner, group) != 0) {
        // not ours to give: the replacement belongs to the writer
    }
    if (fchmod(fd, mode) != 0) {
        int error = errno;
        close(fd);
        unlink(file->temporary);
        return error;
    }
    file->fd = fd;
    file->writing = true;
    return 0;
}

void DataFileAttach(DataFile* file, int fd) {
    Reset(file);
    file->fd = fd;
    file->writing = true;
}

void DataFileAttachMemory(DataFile* file, uint8_t* area, size_t capacity) {
    Reset(file);
    file->memory = area;
    file->capacity = capacity;
}

size_t DataFileMemorySize(const DataFile* file) { return static_cast<size_t>(file->position); }

bool DataFileFlush(DataFile* file) { return Flush(file); }

namespace {
// Reads straight into `at`, up to `size` bytes, until the end of the file.
size_t ReadDirect(DataFile* file, uint8_t* at, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(file->fd, at + done, size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(file, errno);
            break;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void DropReadAhead(DataFile* file) { file->buffered = file->readAt = 0; }

// A read of a file in memory: what is left of its `capacity` bytes, left
// where it is when that is where it is read to.
size_t ReadMemory(DataFile* file, void* bytes, size_t size) {
    size_t at = static_cast<size_t>(file->position);
    size_t left = at < file->capacity ? file->capacity - at : 0;
    size_t take = size < left ? size : left;
    if (file->memory + at != bytes) std::memmove(bytes, file->memory + at, take);
    file->position += static_cast<int64_t>(take);
    return take;
}
}  // namespace

size_t DataFileRead(DataFile* file, void* bytes, size_t size) {
    if (file->memory != nullptr) return ReadMemory(file, bytes, size);
    auto* at = static_cast<uint8_t*>(bytes);
    size_t done = 0;
    while (done < size) {
        size_t ahead = file->buffered - file->readAt;
        if (ahead == 0) {
            if (file->failed) break;
            if (size - done >= kDataFileBuffer) {
                done += ReadDirect(file, at + done, size - done);
                break;
            }
            DropReadAhead(file);
            file->buffered = ReadDirect(file, file->buffer, kDataFileBuffer);
            if (file->buffered == 0) break;
            continue;
        }
        size_t take = ahead < size - done ? ahead : size - done;
        std::memcpy(at + done, file->buffer + file->readAt, take);
        file->readAt += take;
        done += take;
    }
    file->position += static_cast<int64_t>(done);
    return done;
}

bool DataFileSkip(DataFile* file, int64_t bytes) {
    if (file->memory != nullptr) {
        int64_t at = file->position + bytes;
        file->position = at < 0 ? 0 : at;
        return true;
    }
    int64_t ahead = static_cast<int64_t>(file->buffered - file->readAt);
    if (bytes >= 0 && bytes <= ahead) {
        file->readAt += static_cast<size_t>(bytes);
        file->position += bytes;
        return true;
    }
    DropReadAhead(file);
    off_t at = lseek(file->fd, static_cast<off_t>(bytes - ahead), SEEK_CUR);
    if (at < 0) {
        Fail(file, errno);
        return false;
    }
    file->position = at;
    return true;
}

bool DataFileRewind(DataFile* file) {
    DropReadAhead(file);
    if (file->memory != nullptr) {
        file->position = 0;
        return true;
    }
    if (lseek(file->fd, 0, SEEK_SET) < 0) {
        Fail(file, errno);
        return false;
    }
    file->position = 0;
    return true;
}

int64_t DataFileSize(const DataFile* file) {
    if (file->memory != nullptr) return static_cast<int64_t>(file->capacity);
    struct stat status{};
    if (fstat(file->fd, &status) != 0) return -1;
    return status.st_size;
}

void DataFileClose(DataFile* file) {
    if (file->fd >= 0) close(file->fd);
    file->fd = -1;
}

namespace {
// A write into a file in memory at `offset`; the position is the end of
// what was written. Bytes already where they are written (a caller that
// made them in the area) are left as they are.
bool WriteMemory(DataFile* file, size_t offset, const void* bytes, size_t size) {
    if (size > file->capacity || offset > file->capacity - size) {
        Fail(file, ENOSPC);
        return false;
    }
    if (file->memory + offset != bytes) std::memmove(file->memory + offset, bytes, size);
    if (offset + size > static_cast<size_t>(file->position)) file->position = static_cast<int64_t>(offset + size);
    return true;
}
}  // namespace

// The buffer goes out only when full, so that every write but the last
// is of whole pages at page boundaries; a piece at least as large as the
// buffer, arriving when it is empty, is written straight.
bool DataFileWrite(DataFile* file, const void* bytes, size_t size) {
    if (file->failed) return false;
    if (file->memory != nullptr) return WriteMemory(file, static_cast<size_t>(file->position), bytes, size);
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        if (file->buffered == 0 && size >= kDataFileBuffer) return WriteAll(file, at, size);
        size_t take = kDataFileBuffer - file->buffered;
        if (take > size) take = size;
        std::memcpy(file->buffer + file->buffered, at, take);
        file->buffered += take;
        at += take;
        size -= take;
        if (file->buffered == kDataFileBuffer && !Flush(file)) return false;
    }
    return true;
}

bool DataFileRewriteStart(DataFile* file, const void* bytes, size_t size) {
    if (file->memory != nullptr) return !file->failed && WriteMemory(file, 0, bytes, size);
    if (!Flush(file)) return false;
    if (pwrite(file->fd, bytes, size, 0) != static_cast<ssize_t>(size)) {
        Fail(file, errno);
        return false;
    }
    return true;
}

bool DataFileFinish(DataFile* file, bool keep) {
    if (file->fd < 0) return !file->failed;
    bool whole = keep && Flush(file);
    if (close(file->fd) != 0 && keep) {
        Fail(file, errno);
        whole = false;
    }
    file->fd = -1;
    if (whole && rename(file->temporary, file->target) != 0) {
        Fail(file, errno);
        whole = false;
    }
    if (!whole) unlink(file->temporary);
    return whole;
}

bool DataFileComplete(DataFile* file) {
    if (file->fd < 0) return !file->failed;
    bool whole = Flush(file);
    if (close(file->fd) != 0 && whole) {
        Fail(file, errno);
        whole = false;
    }
    file->fd = -1;
    return whole;
}
