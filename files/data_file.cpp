#include "files/data_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/os.h"
#include "platform/privileges.h"
#include "platform/temporaries.h"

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
    file->inPlace = false;
    file->stream = false;
    file->touched = false;
    file->failed = false;
    file->error = 0;
    file->position = 0;
    file->writebackFrom = 0;
    file->target[0] = file->temporary[0] = '\0';
    file->buffered = 0;
    file->readAt = 0;
    file->memory = nullptr;
    file->capacity = 0;
    file->dated = false;
}

// A temporary is synced before it is renamed; the disk starts on each
// megabyte as it is written, so that the sync at the end has little left
// to wait for.
constexpr int64_t kWritebackStep = 1 << 20;

void StartWriteback(DataFile* file) {
    if (file->temporary[0] == '\0' || file->position - file->writebackFrom < kWritebackStep) return;
    sync_file_range(file->fd, file->writebackFrom, file->position - file->writebackFrom, SYNC_FILE_RANGE_WRITE);
    file->writebackFrom = file->position;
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
        file->position += written;
        file->touched = true;
    }
    StartWriteback(file);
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

// Appends "/component" to the absolute path `out` of `length` bytes.
bool AppendComponent(char* out, size_t* length, const char* component, size_t size) {
    if (*length + 1 + size >= PATH_MAX) return false;
    out[(*length)++] = '/';
    std::memcpy(out + *length, component, size);
    *length += size;
    out[*length] = '\0';
    return true;
}

void DropLastComponent(char* out, size_t* length) {
    while (*length > 0 && out[*length - 1] != '/') --*length;
    if (*length > 0) --*length;
    out[*length] = '\0';
}

