#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include "tests/support/child_process.h"

namespace {
constexpr std::chrono::milliseconds kPollInterval{10};
constexpr char kSession[] = "test";
std::atomic<int> sessionCount{0};

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}
}  // namespace

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

TmuxSession::TmuxSession()
    : socketName_("lens-test-" + std::to_string(getpid()) + "-" + std::to_string(sessionCount++)) {}

TmuxSession::~TmuxSession() {
    if (!started_) return;
    EndPaneProgram();
    Tmux({"kill-server"});
    if (!socketPath_.empty()) unlink(socketPath_.c_str());  // tmux leaves it behind
}

// The pane's program must not outlive the test unseen. One that still runs
// is ended by SIGTERM, as a user's kill would end it, and must end by that
// signal (a program that catches it ends with 128 + its number), so that
// whatever it writes on the way out, a sanitizer's report among it, is
// written before the test ends. One that had already ended must have been
// looked at (WaitForEnd): an end the test did not ask for is a fault.
void TmuxSession::EndPaneProgram() {
    if (serverPid_ <= 0) return;
    if (Ended()) {
        if (endSeen_) return;
        PaneEnd end = WaitForEnd();
        ADD_FAILURE() << "the pane's program ended before the test's end, and the test did not look at how: status "
                      << end.status << ", signal " << end.signal << "; the pane shows:\n"
                      << Capture().Dump();
        return;
    }
    pid_t pid = PanePid();
    if (pid > 0) kill(pid, SIGTERM);
    PaneEnd end = WaitForEnd();
    EXPECT_TRUE(end.ended && (end.status == 128 + SIGTERM || end.signal == SIGTERM))
        << "the pane's program, still running at the test's end, did not end by SIGTERM: ended " << end.ended
        << ", status " << end.status << ", signal " << end.signal << "; the pane shows:\n"
        << Capture().Dump();
}

bool TmuxSession::Available(std::string* reason) {
    ChildResult version = RunChild({"tmux", "-V"});
    if (version.started && version.status == 0) return true;
    *reason = "tmux is not installed (the tests that drive a real terminal run it; "
              "`make test` installs it)";
    return false;
}

// -u: the panes hold UTF-8 whatever the test's own locale says. Without
// TMUX the client is no nested one, should the tests run inside a tmux.
bool TmuxSession::Tmux(const std::vector<std::string>& arguments, std::string* out, std::string* err) {
    std::vector<std::string> argv = {"tmux", "-u", "-L", socketName_, "-f", "/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildResult result = RunChild(argv, {"TMUX"});
    if (out != nullptr) *out = result.out;
    if (err != nullptr) *err = result.started ? result.err : "tmux could not be run";
    return result.started && result.status == 0;
}

std::string TmuxSession::Query(const std::string& format) {
    std::string out;
    Tmux({"display-message", "-p", "-t", kSession, format}, &out);
    return Trimmed(out);
}

// The options come before the session in one command list, so that they
// hold from the program's first byte on: no Esc delay in tmux, no status
// line taking a row, the pane kept after the end to read its status, and
// the pane's TERM.
bool TmuxSession::Start(const PaneSpec& pane, const std::vector<std::string>& argv, std::string* error) {
    columns_ = pane.columns;
    rows_ = pane.rows;
    std::vector<std::string> arguments = {
        "set-option", "-s", "escape-time", "0", ";",
        "set-option", "-g", "status", "off", ";",
        "set-option", "-g", "remain-on-exit", "on", ";",
        "set-option", "-g", "default-terminal", pane.term, ";",
        "new-session", "-d", "-s", kSession, "-x", std::to_string(pane.columns), "-y", std::to_string(pane.rows)};
    if (!pane.directory.empty()) arguments.insert(arguments.end(), {"-c", pane.directory});
    arguments.push_back("--");
    arguments.insert(arguments.end(), argv.begin(), argv.end());
    started_ = true;  // whatever happened, a server may be running now
    if (!Tmux(arguments, nullptr, error)) return false;
    socketPath_ = Query("#{socket_path}");
    serverPid_ = static_cast<pid_t>(std::atoi(Query("#{pid}").c_str()));
    return true;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"send-keys", "-t", kSession};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Tmux(arguments);
}

void TmuxSession::SendText(const std::string& text) { Tmux({"send-keys", "-t", kSession, "-l", text}); }

void TmuxSession::Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    Tmux({"resize-window", "-t", kSession, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxSession::PipeOutputTo(const std::string& path) {
    Tmux({"pipe-pane", "-o", "-t", kSession, "cat >> '" + path + "'"});
}

std::string TmuxSession::RawCapture() {
    std::string out;
    Tmux({"capture-pane", "-p", "-e", "-N", "-t", kSession}, &out);
    return out;
}

PaneScreen TmuxSession::Capture() { return PaneScreen(RawCapture(), rows_, columns_); }

PaneScreen TmuxSession::WaitFor(const PaneScreen::Predicate& done, bool* met,
                                std::chrono::milliseconds timeout) {
    std::optional<std::string> previous;
    PaneScreen screen;
    *met = PollUntil(
        [&] {
            std::string capture = RawCapture();
            screen = PaneScreen(capture, rows_, columns_);
            bool steady = capture == previous;
            previous = capture;
            return steady && done(screen);
        },
        timeout);
    return screen;
}

PaneScreen TmuxSession::WaitForScreen(const PaneScreen::Predicate& done, const std::string& what,
                                      std::chrono::milliseconds timeout) {
    bool met = false;
    PaneScreen screen = WaitFor(done, &met, timeout);
    if (!met) ADD_FAILURE() << "timed out waiting for " << what << "; the pane shows:\n" << screen.Dump();
    return screen;
}

bool TmuxSession::Ended() { return Query("#{pane_dead}") == "1"; }

// tmux marks the pane dead when its terminal closes, and learns the status
// only when it has reaped the process: the end is known when both are in.
// Closing the terminal makes tmux run its utmp helper, and while it waits
// for that helper a SIGCHLD of the pane's program is lost: the program then
// stays a zombie until tmux hears of another child, so it is told again.
PaneEnd TmuxSession::WaitForEnd(std::chrono::milliseconds timeout) {
    PaneEnd end;
    PollUntil(
        [&] {
            std::string state = Query("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
            size_t first = state.find(':');
            size_t second = state.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos || state.compare(0, first, "1") != 0)
                return false;
            std::string status = state.substr(first + 1, second - first - 1);
            std::string signal = state.substr(second + 1);
            if (status.empty() && signal.empty()) {
                if (serverPid_ > 0) kill(serverPid_, SIGCHLD);
                return false;
            }
            end.ended = true;
            endSeen_ = true;
            end.status = status.empty() ? -1 : std::atoi(status.c_str());
            end.signal = signal.empty() ? 0 : std::atoi(signal.c_str());
            return true;
        },
        timeout);
    return end;
}

pid_t TmuxSession::PanePid() { return static_cast<pid_t>(std::atoi(Query("#{pane_pid}").c_str())); }
