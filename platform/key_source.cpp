#include "platform/key_source.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
struct KeySource {
    bool fromTty = false;
    int fd = STDIN_FILENO;
};
KeySource keySource;
}  // namespace

void KeysFromTty() {
    if (keySource.fromTty) return;
    keySource.fromTty = true;
    // Not made the controlling terminal: it already is one, or there is none.
    keySource.fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

bool KeysAreFromTty() { return keySource.fromTty; }

int KeyDescriptor() { return keySource.fd; }
