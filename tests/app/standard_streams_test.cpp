// report and convert on the standard streams, through real pipes: "-" as
// an input reads standard input (a pcap, pcapng or buffer-pool file, told
// by its first bytes) and as convert's OUT writes pcap to standard output,
// giving the bytes the file forms give. A reader that closes its pipe ends
// them with status 1 and one line; a terminal is refused on either side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/subcommand_files.h"

namespace {
constexpr int kPatienceMilliseconds = 20000;

void Put32(Bytes* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A pcapng file of one Ethernet interface in microseconds, its frames
// those of `pcap`, block by block.
void WritePcapng(const char* path, const PcapFile& pcap) {
    Bytes bytes;
    auto block = [&bytes](uint32_t type, const Bytes& body) {
        uint32_t length = static_cast<uint32_t>(12 + (body.size() + 3) / 4 * 4);
        Put32(&bytes, type);
        Put32(&bytes, length);
        bytes.insert(bytes.end(), body.begin(), body.end());
        bytes.resize(bytes.size() + (4 - body.size() % 4) % 4, 0);
        Put32(&bytes, length);
    };
    block(0x0A0D0D0A, {0x4D, 0x3C, 0x2B, 0x1A, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    Bytes interface = {1, 0, 0, 0};
    Put32(&interface, static_cast<uint32_t>(pcap.snapshot));
    block(1, interface);
    for (const PcapRecord& record : pcap.records) {
        uint64_t stamp = static_cast<uint64_t>(record.seconds) * 1000000u + static_cast<uint64_t>(record.microseconds);
        Bytes packet;
        Put32(&packet, 0);
        Put32(&packet, static_cast<uint32_t>(stamp >> 32));
        Put32(&packet, static_cast<uint32_t>(stamp));
        Put32(&packet, record.caplen);
        Put32(&packet, record.len);
        packet.insert(packet.end(), record.data.begin(), record.data.end());
        block(6, packet);
    }
    WriteBytes(path, bytes);
}

// Frames of 60 to 1514 bytes, a second apart over midnight of the zone,
// and the same as pcapng and as a buffer-pool file (dated as convert dates
// it, by its first frame).
void MakeInputs(int frames) {
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    time_t start = ZoneMoment(2024, 3, 9, 23, 59, 30);
    for (int i = 0; i < frames; ++i) {
        uint32_t length = static_cast<uint32_t>(60 + (i * 37) % 1455);
        Bytes data(length, static_cast<uint8_t>(i));
        data[0] = static_cast<uint8_t>(i >> 8);
        pcap.records.push_back({start + i, (i * 7919) % 1000000, length, length, data});
    }
    WritePcap("in.pcap", pcap);
    WritePcapng("in.pcapng", pcap);
    ChildResult made = RunLens({"convert", "in.pcap", "in.log"});
    ASSERT_EQ(made.status, 0) << made.err;
    WriteBytes("today.log", ReadBytes("in.log"));
    SetModified("today.log", std::time(nullptr));
}

// lens in the working directory and in the tests' zone, with its standard
// streams on these descriptors; SIGPIPE as a shell leaves it, so that what
// ignores it is lens itself. Its pid, or -1.
pid_t StartLens(const std::vector<std::string>& arguments, int in, int out, int err) {
    setenv("TZ", kZone, 1);
    std::vector<std::string> words = {kLensBinary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    std::signal(SIGPIPE, SIG_DFL);
    unsetenv("SUDO_UID");
    unsetenv("SUDO_GID");
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
}

struct PipedRun {
    int status = -1;
    std::string out, err;
};

// lens with `input` written into a pipe on its standard input, or the file
// `redirected` there when one is named; its standard output read from a
// pipe until its end, or until `readAtMost` bytes and then closed.
PipedRun RunPiped(const std::vector<std::string>& arguments, const Bytes& input, const char* redirected = nullptr,
                  size_t readAtMost = SIZE_MAX) {
    PipedRun run;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
    int stdinFd = redirected != nullptr ? open(redirected, O_RDONLY | O_CLOEXEC) : in[0];
    pid_t pid = StartLens(arguments, stdinFd, out[1], err[1]);
    if (redirected != nullptr) close(stdinFd);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A lens that stops reading leaves the rest unwritten (EPIPE, not a signal).
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        for (size_t at = 0; redirected == nullptr && at < input.size();) {
            ssize_t put = write(in[1], input.data() + at, input.size() - at);
            if (put <= 0) break;
            at += static_cast<size_t>(put);
        }
        close(in[1]);
    });
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    for (int open = 2; open > 0 && poll(fds, 2, kPatienceMilliseconds) > 0;) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            size_t room = i == 0 ? std::min(sizeof buffer, readAtMost - run.out.size()) : sizeof buffer;
            ssize_t got = read(fds[i].fd, buffer, room);
            if (got > 0) sinks[i]->append(buffer, static_cast<size_t>(got));
            if (got > 0 && (i != 0 || run.out.size() < readAtMost)) continue;
            close(fds[i].fd);
            fds[i].fd = -1;
            --open;
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    run.status = pid > 0 ? WaitChild(pid, kPatienceMilliseconds) : -1;
    writer.join();
    return run;
}

Bytes AsTheyAre(Bytes bytes) { return bytes; }

// A report without its title, which tells when it was written.
Bytes WithoutTitle(Bytes bytes) {
    auto line = std::find(bytes.begin(), bytes.end(), '\n');
    return Bytes(line, bytes.end());
}

// What each form writes, under the name it has there ("-": standard
// output).
struct StreamOutput {
    const char* file;
    const char* piped;
};

// The same work on files and on the standard streams, each output
// compared as `comparable` keeps it. The piped form reads `input` from a
// pipe, or with `redirect` from the file itself.
struct StreamCase {
    const char* name;
    std::vector<std::string> fileForm;
    std::vector<std::string> pipedForm;
    const char* input;
    bool redirect;
    std::vector<StreamOutput> outputs;
    Bytes (*comparable)(Bytes);
};
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }
class StandardStreamTest : public ::testing::TestWithParam<StreamCase> {};

// The outputs of one form, taken away so that the other form starts alike.
std::vector<Bytes> Outputs(const StreamCase& c, bool piped, const std::string& standardOutput) {
    std::vector<Bytes> outputs;
    for (const StreamOutput& output : c.outputs) {
        std::string name = piped ? output.piped : output.file;
        outputs.push_back(c.comparable(name == "-" ? Bytes(standardOutput.begin(), standardOutput.end())
                                                   : ReadBytes(name)));
        if (name != "-") std::filesystem::remove(name);
    }
    return outputs;
}

TEST_P(StandardStreamTest, GivesTheBytesOfTheFileForm) {
    const StreamCase& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(MakeInputs(300));
    ChildResult file = RunLens(c.fileForm);
    ASSERT_EQ(file.status, 0) << file.err;
    std::vector<Bytes> expected = Outputs(c, false, file.out);
    std::vector<std::string> before = DirectoryNames(".");

    PipedRun piped = RunPiped(c.pipedForm, ReadBytes(c.input), c.redirect ? c.input : nullptr);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    std::vector<std::string> written = DirectoryNames(".");
    std::vector<Bytes> got = Outputs(c, true, piped.out);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_FALSE(expected[i].empty()) << c.outputs[i].file;
        EXPECT_TRUE(got[i] == expected[i]) << c.outputs[i].piped << ": " << got[i].size() << " bytes, not "
                                           << expected[i].size();
    }
    for (const StreamOutput& output : c.outputs)
        if (std::string(output.piped) != "-") before.push_back(output.piped);
    std::sort(before.begin(), before.end());
    EXPECT_EQ(written, before) << "the outputs, and nothing else";
}

const StreamCase kStreamCases[] = {
    {"ReportOfAPcap", {"report", "in.pcap"}, {"report", "-"}, "in.pcap", false, {{"-", "-"}}, WithoutTitle},
    {"ReportOfAPcapng", {"report", "in.pcapng", "--dump", "64"}, {"report", "--dump", "64", "-"}, "in.pcapng", false,
     {{"-", "-"}}, WithoutTitle},
    {"ReportOfABufferPoolFile", {"report", "in.log", "--decode", "tcpip"}, {"report", "-", "--decode", "tcpip"},
     "in.log", false, {{"-", "-"}}, WithoutTitle},
    {"ReportIntoAFile", {"report", "in.pcap", "-o", "out.asc"}, {"report", "-", "-oout.asc"}, "in.pcap", false,
     {{"out.asc", "out.asc"}}, WithoutTitle},
    {"ConvertPcapToStandardOutput", {"convert", "in.pcap", "out.pcap"}, {"convert", "-", "-"}, "in.pcap", false,
     {{"out.pcap", "-"}}, AsTheyAre},
    {"ConvertPcapngToStandardOutput", {"convert", "in.pcapng", "out.pcap"}, {"convert", "-", "-"}, "in.pcapng", false,
     {{"out.pcap", "-"}}, AsTheyAre},
    // A pipe has no modification time: its records are on the day it is
    // read, which is the file's date here.
    {"ConvertBufferPoolFileToStandardOutput", {"convert", "today.log", "out.pcap"}, {"convert", "-", "-"},
     "today.log", false, {{"out.pcap", "-"}}, AsTheyAre},
    // A file redirected there keeps its date.
    {"ConvertRedirectedBufferPoolFile", {"convert", "in.log", "out.pcap"}, {"convert", "-", "out.pcap"}, "in.log",
     true, {{"out.pcap", "out.pcap"}}, AsTheyAre},
    {"ConvertCaptureIntoASeriesOfFiles", {"convert", "in.pcap", "--records", "128", "out.log"},
     {"convert", "-", "--records=128", "out.log"}, "in.pcap", false,
     {{"out.log", "out.log"}, {"out-2.log", "out-2.log"}, {"out-3.log", "out-3.log"}}, AsTheyAre},
    {"ConvertAmongOtherInputs", {"convert", "in.log", "in.pcapng", "in.pcap", "out.pcap"},
     {"convert", "in.log", "-", "in.pcap", "-"}, "in.pcapng", false, {{"out.pcap", "-"}}, AsTheyAre},
};
INSTANTIATE_TEST_SUITE_P(Subcommands, StandardStreamTest, ::testing::ValuesIn(kStreamCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A reader that stops after 100 bytes (| head -c 100): the write that
// follows fails, and lens ends with status 1 and one line.
struct ClosedPipeCase {
    const char* name;
    std::vector<std::string> arguments;
    bool piped;  // in.pcap on standard input
};
void PrintTo(const ClosedPipeCase& c, std::ostream* out) { *out << c.name; }
class ClosedPipeTest : public ::testing::TestWithParam<ClosedPipeCase> {};

TEST_P(ClosedPipeTest, EndsWithStatusOneAndOneLine) {
    const ClosedPipeCase& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(MakeInputs(5000));
    PipedRun run = RunPiped(c.arguments, c.piped ? ReadBytes("in.pcap") : Bytes{}, nullptr, 100);
    EXPECT_EQ(run.out.size(), 100u);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(IsOneLineMentioning(run.err, "cannot write the standard output: " + std::string(std::strerror(EPIPE))));
    EXPECT_TRUE(run.err.starts_with("lens " + c.arguments[0] + ": ")) << run.err;
}

const ClosedPipeCase kClosedPipes[] = {
    {"Report", {"report", "in.pcap", "--dump", "1514"}, false},
    {"ReportOfStandardInput", {"report", "-", "--dump", "1514"}, true},
    {"ConvertToStandardOutput", {"convert", "in.log", "-"}, false},
    {"ConvertStandardInputToStandardOutput", {"convert", "-", "-"}, true},
};
INSTANTIATE_TEST_SUITE_P(Subcommands, ClosedPipeTest, ::testing::ValuesIn(kClosedPipes),
                         [](const auto& test) { return std::string(test.param.name); });

// A terminal is never what was meant: not as convert's binary output, nor
// as the input, where nothing would come but what is typed.
struct TerminalCase {
    const char* name;
    std::vector<std::string> arguments;
    bool terminalIn;  // else standard output is the terminal
};
void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }
class TerminalTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalTest, IsRefusedWithOneLine) {
    const TerminalCase& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(MakeInputs(10));
    std::vector<std::string> before = DirectoryNames(".");
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0) << std::strerror(errno);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid = StartLens(c.arguments, c.terminalIn ? terminal : null, c.terminalIn ? null : terminal, err);
    close(terminal);
    close(null);
    close(err);
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 2);
    Bytes text = ReadBytes("err.txt");
    std::string message(text.begin(), text.end());
    EXPECT_TRUE(IsOneLineMentioning(message, "terminal")) << message;
    EXPECT_TRUE(message.starts_with("lens " + c.arguments[0] + ": ")) << message;
    // Nothing reached the terminal.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char byte = 0;
    EXPECT_LE(read(master, &byte, 1), 0);
    close(master);
    std::filesystem::remove("err.txt");
    EXPECT_EQ(DirectoryNames("."), before);
}

const TerminalCase kTerminals[] = {
    {"ConvertToATerminal", {"convert", "in.pcap", "-"}, false},
    {"ReportFromATerminal", {"report", "-"}, true},
    {"ConvertFromATerminal", {"convert", "-", "out.pcap"}, true},
};
INSTANTIATE_TEST_SUITE_P(Subcommands, TerminalTest, ::testing::ValuesIn(kTerminals),
                         [](const auto& test) { return std::string(test.param.name); });
}  // namespace
