#include "adapter/pcap/kept_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool KeepFileOpen(KeptFile& kept, const char* path, char* message, size_t size) {
    ForgetKeptFile(kept);
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        std::snprintf(message, size, "cannot open %s: %s", path, std::strerror(errno));
        return false;
    }
    struct stat status{};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return true;  // read as it is read without privileges
    }
    kept.descriptor = descriptor;
    return true;
}

// The copy shares the file offset with the kept descriptor; one reading at
// a time uses it, and each starts by going back to the start.
std::FILE* ReopenKeptFile(const KeptFile& kept) {
    if (kept.descriptor < 0) {
        errno = EBADF;
        return nullptr;
    }
    int copy = fcntl(kept.descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    std::FILE* stream = nullptr;
    if (lseek(copy, 0, SEEK_SET) == 0) stream = fdopen(copy, "rb");
    if (stream == nullptr) {
        int error = errno;
        close(copy);
        errno = error;
    }
    return stream;
}

void ForgetKeptFile(KeptFile& kept) {
    if (kept.descriptor >= 0) close(kept.descriptor);
    kept.descriptor = -1;
}
