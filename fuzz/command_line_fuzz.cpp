// The command line on any arguments: the screen's options, read as start-up
// reads them (a file named by -r has its header checked, -F's file is read
// and the expression compiled), and each subcommand's (record, report,
// convert) read and checked as its run does first, but never run: no
// capture starts, no interface opens, nothing is written. The program
// runs in a scratch directory holding a capture, a buffer-pool file, a
// filter set and an expression file; every '/' of an argument is taken as
// '_', so that every name the line gives is one of that directory's (a
// name elsewhere could be a terminal or a FIFO, which the program rightly
// waits for). Standard input is /dev/null, so `-r -` reads an empty
// stream. Input layout:
//   the arguments after the program's name, separated by NUL bytes
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/pcap/replay_stream.h"
#include "app/command_line.h"
#include "app/subcommands.h"
#include "platform/far_heap.h"

namespace {
// The scratch directory's files, as small as each kind can be.
const uint8_t kCapture[] = {
    0xD4, 0xC3, 0xB2, 0xA1, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEA, 0x05, 0, 0, 1, 0, 0, 0,  // header
    0, 0xF1, 0x53, 0x65, 0, 0, 0, 0, 14, 0, 0, 0, 60, 0, 0, 0,                           // one frame
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 1, 0x08, 0x06};
const char kExpression[] = "not port 22 # the session's own\nand not arp\n";

void WriteFile(const char* name, const void* bytes, size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(bytes, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

// The scratch directory is the working directory only while an input
// runs: the fuzzer reads and writes its corpus by the names it was given.
int scratchDirectory = -1;
int fuzzerDirectory = -1;

void StartOnce() {
    char pattern[] = "/tmp/lens-command-line-fuzz-XXXXXX";
    fuzzerDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fuzzerDirectory < 0 || mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    scratchDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    static std::string directory = pattern;
    WriteFile("in.pcap", kCapture, sizeof kCapture);
    WriteFile("quiet.filter", kExpression, sizeof kExpression - 1);
    std::vector<uint8_t> poolFile(16 + 40, 0);  // a header and one record of 32 bytes
    WriteFile("day.log", poolFile.data(), poolFile.size());
    std::vector<uint8_t> filterSet(3120, 0);
    WriteFile("set.fil", filterSet.data(), filterSet.size());
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0) std::abort();
    close(null);
    std::atexit([] {
        std::string command = "rm -rf '" + directory + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", directory.c_str());
    });
    if (scratchDirectory < 0 || fchdir(fuzzerDirectory) != 0) std::abort();
}

// The arguments, "lens" first; the last one ends where the input does.
std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"lens"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c != '\0') {
            word += c == '/' ? '_' : c;
            continue;
        }
        words.push_back(word);
        word.clear();
    }
    words.push_back(word);
    return words;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        StartOnce();
        started = true;
    }
    if (fchdir(scratchDirectory) != 0) std::abort();
    std::vector<std::string> words = Arguments(data, size);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    CommandLineResult result = ReadCommandLine(static_cast<int>(words.size()), argv.data());
    if (result == COMMAND_LINE_SUBCOMMAND) {
        int status = SubcommandStatus();
        if (status != SUBCOMMAND_GOES_ON && status != SUBCOMMAND_DONE && status != SUBCOMMAND_REFUSED) std::abort();
    } else if (result != COMMAND_LINE_RUN && result != COMMAND_LINE_DONE && result != COMMAND_LINE_BAD) {
        std::abort();
    }
    if (std::strcmp(MessageName(), "lens") != 0) std::abort();
    // What a line chose is forgotten before the next is read.
    CloseReplayStream();
    SelectAdapterDriver(nullptr);
    SetFarHeapBudget(kFarHeapUnlimited);
    if (fchdir(fuzzerDirectory) != 0) std::abort();
    return 0;
}
