/*
 * Drives the program under test inside a tmux pane and judges it by what the pane shows and what
 * the disk holds. SetUp lays down known files, StartAt runs the program between two readings of
 * the tty's modes, and Reach walks a stage's steps by sending keys and waiting for a text on a
 * row. A test then ends through QuitByKeys or ExpectEndedWith, which compare the modes, the exit
 * status and the leftovers in the directory. The kept contents and the last command live in the
 * fixture, so SetUp must precede StartAt, and StartAt must precede Restart.
 */
#include "tests/e2e/hostile_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/child_process.h"

namespace {
constexpr uid_t kNobody = 65534;
// Bounds the Escapes QuitByKeys sends, so a program that never offers to quit fails the test
// instead of hanging it.
constexpr int kMostEscapes = 12;
constexpr std::chrono::milliseconds kEscapeAnswer{1000};

// A step with no keys only waits, here for the program's first question; typing earlier could lose
// the keys.
const StageStep kAsked = {{}, 23, "Specify Frame Size"};
const StageStep kToMenus = {{"Enter"}, 2, "Configuration Mode"};
const StageStep kTrace = {{"x", "t"}, 7, "Actively Tracing Frames"};
const StageStep kStopAndList = {{"Escape", "o"}, 5, " Num Dest Address"};
const std::vector<int> kWorkArea = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// From the frame-size question on.
std::vector<StageStep> Steps(std::initializer_list<StageStep> steps) {
    std::vector<StageStep> all = {kAsked};
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

// A write's hidden temporary beside its file: ".NAME.XXXXXX". Keys may
// name a hidden file too.
bool IsTemporary(const std::string& name) {
    // Eight is the shortest match: two dots and six characters. In ".keep.log.a1B2c3" (16
    // characters) index 9 is the second dot, so it matches; plain ".keep.log" has an "e" at index
    // 2 and does not.
    return name.size() >= 8 && name[0] == '.' && name[name.size() - 7] == '.';
}

// Low byte first: 300 becomes 0x2C, 0x01. Bits above the sixteenth are dropped, so a value must
// stay below 65536.
void Put16(std::string* bytes, unsigned value) {
    bytes->push_back(static_cast<char>(value & 0xFF));
    bytes->push_back(static_cast<char>(value >> 8));
}
}  // namespace

void PrintTo(const Stage& stage, std::ostream* out) { *out << stage.name; }

const std::vector<Stage>& AllStages() {
    // Built once and kept for the whole run, so the references StageNamed hands out stay valid.
    static const std::vector<Stage> stages = {
        {"FrameSizeQuestion", {}, "", Steps({}), {}},
        {"Menus", {}, "", Steps({kToMenus}), {}},
        {"Tracing", {}, "", Steps({kToMenus, kTrace}), kWorkArea},
        {"FrameList", {}, "", Steps({kToMenus, kTrace, kStopAndList}), {}},
        {"DetailView", {}, "", Steps({kToMenus, kTrace, kStopAndList, {{"d"}, 8, "EBCDIC"}}), {}},
        {"NumberPrompt", {}, "", Steps({kToMenus, kTrace, kStopAndList, {{"n"}, 24, "Frame Number to display"}}),
         {}},
        {"TimePicker", {}, "", Steps({kToMenus, kTrace, kStopAndList, {{"t"}, 22, "Absolute  Relative"}}), {}},
        {"FilterEditor", {}, "", Steps({kToMenus, {{"c", "a"}, 2, "Work with Appear Filters"}}), {}},
        {"ModePicker", {}, "", Steps({kToMenus, {{"c", "m"}, 22, "LLC       TCP/IP"}}), {}},
        {"HelpPage", {}, "", Steps({kToMenus, {{"?", "x"}, 2, "Xecute"}}), {}},
        {"FilePrompt", {}, "", Steps({kToMenus, {{"f", "g"}, 19, "Name to get"}}), {}},
        {"AsciiDialogue", {}, "",
         Steps({kToMenus, {{"f", "a"}, 19, "to save database"}, {{"keep", "Enter"}, 9, "Maxmimum Frame size :"}}),
         {}},
        {"GetRefusal", {}, "",
         Steps({kToMenus, {{"f", "g"}, 19, "Name to get"}, {{"damaged", "Enter"}, 20, "Unable to accept file"}}),
         {}},
        {"WriteErrorPanel", {}, "ulimit -f 1;",
         Steps({kToMenus, {{"f", "s"}, 19, "Name to put"}, {{"big", "Enter"}, 11, "Write Error storing Filter Set"}}),
         {}},
        {"DirPrompt", {}, "", Steps({kToMenus, {{"f", "d"}, 19, "Enter New Working Directory"}}), {}},
        {"EraseConfirmation", {}, "",
         Steps({kToMenus, {{"f", "e"}, 19, "to save database"}, {{"doomed.txt", "Enter"}, 11, "FILE TO BE DELETED"}}),
         {}},
        {"QuitPrompt", {}, "", Steps({kToMenus, {{"Escape"}, 24, "<ESC> to quit"}}), {}},
        {"CardFailurePanel", {"--card-fault", "memory"}, "", Steps({kToMenus, {{"x", "t"}, 10, "ERROR"}}), {}},
    };
    return stages;
}

const Stage& StageNamed(const std::string& name) {
    for (const Stage& stage : AllStages())
        if (name == stage.name) return stage;
    // The failure is recorded without stopping the test, and the first stage is returned because
    // the caller needs a reference to something real.
    ADD_FAILURE() << "no stage " << name;
    return AllStages().front();
}

// A 16-byte header, then one 68-byte record per frame: 8 bytes of its own header and 60 of data.
// The header holds 60 at offset 4, 68 at offset 6 and the count at offset 8, the last two being
// what PoolFileRecords reads back. Seven frames give 16 + 7 * 68 = 492 bytes.
std::string PoolFileBytes(int frames) {
    std::string bytes = {'\xFF', 3, 1, 0};
    Put16(&bytes, 60);
    Put16(&bytes, 68);
    Put16(&bytes, static_cast<unsigned>(frames));
    bytes.append(6, '\0');
    for (int i = 0; i < frames; ++i) {
        // The index is split over two bytes so that neighbouring records differ: record 250 gets 2
        // and 50.
        bytes += {10, 0, static_cast<char>(i / 100), static_cast<char>(i % 100)};
        Put16(&bytes, 60);
        bytes.append(2, '\0');
        std::string frame(60, static_cast<char>(i));
        frame[12] = 0x08;  // a typed frame, IPv4 by its type
        frame[13] = 0x00;
        bytes += frame;
    }
    return bytes;
}

// Returns the count the header states, but only if the size agrees with it exactly, otherwise -1.
// A file still being written therefore gives -1, which lets a caller poll until it is whole. A
// bare header with a count of zero gives 0.
long PoolFileRecords(const std::string& bytes) {
    auto word = [&](size_t at) {
        // The casts keep a byte such as 0x90 from turning negative and spoiling the sum.
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    };
    // The size is tested first, since word() and bytes[0] read without bounds checks.
    if (bytes.size() < 16 || static_cast<unsigned char>(bytes[0]) != 0xFF) return -1;
    return bytes.size() == 16 + static_cast<size_t>(word(6)) * static_cast<size_t>(word(8)) ? word(8) : -1;
}

void HostileTest::SetUp() {
    LensTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be asked about here.
    if (IsSkipped()) return;
    keptLog = PoolFileBytes(5);
    keptFil = std::string(3120, '\x11');
    keptAsc = "an old report\n";
    WriteFile("keep.log", keptLog);
    WriteFile("keep.fil", keptFil);
    WriteFile("keep.asc", keptAsc);
    // Five bytes cannot hold even the 16-byte header; the GetRefusal stage relies on this file
    // being turned down.
    WriteFile("damaged.log", "short");
    WriteFile("doomed.txt", "to be erased");
}

// The keys go first, then the wait. Choose a text that is not on the row beforehand, or the wait
// can be met by the old screen. The row is searched again at the end so that a wait that ran out
// yields false.
bool HostileTest::Reach(const StageStep& step) {
    if (!step.keys.empty()) tmux.SendKeys(step.keys);
    PaneScreen screen = WaitForScreen(
        [&](const PaneScreen& s) { return s.Row(step.row).find(step.text) != std::string::npos; },
        "row " + std::to_string(step.row) + " showing \"" + step.text + "\"");
    return screen.Row(step.row).find(step.text) != std::string::npos;
}

// The shell notes the tty's modes before the program and right after it,
// before anything else can touch them, reports the status on a line of its
// own (a notice the program ended in the middle of has no line end) and
// then stays, deaf to what is typed: keys that follow a quit must not end
// the pane, whose last output tmux may then lose.
constexpr char kAfterTheProgram[] =
    "trap '' INT QUIT TSTP; stty -g > after.stty; printf '\\nrc=%s\\n' \"$s\"; while :; do sleep 1000; done";

uid_t HostileTest::ProgramUser(bool asNobody) { return asNobody && geteuid() == 0 ? kNobody : geteuid(); }

bool HostileTest::StartAt(const Stage& stage, bool asNobody) {
    std::string words = stage.shell;
    // A user that is not root is bound by the permission bits already.
    if (asNobody && geteuid() == 0) {
        // Files must be written before StartAt to be handed over here; later ones stay root's.
        // lchown changes a link itself and not what it points to.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
            lchown(entry.path().c_str(), kNobody, kNobody);
        if (chown(directory.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "cannot give the directory away";
        // The numbers must match kNobody. Clearing the groups matters because root's supplementary
        // groups would otherwise still grant access.
        words += " setpriv --reuid 65534 --regid 65534 --clear-groups";
    }
    // After the script, sh takes the binary as $0 and the stage's arguments as $@, so quoting
    // keeps each argument whole. The stage's shell words stand directly before the program, as in
    // "ulimit -f 1;". The status is saved in s at once, because the next command would overwrite
    // $?.
    command_ = {"sh", "-c",
                "stty -g > before.stty; " + words + " \"$0\" \"$@\"; s=$?; " + kAfterTheProgram, kLensBinary};
    command_.insert(command_.end(), stage.arguments.begin(), stage.arguments.end());
    inShell = true;
    Start(command_, 25, 80);
    return ReachStage(stage);
}

bool HostileTest::ReachStage(const Stage& stage) {
    // Stops at the first step that fails, since later keys would land on the wrong screen.
    for (const StageStep& step : stage.steps)
        if (!Reach(step)) return false;
    return true;
}

void HostileTest::Restart() {
    // Without this the modes noted after the previous run could pass for those of the new one.
    // before.stty needs no removal: the command writes it afresh.
    std::filesystem::remove(directory + "/after.stty");
    // The pane's shell never exits by itself, so -k is needed to kill it before the same command
    // runs again.
    std::vector<std::string> argv = {"tmux", "-u", "-L", tmux.Name(), "-f", "/dev/null", "respawn-pane", "-k",
                                     "-t", "test", "-c", directory, "--"};
    argv.insert(argv.end(), kPaneEnvironment.begin(), kPaneEnvironment.end());
    argv.insert(argv.end(), command_.begin(), command_.end());
    ChildResult result = RunChild(argv, {"TMUX"});
    EXPECT_EQ(result.status, 0) << "tmux could not start the program again: " << result.err;
}

bool HostileTest::Ended() {
    // Both signs are required: the program has left the alternate screen, and the shell has
    // printed its report.
    return tmux.Query("#{alternate_on}") == "0" && tmux.Capture().Contains("rc=");
}

// With -H tmux takes each argument as a byte in hex, so control characters and the pieces of a
// UTF-8 character go through without being read as key names: "é" is sent as c3 and a9.
void HostileTest::SendBytes(const std::string& bytes) {
    std::vector<std::string> argv = {"tmux", "-u", "-L", tmux.Name(), "-f", "/dev/null",
                                     "send-keys", "-t", "test", "-H"};
    char hex[3];
    for (unsigned char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        argv.push_back(hex);
    }
    RunChild(argv, {"TMUX"});
}

// Presses Escape until row 24 offers to quit, then uses the key named there and expects status 0.
void HostileTest::QuitByKeys() {
    for (int i = 0; i < kMostEscapes; ++i) {
        bool steady = false;
        PaneScreen screen = tmux.WaitFor([](const PaneScreen&) { return true; }, &steady);
        // The prompt names the key that quits: F3 at the frame-size question.
        if (screen.Row(24).find("to quit") != std::string::npos) {
            tmux.SendKeys({screen.Row(24).find("F3 to quit") != std::string::npos ? "F3" : "Escape"});
            ExpectTerminalAfterEnd(0);
            return;
        }
        // A program that ended before showing the quit prompt is a failure here, so this leaves
        // the loop for the message below.
        if (Ended()) break;
        tmux.SendKeys({"Escape"});
        // The answer to the Esc before the next look (a second Esc that
        // some screens wait for changes nothing until it comes).
        tmux.WaitFor([&](const PaneScreen& s) { return s.Text() != screen.Text(); }, &steady, kEscapeAnswer);
    }
    ADD_FAILURE() << "Esc never led to the quit prompt:\n" << tmux.Capture().Dump();
}

void HostileTest::ExpectEndedWith(int status) {
    ExpectTerminalAfterEnd(status);
    ExpectKeptFiles();
}

void HostileTest::ExpectKeptFiles() {
    std::map<std::string, std::string> files = Files();
    // Indexing a missing name gives an empty string, which differs from the kept contents, so a
    // deleted file fails as a changed one does.
    EXPECT_TRUE(files["keep.log"] == keptLog) << "keep.log changed";
    EXPECT_TRUE(files["keep.fil"] == keptFil) << "keep.fil changed";
    EXPECT_TRUE(files["keep.asc"] == keptAsc) << "keep.asc changed";
}

void HostileTest::ExpectTerminalAfterEnd(int status) {
    // The shell writes after.stty before it prints "rc=", so once the report is visible the file
    // can be compared.
    PaneScreen screen = WaitForScreen([this](const PaneScreen& s) { return s.Contains("rc=") && Ended(); },
                                      "the shell's report after the program");
    // Compares whole words, so that an expected "rc=1" is not satisfied by "rc=139".
    EXPECT_TRUE(Words(screen.Text()).count("rc=" + std::to_string(status))) << screen.Dump();
    EXPECT_EQ(Slurp(directory + "/after.stty"), Slurp(directory + "/before.stty")) << "the tty's modes";
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0") << "the alternate screen is left";
    EXPECT_EQ(tmux.Query("#{cursor_flag}"), "1") << "the cursor is shown";
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        EXPECT_FALSE(IsTemporary(entry.path().filename().string())) << "a temporary is left: " << entry.path();
}

std::map<std::string, std::string> HostileTest::Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = Slurp(entry.path().string());
    return files;
}

::testing::AssertionResult SameScreen(const PaneScreen& before, const PaneScreen& after,
                                      const std::vector<int>& moving) {
    for (int row = 1; row <= before.rows(); ++row) {
        bool moves = std::find(moving.begin(), moving.end(), row) != moving.end();
        for (int column = 1; column <= before.columns(); ++column) {
            // In a moving row only the first and last columns are compared: its contents may
            // change, but the frame at its edges may not.
            if (moves && column != 1 && column != before.columns()) continue;
            const PaneCell& was = before.Cell(row, column);
            const PaneCell& is = after.Cell(row, column);
            if (was.glyph == is.glyph && was.Shown() == is.Shown() && was.bold == is.bold) continue;
            return ::testing::AssertionFailure() << "row " << row << " column " << column << " was '" << was.glyph
                                                 << "' and is '" << is.glyph << "'\nbefore:\n"
                                                 << before.Dump() << "after:\n"
                                                 << after.Dump();
        }
    }
    return ::testing::AssertionSuccess();
}

// The frames of the menus' screens: both double-line boxes, whatever is
// inside them (the list's arrows and the help pager's footer included).
// Start-up draws the header's box once the pool is allocated: until then
// (a help page may be read while the pool is allocated) rows 1 and 3 are
// blank.
::testing::AssertionResult FramesWhole(const PaneScreen& screen) {
    if (screen.Row(23) != Padded(kTopCaption)) return ::testing::AssertionSuccess();  // no menus yet
    // The header counts as undrawn only if both rows are blank. With just one blank it is treated
    // as drawn, and the checks below report the broken box.
    bool header = !(screen.Row(1) == Padded("") && screen.Row(3) == Padded(""));
    for (int row : {1, 4}) {
        if (row == 1 && !header) continue;
        if (screen.Row(row, 1, 1) != "╔" || screen.Row(row, 80, 80) != "╗" || screen.Row(row, 2, 2) != "═")
            return ::testing::AssertionFailure() << "the top of a frame, row " << row << "\n" << screen.Dump();
    }
    for (int row : {3, 21}) {
        if (row == 3 && !header) continue;
        if (screen.Row(row, 1, 1) != "╚" || screen.Row(row, 80, 80) != "╝")
            return ::testing::AssertionFailure() << "the bottom of a frame, row " << row << "\n" << screen.Dump();
    }
    // Rows 3 and 4 are the header's bottom and the work area's top, already checked above. Without
    // a header the sides start at row 5.
    for (int row = header ? 2 : 5; row <= 20; ++row) {
        if (row == 3 || row == 4) continue;
        std::string left = screen.Row(row, 1, 1), right = screen.Row(row, 80, 80);
        if ((left != "║" && left != "►") || (right != "║" && right != "◄"))
            return ::testing::AssertionFailure() << "the sides of row " << row << "\n" << screen.Dump();
    }
    return ::testing::AssertionSuccess();
}

// Reads bytes unchanged, line ends included. A file that cannot be opened gives an empty string,
// the same as an empty file, so polling for a file that does not exist yet is fine.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
