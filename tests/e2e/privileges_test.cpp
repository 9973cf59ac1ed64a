// Capture without root, on the real terminal: started as root with -i, the
// program activates the interface before the screen and then becomes the
// user of -Z, else of SUDO_UID and SUDO_GID, as /proc shows it, and still
// traces; root named by neither stays root. A file of -r is opened then
// too and replays at every trace after it has become unreadable to that
// user. A copy of the binary given the capabilities to capture runs as a
// user without them and gives them up once the interface is open; one
// that may not capture is refused before the screen. An interface that
// goes away cannot be opened again: the next trace fails with the
// system's reason.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/lens_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/tmux_session.h"

namespace {
constexpr uid_t kNoEntryUid = 4321;  // a user the user database does not know
constexpr gid_t kNoEntryGid = 4322;

// The IDs of a process as /proc/PID/status gives them: the real one of
// each line, and the lists as they are.
struct ProcessIds {
    std::string uid, gid, groups, effectiveCaps, permittedCaps;
};

ProcessIds ReadIds(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    ProcessIds ids;
    std::string line;
    auto first = [](const std::string& rest) {
        std::istringstream words(rest);
        std::string word;
        words >> word;
        return word;
    };
    while (std::getline(status, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon), rest = line.substr(colon + 1);
        if (key == "Uid") ids.uid = first(rest);
        if (key == "Gid") ids.gid = first(rest);
        if (key == "Groups") ids.groups = rest.substr(rest.find_first_not_of(" \t") == std::string::npos ? rest.size() : rest.find_first_not_of(" \t"));
        if (key == "CapEff") ids.effectiveCaps = first(rest);
        if (key == "CapPrm") ids.permittedCaps = first(rest);
    }
    while (!ids.groups.empty() && (ids.groups.back() == ' ' || ids.groups.back() == '\t')) ids.groups.pop_back();
    return ids;
}

// Datagrams to the discard port on loopback: frames for a capture on lo.
void SendOnLoopback(int count) {
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i)
        sendto(sock, "lens", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(sock);
}

bool Succeeds(const std::vector<std::string>& argv) {
    ChildResult result = RunChild(argv);
    return result.started && result.status == 0;
}

long Received(const PaneScreen& screen) {
    std::string row = screen.Row(7);
    size_t at = row.find("Received");
    return at == std::string::npos ? -1 : std::strtol(row.c_str() + at + 8, nullptr, 10);
}

bool IsFrameSizeQuestion(const PaneScreen& s) { return s.Row(23).find("Specify Frame Size") != std::string::npos; }
bool IsTracing(const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") != std::string::npos; }
bool IsFailurePanel(const PaneScreen& s) { return s.Row(10).find("ERROR") != std::string::npos; }

// The program in a pane of its own (its pid the pane's), run by root in a
// directory every user may enter.
class PrivilegeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "giving up root needs root";
        std::string reason;
        if (!TmuxSession::Available(&reason)) GTEST_SKIP() << reason;
        char name[] = "/tmp/lens-priv-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        directory_ = name;
        ASSERT_EQ(chmod(name, 0755), 0);
    }
    void TearDown() override {
        if (directory_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // `assignments` (NAME=VALUE) go into the environment, then `command`.
    void Run(const std::vector<std::string>& assignments, const std::vector<std::string>& command) {
        std::vector<std::string> argv = {"env", "-u", "LINES", "-u", "COLUMNS", "-u", "ESCDELAY", "-u", "TMUX",
                                         "-u", "SUDO_UID", "-u", "SUDO_GID", "TERM=tmux-256color", "LANG=C.UTF-8",
                                         "LC_ALL=C.UTF-8"};
        argv.insert(argv.end(), assignments.begin(), assignments.end());
        argv.insert(argv.end(), command.begin(), command.end());
        PaneSpec pane;
        pane.directory = directory_;
        std::string error;
        ASSERT_TRUE(tmux_.Start(pane, argv, &error)) << error;
    }
    void RunLens(const std::vector<std::string>& assignments, const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {kLensBinary};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Run(assignments, command);
    }

    // Datagrams on loopback, a few at a time, until the status screen
    // counts `frames`: the card's wire starts a moment after the trace
    // shows, and frames before that belong to no trace.
    void SendUntilReceived(long frames) {
        bool met = PollUntil([&] {
            SendOnLoopback(5);
            return Received(tmux_.Capture()) >= frames;
        });
        EXPECT_TRUE(met) << "not " << frames << " frames received: " << tmux_.Capture().Dump();
    }

    // The command under a shell that keeps the pane (tmux can lose the last
    // output of a pane whose program has just ended) with its standard
    // error in a file; its exit status and that text once it has ended.
    struct Ending {
        int status;
        std::string err;
    };
    Ending RunToTheEnd(const std::vector<std::string>& assignments, const std::vector<std::string>& command) {
        std::string err = directory_ + "/stderr";
        std::vector<std::string> shell = {"sh", "-c", "\"$@\" 2>" + err + "; echo \"rc=$?\"; read line", "sh"};
        shell.insert(shell.end(), command.begin(), command.end());
        Run(assignments, shell);
        PaneScreen screen = tmux_.WaitForScreen(
            [](const PaneScreen& s) { return s.Dump().find("rc=") != std::string::npos; }, "the program's end");
        std::string dump = screen.Dump();
        size_t at = dump.find("rc=");
        std::ifstream file(err);
        std::stringstream text;
        text << file.rdbuf();
        return {at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + 3), text.str()};
    }

    // The frame-size question is the first screen after the opening help:
    // by then the source is open and the user given up.
    void WaitForFrameSizeQuestion() { tmux_.WaitForScreen(IsFrameSizeQuestion, "the frame-size question"); }
    // The default frame size, then Xecute Trace.
    void StartTrace() {
        tmux_.SendKeys({"Enter"});
        tmux_.WaitForScreen([](const PaneScreen& s) { return IsStartUpScreen(s); }, "the start-up screen");
        tmux_.SendKeys({"x", "t"});
        tmux_.WaitForScreen(IsTracing, "the trace running");
    }

    std::string directory_;
    TmuxSession tmux_;
};

// In a case's options: the number of the user nobody.
constexpr char kNobodysUid[] = "{nobody's uid}";

struct DropCase {
    const char* name;
    std::vector<std::string> assignments;
    std::vector<std::string> options;
    bool toNobody;  // the user nobody, else the one of kNoEntryUid, or root when neither
    bool staysRoot;
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DropTest : public PrivilegeTest, public ::testing::WithParamInterface<DropCase> {};

// Once the frame-size question shows, the program is the user it was told
// to become, with that user's groups and no capability, or root as it was;
// a trace at the default frame size then captures on the handle opened as
// root.
TEST_P(DropTest, BecomesTheNamedUserAndStillTraces) {
    const DropCase& c = GetParam();
    const passwd* nobody = getpwnam("nobody");
    if (c.toNobody && nobody == nullptr) GTEST_SKIP() << "the system has no user nobody";
    std::vector<std::string> arguments;
    for (std::string option : c.options) {
        if (size_t at = option.find(kNobodysUid); at != std::string::npos)
            option.replace(at, std::strlen(kNobodysUid), std::to_string(nobody->pw_uid));
        arguments.push_back(option);
    }
    arguments.insert(arguments.end(), {"-i", "lo"});
    ASSERT_NO_FATAL_FAILURE(RunLens(c.assignments, arguments));
    WaitForFrameSizeQuestion();
    ProcessIds ids = ReadIds(tmux_.PanePid());
    if (c.staysRoot) {
        EXPECT_EQ(ids.uid, "0");
        EXPECT_NE(ids.effectiveCaps, "0000000000000000");
    } else {
        uid_t uid = c.toNobody ? nobody->pw_uid : kNoEntryUid;
        gid_t gid = c.toNobody ? nobody->pw_gid : kNoEntryGid;
        EXPECT_EQ(ids.uid, std::to_string(uid));
        EXPECT_EQ(ids.gid, std::to_string(gid));
        // nobody's groups are those the group database gives it, its own
        // among them; a user it does not know has its group alone.
        if (c.toNobody) EXPECT_NE((" " + ids.groups + " ").find(" " + std::to_string(gid) + " "), std::string::npos) << ids.groups;
        else EXPECT_EQ(ids.groups, std::to_string(gid));
        EXPECT_EQ((" " + ids.groups + " ").find(" 0 "), std::string::npos) << ids.groups;
        EXPECT_EQ(ids.effectiveCaps, "0000000000000000");
        EXPECT_EQ(ids.permittedCaps, "0000000000000000");
    }
    // The handle opened as root serves one trace after another.
    ASSERT_NO_FATAL_FAILURE(StartTrace());
    ASSERT_NO_FATAL_FAILURE(SendUntilReceived(20));
    tmux_.SendKeys({"Escape"});
    tmux_.WaitForScreen([](const PaneScreen& s) { return !IsTracing(s); }, "the trace stopped");
    long first = Received(tmux_.Capture());
    tmux_.SendKeys({"x", "t"});
    tmux_.WaitForScreen(IsTracing, "the second trace running");
    ASSERT_NO_FATAL_FAILURE(SendUntilReceived(first + 20));
}

INSTANTIATE_TEST_SUITE_P(
    Users, DropTest,
    ::testing::Values(DropCase{"Sudo", {"SUDO_UID=4321", "SUDO_GID=4322"}, {}, false, false},
                      DropCase{"SudoOfAKnownUser", {"SUDO_UID=65534", "SUDO_GID=65534"}, {}, true, false},
                      DropCase{"UserOption", {}, {"-Z", "nobody"}, true, false},
                      DropCase{"UserOptionAttached", {}, {"-Znobody"}, true, false},
                      // A number names the user of that uid: its group and groups.
                      DropCase{"UserNumber", {}, {"-Z", kNobodysUid}, true, false},
                      DropCase{"UserOptionBeforeSudo", {"SUDO_UID=4321", "SUDO_GID=4322"}, {"--user=nobody"}, true,
                               false},
                      DropCase{"OnTheCardsWire", {"SUDO_UID=4321", "SUDO_GID=4322"}, {"--adapter", "emulated"},
                               false, false},
                      DropCase{"Neither", {}, {}, false, true}),
    [](const ::testing::TestParamInfo<DropCase>& test) { return test.param.name; });

class KeptReplayTest : public PrivilegeTest, public ::testing::WithParamInterface<const char*> {};

// The file is opened as root before the user is given up; made unreadable
// after that, it still replays whole at one trace after another.
TEST_P(KeptReplayTest, ReplaysAfterTheFileIsMadeUnreadable) {
    std::string file = directory_ + "/llc.pcap";
    std::filesystem::copy_file(LENS_CAPTURES_DIR "/llc.pcap", file);
    std::vector<std::string> arguments = {"-r", file};
    if (std::string(GetParam()) == "card") arguments.insert(arguments.end(), {"--adapter", "emulated"});
    ASSERT_NO_FATAL_FAILURE(RunLens({"SUDO_UID=4321", "SUDO_GID=4322"}, arguments));
    WaitForFrameSizeQuestion();
    EXPECT_EQ(ReadIds(tmux_.PanePid()).uid, "4321");
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    ASSERT_NO_FATAL_FAILURE(StartTrace());
    for (int trace = 0; trace < 2; ++trace) {
        if (trace > 0) {
            tmux_.SendKeys({"Escape"});
            tmux_.WaitForScreen([](const PaneScreen& s) { return !IsTracing(s); }, "the trace stopped");
            tmux_.SendKeys({"x", "t"});
        }
        // A trace adds its frames to those of the one before.
        std::string received = "Received        " + std::to_string(10 * (trace + 1)) + " ";
        PaneScreen screen = tmux_.WaitForScreen(
            [&](const PaneScreen& s) { return IsFailurePanel(s) || s.Row(7).find(received) != std::string::npos; },
            "all 10 frames of the file received again");
        EXPECT_FALSE(IsFailurePanel(screen)) << "trace " << trace << ": " << screen.Dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, KeptReplayTest, ::testing::Values("host", "card"),
                         [](const ::testing::TestParamInfo<const char*>& test) { return std::string(test.param); });

// A copy of the binary (and its help file) with file capabilities, run by
// a user without any.
class CapabilityTest : public PrivilegeTest {
protected:
    void SetUp() override {
        PrivilegeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!Succeeds({"setpriv", "--version"}) || !Succeeds({"setcap", "-v", "-q", "", "/bin/true"}))
            GTEST_SKIP() << "needs setpriv and setcap";
        copy_ = directory_ + "/lens";
        std::filesystem::copy_file(kLensBinary, copy_);
        std::filesystem::copy_file(kHelpBesideBinary, directory_ + "/lens.hlp");
        ASSERT_EQ(chmod(copy_.c_str(), 0755), 0);
        ASSERT_EQ(chmod((directory_ + "/lens.hlp").c_str(), 0644), 0);
    }
    // False when the file system keeps no capabilities on its files.
    bool GiveCapabilities(const std::string& capabilities) {
        if (!Succeeds({"setcap", capabilities, copy_})) return false;
        ChildResult shown = RunChild({"getcap", copy_});
        return shown.started && shown.out.find("cap_net_admin") != std::string::npos;
    }
    std::vector<std::string> UserCommand(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(kNoEntryUid),
                                            "--regid=" + std::to_string(kNoEntryGid), "--clear-groups", copy_};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }
    void RunCopyAsUser(const std::vector<std::string>& arguments) { Run({}, UserCommand(arguments)); }
    std::string copy_;
};

TEST_F(CapabilityTest, GivesUpTheCapabilitiesOnceTheInterfaceIsOpen) {
    if (!GiveCapabilities("cap_net_raw,cap_net_admin=eip"))
        GTEST_SKIP() << directory_ << " is on a file system that keeps no file capabilities";
    ASSERT_NO_FATAL_FAILURE(RunCopyAsUser({"-i", "lo"}));
    WaitForFrameSizeQuestion();
    ProcessIds ids = ReadIds(tmux_.PanePid());
    EXPECT_EQ(ids.uid, std::to_string(kNoEntryUid));
    EXPECT_EQ(ids.effectiveCaps, "0000000000000000");
    EXPECT_EQ(ids.permittedCaps, "0000000000000000");
    ASSERT_NO_FATAL_FAILURE(StartTrace());
    ASSERT_NO_FATAL_FAILURE(SendUntilReceived(20));
}

// Privileged, but not enough to capture: refused before the screen with
// one line and status 2, the terminal as it was.
TEST_F(CapabilityTest, RefusesBeforeTheScreenWhenTheInterfaceCannotBeOpened) {
    if (!GiveCapabilities("cap_net_admin=eip"))
        GTEST_SKIP() << directory_ << " is on a file system that keeps no file capabilities";
    std::vector<std::string> command = UserCommand({"-i", "lo"});
    Ending end = RunToTheEnd({}, command);
    EXPECT_EQ(end.status, 2);
    EXPECT_TRUE(IsOneLineMentioning(end.err, "lens: cannot capture on lo: ")) << end.err;
    EXPECT_NE(end.err.find("permission"), std::string::npos) << end.err;
}

// Without privileges the interface waits for the first trace, as before:
// the screen comes up, and that trace fails with libpcap's words.
TEST_F(CapabilityTest, WithoutPrivilegesTheInterfaceOpensAtTheFirstTrace) {
    ASSERT_NO_FATAL_FAILURE(RunCopyAsUser({"-i", "lo"}));
    WaitForFrameSizeQuestion();
    tmux_.SendKeys({"Enter"});
    tmux_.WaitForScreen([](const PaneScreen& s) { return IsStartUpScreen(s); }, "the start-up screen");
    tmux_.SendKeys({"x", "t"});
    PaneScreen screen = tmux_.WaitForScreen(IsFailurePanel, "the failure panel");
    EXPECT_NE(screen.Dump().find("permission"), std::string::npos) << screen.Dump();
}

// Sudo's variables that are not numbers are refused before the screen.
TEST_F(PrivilegeTest, RefusesSudoVariablesThatAreNotNumbers) {
    Ending end = RunToTheEnd({"SUDO_UID=alice", "SUDO_GID=100"}, {kLensBinary, "-i", "lo"});
    EXPECT_EQ(end.status, 2);
    EXPECT_TRUE(IsOneLineMentioning(end.err, "'alice'")) << end.err;
}
}  // namespace

