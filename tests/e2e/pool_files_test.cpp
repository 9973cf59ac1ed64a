// Put and Get on the real terminal: the frames of a trace of the simulated
// segment saved to a buffer-pool file, another trace taken over them, and
// the file loaded back, so the frame list shows the first trace again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/lens_fixture.h"

namespace {
// The Frames Received figure of the status screen, -1 when row 7 is not it.
long FramesReceived(const PaneScreen& screen) {
    std::string row = screen.Row(7);
    size_t label = row.find("Frames    Received");
    if (label == std::string::npos) return -1;
    try {
        return std::stol(row.substr(label + 18, 11));
    } catch (...) {
        return -1;
    }
}

bool Tracing(const PaneScreen& screen) { return screen.Row(7).find("Actively Tracing Frames") != std::string::npos; }

std::vector<std::string> ListRows(const PaneScreen& screen) {
    std::vector<std::string> rows;
    for (int row = 5; row <= 20; ++row) rows.push_back(screen.Row(row));
    return rows;
}

class PoolFilesTest : public LensTest {
protected:
    // A trace of at least `frames` frames, stopped; returns how many it took.
    long Trace(long frames) {
        tmux.SendKeys({"x", "t"});
        WaitForScreen([frames](const PaneScreen& s) { return Tracing(s) && FramesReceived(s) >= frames; },
                      "the trace to take frames");
        tmux.SendKeys({"Escape"});
        // Esc took the focus back to the top bar, which stopped the trace.
        PaneScreen stopped = WaitForScreen([](const PaneScreen& s) { return !Tracing(s) && FramesReceived(s) > 0; },
                                           "the trace stopped");
        return FramesReceived(stopped);
    }
    // The Output menu's last page, which ends at frame count - 1; the focus
    // stays on the top bar. A trace of the simulated segment starts with the
    // same frames each time, so the ends of two traces tell them apart.
    std::vector<std::string> LastPage(long count) {
        tmux.SendKeys({"o", "End"});
        char last[24];
        std::snprintf(last, sizeof last, "%4ld", count - 1);
        PaneScreen list = WaitForScreen(
            [&](const PaneScreen& s) {
                for (int row = 6; row <= 20; ++row)
                    if (s.Row(row, 2, 5) == last) return true;
                return false;
            },
            "the last frame listed");
        return ListRows(list);
    }
};

TEST_F(PoolFilesTest, PutSavesATraceAndGetBringsItBackOverAnother) {
    StartLens();
    WaitForStartUp();
    long held = Trace(40);
    ASSERT_GT(held, 0);
    std::vector<std::string> saved = LastPage(held);

    tmux.SendKeys({"f", "p"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(19).find("Name to put :") != std::string::npos; },
                  "the Put prompt");
    tmux.SendKeys({"trace", "Enter"});
    const std::string path = directory + "/trace.log";
    const size_t size = 16 + 40 * static_cast<size_t>(held);
    WaitForScreen(
        [&](const PaneScreen& s) {
            std::error_code ignored;
            return s.Row(19).find("Name to put") == std::string::npos && std::filesystem::file_size(path, ignored) == size;
        },
        "trace.log written");
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\x03\x01\x00", 4));
    EXPECT_EQ(static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8, held);

    tmux.SendKeys({"Escape"});  // from the Files bar to the top bar
    long second = Trace(held + 20);
    ASSERT_NE(second, held);
    ASSERT_NE(LastPage(second), saved) << "the second trace shows other frames";

    tmux.SendKeys({"f", "g"});
    char info[64];
    std::snprintf(info, sizeof info, " Ver[3.01] Frame Size[  32] Frames[%5ld]", held);
    PaneScreen chooser = WaitForScreen(
        [&](const PaneScreen& s) { return s.Row(5, 4, 8) == "trace" && s.Row(18).find(info) != std::string::npos; },
        "the chooser with trace.log highlighted");
    EXPECT_NE(chooser.Row(2).find("*.log Files in Directory " + directory), std::string::npos) << chooser.Dump();
    tmux.SendKeys({"Enter"});
    PaneScreen loaded = WaitForScreen(
        [&](const PaneScreen& s) { return s.Row(19).find("Name to get") == std::string::npos && FramesReceived(s) == held; },
        "the file loaded");
    tmux.SendKeys({"Escape"});  // from the Files bar to the top bar
    EXPECT_EQ(LastPage(held), saved) << loaded.Dump();
}
}  // namespace
