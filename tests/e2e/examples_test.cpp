// The examples of the README and the manual page, read from them when the
// test runs, run as written: each with sh -c in a scratch directory that
// holds the files they name (made from the project's captures by lens
// itself), this build's lens first in PATH. A screen example runs in a
// terminal of its own. An example that needs a network or root is skipped
// and named, and shown to need one: without either it must fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "files/data_file.h"
#include "files/filter_set_file.h"
#include "filters/filter_table.h"
#include "tests/e2e/lens_fixture.h"
#include "tests/filters/filter_builders.h"
#include "tests/support/child_process.h"

namespace {
namespace fs = std::filesystem;

const char kReadme[] = LENS_README;
const char kManPage[] = LENS_MAN_PAGE;
const char kCaptures[] = LENS_CAPTURES_DIR;
constexpr uid_t kNobody = 65534;

struct Example {
    std::string where;  // file:line
    std::string line;
};

using Words = std::vector<std::string>;

// The simple commands of a shell line, each as its words with the quotes
// taken off: those of its pipelines and lists, and those of each command
// or process substitution, which stands in its own command as "$()".
// A redirection's > is a word of its own.
void ParseCommands(const std::string& s, size_t* at, char close, std::vector<Words>* commands) {
    Words words;
    std::string word;
    bool inWord = false;
    auto endWord = [&] {
        if (inWord) words.push_back(word);
        word.clear();
        inWord = false;
    };
    while (*at < s.size()) {
        char c = s[(*at)++];
        bool opensSubstitution = (c == '$' || c == '<' || c == '>') && *at < s.size() && s[*at] == '(';
        if (c == close) break;
        if (c == '\'' || c == '"') {
            size_t end = std::min(s.find(c, *at), s.size());
            word += s.substr(*at, end - *at);
            *at = end + 1;
            inWord = true;
        } else if (opensSubstitution || c == '`') {
            *at += opensSubstitution;
            ParseCommands(s, at, opensSubstitution ? ')' : '`', commands);
            word += "$()";
            inWord = true;
        } else if (c == '#' && !inWord) {
            *at = s.size();  // a comment to the end of the line
        } else if (c == ' ' || c == '\t') {
            endWord();
        } else if (c == '|' || c == '&' || c == ';') {
            endWord();
            if (!words.empty()) commands->push_back(words);
            words.clear();
        } else if (c == '<' || c == '>') {
            endWord();
            if (*at < s.size() && s[*at] == c) ++*at;
            words.push_back(std::string(1, c));
        } else {
            word += c;
            inWord = true;
        }
    }
    endWord();
    if (!words.empty()) commands->push_back(words);
}

std::vector<Words> Commands(const std::string& line) {
    std::vector<Words> commands;
    size_t at = 0;
    ParseCommands(line, &at, '\0', &commands);
    return commands;
}

// A command's words from its program on: the shell's keywords and
// variable assignments before it left out.
Words FromProgram(const Words& command) {
    size_t first = 0;
    for (; first < command.size(); ++first) {
        const std::string& word = command[first];
        bool keyword = word == "do" || word == "then" || word == "else" || word == "!";
        bool assignment = word.find('=') != std::string::npos && std::isalpha(static_cast<unsigned char>(word[0]));
        if (!keyword && !assignment) break;
    }
    return Words(command.begin() + static_cast<long>(first), command.end());
}

// A synopsis shows its options in brackets and its repeated arguments as
// IN...; a line lens prints begins "lens record:". Neither is a command.
bool IsCommandLine(const std::string& line) {
    for (const Words& words : Commands(line)) {
        if (words.size() >= 2 && words[0] == "lens" && words[1].back() == ':') return false;
        for (const std::string& word : words) {
            bool option = word.size() > 1 && (word[1] == '-' || std::isupper(static_cast<unsigned char>(word[1])));
            if ((word[0] == '[' && option) || word.find("...") != std::string::npos) return false;
        }
    }
    return true;
}

// "file:line", for a failure's message.
std::string Where(const char* file, int number) {
    std::string where = file;
    where += ':';
    where += std::to_string(number);
    return where;
}

// The indented command lines of a README section, from its heading to the
// next heading of its level or above; a line indented further goes on
// the line before it.
std::vector<Example> ReadmeExamples(const std::string& heading) {
    std::ifstream file(kReadme);
    std::vector<Example> lines;
    std::string line;
    size_t level = heading.find(' ');
    bool inSection = false;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line[0] == '#') {
            size_t hashes = line.find_first_not_of('#');
            if (inSection && hashes <= level) break;
            inSection = inSection || line.compare(0, heading.size(), heading) == 0;
            continue;
        }
        if (!inSection || line.size() <= 4 || line.compare(0, 4, "    ") != 0) continue;
        if (line[4] != ' ') lines.push_back({Where("README.md", number), line.substr(4)});
        else if (!lines.empty()) lines.back().line.append(" ").append(line, line.find_first_not_of(' '));
    }
    std::vector<Example> examples;
    for (const Example& example : lines)
        if (IsCommandLine(example.line)) examples.push_back(example);
    return examples;
}

