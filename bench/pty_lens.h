// The real binary on a pseudo-terminal of its own, for measuring what it
// writes to the terminal: every byte it sends arrives on the master side.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

using BenchClock = std::chrono::steady_clock;

// No output for this long: the program has drawn everything and waits.
constexpr std::chrono::milliseconds kQuiet{30};

struct PtyLens {
    pid_t pid = -1;
    int master = -1;
    std::string directory;  // the scratch working directory
    std::string reports;    // where a sanitized build's reports go, inside it
};

// Output counted up to the point where the terminal went quiet.
struct Burst {
    size_t bytes = 0;
    BenchClock::duration untilLastByte{};  // from the call to the last byte
    std::string text;
};

// Which program to start and how: the shipping binary without arguments
// unless told otherwise.
struct PtyLensCommand {
    std::string binary = LENS_BINARY;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;  // set for the program alone
};

// Starts the program in a scratch directory on a terminal of columns x
// rows (TERM=xterm-256color, UTF-8), its sanitizer reports, if it makes
// any, into a directory there.
bool StartPtyLens(PtyLens* lens, int rows, int columns, const PtyLensCommand& command = {});

// Reads until nothing came for `quiet`; waits at most `first` for the
// first byte (nothing at all is a burst of 0 bytes).
Burst ReadUntilQuiet(const PtyLens& lens, std::chrono::milliseconds first,
                     std::chrono::milliseconds quiet = kQuiet);

// Everything the program writes from its start until its start-up screen
// is complete and it waits for the first menu key; a frame-size question
// on the way is answered with `frameSize` and Enter (Enter alone: the
// default), and its bytes count. *beforeQuestion: the bytes up to the
// question (0 without one).
Burst ReadStartUp(const PtyLens& lens, size_t* beforeQuestion = nullptr, const std::string& frameSize = "");

void SendKeys(const PtyLens& lens, const std::string& bytes);

// Quits with Esc Esc (killing the program if it does not end) and removes
// the scratch directory: "" when the program ended with status 0 and wrote
// no sanitizer report, else how it ended and the reports.
std::string StopPtyLens(PtyLens* lens);
