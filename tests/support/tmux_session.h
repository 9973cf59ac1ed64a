// A private tmux server with one pane: the real terminal that the tests run
// a program on, type into and read back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/pane_screen.h"

// How the pane's program ended.
struct PaneEnd {
    bool ended = false;
    int status = -1;  // exit status, or -1 when a signal ended it
    int signal = 0;   // the signal that ended it, or 0
};

// The terminal that the pane's program finds itself on.
struct PaneSpec {
    std::string term = "tmux-256color";  // its TERM
    std::string directory;               // its working directory; empty: the test's own
    int columns = 80;
    int rows = 25;
};

constexpr std::chrono::milliseconds kScreenTimeout{5000};

// Asks `done` again and again, a short while apart, until it holds (true)
// or the time is up (false).
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kScreenTimeout);

class TmuxSession {
public:
    TmuxSession();
    // Ends the server and everything in it, after the pane's program (see
    // EndPaneProgram).
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // False, with the reason, when there is no tmux to run.
    static bool Available(std::string* reason);

    // A pane as `pane` describes it, running argv; the pane stays on the
    // screen after its program ends. On failure *error, when given, holds
    // what tmux said.
    bool Start(const PaneSpec& pane, const std::vector<std::string>& argv, std::string* error = nullptr);

    // Keys by tmux's names (Escape, F3, Right, C-c, ...) or, with
    // SendText, characters as they are.
    void SendKeys(const std::vector<std::string>& keys);
    void SendText(const std::string& text);
    void Resize(int columns, int rows);
    // From now on every byte the pane's program writes is appended to `path`.
    void PipeOutputTo(const std::string& path);

    // The pane's cells with their colours (capture-pane -e).
    PaneScreen Capture();

    // Polls until `done` holds on a screen that did not change between two
    // captures; returns the last screen, and whether it got there in *met.
    PaneScreen WaitFor(const PaneScreen::Predicate& done, bool* met,
                       std::chrono::milliseconds timeout = kScreenTimeout);
    // The same, but a timeout fails the test, naming `what` and showing the
    // screen seen.
    PaneScreen WaitForScreen(const PaneScreen::Predicate& done, const std::string& what,
                             std::chrono::milliseconds timeout = kScreenTimeout);
    // How the pane's program ended; once it has told an end, the test has
    // seen it.
    PaneEnd WaitForEnd(std::chrono::milliseconds timeout = kScreenTimeout);
    bool Ended();
    pid_t PanePid();
    // A tmux format expanded for the pane, e.g. #{cursor_flag}.
    std::string Query(const std::string& format);
    // A name that no other session has, for the files that go with it.
    const std::string& Name() const { return socketName_; }

private:
    void EndPaneProgram();
    bool Tmux(const std::vector<std::string>& arguments, std::string* out = nullptr, std::string* err = nullptr);
    std::string RawCapture();

    std::string socketName_;
    std::string socketPath_;
    pid_t serverPid_ = -1;
    bool started_ = false;
    bool endSeen_ = false;
    int columns_ = 80;
    int rows_ = 25;
};