// The lines between .nf and .fi of the manual page's EXAMPLES, with
// groff's \- and \\ read as - and \.
std::vector<Example> ManPageExamples() {
    std::ifstream file(kManPage);
    std::vector<Example> examples;
    std::string line;
    bool inSection = false, filled = true;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.compare(0, 4, ".SH ") == 0) inSection = line == ".SH EXAMPLES";
        if (line == ".nf" || line == ".fi") filled = line == ".fi";
        if (!inSection || filled || line.empty() || line[0] == '.') continue;
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            bool escape = line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == '\\');
            text += escape ? line[++i] : line[i];
        }
        if (IsCommandLine(text)) examples.push_back({Where("lens.1", number), text});
    }
    return examples;
}

bool NamesInterface(const std::string& word) {
    return word.compare(0, 2, "-i") == 0 || word.compare(0, 11, "--interface") == 0;
}

// What a line needs that the test cannot give it: another machine, root,
// or a network interface; empty when it needs none of them.
std::string NeedOf(const std::string& line) {
    for (const Words& command : Commands(line)) {
        Words words = FromProgram(command);
        if (words.empty()) continue;
        const std::string& program = words[0];
        if (program == "ssh") return "another machine (ssh)";
        if (program == "sudo" || program == "setcap") return "root (" + program + ")";
        bool captures = program == "lens" || program == "tcpdump" || program == "tshark";
        for (const std::string& word : words)
            if (captures && NamesInterface(word)) return "a network interface (" + program + " " + word + ")";
    }
    return "";
}

// The screen: lens without a subcommand, and not only to answer an option.
bool NeedsTerminal(const std::string& line) {
    for (const Words& command : Commands(line)) {
        Words words = FromProgram(command);
        if (words.empty() || words[0] != "lens") continue;
        bool subcommand = words.size() > 1 && (words[1] == "record" || words[1] == "report" || words[1] == "convert");
        bool answers = false;
        for (const char* option : {"-h", "--help", "-V", "--version", "-D", "--list-interfaces"})
            for (const std::string& word : words) answers = answers || word == option;
        if (!subcommand && !answers) return true;
    }
    return false;
}

// convert's options that take the next word as their value.
bool TakesValue(const std::string& word) {
    return word == "-f" || word == "--expression" || word == "--frame-size" || word == "--records";
}

// A name in the working directory that the shell takes as it is: no
// expansion, no pattern, not a stream.
bool IsPlainName(const std::string& word) {
    return word != "-" && word[0] != '/' && word.find_first_of("$*?") == std::string::npos;
}

