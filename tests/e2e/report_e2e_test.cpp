// The ASCII command on the real terminal: a trace of the simulated segment
// at frame size 1514, then a report with 64-byte dumps and both columns,
// which must hold every frame received, numbered from 0, each with its
// header line and the rows its length gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/lens_fixture.h"

namespace {
// The figure of the status screen's Frames Received line, -1 if none.
long FramesReceived(const PaneScreen& screen) {
    std::string row = screen.Row(7);
    size_t at = row.find("Frames    Received");
    if (at == std::string::npos) return -1;
    // The caption is 18 characters long, so the number starts somewhere behind it. strtol skips
    // the blanks that pad the figure and stops at the first character that is no digit.
    return std::strtol(row.c_str() + at + 18, nullptr, 10);
}

// Splits a report into lines. The title keeps its '\n', which the test's title pattern expects;
// later lines lose their CR LF. Text without any line feed gives an empty vector, which the
// caller's check for at least 3 lines turns into a failure.
std::vector<std::string> ReportLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t newline = text.find('\n');
    if (newline == std::string::npos) return lines;
    lines.push_back(text.substr(0, newline + 1));  // the title keeps its bare line feed
    std::istringstream in(text.substr(newline + 1));
    std::string line;
    while (std::getline(in, line)) {
        // getline has already taken the '\n', so the CR must be the last character left. A blank
        // line of the report arrives as "\r" and is stored as "", while a wholly empty one is
        // reported as a failure.
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "every later line ends in CR LF";
        if (!line.empty()) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(LensTest, AReportOfATraceOfTheSimulatedSegmentHoldsEveryFrameWithItsDump) {
    StartLens();
    WaitForScreen([](const PaneScreen& s) { return s.Row(23).find("Specify Frame Size") != std::string::npos; },
                  "the frame-size question");
    tmux.SendKeys({"1514", "Enter"});
    WaitForScreen(IsStartUpScreen, "the start-up screen");
    tmux.SendKeys({"x", "t"});
    // The figure may go past 100 before the Escape takes effect, so the number to compare the
    // report with is read only from the screen of the stopped trace.
    WaitForScreen([](const PaneScreen& s) { return FramesReceived(s) >= 100; }, "100 frames traced");
    tmux.SendKeys({"Escape"});
    PaneScreen screen = WaitForScreen(
        [](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") == std::string::npos; },
        "the trace stopped");
    const long frames = FramesReceived(screen);
    ASSERT_GE(frames, 100) << screen.Dump();

    tmux.SendKeys({"f", "a"});
    WaitForScreen([](const PaneScreen& s) { return s.Contains("Specify ASCII DOS file Name to save database"); },
                  "the file prompt");
    tmux.SendText("trace");
    tmux.SendKeys({"Enter"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(9).find("Maxmimum Frame size :") != std::string::npos; },
                  "the dialogue");
    tmux.SendText("64");
    tmux.SendKeys({"Enter", "Tab", "Tab", "y"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(13).find("ASCII  [Y/N] :  Y") != std::string::npos; },
                  "both columns chosen");
    const std::time_t started = std::time(nullptr);
    tmux.SendKeys({"Enter"});
    const std::string path = directory + "/trace.asc";
    // The report replaces its name only once it is whole.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls for the file every 20 ms and gives up after 20 seconds. Its mere existence is enough
    // to start reading, as the name appears only with the finished report.
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(path)) << "no report";
    screen = WaitForScreen([frames](const PaneScreen& s) { return FramesReceived(s) == frames; },
                           "the pool's own figure after the report");

    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines =
        ReportLines(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_GE(lines.size(), 3u);
    std::smatch title;
    ASSERT_TRUE(std::regex_match(lines[0], title,
                                 std::regex("Ethernet FXV Lens Log   ([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                            "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4})\n")))
        << lines[0];
    char today[32];
    std::tm local{};
    localtime_r(&started, &local);
    // %e pads a day below 10 with a blank, as the title does: "Tue Mar  5" is 10 characters, the
    // length of the prefix compared.
    std::strftime(today, sizeof today, "%a %b %e", &local);
    EXPECT_EQ(title[1].str().substr(0, 10), today) << "the title carries the date of the report";
    // The size includes the title's line feed: 24 characters of text, 24 of date and the '\n' make
    // 49 equals signs.
    EXPECT_EQ(lines[1], std::string(lines[0].size(), '='));
    EXPECT_EQ(lines[2], std::string(100, '-'));

    // Each frame: column header, summary line, "", header line, "", rows, dashes.
    long number = 0;
    // The frames start behind the title, its underline and the first row of dashes.
    size_t at = 3;
    while (at < lines.size()) {
        SCOPED_TRACE("frame " + std::to_string(number));
        ASSERT_EQ(lines[at].substr(0, 5), " Num ");
        // Stops the test before the fixed lines of a frame, up to at + 4, are read past the end of
        // a truncated report.
        ASSERT_GT(lines.size(), at + 4);
        EXPECT_EQ(std::stol(lines[at + 1].substr(0, 4)), number) << lines[at + 1];
        EXPECT_EQ(lines[at + 1].size(), 78u);
        EXPECT_EQ(lines[at + 2], "");
        const std::string& header = lines[at + 3];
        ASSERT_EQ(header.substr(0, 14), "Frame Size [D:") << header;
        long length = std::stol(header.substr(14, 4));
        EXPECT_EQ(header.substr(53), " EBCDIC           ASCII           ");
        EXPECT_EQ(lines[at + 4], "");
        // At most 64 bytes are dumped, 16 to a row, with a partly filled row counted as a whole
        // one: a length of 20 gives 35 / 16 = 2 rows, and 1514 is cut to 64 and gives 4.
        long rows = (std::min(length, 64L) + 15) / 16;
        for (long r = 0; r < rows; ++r) {
            const std::string& row = lines[at + 5 + static_cast<size_t>(r)];
            char offset[24];
            // Offsets are three hexadecimal digits and two blanks, so the rows of a full dump
            // start with 000, 010, 020 and 030.
            std::snprintf(offset, sizeof offset, "%03lX  ", r * 16);
            EXPECT_EQ(row.substr(0, 5), offset);
            // The width is the same for a last row with fewer than 16 bytes, so its columns must
            // be padded.
            EXPECT_EQ(row.size(), 53u + 17u + 17u);
        }
        at += 5 + static_cast<size_t>(rows);
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at], std::string(100, '-'));
        ++at;
        ++number;
    }
    EXPECT_EQ(number, frames) << "every frame received is in the report";
    EXPECT_FALSE(screen.Contains("Error")) << screen.Dump();
}
}  // namespace