namespace {
// A veth pair of its own in the test's network namespace, both ends up.
class GoneInterfaceTest : public PrivilegeTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        PrivilegeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string stem = "lzp" + std::to_string(getpid() % 100000);
        near_ = stem + "a";
        far_ = stem + "b";
        if (!MakePair()) GTEST_SKIP() << "cannot make a veth pair here";
    }
    void TearDown() override {
        Succeeds({"ip", "link", "del", near_});
        PrivilegeTest::TearDown();
    }
    bool MakePair() {
        return Succeeds({"ip", "link", "add", near_, "type", "veth", "peer", "name", far_}) &&
               Succeeds({"ip", "link", "set", near_, "up"}) && Succeeds({"ip", "link", "set", far_, "up"});
    }
    std::string near_, far_;
};

// The interface goes away in the middle of a trace and comes back: the
// program, no longer root, cannot open it again, and the next trace fails
// with the system's reason while the program goes on.
TEST_P(GoneInterfaceTest, TheNextTraceFailsWithTheSystemsReason) {
    std::vector<std::string> arguments = {"-i", near_};
    if (std::string(GetParam()) == "card") arguments.insert(arguments.end(), {"--adapter", "emulated"});
    ASSERT_NO_FATAL_FAILURE(RunLens({"SUDO_UID=4321", "SUDO_GID=4322"}, arguments));
    WaitForFrameSizeQuestion();
    ASSERT_NO_FATAL_FAILURE(StartTrace());
    ASSERT_TRUE(Succeeds({"ip", "link", "del", near_}));
    ASSERT_TRUE(MakePair());
    // The card's wire reports the failure when its receiver starts again.
    bool failed = false;
    PaneScreen screen = tmux_.WaitFor(IsFailurePanel, &failed, std::chrono::milliseconds(500));
    if (failed) {
        tmux_.SendKeys({"u"});
        tmux_.WaitForScreen([](const PaneScreen& s) { return !IsFailurePanel(s); }, "the status screen again");
    } else {
        tmux_.SendKeys({"Escape"});
        tmux_.WaitForScreen([](const PaneScreen& s) { return !IsTracing(s); }, "the trace stopped");
    }
    // The host source fails the trace's set-up; the card's wire stays
    // silent and says why in the source notice.
    tmux_.SendKeys({"x", "t"});
    screen = tmux_.WaitForScreen([](const PaneScreen& s) { return s.Dump().find("Operation not permitted") != std::string::npos; },
                                 "the system's reason");
    if (std::string(GetParam()) == "host") EXPECT_TRUE(IsFailurePanel(screen)) << screen.Dump();
    else EXPECT_NE(screen.Row(5).find(near_ + ": socket: Operation not permitted"), std::string::npos) << screen.Dump();
    EXPECT_FALSE(tmux_.Ended());
}

