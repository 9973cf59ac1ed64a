// A replay on the real terminal: Xecute Trace takes every frame of a small
// capture file into the pool, and of a file cut short every frame before
// the cut, which the status screen then counts above its panel. A stream
// piped into -r - is read while the keys come from the terminal: a trace
// shows the frames written while it runs, and the stream's end is said
// above the panel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/lens_fixture.h"

namespace {
TEST_F(LensTest, ATraceOfAReplayReceivesEveryFrameOfTheFile) {
    StartLens(25, 80, {"-r", LENS_CAPTURES_DIR "/ipx.pcap", "--topspeed"});
    WaitForStartUp();
    tmux.SendKeys({"x", "t"});
    PaneScreen screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Frames    Received        64 ") != std::string::npos; },
        "all 64 frames of the file received");
    EXPECT_NE(screen.Row(7).find("Actively Tracing Frames"), std::string::npos) << screen.Dump();
    tmux.SendKeys({"Escape"});
    screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
        "the trace stopped");
    EXPECT_NE(screen.Row(7).find("Frames    Received        64 "), std::string::npos) << screen.Dump();
    EXPECT_EQ(screen.Row(19).find("Missed"), std::string::npos) << "nothing was lost: " << screen.Dump();
}

// The same file on the emulated card's wire: at its own pace (ten frames in
// a fifth of a millisecond), through the card and its driver, none lost.
TEST_F(LensTest, ATraceOfAReplayOnTheCardsWireReceivesEveryFrameOfTheFile) {
    StartLens(25, 80, {"-r", LENS_CAPTURES_DIR "/llc.pcap", "--adapter", "emulated"});
    WaitForStartUp();
    tmux.SendKeys({"x", "t"});
    PaneScreen screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Frames    Received        10 ") != std::string::npos; },
        "all 10 frames of the file received");
    tmux.SendKeys({"Escape"});
    screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
        "the trace stopped");
    EXPECT_NE(screen.Row(7).find("Frames    Received        10 "), std::string::npos) << screen.Dump();
    EXPECT_EQ(screen.Row(19).find("Missed"), std::string::npos) << "nothing was lost: " << screen.Dump();
}

TEST_F(LensTest, ATraceOfAFileCutShortReceivesTheFramesBeforeTheCutAndSaysHowMany) {
    // ipx.pcap cut in the middle of its last frame: 63 of 64 frames remain.
    std::ifstream whole(LENS_CAPTURES_DIR "/ipx.pcap", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 30u);
    WriteFile("cut.pcap", bytes.substr(0, bytes.size() - 30));
    StartLens(25, 80, {"-r", directory + "/cut.pcap", "--topspeed"});
    WaitForStartUp();
    tmux.SendKeys({"x", "t"});
    const std::string notice = " 63 frames read before the damage in cut.pcap: truncated dump file";
    const int noticeEnd = 2 + static_cast<int>(notice.size());
    PaneScreen screen = WaitForScreen(
        [&notice, noticeEnd](const PaneScreen& s) {
            return s.Row(7).find("Frames    Received        63 ") != std::string::npos && s.Row(5, 3, noticeEnd) == notice;
        },
        "the 63 frames before the cut received, and the notice above the panel");
    EXPECT_NE(screen.Row(7).find("Actively Tracing Frames"), std::string::npos) << "the trace goes on: " << screen.Dump();
    EXPECT_TRUE(RowHasAttribute(screen, 5, 3, noticeEnd, 0x4F));
    EXPECT_EQ(screen.Row(5, noticeEnd + 2, 79).find_first_not_of(' '), std::string::npos)
        << "the notice ends with the damage, libpcap's byte counts left out: " << screen.Dump();
    tmux.SendKeys({"Escape"});
    screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
        "the trace stopped");
    EXPECT_NE(screen.Row(7).find("Frames    Received        63 "), std::string::npos) << screen.Dump();
    EXPECT_EQ(screen.Row(5, 3, noticeEnd), notice) << "the notice stays after the stop: " << screen.Dump();
}

// ---- A stream on standard input.

void PutLittleEndian(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// A pcap file header for Ethernet, and records of 60-byte frames.
std::string PcapHeader() {
    std::string bytes;
    PutLittleEndian(bytes, 0xA1B2C3D4, 4);
    PutLittleEndian(bytes, 2, 2);
    PutLittleEndian(bytes, 4, 2);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 65535, 4);
    PutLittleEndian(bytes, 1, 4);
    return bytes;
}

