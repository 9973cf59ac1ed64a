/*
 * Holds the table of the subcommands that run without the screen, and the helpers they share for
 * reading options and checking files. FindSubcommand gives a row of the table, whose function
 * pointers run the command, print its options or read its line. ParseSubcommandLine walks the
 * words and calls the apply function of each option it finds, which stores the value in the
 * command's own variables. The parser and the file checks print their own message before returning
 * false, so a caller need only turn that into a status; ReadNumber32 leaves the message to its
 * caller.
 */
#include "app/subcommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/convert_command.h"
#include "app/record_command.h"
#include "app/report_subcommand.h"
#include "files/data_file.h"
#include "files/filter_set_file.h"
#include "filters/filter_table.h"

namespace {
// The first function runs the command, the second prints its options for the help, the third only
// reads its line. The help lists the rows in this order.
const Subcommand kSubcommands[] = {
    {"record", "-w OUT.log [EXPRESSION]", "capture frames without the screen into a buffer-pool file", RunRecordCommand,
     PrintRecordOptions, ReadRecordLine},
    {"report", "IN", "the ASCII report of a buffer-pool, pcap or pcapng file", RunReportCommand,
     PrintReportOptions, ReadReportLine},
    {"convert", "IN... OUT", "convert between buffer-pool files (.log) and pcap; reads pcapng", RunConvertCommand,
     PrintConvertOptions, ReadConvertLine},
};

// As on the main command line: -c5 and -w- take the rest of the word; a
// flag's letter followed by more is no option.
const SubcommandOption* FindOption(const SubcommandOption* options, int count, const char* argument,
                                   const char** inlineValue) {
    *inlineValue = nullptr;
    if (argument[1] != '-') {
        for (int i = 0; i < count; ++i) {
            // Options without a letter have 0 here and cannot match, since the caller passes only
            // words with something after the dash.
            if (options[i].shortName != argument[1]) continue;
            if (argument[2] == '\0') return &options[i];
            // Flags therefore cannot be run together in one word.
            if (options[i].valueName == nullptr) return nullptr;
            *inlineValue = argument + 2;
            return &options[i];
        }
        return nullptr;
    }
    const char* name = argument + 2;
    const char* equals = std::strchr(name, '=');
    // Both "--dump" and "--dump=16" give a length of 4, so the comparison below never looks at the
    // value.
    size_t length = equals ? static_cast<size_t>(equals - name) : std::strlen(name);
    for (int i = 0; i < count; ++i) {
        // The lengths must agree as well, so a shortened name such as "--dum" finds nothing.
        if (std::strlen(options[i].longName) != length || std::strncmp(options[i].longName, name, length) != 0)
            continue;
        // "--output=" gives an empty value, not a null one, so the parser does not go on to take
        // the next word.
        if (equals) *inlineValue = equals + 1;
        return &options[i];
    }
    return nullptr;
}
}  // namespace

const Subcommand* FindSubcommand(const char* name) {
    for (const Subcommand& command : kSubcommands)
        if (std::strcmp(command.name, name) == 0) return &command;
    return nullptr;
}

void PrintSubcommands(std::FILE* out) {
    std::fprintf(out, "\nSubcommands, without the screen (exit status 0 done, 1 failed, 2 refused):\n");
    for (const Subcommand& command : kSubcommands) {
        std::fprintf(out, "\n  lens %s [OPTION]... %s\n      %s\n", command.name, command.arguments, command.summary);
        command.usage(out);
    }
}

void PrintSubcommandOptions(std::FILE* out, const SubcommandOption* options, int optionCount) {
    for (int i = 0; i < optionCount; ++i) {
        const SubcommandOption& option = options[i];
        char names[64];
        const char* value = option.valueName ? option.valueName : "";
        const char* gap = option.valueName ? " " : "";
        // Without a letter, four spaces take the place of "-o, " and keep the long names in one
        // column.
        if (option.shortName != 0)
            std::snprintf(names, sizeof names, "-%c, --%s%s%s", option.shortName, option.longName, gap, value);
        else
            std::snprintf(names, sizeof names, "    --%s%s%s", option.longName, gap, value);
        std::fprintf(out, "    %-28s %s\n", names, option.description);
    }
}

