#include "fuzz/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {
char directory[PATH_MAX];
char path[PATH_MAX];

void RemoveDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void MakeDirectory() {
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0') base = "/tmp";
    std::snprintf(directory, sizeof directory, "%s/lens-fuzz-XXXXXX", base);
    if (mkdtemp(directory) == nullptr) {
        std::perror("lens fuzz: scratch directory");
        std::abort();
    }
    std::atexit(RemoveDirectory);
}
}  // namespace

const char* WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
    if (directory[0] == '\0') MakeDirectory();
    std::snprintf(path, sizeof path, "%s/%s", directory, name);
    // A new file each time: a file cut to 0 while its last bytes are still
    // unwritten makes ext4 write them out first, and the run would wait
    // on the disk.
    unlink(path);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        ssize_t wrote = write(fd, data + done, size - done);
        if (wrote <= 0) std::abort();
        done += static_cast<size_t>(wrote);
    }
    close(fd);
    return path;
}