// The absolute name of what a written name stands for, its links
// followed one component at a time; the last component may not exist
// yet. A process that may write what its user may not (root, or one with
// capabilities) follows only the links its own user made: a link that
// another user planted in a directory open to both would otherwise lead
// its write to any file of the system.
int ResolveWrittenName(const char* disk, char* out) {
    bool ownLinksOnly = PrivilegesHeld();
    size_t length = 0;
    if (disk[0] != '/') {
        if (getcwd(out, PATH_MAX) == nullptr) return errno;
        length = std::strlen(out);
        if (length == 1) length = 0;  // the root is the empty path here
    }
    out[length] = '\0';
    char rest[2 * PATH_MAX];
    if (std::strlen(disk) >= PATH_MAX) return ENAMETOOLONG;
    std::strcpy(rest, disk);
    char* next = rest;
    int links = 0;
    for (;;) {
        while (*next == '/') ++next;
        if (*next == '\0') return 0;
        char* stop = std::strchr(next, '/');
        size_t size = stop == nullptr ? std::strlen(next) : static_cast<size_t>(stop - next);
        bool last = stop == nullptr || stop[std::strspn(stop, "/")] == '\0';
        const char* component = next;
        next += size;
        if (size == 1 && component[0] == '.') continue;
        if (size == 2 && component[0] == '.' && component[1] == '.') {
            DropLastComponent(out, &length);
            continue;
        }
        size_t before = length;
        if (!AppendComponent(out, &length, component, size)) return ENAMETOOLONG;
        struct stat status{};
        if (lstat(out, &status) != 0) {
            if (errno == ENOENT && last) return 0;
            return errno;
        }
        if (!S_ISLNK(status.st_mode)) continue;
        if (ownLinksOnly && status.st_uid != geteuid()) return EACCES;
        // A descriptor's name (/dev/fd/N, /proc/self/fd/N) is a link to a
        // pipe that has no path: it is opened through the link.
        if (last && stat(out, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) return 0;
        if (++links > 40) return ELOOP;
        char linked[PATH_MAX];
        ssize_t linkedSize = readlink(out, linked, sizeof linked - 1);
        if (linkedSize < 0) return errno;
        linked[linkedSize] = '\0';
        // What the link names, then what was left after it.
        size_t left = std::strlen(next);
        if (static_cast<size_t>(linkedSize) + 1 + left >= sizeof rest) return ENAMETOOLONG;
        std::memmove(rest + linkedSize + 1, next, left + 1);
        std::memcpy(rest, linked, static_cast<size_t>(linkedSize));
        rest[linkedSize] = '/';
        next = rest;
        length = linked[0] == '/' ? 0 : before;
        out[length] = '\0';
    }
}

// ".name.XXXXXX" in the target's directory.
bool TemporaryName(const char* target, char* temporary) {
    const char* slash = std::strrchr(target, '/');
    size_t directoryLength = slash == nullptr ? 0 : static_cast<size_t>(slash - target + 1);
    const char* base = target + directoryLength;
    int length = std::snprintf(temporary, PATH_MAX, "%.*s.%s.XXXXXX", static_cast<int>(directoryLength), target, base);
    return length > 0 && length < PATH_MAX;
}

// The directory a target lies in, and what the system says of it.
bool StatDirectory(const char* target, char* directory, struct stat* status) {
    const char* slash = std::strrchr(target, '/');
    size_t length = slash == nullptr || slash == target ? 1 : static_cast<size_t>(slash - target);
    std::memcpy(directory, slash == nullptr ? "." : target, length);
    if (slash == nullptr) length = 1;
    directory[length] = '\0';
    return stat(directory, status) == 0;
}

// Whether a file that is there can be replaced by a new one put in its
// place without its owner, or its other names, coming apart from it; where
// not, it is written where it is, as a plain write would. A rename fails
// in a directory the program may not write, and in a sticky one for a
// file that neither the program's user nor the directory's owner owns;
// one over a file with other links splits it from them.
bool ReplaceableByRename(const char* target, const struct stat& file) {
    if (file.st_nlink > 1) return false;
    char directory[PATH_MAX];
    struct stat status{};
    if (!StatDirectory(target, directory, &status)) return false;
    if (access(directory, W_OK | X_OK) != 0) return false;
    uid_t user = geteuid();
    bool sticky = (status.st_mode & S_ISVTX) != 0;
    return !sticky || user == 0 || file.st_uid == user || status.st_uid == user;
}

// A written file that goes where the target is: not truncated until it
// ends, so that one abandoned before its first byte went out leaves the
// old file whole. The name is the resolved one: a link put there since is
// not followed, and the file must be the one looked at.
int OpenInPlace(DataFile* file, const struct stat& looked) {
    int fd = open(file->target, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat status{};
    if (fstat(fd, &status) != 0 || status.st_dev != looked.st_dev || status.st_ino != looked.st_ino) {
        close(fd);
        return EAGAIN;
    }
    file->temporary[0] = '\0';
    file->inPlace = true;
    file->fd = fd;
    file->writing = true;
    return 0;
}

bool (*streamWaitStop)() = nullptr;

// A FIFO's reader, waited for by looking again every few milliseconds, so
// that a stop the signal handler noted ends the wait however it falls: a
// blocking open would take up again after the handler. The descriptor, or
// -errno (-EINTR once stopped).
int OpenFifoWhenRead(const char* target) {
    constexpr timespec kLookAgain = {0, 10 * 1000 * 1000};
    for (;;) {
        int fd = open(target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO) return -errno;
        if (streamWaitStop()) return -EINTR;
        nanosleep(&kLookAgain, nullptr);
    }
}

// A FIFO, a pipe or a character device: the bytes go out as they come,
// as to standard output; a FIFO's reader is waited for. The name may end
// in a link, one its resolution let through.
int OpenStream(DataFile* file, const struct stat& status) {
    bool waitsForReader = streamWaitStop != nullptr && S_ISFIFO(status.st_mode);
    int fd = waitsForReader ? OpenFifoWhenRead(file->target) : open(file->target, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return waitsForReader ? -fd : errno;
    file->temporary[0] = '\0';
    file->stream = true;
    file->fd = fd;
    file->writing = true;
    return 0;
}

// Makes the file named by `name`, its last six characters made random, and
// holds it for removal from before it exists: a signal handled on another
// thread while it is made finds it held. The descriptor, or -errno.
int MakeHeldTemporary(char* name) {
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    char* suffix = name + std::strlen(name) - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint8_t random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -errno;
        for (int i = 0; i < 6; ++i) suffix[i] = kLetters[random[i] % (sizeof kLetters - 1)];
        if (!PlatformHoldTemporary(name)) return -ENAMETOOLONG;
        // Nor one on this thread between the making and the holding.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        int error = errno;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (fd >= 0) {
            if (PlatformTemporaryMayStay(name)) return fd;
            close(fd);
            return -EINTR;
        }
        PlatformReleaseTemporary(name);
        if (error != EEXIST) return -error;
    }
    return -EEXIST;
}

// The temporary beside the target, held for removal by a signal until it
// is put in place. A replaced file keeps its owner and group (root writing
// a user's file); where they cannot be given, the file is written in place
// instead (*inPlace), so that it does not change hands. The mode comes
// after the owner, since a change of owner clears the set-id bits.
int OpenTemporary(DataFile* file, mode_t mode, const struct stat* replaced, bool* inPlace) {
    if (!TemporaryName(file->target, file->temporary)) return ENAMETOOLONG;
    int fd = MakeHeldTemporary(file->temporary);
    if (fd < 0) return -fd;
    int error = 0;
    if (replaced != nullptr && fchown(fd, replaced->st_uid, replaced->st_gid) != 0) *inPlace = true;
    else if (fchmod(fd, mode) != 0) error = errno;
    if (error != 0 || *inPlace) {
        close(fd);
        unlink(file->temporary);
        PlatformReleaseTemporary(file->temporary);
        file->temporary[0] = '\0';
        return error;
    }
    file->fd = fd;
    file->writing = true;
    return 0;
}

int OpenWritten(DataFile* file, const char* name, bool streams) {
    Reset(file);
    char disk[PATH_MAX];
    if (!OsNameToDisk(name, disk, sizeof disk)) return ENAMETOOLONG;
    if (int error = ResolveWrittenName(disk, file->target); error != 0) return error;
    struct stat status{};
    if (stat(file->target, &status) != 0) {
        if (errno != ENOENT) return errno;
        bool unused = false;
        return OpenTemporary(file, NewFileMode(), nullptr, &unused);
    }
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (streams && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) return OpenStream(file, status);
    if (!S_ISREG(status.st_mode)) return EINVAL;
    if (access(file->target, W_OK) != 0) return errno;
    file->targetExisted = true;
    bool inPlace = !ReplaceableByRename(file->target, status);
    if (!inPlace) {
        int error = OpenTemporary(file, static_cast<mode_t>(status.st_mode & 07777), &status, &inPlace);
        if (!inPlace) return error;
    }
    return OpenInPlace(file, status);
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

int DataFileOpenWrite(DataFile* file, const char* name) { return OpenWritten(file, name, false); }

int DataFileOpenOutput(DataFile* file, const char* name) { return OpenWritten(file, name, true); }

void DataFileSetStreamWaitStop(bool (*stopped)()) { streamWaitStop = stopped; }

void DataFileAttach(DataFile* file, int fd) {
    Reset(file);
    file->fd = fd;
    file->writing = true;
    file->stream = true;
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
    file->touched = true;
    if (pwrite(file->fd, bytes, size, 0) != static_cast<ssize_t>(size)) {
        Fail(file, errno);
        return false;
    }
    return true;
}

namespace {
// A file written in place ends where its last byte went: what the old one
// had beyond stays no part of it. Abandoned before anything was written:
// it stays whole; kept, it is what was written, nothing at all included.
// The descriptor's offset says where that is, also for bytes that went
// out through another descriptor of the same open file (the pcap writer's
// stream).
bool EndInPlace(DataFile* file, bool keep) {
    off_t end = lseek(file->fd, 0, SEEK_CUR);
    if (end < 0) {
        Fail(file, errno);
        return false;
    }
    if (!keep && !file->touched && end == 0) return true;
    if (ftruncate(file->fd, end) == 0) return true;
    Fail(file, errno);
    return false;
}

// A temporary's bytes on the disk before its name takes the target's,
// so that a crash after the rename leaves the new file, not an empty one.
bool SyncAndClose(DataFile* file) {
    bool done = true;
    if (fsync(file->fd) != 0) {
        Fail(file, errno);
        done = false;
    }
    if (close(file->fd) != 0 && done) {
        Fail(file, errno);
        done = false;
    }
    file->fd = -1;
    return done;
}

// A kept file that is to carry a date of its own gets it once its last
// byte is out. Only a file's owner may date it: one written in place that
// another user owns keeps the time of its writing.
void DateKept(DataFile* file) {
    if (!file->dated || file->stream) return;
    time_t at = static_cast<time_t>(file->datedAt);
    timespec times[2] = {{at, 0}, {at, 0}};
    futimens(file->fd, times);
}

// In place, the file ends after the last byte written, kept or not: new
// bytes ahead of old ones would be neither file. A stream keeps what went
// out.
bool CloseWritten(DataFile* file, bool keep) {
    bool whole = keep && Flush(file);
    if (file->inPlace && !EndInPlace(file, keep)) whole = false;
    if (whole) DateKept(file);
    if (close(file->fd) != 0 && whole) {
        Fail(file, errno);
        whole = false;
    }
    file->fd = -1;
    return whole;
}
}  // namespace

bool DataFileFinish(DataFile* file, bool keep) {
    if (file->fd < 0) return !file->failed;
    if (file->inPlace || file->stream) return CloseWritten(file, keep);
    bool whole = keep && Flush(file);
    if (whole) {
        DateKept(file);
        whole = SyncAndClose(file);
    } else {
        close(file->fd);
        file->fd = -1;
    }
    if (whole && rename(file->temporary, file->target) != 0) {
        Fail(file, errno);
        whole = false;
    }
    if (!whole) unlink(file->temporary);
    PlatformReleaseTemporary(file->temporary);
    return whole;
}

bool DataFileComplete(DataFile* file) {
    if (file->fd < 0) return !file->failed;
    if (file->inPlace || file->stream) return CloseWritten(file, true);
    if (Flush(file)) return SyncAndClose(file);
    close(file->fd);
    file->fd = -1;
    return false;
}

int DataFileKeepTemporary(const char* temporary, const char* target) {
    if (temporary[0] == '\0') return 0;  // written in place
    int error = 0;
    int fd = open(temporary, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) error = errno;
    if (fd >= 0) close(fd);
    if (error == 0 && rename(temporary, target) != 0) error = errno;
    if (error != 0) unlink(temporary);
    PlatformReleaseTemporary(temporary);
    return error;
}

void DataFileDropTemporary(const char* temporary) {
    if (temporary[0] == '\0') return;
    unlink(temporary);
    PlatformReleaseTemporary(temporary);
}
