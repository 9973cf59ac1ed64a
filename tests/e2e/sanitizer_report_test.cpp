// The program's threads as a ThreadSanitizer build sees them, in the real
// binary on a real terminal: a child's reports would go to the terminal,
// where the screen is drawn over them, so the child writes them into a
// directory of the test's own, which the test reads. In any other build
// the child writes none and the run is checked by its screens and status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/lens_fixture.h"

namespace {
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every report the child wrote, one after the other ("" when none).
std::string Reports(const std::filesystem::path& directory) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        all += entry.path().filename().string() + ":\n" + ReadWhole(entry.path());
    return all;
}

class SanitizerReportTest : public LensTest {
protected:
    void SetUp() override {
        LensTest::SetUp();
        reports = directory + "/reports";
        // The child may run as another user: anyone may write here.
        ASSERT_TRUE(std::filesystem::create_directory(reports));
        ASSERT_EQ(chmod(reports.c_str(), 01777), 0);
    }
    std::string Assignments() const { return "TSAN_OPTIONS=log_path=" + reports + "/tsan"; }
    std::string reports;
};

// A capture file cut short on the card's wire: at every trace the wire
// clears the source notice as its run starts and sets it again at the
// damage, on its own thread, while the status screen draws the notice of
// the trace before.
TEST_F(SanitizerReportTest, TheSourceNoticeOfTheCardsWireIsSharedWithoutARace) {
    // The file's header, its first frame whole and the second cut short:
    // the damage comes at once, as soon as the run has started.
    std::ifstream whole(LENS_CAPTURES_DIR "/ipx.pcap", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    constexpr size_t kFileHeader = 24, kRecordHeader = 16;
    ASSERT_GT(bytes.size(), kFileHeader + kRecordHeader);
    size_t first = static_cast<uint8_t>(bytes[kFileHeader + 8]) | static_cast<uint8_t>(bytes[kFileHeader + 9]) << 8;
    WriteFile("cut.pcap", bytes.substr(0, kFileHeader + kRecordHeader + first + 10));
    StartLensInShell(25, 80, {"-r", directory + "/cut.pcap", "--adapter", "emulated", "--topspeed"}, Assignments());
    WaitForStartUp();
    const std::string notice = "read before the damage in cut.pcap";
    for (int trace = 0; trace < 10; ++trace) {
        SCOPED_TRACE("trace " + std::to_string(trace));
        tmux.SendKeys({"x", "t"});
        WaitForScreen(
            [&notice](const PaneScreen& s) {
                return s.Row(7).find("Actively Tracing Frames") != std::string::npos &&
                       s.Row(5).find(notice) != std::string::npos;
            },
            "the trace and the notice above the panel");
        tmux.SendKeys({"Escape"});
        WaitForScreen(
            [](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
            "the trace stopped");
    }
    // Out of the Xecute menu, then Esc Esc to quit.
    tmux.SendKeys({"Escape", "Escape"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(24).find("to quit") != std::string::npos; }, "the quit prompt");
    tmux.SendKeys({"Escape"});
    PaneScreen screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Dump().find("rc=") != std::string::npos; }, "the program's end");
    EXPECT_NE(screen.Dump().find("rc=0"), std::string::npos) << screen.Dump();
    std::string found = Reports(reports);
    EXPECT_TRUE(found.empty()) << (kThreadSanitizer ? "the child's ThreadSanitizer reports, from their start:\n"
                                                    : "reports from a build without ThreadSanitizer:\n")
                               << found.substr(0, 4000);
}
}  // namespace
