// A private tmux server with one pane: the real terminal that the
// end-to-end tests run the program on, type into and read back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/pane_screen.h"

// How the pane's program ended.
struct PaneEnd {
    bool ended = false;
    int status = -1;  // exit status, or -1 when a signal ended it
    int signal = 0;   // the signal that ended it, or 0
};

constexpr std::chrono::milliseconds kScreenTimeout{5000};

class TmuxSession {
public:
    TmuxSession();
    ~TmuxSession();  // ends the server and everything in it
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // False, with the reason, when there is no tmux to run.
    static bool Available(std::string* reason);

    // A pane of columns x rows, its TERM tmux-256color, running argv in
    // `directory`; the pane stays on the screen after its program ends.
    bool Start(const std::string& directory, const std::vector<std::string>& argv, int columns, int rows);

    // Keys by tmux's names (Escape, F3, Right, C-c, ...) or, with
    // SendText, characters as they are.
    void SendKeys(const std::vector<std::string>& keys);
    void SendText(const std::string& text);
    void Resize(int columns, int rows);

    // The pane's cells with their colours (capture-pane -e).
    PaneScreen Capture();

    // Polls until `done` holds on a screen that did not change between two
    // captures; returns the last screen, and whether it got there in *met.
    PaneScreen WaitFor(const PaneScreen::Predicate& done, bool* met,
                       std::chrono::milliseconds timeout = kScreenTimeout);
    PaneEnd WaitForEnd(std::chrono::milliseconds timeout = kScreenTimeout);
    bool Ended();
    pid_t PanePid();
    // A tmux format expanded for the pane, e.g. #{cursor_flag}.
    std::string Query(const std::string& format);

private:
    bool Tmux(const std::vector<std::string>& arguments, std::string* out = nullptr);
    std::string RawCapture();

    std::string socketName_;
    std::string socketPath_;
    pid_t serverPid_ = -1;
    bool started_ = false;
    int columns_ = 80;
    int rows_ = 25;
};