// The files a line names as its outputs: a redirection's, lens's -w and -o,
// convert's last argument, tcpdump's and tshark's -w.
std::vector<std::string> NamedOutputs(const std::string& line) {
    std::vector<std::string> outputs;
    auto add = [&](const std::string& name) {
        if (IsPlainName(name)) outputs.push_back(name);
    };
    for (const Words& command : Commands(line)) {
        Words words = FromProgram(command);
        bool lens = !words.empty() && words[0] == "lens";
        bool converts = lens && words.size() > 1 && words[1] == "convert";
        std::string last;
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            bool hasNext = i + 1 < words.size();
            bool writes = word == "-w" || word == "--write" || (lens && (word == "-o" || word == "--output"));
            if (word == ">" && hasNext) add(words[++i]);
            else if (writes && hasNext) add(words[++i]);
            else if (word.compare(0, 8, "--write=") == 0) add(word.substr(8));
            else if (word.compare(0, 2, "-w") == 0 && word.size() > 2) add(word.substr(2));
            else if (converts && TakesValue(word)) ++i;
            else if (converts && i > 1 && (word == "-" || word[0] != '-')) last = word;
        }
        if (!last.empty()) add(last);
    }
    return outputs;
}

struct FileState {
    ino_t inode;
    off_t size;
    timespec changed;
};

std::map<std::string, FileState> DirectoryState(const fs::path& directory) {
    std::map<std::string, FileState> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        struct stat status;
        if (lstat(entry.path().c_str(), &status) != 0) continue;
        files[entry.path().filename().string()] = {status.st_ino, status.st_size, status.st_ctim};
    }
    return files;
}

bool Changed(const FileState& before, const FileState& after) {
    return before.inode != after.inode || before.changed.tv_sec != after.changed.tv_sec ||
           before.changed.tv_nsec != after.changed.tv_nsec;
}

bool Installed(const char* tool) { return RunChild({"sh", "-c", std::string("command -v ") + tool}).status == 0; }

