// What a signal from outside does while the terminal is changed: remove
// the temporaries of a write under way, put the terminal back the way the
// shell had it and end the program. The handler may only
// use async-signal-safe calls, so the bytes to write and the tty modes are
// ready before the signal can come.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/temporaries.h"
#include "platform/terminal.h"

namespace {
// SIGPIPE too: the screen writes to no pipe, so one comes only from outside.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = 4;
constexpr size_t kRestoreCapacity = 512;

struct SignalRestore {
    struct sigaction remembered[kSignalCount];
    bool haveRemembered;
    bool armed;
    int fd;
    termios modes;
    bool haveModes;
    char bytes[kRestoreCapacity];
    size_t length;
};

SignalRestore signalRestore;

int CollectByte(int byte) {
    if (signalRestore.length < kRestoreCapacity)
        signalRestore.bytes[signalRestore.length++] = static_cast<char>(byte);
    return byte;
}

// Through tputs, so that padding in the description is dealt with now.
void CollectCapability(const char* capability) {
    const char* value = tigetstr(capability);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
    tputs(value, 1, CollectByte);
}

void CollectRestoreBytes() {
    signalRestore.length = 0;
    CollectCapability("sgr0");
    CollectCapability("cnorm");
    CollectCapability("rmkx");
    const char* alternateOff = tigetstr("rmcup");
    if (alternateOff == nullptr || alternateOff == reinterpret_cast<char*>(-1)) {
        CollectByte('\r');  // no alternate screen: at least a fresh line
        CollectByte('\n');
    } else {
        tputs(alternateOff, 1, CollectByte);
    }
}

void WriteAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

extern "C" void RestoreAndExit(int signalNumber) {
    PlatformEndWithSignal();
    WriteAll(signalRestore.fd, signalRestore.bytes, signalRestore.length);
    if (signalRestore.haveModes) tcsetattr(signalRestore.fd, TCSANOW, &signalRestore.modes);
    _exit(128 + signalNumber);
}

void RestoreDispositions() {
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &signalRestore.remembered[i], nullptr);
}
}  // namespace

void TerminalRememberSignals() {
    if (signalRestore.haveRemembered) return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], nullptr, &signalRestore.remembered[i]);
    signalRestore.haveRemembered = true;
}

void TerminalArmSignals(int fd, const termios* modes, bool restoreScreen) {
    TerminalRememberSignals();
    // Nothing may reach the handler half set up.
    if (signalRestore.armed) RestoreDispositions();
    signalRestore.fd = fd;
    signalRestore.haveModes = modes != nullptr;
    if (modes != nullptr) signalRestore.modes = *modes;
    signalRestore.length = 0;
    if (restoreScreen) CollectRestoreBytes();
    struct sigaction action {};
    action.sa_handler = RestoreAndExit;
    sigfillset(&action.sa_mask);
    for (int signalNumber : kSignals) sigaction(signalNumber, &action, nullptr);
    signalRestore.armed = true;
}

void TerminalDisarmSignals() {
    if (!signalRestore.armed) return;
    RestoreDispositions();
    signalRestore.armed = false;
}
