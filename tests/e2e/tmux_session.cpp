#include "tests/e2e/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "tests/e2e/child_process.h"

namespace {
constexpr std::chrono::milliseconds kPollInterval{10};
std::atomic<int> sessionCount{0};

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}
}  // namespace

TmuxSession::TmuxSession()
    : socketName_("lens-e2e-" + std::to_string(getpid()) + "-" + std::to_string(sessionCount++)) {}

TmuxSession::~TmuxSession() {
    if (!started_) return;
    Tmux({"kill-server"});
    if (!socketPath_.empty()) unlink(socketPath_.c_str());
}

bool TmuxSession::Available(std::string* reason) {
    ChildResult version = RunChild({"tmux", "-V"});
    if (version.started && version.status == 0) return true;
    *reason = "tmux is not installed (the end-to-end tests drive the program in tmux; "
              "`make test` installs it)";
    return false;
}

// -u: the panes hold UTF-8 whatever the test's own locale says.
bool TmuxSession::Tmux(const std::vector<std::string>& arguments, std::string* out) {
    std::vector<std::string> argv = {"tmux", "-u", "-L", socketName_, "-f", "/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildResult result = RunChild(argv);
    if (out != nullptr) *out = result.out;
    return result.started && result.status == 0;
}

std::string TmuxSession::Query(const std::string& format) {
    std::string out;
    Tmux({"display-message", "-p", "-t", "lens", format}, &out);
    return Trimmed(out);
}

// The options come before the session in one command list, so that they
// hold from the program's first byte on: no Esc delay in tmux, no status
// line taking a row, the pane kept after the end to read its status.
bool TmuxSession::Start(const std::string& directory, const std::vector<std::string>& argv, int columns,
                        int rows) {
    columns_ = columns;
    rows_ = rows;
    std::vector<std::string> arguments = {
        "set-option", "-s", "escape-time", "0", ";",
        "set-option", "-g", "status", "off", ";",
        "set-option", "-g", "remain-on-exit", "on", ";",
        "set-option", "-g", "default-terminal", "tmux-256color", ";",
        "new-session", "-d", "-s", "lens", "-x", std::to_string(columns), "-y", std::to_string(rows),
        "-c", directory, "--"};
    arguments.insert(arguments.end(), argv.begin(), argv.end());
    started_ = true;  // whatever happened, a server may be running now
    if (!Tmux(arguments)) return false;
    socketPath_ = Query("#{socket_path}");
    serverPid_ = static_cast<pid_t>(std::atoi(Query("#{pid}").c_str()));
    return true;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"send-keys", "-t", "lens"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Tmux(arguments);
}

void TmuxSession::SendText(const std::string& text) { Tmux({"send-keys", "-t", "lens", "-l", text}); }

void TmuxSession::Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    Tmux({"resize-window", "-t", "lens", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::RawCapture() {
    std::string out;
    Tmux({"capture-pane", "-p", "-e", "-N", "-t", "lens"}, &out);
    return out;
}

PaneScreen TmuxSession::Capture() { return PaneScreen(RawCapture(), rows_, columns_); }

PaneScreen TmuxSession::WaitFor(const PaneScreen::Predicate& done, bool* met,
                                std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string previous = RawCapture();
    for (;;) {
        std::this_thread::sleep_for(kPollInterval);
        std::string capture = RawCapture();
        PaneScreen screen(capture, rows_, columns_);
        if (capture == previous && done(screen)) {
            *met = true;
            return screen;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *met = false;
            return screen;
        }
        previous = capture;
    }
}

bool TmuxSession::Ended() { return Query("#{pane_dead}") == "1"; }

// tmux marks the pane dead when its terminal closes, and learns the status
// only when it has reaped the process: the end is known when both are in.
// Closing the terminal makes tmux run its utmp helper, and while it waits
// for that helper a SIGCHLD of the pane's program is lost: the program then
// stays a zombie until tmux hears of another child, so it is told again.
PaneEnd TmuxSession::WaitForEnd(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    PaneEnd end;
    for (;;) {
        std::string state = Query("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
        size_t first = state.find(':');
        size_t second = state.find(':', first + 1);
        if (first != std::string::npos && second != std::string::npos && state.compare(0, first, "1") == 0) {
            std::string status = state.substr(first + 1, second - first - 1);
            std::string signal = state.substr(second + 1);
            if (!status.empty() || !signal.empty()) {
                end.ended = true;
                end.status = status.empty() ? -1 : std::atoi(status.c_str());
                end.signal = signal.empty() ? 0 : std::atoi(signal.c_str());
                return end;
            }
            if (serverPid_ > 0) kill(serverPid_, SIGCHLD);
        }
        if (std::chrono::steady_clock::now() > deadline) return end;
        std::this_thread::sleep_for(kPollInterval);
    }
}

pid_t TmuxSession::PanePid() { return static_cast<pid_t>(std::atoi(Query("#{pane_pid}").c_str())); }
