// A signal from outside at every stage of the program on the real
// terminal: each screen of the stage table, the terminal held too small,
// the middle of a Put and the notice before the screen is taken. SIGINT, SIGTERM, SIGHUP and SIGPIPE each end the
// program with 128 + the signal, the tty's settings as the shell had them,
// the alternate screen left and the cursor shown, and no temporary left
// beside a file, which stays as it was.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/hostile_fixture.h"

namespace {
constexpr int kFrames = 10000;

bool Tracing(const PaneScreen& screen) { return screen.Row(7).find("Actively Tracing Frames") != std::string::npos; }

void Put32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// Ten thousand full-size frames, more than the pool holds: a pool that
// takes a while to Put.
void WriteLargeCapture(const std::string& path) {
    std::string bytes;
    for (uint32_t word : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 1514u, 1u}) Put32(&bytes, word);
    for (int i = 0; i < kFrames; ++i) {
        for (uint32_t word : {1700000000u + static_cast<uint32_t>(i) / 100, static_cast<uint32_t>(i % 100) * 10000, 1514u, 1514u})
            Put32(&bytes, word);
        bytes.append(1514, static_cast<char>(i));
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

bool AnyHidden(const std::string& directory) {
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string()[0] == '.') return true;
    return false;
}

// What a stage of the table does not show by itself.
enum class Extra {
    None,
    TooSmall,     // the terminal made 20 x 5: the program holds, asking for more
    PutOnTheWay,  // stopped the moment its temporary appears
};

struct SignalStage {
    Stage stage;
    Extra extra;
    bool holdsTemporary;  // a write's temporary is there when the signal comes
};
void PrintTo(const SignalStage& stage, std::ostream* out) { *out << stage.stage.name; }

std::vector<SignalStage> SignalStages() {
    std::vector<SignalStage> stages;
    for (const Stage& stage : AllStages())
        stages.push_back({stage, Extra::None, std::string(stage.name) == "AsciiDialogue"});
    Stage tooSmall = StageNamed("Menus");
    tooSmall.name = "TerminalTooSmall";
    stages.push_back({tooSmall, Extra::TooSmall, false});
    Stage put = {"PutOnTheWay",
                 {"-r", "large.pcap", "--topspeed", "--adapter", "host"},
                 "",
                 {{{}, 23, "Specify Frame Size"},
                  {{"1514", "Enter"}, 2, "Configuration Mode"},
                  {{"x", "t"}, 11, "BUFFER FULL"},
                  {{"Escape", "f", "p"}, 19, "Name to put :"}},
                 {}};
    stages.push_back({put, Extra::PutOnTheWay, true});
    // Before the screen is taken: a terminal without colours is told of,
    // and the key it waits for is read with the tty in raw mode.
    Stage notice = {"MonochromeNotice", {}, "TERM=vt100", {{{}, 1, "No graphics mode available"}}, {}};
    stages.push_back({notice, Extra::None, false});
    return stages;
}

struct Ending {
    const char* name;
    int signal;
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class SignalStageTest : public HostileTest, public ::testing::WithParamInterface<std::tuple<SignalStage, Ending>> {
protected:
    // Watches the working directory for the temporary a write makes.
    int WatchForTemporary() {
        int notify = inotify_init1(IN_CLOEXEC);
        EXPECT_GE(notify, 0);
        EXPECT_GE(inotify_add_watch(notify, directory.c_str(), IN_CREATE), 0);
        return notify;
    }
    // Stops the program the moment its temporary appears.
    bool StopAtTheTemporary(int notify, pid_t pid) {
        char events[4096] __attribute__((aligned(8)));
        for (;;) {
            pollfd poller{notify, POLLIN, 0};
            if (poll(&poller, 1, 20000) <= 0) return false;
            ssize_t got = read(notify, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && event->name[0] == '.') return kill(pid, SIGSTOP) == 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
};

TEST_P(SignalStageTest, EndsWithTheSignalsStatusTheTerminalAsItWasAndNoTemporary) {
    const SignalStage& c = std::get<0>(GetParam());
    const int signal = std::get<1>(GetParam()).signal;
    if (c.extra == Extra::PutOnTheWay) WriteLargeCapture(directory + "/large.pcap");
    ASSERT_TRUE(StartAt(c.stage));
    pid_t pid = LensPid();
    ASSERT_GT(pid, 0);
    bool stopped = false;
    if (c.extra == Extra::TooSmall) {
        tmux.Resize(20, 5);
        WaitForScreen([](const PaneScreen& s) { return s.Contains("Please enlarge to 80"); }, "the request to enlarge");
    }
    if (c.extra == Extra::PutOnTheWay) {
        int notify = WatchForTemporary();
        tmux.SendText("keep");
        tmux.SendKeys({"Enter"});
        stopped = StopAtTheTemporary(notify, pid);
        close(notify);
        ASSERT_TRUE(stopped) << "no temporary seen";
    }
    if (c.holdsTemporary) {
        ASSERT_TRUE(AnyHidden(directory)) << "the write was over before the signal";
    }
    ASSERT_EQ(kill(pid, signal), 0);
    if (stopped) kill(pid, SIGCONT);
    ExpectEndedWith(128 + signal);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, SignalStageTest,
    ::testing::Combine(::testing::ValuesIn(SignalStages()),
                       ::testing::Values(Ending{"Sigint", SIGINT}, Ending{"Sigterm", SIGTERM}, Ending{"Sighup", SIGHUP},
                                         Ending{"Sigpipe", SIGPIPE})),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).stage.name) + std::get<1>(test.param).name;
    });

// A Put past the file-size limit, SIGXFSZ as the shell leaves it: the write
// fails and says so, the program goes on with its frames, and neither the
// file nor a temporary is left.
TEST_F(LensTest, APutPastTheFileSizeLimitIsAWriteError) {
    WriteLargeCapture(directory + "/large.pcap");
    WriteFile("keep.log", "old");
    StartLensInShell(25, 80, {"-r", "large.pcap", "--topspeed", "--adapter", "host"}, "ulimit -f 1000;");
    WaitForScreen([](const PaneScreen& s) { return s.Row(23).find("Specify Frame Size") != std::string::npos; },
                  "the frame-size question");
    tmux.SendKeys({"1514", "Enter"});
    WaitForScreen(IsStartUpScreen, "the start-up screen");
    tmux.SendKeys({"x", "t"});
    WaitForScreen([](const PaneScreen& s) { return !Tracing(s) && s.Contains("BUFFER FULL"); },
                  "the pool filled by the replay");
    tmux.SendKeys({"Escape", "f", "p"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(19).find("Name to put :") != std::string::npos; },
                  "the Put prompt");
    tmux.SendText("keep");
    tmux.SendKeys({"Enter"});
    WaitForScreen([](const PaneScreen& s) { return s.Contains("Write Error storing Buffer Pool") || s.Contains("rc="); },
                  "the Put's end");
    PaneScreen screen = tmux.Capture();
    EXPECT_TRUE(screen.Contains("Write Error storing Buffer Pool")) << screen.Dump();
    EXPECT_FALSE(screen.Contains("rc=")) << screen.Dump();
    EXPECT_EQ(Slurp(directory + "/keep.log"), "old");
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}
}  // namespace
