// The terminal console on a real terminal, for the tests that run it in
// tmux. It draws a marker, then appends every byte ConReadKey gives to the
// file named on its command line, as a decimal number, until 'q'.
//   'r'  draws the marker again, unchanged
//   'c'  writes "CHANGED" on row 10
// Before taking the screen it writes "monochrome 0|1"; with --before it
// also waits for one key first and writes "before <key> tty <1 when the
// tty modes came back unchanged>". Once the screen is drawn: "ready <pid>".
//
// The console runs in a child process. The parent waits for it, writes
// "ended exit <status>" (or "ended signal <number>") and "tty <1 when the
// tty modes are as before>", then waits for a line on standard input, so
// that the terminal can be looked at, and exits with the child's status.
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"

namespace {
int outputFd = -1;

void Record(const std::string& text) {
    if (write(outputFd, text.data(), text.size()) < 0) std::perror("key_probe: write");
}

void WriteAt(int row, int column, uint8_t colour, const char* text) {
    ConSetCursor(row, column);
    ConSetColour(colour);
    ConWriteText(text);
}

void DrawMarker() {
    WriteAt(2, 3, 0x1E, "MARKER");
    WriteAt(3, 3, 0x70, "\xC9\xCD\xCD\xBB");  // a double box, top
    WriteAt(4, 3, 0x70, "\xC8\xCD\xCD\xBC");  // and bottom
    WriteAt(5, 3, 0x4F, "\x10\x11\x18\x19\x7F\xB0\xB1\xB2\xE1");
    WriteAt(25, 73, 0x07, "BOTTOMRT");  // up to the last cell
    ConSetCursor(7, 10);
    ConSetCursorVisible(false);
}

bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void KeyBeforeOpen() {
    termios before{};
    termios after{};
    tcgetattr(STDIN_FILENO, &before);
    int key = ConReadKey();
    tcgetattr(STDIN_FILENO, &after);
    Record("before " + std::to_string(key) + " tty " + (SameModes(before, after) ? "1" : "0") +
           "\n");
}

int RunConsole(bool keyBeforeOpen) {
    ConSelectDriver(&terminalConsoleDriver);
    ConReset();
    Record(std::string("monochrome ") + (ConIsMonochrome() ? "1" : "0") + "\n");
    if (keyBeforeOpen) KeyBeforeOpen();
    ConOpen();
    DrawMarker();
    ConKeyWaiting();  // flushes: the marker is on the screen
    Record("ready " + std::to_string(getpid()) + "\n");
    for (;;) {
        uint8_t key = ConReadKey();
        Record(std::to_string(key) + " ");
        if (key == 'q') break;
        if (key == 'r') DrawMarker();
        if (key == 'c') WriteAt(10, 1, 0x07, "CHANGED");
    }
    ConClose();
    return 0;
}

int WatchConsole(bool keyBeforeOpen) {
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    pid_t child = fork();
    if (child < 0) {
        std::perror("key_probe: fork");
        return 2;
    }
    if (child == 0) _exit(RunConsole(keyBeforeOpen));
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {}
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    bool exited = WIFEXITED(status);
    Record(std::string("\nended ") + (exited ? "exit " : "signal ") +
           std::to_string(exited ? WEXITSTATUS(status) : WTERMSIG(status)) + " tty " +
           (SameModes(before, after) ? "1" : "0") + "\n");
    char line[64];
    if (read(STDIN_FILENO, line, sizeof line) < 0) std::perror("key_probe: read");
    return exited ? WEXITSTATUS(status) : 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: key_probe FILE [--before]\n");
        return 2;
    }
    outputFd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0644);
    if (outputFd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    return WatchConsole(argc > 2 && std::strcmp(argv[2], "--before") == 0);
}