// PATH with this build's lens first, through a link in `bin`.
std::string PathWithLens(const fs::path& bin) {
    fs::create_directory(bin);
    fs::create_symlink(kLensBinary, bin / "lens");
    const char* path = std::getenv("PATH");
    return "PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

void ExpectMade(const ChildResult& result, const std::string& what) {
    ASSERT_TRUE(result.started) << what;
    ASSERT_EQ(result.status, 0) << what << ": " << result.err;
}

// A filter set as Files Store writes it, its trace and appear tables
// taking the NetBIOS frames (DSAP F0) only.
void WriteNetbiosSet(const fs::path& path) {
    ClearAllFilterTables();
    FillTable(traceFilters, {DsapEntry(0xF0)});
    FillTable(appearFilters, {DsapEntry(0xF0)});
    static DataFile file;
    ASSERT_EQ(DataFileOpenWrite(&file, path.c_str()), 0);
    ASSERT_TRUE(WriteFilterSet(&file));
    ASSERT_TRUE(DataFileFinish(&file, true));
    ClearAllFilterTables();
}

// The files the examples name. The captures: day.pcap (VLANs, IPv4 and
// STP), capture.pcap (IPv4) and the same as pcapng; the buffer-pool
// files: monday.log (NetBIOS, IPX broadcasts, IPv4), day.log, and the
// series week.log, week-2.log, week-3.log.
void MakeFiles(const fs::path& directory) {
    const fs::path captures = kCaptures;
    fs::copy_file(captures / "various_gre.pcap", directory / "day.pcap");
    fs::copy_file(captures / "kday4.pcap", directory / "capture.pcap");
    std::vector<std::string> inDirectory = {"env", "-C", directory.string()};
    auto run = [&](const Words& command) {
        Words argv = inDirectory;
        argv.insert(argv.end(), command.begin(), command.end());
        return RunChild(argv);
    };
    std::string llc = (captures / "llc.pcap").string(), ipx = (captures / "ipx.pcap").string();
    ASSERT_NO_FATAL_FAILURE(ExpectMade(run({"tshark", "-r", "capture.pcap", "-F", "pcapng", "-w", "capture.pcapng"}),
                                       "capture.pcapng"));
    ASSERT_NO_FATAL_FAILURE(
        ExpectMade(run({kLensBinary, "convert", llc, ipx, "capture.pcap", "monday.log"}), "monday.log"));
    ASSERT_NO_FATAL_FAILURE(ExpectMade(run({kLensBinary, "convert", "day.pcap", "day.log"}), "day.log"));
    ASSERT_NO_FATAL_FAILURE(
        ExpectMade(run({kLensBinary, "convert", "--records", "40", "day.pcap", "week.log"}), "week.log"));
    ASSERT_TRUE(fs::exists(directory / "week-3.log")) << "a series of three";
    ASSERT_NO_FATAL_FAILURE(WriteNetbiosSet(directory / "netbios.fil"));
    std::ofstream(directory / "quiet.filter") << "not port 22  # the ssh session's own traffic\n";
}

ChildResult RunExample(const std::string& line, const fs::path& directory, const std::string& path,
                       const Words& as = {}) {
    Words argv = {"env", "-C", directory.string(), path, "timeout", "-k", "5", "20"};
    argv.insert(argv.end(), as.begin(), as.end());
    argv.insert(argv.end(), {"sh", "-c", line});
    return RunChild(argv);
}

void ExpectRunsAsWritten(const Example& example, const fs::path& directory, const std::string& path) {
    std::map<std::string, FileState> before = DirectoryState(directory);
    ChildResult result = RunExample(example.line, directory, path);
    std::string named = example.where + ": " + example.line;
    EXPECT_EQ(result.status, 0) << named << "\n" << result.err;
    std::map<std::string, FileState> after = DirectoryState(directory);
    for (const auto& [name, state] : after) {
        auto earlier = before.find(name);
        bool written = earlier == before.end() || Changed(earlier->second, state);
        EXPECT_TRUE(!written || state.size > 0) << named << ": wrote an empty " << name;
    }
    for (const std::string& name : NamedOutputs(example.line)) {
        auto written = after.find(name);
        EXPECT_TRUE(written != after.end() && written->second.size > 0) << named << ": did not write " << name;
        if (written == after.end() || before.count(name) == 0) continue;
        EXPECT_TRUE(Changed(before.at(name), written->second)) << named << ": left " << name << " as it was";
    }
}

// A screen example in a terminal of its own: it asks the start-up
// question, and ends with status 0 when quit from the top bar.
void ExpectScreenRunsAsWritten(const Example& example, const fs::path& directory, const std::string& path) {
    std::string named = example.where + ": " + example.line;
    TmuxSession session;
    PaneSpec pane;
    pane.directory = directory.string();
    Words argv = kPaneEnvironment;
    argv.insert(argv.end(), {path, "sh", "-c", example.line});
    std::string error;
    ASSERT_TRUE(session.Start(pane, argv, &error)) << named << ": " << error;
    bool met = false;
    PaneScreen screen = session.WaitFor(IsFrameSizeQuestion, &met);
    ASSERT_TRUE(met) << named << ": no start-up question\n" << screen.Dump();
    session.SendKeys({"Enter"});
    screen = session.WaitFor(IsStartUpScreen, &met);
    ASSERT_TRUE(met) << named << ": no start-up screen\n" << screen.Dump();
    session.SendKeys({"Escape", "Escape"});
    PaneEnd end = session.WaitForEnd();
    EXPECT_TRUE(end.ended && end.status == 0) << named << ": status " << end.status << ", signal " << end.signal
                                              << "\n" << session.Capture().Dump();
}

// As uid 65534, in a network namespace of its own with only a loopback.
const Words kWithoutNetworkOrRoot = {"unshare", "--net", "setpriv", "--reuid", "65534", "--regid", "65534",
                                     "--clear-groups"};

void GiveToNobody(const fs::path& directory) {
    ASSERT_EQ(lchown(directory.c_str(), kNobody, kNobody), 0);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory))
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
}

