// The program's threads as a ThreadSanitizer build sees them, in the real
// binary on a real terminal. Its reports go into the test's own directory
// (tests/support/sanitizer_watch.h), where the test's end finds them; in
// any other build the run is checked by its screens and status.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/lens_fixture.h"

namespace {
class CardWireNoticeTest : public LensTest {};

// A capture file cut short on the card's wire: at every trace the wire
// clears the source notice as its run starts and sets it again at the
// damage, on its own thread, while the status screen draws the notice of
// the trace before.
TEST_F(CardWireNoticeTest, TheSourceNoticeOfTheCardsWireIsSharedWithoutARace) {
    // The file's header, its first frame whole and the second cut short:
    // the damage comes at once, as soon as the run has started.
    std::ifstream whole(LENS_CAPTURES_DIR "/ipx.pcap", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    constexpr size_t kFileHeader = 24, kRecordHeader = 16;
    ASSERT_GT(bytes.size(), kFileHeader + kRecordHeader);
    size_t first = static_cast<uint8_t>(bytes[kFileHeader + 8]) | static_cast<uint8_t>(bytes[kFileHeader + 9]) << 8;
    WriteFile("cut.pcap", bytes.substr(0, kFileHeader + kRecordHeader + first + 10));
    StartLensInShell(25, 80, {"-r", directory + "/cut.pcap", "--adapter", "emulated", "--topspeed"});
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
}
}  // namespace
