#include "bench/pty_lens.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/sanitizer_options.h"

namespace {
constexpr std::chrono::milliseconds kStartUpFirstByte{3000};
// Start-up may pause between its stages (the pool is allocated after the
// frame size is known): a longer silence marks its end.
constexpr std::chrono::milliseconds kStartUpQuiet{200};
constexpr std::chrono::milliseconds kEndWait{2000};

[[noreturn]] void RunLensInChild(const PtyLens& lens, const PtyLensCommand& command) {
    if (chdir(lens.directory.c_str()) != 0) _exit(126);
    // LINES and COLUMNS would override the terminal's size in curses,
    // ESCDELAY the program's answer to Esc.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("ESCDELAY");
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const auto& [name, value] : SanitizerEnvironment(lens.reports)) setenv(name.c_str(), value.c_str(), 1);
    for (const auto& [name, value] : command.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(command.binary.c_str())};
    for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(command.binary.c_str(), argv.data());
    _exit(127);
}

// The program's wait status once it has ended; false at the time limit.
bool WaitForExit(pid_t pid, std::chrono::milliseconds timeout, int* status) {
    auto deadline = BenchClock::now() + timeout;
    while (BenchClock::now() < deadline) {
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// "" for an end with status 0, else how the program ended.
std::string DescribeEnd(bool ended, int status) {
    if (!ended) return "the program did not end on Esc Esc and was killed";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (WIFEXITED(status)) return "the program ended with status " + std::to_string(WEXITSTATUS(status));
    return "the program was ended by signal " + std::to_string(WTERMSIG(status));
}
}  // namespace

bool StartPtyLens(PtyLens* lens, int rows, int columns, const PtyLensCommand& command) {
    char name[] = "/tmp/lens-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) return false;
    lens->directory = name;
    lens->reports = MakeReportDirectory(lens->directory);
    if (lens->reports.empty()) return false;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    pid_t pid = forkpty(&lens->master, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) RunLensInChild(*lens, command);
    lens->pid = pid;
    return true;
}

Burst ReadUntilQuiet(const PtyLens& lens, std::chrono::milliseconds first, std::chrono::milliseconds quiet) {
    Burst burst;
    auto start = BenchClock::now();
    std::chrono::milliseconds wait = first;
    for (;;) {
        pollfd poller{lens.master, POLLIN, 0};
        int ready = poll(&poller, 1, static_cast<int>(wait.count()));
        // A signal starts the current wait again at its full length.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return burst;
        char buffer[8192];
        ssize_t got = read(lens.master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return burst;  // the program has gone
        burst.bytes += static_cast<size_t>(got);
        burst.text.append(buffer, static_cast<size_t>(got));
        burst.untilLastByte = BenchClock::now() - start;
        // The longer wait holds only until the first byte; from then on each chunk restarts the
        // shorter one. The closing silence is waited out but not counted, since untilLastByte was
        // taken right after the read.
        wait = quiet;
    }
}

// The silence that showed the frame-size question waiting is not part of
// the time: only the time to the question's last byte and the time from
// the answer to the last byte of the screen.
Burst ReadStartUp(const PtyLens& lens, size_t* beforeQuestion, const std::string& frameSize) {
    Burst total = ReadUntilQuiet(lens, kStartUpFirstByte, kStartUpQuiet);
    if (beforeQuestion != nullptr) *beforeQuestion = 0;
    if (total.text.find("Specify Frame Size") == std::string::npos) return total;
    if (beforeQuestion != nullptr) *beforeQuestion = total.bytes;
    SendKeys(lens, frameSize + "\r");
    Burst rest = ReadUntilQuiet(lens, kStartUpFirstByte, kStartUpQuiet);
    total.bytes += rest.bytes;
    total.text += rest.text;
    // Adds two separately timed spans: a question complete after 40 ms and a screen complete 60 ms
    // after the answer give 100 ms, without the 200 ms of silence between them.
    total.untilLastByte += rest.untilLastByte;
    return total;
}

void SendKeys(const PtyLens& lens, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(lens.master, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<size_t>(written);
    }
}

std::string StopPtyLens(PtyLens* lens) {
    std::string problem;
    if (lens->pid > 0) {
        SendKeys(*lens, "\x1b");
        ReadUntilQuiet(*lens, std::chrono::milliseconds(500));
        SendKeys(*lens, "\x1b");
        // Reading on lets the program finish its last writes.
        ReadUntilQuiet(*lens, std::chrono::milliseconds(500));
        int status = 0;
        bool ended = WaitForExit(lens->pid, kEndWait, &status);
        if (!ended) {
            kill(lens->pid, SIGKILL);
            WaitForExit(lens->pid, kEndWait, &status);
        }
        problem = DescribeEnd(ended, status);
        lens->pid = -1;
    }
    if (lens->master >= 0) close(lens->master);
    lens->master = -1;
    std::string reports = lens->reports.empty() ? "" : ReadReports(lens->reports);
    if (!reports.empty()) problem += (problem.empty() ? "" : "; ") + std::string("its sanitizer reports:\n") + reports;
    std::error_code ignored;
    if (!lens->directory.empty()) std::filesystem::remove_all(lens->directory, ignored);
    return problem;
}
