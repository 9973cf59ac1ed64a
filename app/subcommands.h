// The subcommands: `lens NAME ...` does one piece of work without the
// screen and ends. Each is a row of one table; every message goes to
// standard error.
#pragma once

#include <cstdio>

// The exit status of a subcommand.
constexpr int SUBCOMMAND_DONE = 0;
constexpr int SUBCOMMAND_FAILED = 1;   // it failed on the way: a source or a write
constexpr int SUBCOMMAND_REFUSED = 2;  // refused before it started
// What reading a command line gives when the command is to go on and run.
constexpr int SUBCOMMAND_GOES_ON = -1;

struct Subcommand {
    const char* name;
    const char* arguments;  // for the usage line, e.g. "IN OUT"
    const char* summary;
    // Runs it on the arguments after its name; returns the exit status.
    int (*run)(int argc, char** argv);
    void (*usage)(std::FILE* out);  // its options, for --help
    // Reads and checks those arguments as `run` does before it opens its
    // input and output (--help is answered); nothing is written:
    // SUBCOMMAND_GOES_ON, or the status to end with.
    int (*read)(int argc, char** argv);
};

// The subcommand named by the first argument, or nullptr.
const Subcommand* FindSubcommand(const char* name);
// The list of subcommands and their options, for lens --help.
void PrintSubcommands(std::FILE* out);

// The options of one subcommand: a row each, as on the main command line.
struct SubcommandOption {
    const char* longName;   // without the dashes
    char shortName;         // 0 for none
    const char* valueName;  // nullptr for a flag
    const char* description;
    // false refuses the value (after its one line on standard error)
    bool (*apply)(const char* value);
};

// Reads the options and the positional arguments of `command`: from
// `least` to `most` of them, into `positional`, their number in *found.
// --help prints the usage and sets *helped. false after a one-line message
// on standard error.
bool ParseSubcommandLine(const Subcommand& command, const SubcommandOption* options, int optionCount, int argc,
                         char** argv, const char** positional, int least, int most, int* found, bool* helped);
// The options' rows, for a usage text.
void PrintSubcommandOptions(std::FILE* out, const SubcommandOption* options, int optionCount);

// "-" as an output names standard output, written as a stream.
bool IsStandardOutput(const char* path);
// How the messages name an output: "the standard output" for "-".
const char* NameOfOutput(const char* path);

// The directory an output goes into exists (nothing is written there
// yet); false after "lens COMMAND: cannot write PATH: REASON".
bool OutputDirectoryExists(const char* command, const char* path);
// The file `output` names, if it is there, is none of the `count` inputs
// (the same file by any name): an output written in place would be read
// as it is overwritten, and one put in an input's place loses it. "-" is
// standard output as an output and standard input as an input, whatever
// file is redirected there. false after "lens COMMAND: cannot write
// OUTPUT over its input IN".
bool OutputIsNoInput(const char* command, const char* output, const char* const* inputs, size_t count);

// A whole decimal number of at most 32 bits; false when it is not one.
bool ReadNumber32(const char* text, unsigned long* value);

// The filter tables cleared, then filled from the filter set at `path`
// (nullptr: left clear), as Fetch reads it. false after one line on
// standard error naming `command`.
bool ReadSubcommandFilters(const char* command, const char* path);