std::string PcapRecords(uint32_t first, uint32_t count) {
    std::string bytes;
    for (uint32_t number = first; number < first + count; ++number) {
        PutLittleEndian(bytes, 1700000000 + number, 4);
        PutLittleEndian(bytes, 0, 4);
        PutLittleEndian(bytes, 60, 4);
        PutLittleEndian(bytes, 60, 4);
        bytes += std::string(6, '\xFF');                  // to every station
        bytes += std::string("\x02\x00\x00\x00\x00", 5); // from a local address
        bytes.push_back(static_cast<char>(number));
        bytes += std::string("\x08\x06", 2);
        bytes += std::string(60 - 14, static_cast<char>(number));
    }
    return bytes;
}

// The count the status screen gives after "Frames    Received", or -1.
long FramesReceived(const PaneScreen& screen) {
    std::string row = screen.Row(7);
    size_t at = row.find("Frames    Received");
    if (at == std::string::npos) return -1;
    return std::strtol(row.c_str() + at + 18, nullptr, 10);
}

// The writer's end of the FIFO the pane's cat reads, closed at the end.
struct Feed {
    int fd = -1;
    ~Feed() {
        if (fd >= 0) close(fd);
    }
    bool Write(const std::string& bytes) const {
        return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
};

TEST_F(LensTest, AStreamPipedIntoStandardInputIsTracedAsItArrivesWhileTheKeysComeFromTheTerminal) {
    const std::string fifo = directory + "/feed";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Feed feed;
    feed.fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // opened without waiting for cat
    ASSERT_GE(feed.fd, 0);
    ASSERT_TRUE(feed.Write(PcapHeader()));
    // cat ends at the FIFO's end: so does the pipe into lens.
    StartLensInShell(25, 80, {"-r", "-"}, "cat feed |");
    WaitForStartUp();
    ASSERT_TRUE(feed.Write(PcapRecords(0, 4)));  // no trace runs: read and dropped

    tmux.SendKeys({"x", "t"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") != std::string::npos; },
                  "the trace running");
    ASSERT_TRUE(feed.Write(PcapRecords(4, 7)));
    WaitForScreen([](const PaneScreen& s) { return FramesReceived(s) == 7; }, "the 7 frames written during the trace");

    close(feed.fd);
    feed.fd = -1;
    const std::string notice = " the stream on standard input ended after 11 frames ";
    PaneScreen screen = WaitForScreen(
        [&notice](const PaneScreen& s) { return s.Row(5).find(notice) != std::string::npos; },
        "the stream's end above the panel");
    EXPECT_EQ(FramesReceived(screen), 7) << screen.Dump();
    EXPECT_NE(screen.Row(7).find("Actively Tracing Frames"), std::string::npos) << "the trace goes on: " << screen.Dump();
    tmux.SendKeys({"Escape"});
    screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
        "the trace stopped by a key from the terminal");
    EXPECT_EQ(FramesReceived(screen), 7) << screen.Dump();
}

// The reading thread waits for the writer to the end: quitting must end it
// (a thread left running at the end aborts the program with status 134).
TEST_F(LensTest, QuittingWhileTheStreamStillRunsEndsWithStatus0) {
    const std::string fifo = directory + "/feed";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Feed feed;
    feed.fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(feed.fd, 0);
    ASSERT_TRUE(feed.Write(PcapHeader()));
    StartLensInShell(25, 80, {"-r", "-"}, "cat feed |");
    WaitForStartUp();
    tmux.SendKeys({"x", "t"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") != std::string::npos; },
                  "the trace running");
    ASSERT_TRUE(feed.Write(PcapRecords(0, 3)));
    WaitForScreen([](const PaneScreen& s) { return FramesReceived(s) == 3; }, "the 3 frames written during the trace");
    tmux.SendKeys({"Escape"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
                  "the trace stopped");
    ASSERT_TRUE(feed.Write(PcapRecords(3, 2)));  // read and dropped while the program ends
    // Out of the Xecute menu, then the quit prompt.
    tmux.SendKeys({"Escape"});
    tmux.SendKeys({"Escape"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(24).find(QuitPrompt("Escape")) != std::string::npos; },
                  "the quit prompt");
    tmux.SendKeys({"Escape"});
    // The shell waits for cat too, which ends at its next write into the
    // pipe that lens no longer reads, as a remote writer would.
    fcntl(feed.fd, F_SETFL, O_NONBLOCK);
    bool ended = PollUntil([&] {
        (void)feed.Write(PcapRecords(5, 1));
        return tmux.Capture().Contains("rc=");
    });
    PaneScreen screen = tmux.Capture();
    ASSERT_TRUE(ended) << screen.Dump();
    EXPECT_TRUE(screen.Contains("rc=0")) << screen.Dump();
}
}  // namespace