INSTANTIATE_TEST_SUITE_P(Sources, GoneInterfaceTest, ::testing::Values("host", "card"),
                         [](const ::testing::TestParamInfo<const char*>& test) { return std::string(test.param); });
}  // namespace

namespace {
// lens record, headless: the source opens as root, and the file it writes
// belongs to the user it became: sudo's, or the one whose uid -Z gives
// (with that user's own group).
class RecordDropTest : public PrivilegeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordDropTest, WritesItsFileAsTheUserItBecame) {
    bool byNumber = GetParam();
    const passwd* nobody = getpwnam("nobody");
    if (byNumber && nobody == nullptr) GTEST_SKIP() << "the system has no user nobody";
    uid_t uid = byNumber ? nobody->pw_uid : kNoEntryUid;
    gid_t gid = byNumber ? nobody->pw_gid : kNoEntryGid;
    ASSERT_EQ(chown(directory_.c_str(), uid, gid), 0);
    std::string out = directory_ + "/lo.log";
    std::atomic<bool> recording{true};
    std::thread sender([&] {
        while (recording.load()) {
            SendOnLoopback(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::vector<std::string> command = {"env", "SUDO_UID=" + std::to_string(kNoEntryUid),
                                        "SUDO_GID=" + std::to_string(kNoEntryGid), kLensBinary, "record"};
    if (byNumber) command.insert(command.end(), {"-Z", std::to_string(uid)});
    command.insert(command.end(), {"-i", "lo", "-c", "3", "--duration", "5", "-w", out});
    ChildResult result = RunChild(command);
    recording.store(false);
    sender.join();
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 0) << result.err;
    struct stat status{};
    ASSERT_EQ(stat(out.c_str(), &status), 0) << result.err;
    EXPECT_EQ(status.st_uid, uid);
    EXPECT_EQ(status.st_gid, gid);
}
INSTANTIATE_TEST_SUITE_P(Users, RecordDropTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return std::string(test.param ? "UserNumber" : "Sudo");
                         });

TEST(RecordUserTest, RefusesAnUnknownUserWithOneLine) {
    ChildResult result = RunChild({kLensBinary, "record", "-Z", "no-such-user-here", "-w", "/tmp/never-written.log"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(IsOneLineMentioning(result.err, "'no-such-user-here'"));
    EXPECT_NE(access("/tmp/never-written.log", F_OK), 0);
}
}  // namespace