// Whether a skipped example can be shown to fail for its need alone:
// without root and a network, lens is still found and the directory
// written. Otherwise *why says what is missing.
bool CanRunWithoutNetworkOrRoot(const fs::path& directory, const std::string& path, std::string* why) {
    if (geteuid() != 0) {
        *why = "the test does not run as root";
        return false;
    }
    GiveToNobody(directory);
    ChildResult result = RunExample("command -v lens > /dev/null && touch written", directory, path,
                                    kWithoutNetworkOrRoot);
    *why = "uid 65534 in a network namespace of its own cannot run lens here: " + result.err;
    return result.status == 0;
}

// What the example was skipped for, shown: without a network and without
// root it must fail.
void ExpectNeed(const Example& example, const std::string& need, const fs::path& directory,
                const std::string& path) {
    ASSERT_NO_FATAL_FAILURE(GiveToNobody(directory));
    ChildResult result = RunExample(example.line, directory, path, kWithoutNetworkOrRoot);
    ASSERT_TRUE(result.started);
    EXPECT_NE(result.status, 0) << example.where << ": skipped as needing " << need
                                << ", but it runs without a network and without root: " << example.line;
}
}  // namespace

class ExamplesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"tcpdump", "tshark"})
            if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed, and the examples run it";
        char name[] = "/tmp/lens-examples-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        scratch = name;
        fs::permissions(scratch, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
        path = PathWithLens(scratch / "bin");
        fs::create_directory(scratch / "files");
        ASSERT_NO_FATAL_FAILURE(MakeFiles(scratch / "files"));
    }
    void TearDown() override {
        std::error_code ignored;
        if (!scratch.empty()) fs::remove_all(scratch, ignored);
    }
    // A fresh copy of the files the examples name.
    fs::path Files(const std::string& name) {
        fs::copy(scratch / "files", scratch / name, fs::copy_options::recursive);
        return scratch / name;
    }

    fs::path scratch;
    std::string path;  // PATH=..., this build's lens first
};

// The examples are read here, not when the tests are listed, so that one
// added to a file later runs as well.
TEST_F(ExamplesTest, EveryExampleOfTheReadmeAndTheManualRunsAsWritten) {
    std::string noTerminal, noProbe;
    bool terminal = TmuxSession::Available(&noTerminal);
    bool probes = CanRunWithoutNetworkOrRoot(Files("probe"), path, &noProbe);
    const std::pair<std::string, std::vector<Example>> sources[] = {
        {"README.md, Capture filter expressions", ReadmeExamples("### Capture filter expressions")},
        {"README.md, Scripting", ReadmeExamples("## Scripting")},
        {"lens.1, EXAMPLES", ManPageExamples()}};
    int number = 0;
    for (const auto& [source, examples] : sources) {
        int run = 0;
        for (const Example& example : examples) {
            fs::path directory = Files("example-" + std::to_string(++number));
            std::string need = NeedOf(example.line);
            bool screen = need.empty() && NeedsTerminal(example.line);
            if (screen && !terminal) need = "a terminal (" + noTerminal + ")";
            if (!need.empty()) {
                std::cout << "skipped, " << example.where << " needs " << need << ": " << example.line << "\n";
                if (!screen && probes) ExpectNeed(example, need, directory, path);
                if (!screen && !probes) std::cout << "  not shown to need it: " << noProbe << "\n";
            } else {
                std::cout << "run, " << example.where << ": " << example.line << "\n";
                if (screen) ExpectScreenRunsAsWritten(example, directory, path);
                else ExpectRunsAsWritten(example, directory, path);
                ++run;
            }
            fs::remove_all(directory);
        }
        EXPECT_GT(run, 0) << source << ": " << examples.size() << " examples found, none of them run";
    }
}
