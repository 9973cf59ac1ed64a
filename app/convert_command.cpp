// lens convert: its options and its arguments; the two directions are in
// convert_to_pcap.cpp and convert_to_logs.cpp.
#include "app/convert_command.h"

#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/convert_parts.h"
#include "app/log_series.h"
#include "app/pool_input.h"
#include "app/expression_options.h"
#include "app/subcommands.h"
#include "capture/buffer_pool.h"
#include "capture/pool_header.h"

namespace {
// The range check comes before the cast, so the narrowing to 16 bits loses nothing. A refusal
// leaves the setting as it was.
bool SetFrameSize(const char* value) {
    unsigned long size = 0;
    if (!ReadNumber32(value, &size) || size < kMinFrameSize || size > kMaxFrameSize) {
        std::fprintf(stderr, "lens convert: --frame-size needs a number from %d to %d, not '%s'\n", kMinFrameSize,
                     kMaxFrameSize, value);
        return false;
    }
    convertSettings.frameSize = static_cast<uint16_t>(size);
    return true;
}

// The lower bound of 1 keeps 0 free to mean that the option was not given, which ReadConvertLine
// tests and WritePoolFiles turns into kMaxFrames.
bool SetRecords(const char* value) {
    unsigned long count = 0;
    if (!ReadNumber32(value, &count) || count < 1 || count > kMaxFrames) {
        std::fprintf(stderr, "lens convert: --records needs a number from 1 to %d, not '%s'\n", kMaxFrames, value);
        return false;
    }
    convertSettings.records = static_cast<uint16_t>(count);
    return true;
}

// The ranges in these help texts are literals, while the setters check against constants: change
// the two together.
const SubcommandOption kOptions[] = {
    {"frame-size", 0, "N", "frame size of .log files (20..1514)",
     SetFrameSize},
    {"records", 0, "N", "records a .log file (1..10000, default 10000)",
     SetRecords},
    {"expression", 'f', "EXPR", "only the frames the capture filter EXPR passes", TakeExpressionOption},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

// The result is dereferenced untested, so kConvertCommand must stay a name that FindSubcommand
// knows.
const Subcommand& Self() { return *FindSubcommand(kConvertCommand); }

// The length test keeps the pointer from starting before the name: "day.log" has 7 characters and
// is compared from offset 3. The match is case-sensitive, so "DAY.LOG" becomes a pcap file.
bool EndsInLog(const char* name) {
    size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".log") == 0;
}

// The leading :: is needed: a plain call would find only this two-argument wrapper, which hides
// the shared function.
bool NoInputIsWritten(const char* outPath, const std::vector<const char*>& paths) {
    return ::NoInputIsWritten(kConvertCommand, outPath, paths.data(), paths.size());
}
}  // namespace

void PrintConvertOptions(std::FILE* out) {
    std::fprintf(out, "    IN by its content: a buffer-pool file (1.0 or 3.01), pcap or pcapng;\n"
                      "    several INs are read one after the other into OUT; one may be -,\n"
                      "    standard input: tcpdump -c 10000 -w - | lens convert - day.log\n"
                      "    OUT by its name: NAME.log buffer-pool files (NAME-2.log... beyond the\n"
                      "    records a file), any other name a pcap file; - writes pcap to standard\n"
                      "    output: lens convert day.log - | tshark -r -\n");
    PrintSubcommandOptions(out, kOptions, kOptionCount);
}

namespace {
// The inputs and the output the command line named, for the run.
std::vector<const char*> inputPaths;
const char* outputPath = nullptr;
}  // namespace

int ReadConvertLine(int argc, char** argv) {
    // Zero in either setting means not given, so this must come before the parser runs the
    // setters.
    convertSettings = {};
    ForgetExpressionOptions();
    inputPaths.assign(static_cast<size_t>(argc > 2 ? argc : 2), nullptr);
    int found = 0;
    bool helped = false;
    if (!ParseSubcommandLine(Self(), kOptions, kOptionCount, argc, argv, inputPaths.data(), 2, argc, &found, &helped))
        return SUBCOMMAND_REFUSED;
    if (helped) return SUBCOMMAND_DONE;
    if (!CompileExpressionOptions()) return SUBCOMMAND_REFUSED;
    // OUT is the last argument and is taken before the resize drops it: with 3 found, index 2 is
    // OUT and 0 and 1 stay as inputs.
    outputPath = inputPaths[static_cast<size_t>(found - 1)];
    inputPaths.resize(static_cast<size_t>(found - 1));
    if (std::count_if(inputPaths.begin(), inputPaths.end(), IsStandardInput) > 1) {
        std::fprintf(stderr, "lens convert: standard input (-) can be only one of the inputs\n");
        return SUBCOMMAND_REFUSED;
    }
    // A binary file on a terminal is never what was meant.
    if (IsStandardOutput(outputPath) && isatty(STDOUT_FILENO) == 1) {
        std::fprintf(stderr, "lens convert: - would write a binary file to the terminal: redirect it\n");
        return SUBCOMMAND_REFUSED;
    }
    // Only the .log direction splits its output by records, so the option is refused for a pcap
    // file rather than ignored.
    if (convertSettings.records != 0 && !EndsInLog(outputPath)) {
        std::fprintf(stderr, "lens convert: --records needs OUT to be a .log file\n");
        return SUBCOMMAND_REFUSED;
    }
    if (!OutputDirectoryExists(kConvertCommand, outputPath) || !NoInputIsWritten(outputPath, inputPaths))
        return SUBCOMMAND_REFUSED;
    return SUBCOMMAND_GOES_ON;
}

int RunConvertCommand(int argc, char** argv) {
    if (int read = ReadConvertLine(argc, argv); read != SUBCOMMAND_GOES_ON) return read;
    StampPoolHeader();
    // The conversions only ever set this flag, so it is cleared before each run.
    convertInputCutShort = false;
    uint16_t largest = 0;
    // This needs the line read first: a capture's frame size depends on --frame-size.
    if (!CheckConvertInputs(inputPaths, &largest)) return SUBCOMMAND_REFUSED;
    // A file's frame size may be below the smallest a pool has: the output
    // is never smaller, and a pcap's snapshot length never 0.
    if (largest < kMinFrameSize) largest = kMinFrameSize;
    // An explicit --frame-size sizes .log records even below the largest input, while pcap output
    // takes the largest: with --frame-size 64 and a buffer-pool input of 1514, .log records get 64
    // and the pcap snapshot length is 1514.
    uint16_t frameSize = convertSettings.frameSize != 0 ? convertSettings.frameSize : largest;
    int status = EndsInLog(outputPath) ? ConvertToPoolFiles(outputPath, frameSize) : ConvertToPcap(outputPath, largest);
    // The status is held until here so that the pool is released after a failed convert too.
    FreeHeadlessPool();
    return status;
}
