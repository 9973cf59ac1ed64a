// Bursts of random bytes, keys and escape sequences, seeded, at the real
// program on the real terminal, run as the user nobody in a directory of
// its own. Whatever the keys make it do, it keeps answering and its screen
// keeps its frames; when they quit it, it ends with status 0 and the
// terminal as it was, and starts again; no file is left half written or
// as a temporary, and nothing is written outside the test's directory.
// The seed is printed with every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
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

// A file the program wrote is whole, whatever name the keys gave it: a
// buffer-pool file holds the records its header counts, a filter set its
// 3120 bytes, a report ends with its last line; an ASCII dialogue
// abandoned on a new name leaves it empty.
bool Whole(const std::string& bytes) {
    if (bytes.empty() || PoolFileRecords(bytes) >= 0 || bytes.size() == 3120) return true;
    return bytes.rfind("Ethernet FXV Lens Log", 0) == 0 && bytes.back() == '\n';
}

// Files of the kinds the program writes, and hidden ones (its
// temporaries), that belong to the program's user in the places open to
// every user, with their times: what the program could have written
// outside the test's directory. Other tests' directories are no such files.
std::vector<std::string> FilesOutside(uid_t user) {
    std::vector<std::string> found;
    for (const char* place : {"/tmp", "/var/tmp", "/dev/shm"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(place, error)) {
            struct stat status {};
            if (lstat(entry.path().c_str(), &status) != 0 || status.st_uid != user) continue;
            if (S_ISDIR(status.st_mode)) continue;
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

// A seed and the frames' source: the default one, or a capture replayed as
// fast as it goes, whose traces fill the pool at once.
struct RandomCase {
    const char* name;
    unsigned seed;
    std::vector<std::string> arguments;
};
void PrintTo(const RandomCase& c, std::ostream* out) { *out << c.name; }

class RandomKeysTest : public HostileTest, public ::testing::WithParamInterface<RandomCase> {
protected:
    // The captures named, copied where the user nobody may read them: the
    // source tree may lie in a directory only its owner enters. A folder of
    // their own keeps them out of the files the keys may change.
    std::vector<std::string> ReadableByTheProgram(std::vector<std::string> arguments) {
        const std::string captures = LENS_CAPTURES_DIR "/";
        for (std::string& argument : arguments) {
            if (argument.rfind(captures, 0) != 0) continue;
            std::filesystem::create_directories(directory + "/captures");
            std::string copy = directory + "/captures/" + argument.substr(captures.size());
            std::filesystem::copy_file(argument, copy, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
            argument = copy;
        }
        return arguments;
    }
    // The files, once the program has ended: as laid out, or whole.
    void ExpectFilesWhole() {
        const std::map<std::string, std::string> laidOut = {
            {"keep.log", keptLog}, {"keep.fil", keptFil}, {"keep.asc", keptAsc}, {"damaged.log", "short"},
            {"doomed.txt", "to be erased"}};
        for (const auto& [name, bytes] : Files()) {
            auto was = laidOut.find(name);
            if ((was != laidOut.end() && was->second == bytes) || name == "before.stty" || name == "after.stty")
                continue;
            EXPECT_TRUE(Whole(bytes)) << name << " is not whole: " << bytes.size() << " bytes";
        }
    }
};

TEST_P(RandomKeysTest, KeepsAnsweringAndLosesNothingUnasked) {
    const char* given = std::getenv("LENS_HOSTILE_SEED");
    unsigned seed = GetParam().seed + (given != nullptr ? static_cast<unsigned>(std::atol(given)) : 0);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::string> outside = FilesOutside(ProgramUser(true));
    // Keys that may Dir and Erase anywhere get a user who may write nothing
    // of anyone's.
    if (geteuid() != 0) GTEST_SKIP() << "random keys run as the user nobody, which takes root";
    Stage start = StageNamed("FrameSizeQuestion");
    start.arguments = ReadableByTheProgram(GetParam().arguments);
    ASSERT_TRUE(StartAt(start, true));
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
        if (!FramesWhole(screen))
            screen = tmux.WaitFor([](const PaneScreen& s) { return FramesWhole(s); }, &steady, kSettle);
        ASSERT_TRUE(FramesWhole(screen));
    }
    QuitByKeys();
    ExpectFilesWhole();
    EXPECT_EQ(FilesOutside(ProgramUser(true)), outside) << "written outside the test's directory";
    RecordProperty("starts", starts);
}

// LENS_HOSTILE_SEED=N, when set as the tests run, gives the cases the
// seeds N and N + 1 in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Seeds, RandomKeysTest,
    ::testing::Values(RandomCase{"DefaultSource", 0, {}},
                      RandomCase{"Replay", 1, {"-r", LENS_CAPTURES_DIR "/ISIS_level1_adjacency.pcap", "--topspeed"}}),
    [](const auto& test) { return std::string(test.param.name); });
}  // namespace
