// Bursts of random bytes, keys and escape sequences, seeded, at the real
// program on the real terminal, run as the user nobody in a directory of
// its own. Whatever the keys make it do, it keeps answering and its screen
// keeps its frames; when they quit it, it ends with status 0 and the
// terminal as it was, and starts again; no file is left half written or
// as a temporary, and nothing is written outside the test's directory.
// The seed is printed with every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/hostile_fixture.h"

namespace {
constexpr int kMostBursts = 150;
constexpr std::chrono::seconds kRunFor{15};
constexpr std::chrono::milliseconds kSettle{2000};

// Keys as terminals send them, escape sequences no key sends, and the
// program's own letters and words, besides any byte at all.
const char* const kKeys[] = {
    "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1bOA", "\x1bOD", "\x1b[H", "\x1b[F", "\x1b[1~", "\x1b[4~",
    "\x1b[5~", "\x1b[6~", "\x1bOR", "\x1b[13~", "\x1b[15~", "\x1b[Z", "\x1b[1;5H", "\x1b[6;3~", "\r", "\x7f",
    "\b", "\t", "\x1b", "\x03", "\x1a", "\x1c", "\n", "\xc3\xa9", "\xe6\x97\xa5"};
const char* const kStrangeSequences[] = {
    "\x1b[200~pasted\x1b[201~", "\x1b[M !!", "\x1b[<0;10;10M", "\x1b[12;40R", "\x1b[I", "\x1b[O", "\x1b]0;title\x07",
    "\x1bP1$r0m\x1b\\", "\x1b[?1049h", "\x1b[", "\x1bO", "\x1b[999;999;999;999;999;999;999;999;999;999;999;999~",
    "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31;32;33m",
    "\x1b\x1b[A", "\x1bx", "\x9b" "A", "\xc3", "\xff\xfe"};
const char* const kWords[] = {"o", "x", "c", "f", "r", "h", "t", "n", "l", "d", "g", "p", "s", "a", "e",
                              "w", "u", "b", "m", "y", "N", "?", "0", "32", "1514", "keep", ".", "..", " "};

template <size_t N>
const char* Pick(std::mt19937& random, const char* const (&table)[N]) {
    return table[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

std::string Burst(std::mt19937& random) {
    std::string bytes;
    int pieces = std::uniform_int_distribution<int>(1, 40)(random);
    for (int i = 0; i < pieces; ++i) {
        int kind = std::uniform_int_distribution<int>(0, 99)(random);
        if (kind < 35) bytes += static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
        else if (kind < 60) bytes += Pick(random, kKeys);
        else if (kind < 75) bytes += Pick(random, kStrangeSequences);
        else bytes += Pick(random, kWords);
    }
    return bytes;
}

std::string Printable(const std::string& bytes) {
    std::string text;
    char hex[5];
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
            continue;
        }
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        text += hex;
    }
    return text;
}

// A file the program wrote is whole: a buffer-pool file holds the records
// its header counts, a filter set its 3120 bytes.
::testing::AssertionResult Whole(const std::string& name, const std::string& bytes) {
    std::string extension = std::filesystem::path(name).extension().string();
    if (extension == ".fil" && bytes.size() != 3120)
        return ::testing::AssertionFailure() << name << " has " << bytes.size() << " bytes";
    if (extension != ".log" || bytes.empty()) return ::testing::AssertionSuccess();
    auto word = [&](size_t at) { return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8; };
    if (bytes.size() < 16 || static_cast<unsigned char>(bytes[0]) != 0xFF)
        return ::testing::AssertionFailure() << name << " is no buffer-pool file";
    size_t expected = 16 + static_cast<size_t>(word(6)) * static_cast<size_t>(word(8));
    if (bytes.size() != expected)
        return ::testing::AssertionFailure() << name << " has " << bytes.size() << " bytes, its header counts "
                                             << expected;
    return ::testing::AssertionSuccess();
}

// Files of the kinds the program writes, and hidden ones (its
// temporaries), that belong to nobody in the places open to every user,
// with their times: what the program could have written outside the
// test's directory. Other tests' directories are no such files.
std::vector<std::string> NobodysFilesOutside() {
    std::vector<std::string> found;
    for (const char* place : {"/tmp", "/var/tmp", "/dev/shm"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(place, error)) {
            struct stat status {};
            if (lstat(entry.path().c_str(), &status) != 0 || status.st_uid != 65534 || S_ISDIR(status.st_mode)) continue;
            std::string name = entry.path().filename().string();
            std::string extension = entry.path().extension().string();
            for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name[0] != '.' && extension != ".log" && extension != ".fil" && extension != ".asc") continue;
            found.push_back(entry.path().string() + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                            std::to_string(status.st_mtim.tv_nsec));
        }
    }
    return found;
}

class RandomKeysTest : public HostileTest, public ::testing::WithParamInterface<unsigned> {
protected:
    // The files, once the program has ended: whole, no temporary.
    void ExpectFilesWhole() {
        for (const auto& [name, bytes] : Files()) {
            if (name == "damaged.log") continue;
            EXPECT_TRUE(Whole(name, bytes));
        }
    }
};

TEST_P(RandomKeysTest, KeepsAnsweringAndLosesNothingUnasked) {
    const char* given = std::getenv("LENS_HOSTILE_SEED");
    unsigned seed = given != nullptr ? static_cast<unsigned>(std::atol(given)) + GetParam() : GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::string> outside = NobodysFilesOutside();
    ASSERT_TRUE(StartAt(StageNamed("FrameSizeQuestion"), true));
    auto deadline = std::chrono::steady_clock::now() + kRunFor;
    int starts = 1;
    for (int burst = 0; burst < kMostBursts && std::chrono::steady_clock::now() < deadline; ++burst) {
        std::string bytes = Burst(random);
        SCOPED_TRACE("burst " + std::to_string(burst) + ": " + Printable(bytes));
        SendBytes(bytes);
        bool steady = false;
        PaneScreen screen = tmux.WaitFor([](const PaneScreen&) { return true; }, &steady, kSettle);
        if (Ended()) {
            ExpectTerminalAfterEnd(0);
            ExpectFilesWhole();
            if (HasFailure()) return;
            Restart();
            ++starts;
            if (!Reach({{}, 23, "Specify Frame Size"})) return;
            continue;
        }
        ASSERT_GT(LensPid(), 0) << "the program is gone\n" << screen.Dump();
        // A screen on its way (start-up draws the frames once the pool is
        // allocated) is looked at again until it settles.
        if (!FramesWhole(screen)) screen = tmux.WaitFor([](const PaneScreen& s) { return FramesWhole(s); }, &steady, kSettle);
        ASSERT_TRUE(FramesWhole(screen));
    }
    QuitByKeys();
    ExpectFilesWhole();
    EXPECT_EQ(NobodysFilesOutside(), outside) << "written outside the test's directory";
    RecordProperty("starts", starts);
}

// LENS_HOSTILE_SEED=N, when set as the tests run, gives the cases the
// seeds N and N + 1 in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeysTest, ::testing::Values(0u, 1u),
                         [](const auto& test) { return "Seed" + std::to_string(test.param); });
}  // namespace
