// A signal from outside at each stage of the program on the real terminal:
// at the frame-size question, while the ASCII dialogue holds its file open,
// and in the middle of a Put. Each ends the program with 128 + the signal,
// the tty's settings as the shell had them (stty -g before and after), and
// no temporary left beside the file, which stays as it was.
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
#include <vector>

#include "tests/e2e/lens_fixture.h"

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

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string SttyOf(const std::string& tty) {
    std::FILE* pipe = popen(("stty -g < " + tty).c_str(), "r");
    if (pipe == nullptr) return "";
    char line[1024] = "";
    if (std::fgets(line, sizeof line, pipe) == nullptr) line[0] = '\0';
    pclose(pipe);
    return line;
}

enum class Stage { FrameSizeQuestion, AsciiDialogue, PutOnTheWay };

struct StageCase {
    const char* name;
    Stage stage;
    int signal;
};
void PrintTo(const StageCase& c, std::ostream* out) { *out << c.name; }

class SignalStageTest : public LensTest, public ::testing::WithParamInterface<StageCase> {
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
    bool AnyHidden() {
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            if (entry.path().filename().string()[0] == '.') return true;
        return false;
    }
};

TEST_P(SignalStageTest, EndsWithTheSignalsStatusTheTtyAsItWasAndNoTemporary) {
    const StageCase& c = GetParam();
    std::vector<std::string> arguments;
    if (c.stage == Stage::PutOnTheWay) {
        WriteLargeCapture(directory + "/large.pcap");
        arguments = {"-r", "large.pcap", "--topspeed", "--adapter", "host"};
    }
    WriteFile("keep.log", "old");
    WriteFile("keep.asc", "old");
    StartLensInShell(25, 80, arguments, "stty -g > before.stty;");
    WaitForScreen([](const PaneScreen& s) { return s.Row(23).find("Specify Frame Size") != std::string::npos; },
                  "the frame-size question");
    pid_t pid = LensPid();
    ASSERT_GT(pid, 0);
    bool stopped = false;
    if (c.stage != Stage::FrameSizeQuestion) {
        tmux.SendKeys({"1514", "Enter"});
        WaitForScreen(IsStartUpScreen, "the start-up screen");
    }
    if (c.stage == Stage::AsciiDialogue) {
        tmux.SendKeys({"f", "a"});
        WaitForScreen([](const PaneScreen& s) { return s.Contains("Specify ASCII DOS file Name to save database"); },
                      "the file prompt");
        tmux.SendText("keep");
        tmux.SendKeys({"Enter"});
        WaitForScreen([](const PaneScreen& s) { return s.Row(9).find("Maxmimum Frame size :") != std::string::npos; },
                      "the dialogue");
        ASSERT_TRUE(AnyHidden()) << "the dialogue holds no temporary";
    }
    if (c.stage == Stage::PutOnTheWay) {
        tmux.SendKeys({"x", "t"});
        WaitForScreen([](const PaneScreen& s) { return !Tracing(s) && s.Contains("BUFFER FULL"); },
                      "the pool filled by the replay");
        tmux.SendKeys({"Escape", "f", "p"});
        WaitForScreen([](const PaneScreen& s) { return s.Row(19).find("Name to put :") != std::string::npos; },
                      "the Put prompt");
        int notify = WatchForTemporary();
        tmux.SendText("keep");
        tmux.SendKeys({"Enter"});
        stopped = StopAtTheTemporary(notify, pid);
        close(notify);
        ASSERT_TRUE(stopped) << "no temporary seen";
        ASSERT_TRUE(AnyHidden()) << "the Put was over before it could be stopped";
    }
    ASSERT_EQ(kill(pid, c.signal), 0);
    if (stopped) kill(pid, SIGCONT);

    std::string rc = "rc=" + std::to_string(128 + c.signal);
    PaneScreen screen = WaitForScreen([&](const PaneScreen& s) { return s.Contains("rc=") && s.Contains("icanon"); },
                                      "the shell's report after the program");
    EXPECT_TRUE(screen.Contains(rc)) << screen.Dump();
    EXPECT_EQ(SttyOf(tmux.Query("#{pane_tty}")), Slurp(directory + "/before.stty")) << screen.Dump();
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0") << "the alternate screen is left";
    EXPECT_FALSE(AnyHidden()) << "a temporary is left";
    EXPECT_EQ(Slurp(directory + "/keep.log"), "old");
    EXPECT_EQ(Slurp(directory + "/keep.asc"), "old");
}

const StageCase kStages[] = {
    {"FrameSizeQuestionSigterm", Stage::FrameSizeQuestion, SIGTERM},
    {"FrameSizeQuestionSigpipe", Stage::FrameSizeQuestion, SIGPIPE},
    {"AsciiDialogueSigterm", Stage::AsciiDialogue, SIGTERM},
    {"AsciiDialogueSigpipe", Stage::AsciiDialogue, SIGPIPE},
    {"PutOnTheWaySigterm", Stage::PutOnTheWay, SIGTERM},
    {"PutOnTheWaySigpipe", Stage::PutOnTheWay, SIGPIPE},
};
INSTANTIATE_TEST_SUITE_P(Stages, SignalStageTest, ::testing::ValuesIn(kStages),
                         [](const auto& test) { return std::string(test.param.name); });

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