// argv starts at the first word after the subcommand's name, and positional needs room for `most`
// entries. Options and positionals may come in any order. Options are applied as they are met, so
// after false the command's variables may be partly filled.
bool ParseSubcommandLine(const Subcommand& command, const SubcommandOption* options, int optionCount, int argc,
                         char** argv, const char** positional, int least, int most, int* found, bool* helped) {
    *helped = false;
    *found = 0;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        // A lone "-" is a positional, the name of a standard stream. After "--" so is every word,
        // which lets a file name begin with a dash.
        bool isOption = !optionsEnded && argument[0] == '-' && argument[1] != '\0';
        if (isOption && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (!isOption) {
            // Tested before the store, so nothing is written past the end of positional.
            if (*found == most) {
                std::fprintf(stderr, "lens %s: unexpected argument '%s' (see lens --help)\n", command.name, argument);
                return false;
            }
            positional[(*found)++] = argument;
            continue;
        }
        // Help is only noted here and the walk goes on, so a wrong option later in the line is
        // still refused.
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            *helped = true;
            continue;
        }
        const char* value = nullptr;
        const SubcommandOption* option = FindOption(options, optionCount, argument, &value);
        if (option == nullptr) {
            std::fprintf(stderr, "lens %s: unknown option '%s' (see lens --help)\n", command.name, argument);
            return false;
        }
        if (option->valueName != nullptr && value == nullptr) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lens %s: option '%s' needs a value %s (see lens --help)\n", command.name,
                             argument, option->valueName);
                return false;
            }
            // The next word is taken whatever it looks like: "--output --detail" names a file
            // "--detail".
            value = argv[++i];
        } else if (option->valueName == nullptr && value != nullptr) {
            // Reached by the long form, as in "--detail=1"; FindOption has already turned away a
            // flag's letter with more behind it.
            std::fprintf(stderr, "lens %s: option '--%s' takes no value (see lens --help)\n", command.name,
                         option->longName);
            return false;
        }
        if (!option->apply(value)) return false;
    }
    // Comes before the count of positionals, so "lens report --help" needs no IN.
    if (*helped) {
        std::printf("Usage: lens %s [OPTION]... %s\n%s.\n\nOptions:\n", command.name, command.arguments,
                    command.summary);
        command.usage(stdout);
        return true;
    }
    if (*found < least) {
        std::fprintf(stderr, "lens %s: needs %s (see lens --help)\n", command.name, command.arguments);
        return false;
    }
    return true;
}

bool ReadNumber32(const char* text, unsigned long* value) {
    // strtoull would accept leading blanks and a sign, and turn "-1" into a huge number; asking
    // for a digit first rules both out.
    if (text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    // strtoull sets errno only on failure, so an old ERANGE would make a good number look too
    // large.
    errno = 0;
    unsigned long long number = std::strtoull(text, &end, 10);
    // 4294967295 is accepted, 4294967296 and "12k" are not; on false *value is left as it was.
    if (*end != '\0' || errno == ERANGE || number > 0xFFFFFFFFull) return false;
    *value = static_cast<unsigned long>(number);
    return true;
}

bool OutputDirectoryExists(const char* command, const char* path) {
    std::string directory = path;
    size_t slash = directory.find_last_of('/');
    // A bare name goes into the current directory, so there is nothing to look up.
    if (slash == std::string::npos) return true;
    // "out/x.log" leaves "out"; for "/x.log" the slash itself is kept, as an empty path would not
    // name the root.
    directory.resize(slash == 0 ? 1 : slash);
    struct stat status {};
    // A path that exists but is no directory counts as ENOTDIR, though stat itself succeeded.
    int error = stat(directory.c_str(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    if (error != ENOENT && error != ENOTDIR) return true;  // any other trouble is the write's to tell
    std::fprintf(stderr, "lens %s: cannot write %s: %s\n", command, path, std::strerror(error));
    return false;
}

bool IsStandardOutput(const char* path) { return std::strcmp(path, "-") == 0; }

const char* NameOfOutput(const char* path) { return IsStandardOutput(path) ? "the standard output" : path; }

namespace {
// The file a name stands for; "-" is the standard stream `standard`.
int StatNamed(const char* path, int standard, struct stat* status) {
    return std::strcmp(path, "-") == 0 ? fstat(standard, status) : stat(path, status);
}
}  // namespace

// Files are compared by device and inode, not by name, so "a.log" and "./a.log", or a link to it,
// count as the same file. Redirected standard streams are compared too.
bool OutputIsNoInput(const char* command, const char* output, const char* const* inputs, size_t count) {
    struct stat written {};
    // Nothing there yet, or the write tells why; only a file can be
    // overwritten under its reader (a pipe or /dev/null is no input's).
    if (StatNamed(output, STDOUT_FILENO, &written) != 0 || !S_ISREG(written.st_mode)) return true;
    for (size_t i = 0; i < count; ++i) {
        struct stat read {};
        // An input that cannot be looked up is passed over here; opening it will tell the trouble.
        if (StatNamed(inputs[i], STDIN_FILENO, &read) != 0 || read.st_dev != written.st_dev ||
            read.st_ino != written.st_ino)
            continue;
        std::fprintf(stderr, "lens %s: cannot write %s over its input %s\n", command, NameOfOutput(output),
                     std::strcmp(inputs[i], "-") == 0 ? "standard input" : inputs[i]);
        return false;
    }
    return true;
}

// The tables are cleared even without a path, so a run without --filters starts with none set.
bool ReadSubcommandFilters(const char* command, const char* path) {
    ClearAllFilterTables();
    if (path == nullptr) return true;
    static DataFile setFile;
    if (int error = DataFileOpenRead(&setFile, path); error != 0) {
        std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, path, std::strerror(error));
        return false;
    }
    int64_t size = DataFileSize(&setFile);
    ReadFilterSet(&setFile);
    // Both are copied before the close, so the result does not depend on what closing does to
    // them.
    bool failed = setFile.failed;
    int error = setFile.error;
    DataFileClose(&setFile);
    // The warning Fetch shows, on standard error.
    if (!failed && size != static_cast<int64_t>(kFilterSetSize))
        std::fprintf(stderr, "lens %s: Filter set file of %lld bytes, not 3120: loaded as far as it goes\n", command,
                     static_cast<long long>(size));
    // A file of the wrong size gets only the warning and still counts as read; a read error alone
    // gives false.
    if (!failed) return true;
    std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, path, std::strerror(error));
    return false;
}
