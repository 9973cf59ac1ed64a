#include "app/command_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter/adapter.h"
#include "adapter/pcap/interface_list.h"
#include "adapter/pcap/live_source.h"
#include "adapter/pcap/replay_source.h"
#include "adapter/pcap/replay_stream.h"
#include "adapter/pcap/wire_feeds.h"
#include "adapter/simulated/simulated_segment.h"
#include "adapter/simulated/wire_feed.h"
#include "app/expression_options.h"
#include "app/privileged_start.h"
#include "app/subcommands.h"
#include "capture/pool_header.h"
#include "platform/far_heap.h"
#include "platform/machine/card_faults.h"
#include "platform/key_source.h"
#include "platform/temporaries.h"

FrameSourceChoice frameSourceChoice = {FRAME_SOURCE_CARD, &simulatedWireFeed, 1.0};

namespace {
char messageName[32] = "lens";
}  // namespace

const char* MessageName() { return messageName; }

namespace {
struct CommandOption {
    const char* longName;  // without the leading dashes
    char shortName;        // 0 for none
    const char* valueName; // nullptr when the option takes no value
    const char* description;
    // Applies the option; false when the value is not acceptable (the
    // function has then written its one-line message).
    bool (*apply)(const char* value);
    bool endsRun;  // answers and ends the run, once the whole line is good
};

// Declared ahead because kOptions points to it while its body walks kOptions.
bool ShowUsage(const char*);
bool ShowVersion(const char*) {
    std::printf("lens %d.%02d\n", PROGRAM_VERSION_MAJOR, PROGRAM_VERSION_MINOR);
    return true;
}

// A whole positive decimal number of bytes, nothing else.
bool SetFarMemory(const char* value) {
    char* end = nullptr;
    errno = 0;
    long long bytes = std::strtoll(value, &end, 10);
    if (value[0] < '0' || value[0] > '9' || *end != '\0' || errno == ERANGE || bytes <= 0) {
        std::fprintf(stderr, "%s: --far-memory needs a positive number of bytes, not '%s'\n", messageName, value);
        return false;
    }
    SetFarHeapBudget(bytes);
    return true;
}

// The frame source: at most one of -i and -r; --topspeed belongs to -r.
struct SourceOptions {
    bool sourceChosen;
    bool replayChosen;
    bool topSpeedAsked;
    bool liveChosen;
    bool streamChosen;         // -r of standard input, a FIFO or a pipe
    const char* adapterAsked;  // --adapter's value, nullptr when not given
};
// Filled by the apply functions in the order of the line, and read once the line is complete. It
// must be cleared before each new line, or an earlier source would make SecondSource refuse the
// next.
SourceOptions sourceOptions = {};

bool SecondSource() {
    if (!sourceOptions.sourceChosen) return false;
    std::fprintf(stderr, "%s: only one frame source may be given: -i IFACE or -r FILE\n", messageName);
    return true;
}

bool CaptureLive(const char* name) {
    if (SecondSource()) return false;
    char message[SOURCE_MESSAGE_SIZE];
    if (!SelectLiveInterface(name, message, sizeof message)) {
        std::fprintf(stderr, "%s: %s\n", messageName, message);
        return false;
    }
    SelectAdapterDriver(&liveCaptureDriver);
    SetLiveWireInterface(SelectedLiveInterface());  // by its name, when -i gave its number
    sourceOptions.sourceChosen = true;
    sourceOptions.liveChosen = true;
    return true;
}

bool ReplayFile(const char* path) {
    if (SecondSource()) return false;
    char message[SOURCE_MESSAGE_SIZE];
    if (!SelectReplayFile(path, message, sizeof message)) {
        std::fprintf(stderr, "%s: %s\n", messageName, message);
        return false;
    }
    SelectAdapterDriver(&replayDriver);
    SetReplayWireFile(path);
    sourceOptions.sourceChosen = true;
    sourceOptions.replayChosen = true;
    sourceOptions.streamChosen = IsCaptureStream(path);
    // Standard input carries the frames: the keys come from the terminal.
    if (std::strcmp(path, "-") == 0) KeysFromTty();
    return true;
}

bool ReplayAtTopSpeed(const char*) {
    SetReplayTopSpeed(true);
    // Remembered besides the replay's own setting, since the check for -r and the speed of the
    // card's wire both need it.
    sourceOptions.topSpeedAsked = true;
    return true;
}

bool ListInterfaces(const char*) {
    char message[SOURCE_MESSAGE_SIZE];
    if (ListCaptureInterfaces(stdout, message, sizeof message)) return true;
    std::fprintf(stderr, "%s: %s\n", messageName, message);
    return false;
}

bool ChooseAdapter(const char* value) {
    if (std::strcmp(value, "host") != 0 && std::strcmp(value, "emulated") != 0) {
        std::fprintf(stderr, "%s: --adapter takes host or emulated, not '%s'\n", messageName, value);
        return false;
    }
    sourceOptions.adapterAsked = value;
    return true;
}

bool ChooseCardFault(const char* value) {
    if (SelectCardFault(value)) return true;
    std::fprintf(stderr, "%s: --card-fault takes one of", messageName);
    for (const CardFaultKind* kind = kCardFaultKinds; kind->name != nullptr; ++kind)
        std::fprintf(stderr, " %s", kind->name);
    std::fprintf(stderr, ", not '%s'\n", value);
    return false;
}

// A fault is put into the emulated machine: the frames must go through
// its card.
bool CardFaultOptionsAgree() {
    if (!CardFaultSelected()) return true;
    bool host = sourceOptions.adapterAsked != nullptr ? std::strcmp(sourceOptions.adapterAsked, "host") == 0
                                                      : sourceOptions.sourceChosen;
    if (!host) return true;
    std::fprintf(stderr, "%s: --card-fault needs the emulated card (--adapter emulated with -i or -r)\n", messageName);
    return false;
}

// A stream is read once, by the replay itself; the card's wire replays
// only files.
bool StreamOptionsAgree() {
    if (!sourceOptions.streamChosen || sourceOptions.adapterAsked == nullptr ||
        std::strcmp(sourceOptions.adapterAsked, "emulated") != 0)
        return true;
    std::fprintf(stderr, "%s: --adapter emulated replays files, not a stream on -r\n", messageName);
    return false;
}

// Checks that need the whole command line.
bool SourceOptionsAgree() {
    if (!StreamOptionsAgree() || !CardFaultOptionsAgree()) return false;
    if (!sourceOptions.topSpeedAsked || sourceOptions.replayChosen) return true;
    std::fprintf(stderr, "%s: --topspeed needs -r FILE\n", messageName);
    return false;
}

// Where the frames come from once the whole line is read: without a
// source option the simulated traffic on the emulated card's wire (the
// simulated segment itself with --adapter host); -i and -r directly, or on
// the card's wire with --adapter emulated.
void DecideFrameSource() {
    bool host = sourceOptions.adapterAsked != nullptr && std::strcmp(sourceOptions.adapterAsked, "host") == 0;
    // Without --adapter both flags are false, and the default then depends on the source: no
    // source means the card, -i or -r means the host.
    bool emulated = sourceOptions.adapterAsked != nullptr && !host;
    frameSourceChoice = {};
    if (!sourceOptions.sourceChosen) {
        frameSourceChoice.kind = host ? FRAME_SOURCE_HOST : FRAME_SOURCE_CARD;
        frameSourceChoice.wireFeed = host ? nullptr : &simulatedWireFeed;
        frameSourceChoice.wireSpeed = 1.0;
        if (host) SelectAdapterDriver(&simulatedSegmentDriver);
        return;
    }
    // CaptureLive or ReplayFile has already selected the driver, so only the kind is left to set;
    // the cleared choice keeps a null feed.
    if (!emulated) {
        frameSourceChoice.kind = FRAME_SOURCE_HOST;
        return;
    }
    frameSourceChoice.kind = FRAME_SOURCE_CARD;
    frameSourceChoice.wireFeed = sourceOptions.liveChosen ? &liveWireFeed : &replayWireFeed;
    // Live frames come at their own pace and --topspeed asks for none, so both get 0.0; a plain -r
    // file gets 1.0.
    frameSourceChoice.wireSpeed = sourceOptions.liveChosen || sourceOptions.topSpeedAsked ? 0.0 : 1.0;
    // Replaces the host driver that CaptureLive or ReplayFile selected while the line was still
    // being read.
    SelectAdapterDriver(nullptr);
}

// The screen writes its captures with Files Put; a capture file straight
// from the command line is lens record's.
bool PointToRecord(const char*) {
    std::fprintf(stderr, "lens: -w is for lens record, which writes the capture without the screen: "
                         "lens record -w FILE [-i IFACE | -r FILE]\n");
    return false;
}

// A row without a description is not listed: it is an option of other
// capture tools that lens answers only with where to find its work.
const CommandOption kOptions[] = {
    {"help", 'h', nullptr, "show this help and exit", ShowUsage, true},
    {"version", 'V', nullptr, "show the version and exit", ShowVersion, true},
    {"far-memory", 0, "BYTES", "limit the memory for the buffer pool to BYTES", SetFarMemory, false},
    {"interface", 'i', "IFACE", "capture on IFACE, a name or its number in -D's list", CaptureLive, false},
    {"read", 'r', "FILE", "replay a pcap or pcapng FILE (-: standard input)", ReplayFile, false},
    {"topspeed", 0, nullptr, "replay as fast as possible, not at the file's pace", ReplayAtTopSpeed, false},
    {"adapter", 0, "KIND", "emulated card (default without -i, -r) or host", ChooseAdapter, false},
    {"card-fault", 0, "KIND", "make the emulated card fail every trace as KIND:", ChooseCardFault, false},
    {"list-interfaces", 'D', nullptr, "number the Ethernet interfaces for -i and exit", ListInterfaces, true},
    {"user", 'Z', "USER", "as root, become USER once the source is open", SetDropUser, false},
    {"write", 'w', "FILE", nullptr, PointToRecord, false},
    {"expression", 'f', "EXPR", "only the frames the capture filter EXPR passes", TakeExpressionOption, false},
    {"expression-file", 'F', "FILE", "the capture filter expression read from FILE", TakeExpressionFile, false},
};

bool ShowUsage(const char*) {
    std::printf("Usage: lens [OPTION]... [EXPRESSION]\n"
                "       lens SUBCOMMAND [OPTION]... ARGUMENT...\n"
                "Full-screen Ethernet LAN protocol analyzer. Without options its frames come\n"
                "from the built-in simulated segment, through the emulated card and its driver.\n"
                "A short option's value may follow its letter: lens -ieth0 is lens -i eth0.\n"
                "EXPRESSION, the words after the options, is a capture filter in libpcap's\n"
                "language (man pcap-filter), as tcpdump takes it: lens -i eth0 not port 22\n\nOptions:\n");
    for (const CommandOption& option : kOptions) {
        if (option.description == nullptr) continue;
        char names[64];
        if (option.shortName != 0)
            std::snprintf(names, sizeof names, "-%c, --%s%s%s", option.shortName, option.longName,
                          option.valueName ? " " : "", option.valueName ? option.valueName : "");
        else
            std::snprintf(names, sizeof names, "    --%s%s%s", option.longName,
                          option.valueName ? " " : "", option.valueName ? option.valueName : "");
        std::printf("  %-26s %s\n", names, option.description);
        if (option.apply == ChooseCardFault) PrintCardFaultKinds(stdout, 6);
    }
    PrintSubcommands(stdout);
    return true;
}

// A short option that takes a value takes the rest of its word as
// tcpdump's do (-ieth0, -rFILE, -Znobody); flags are never grouped, so a
// flag's letter followed by more is no option at all.
const CommandOption* FindOption(const char* argument, const char** inlineValue) {
    *inlineValue = nullptr;
    if (argument[0] != '-' || argument[1] == '\0') return nullptr;
    if (argument[1] != '-') {
        for (const CommandOption& option : kOptions) {
            if (option.shortName != argument[1]) continue;
            if (argument[2] == '\0') return &option;
            if (option.valueName == nullptr) return nullptr;
            *inlineValue = argument + 2;
            return &option;
        }
        return nullptr;
    }
    const char* name = argument + 2;
    const char* equals = std::strchr(name, '=');
    size_t length = equals ? static_cast<size_t>(equals - name) : std::strlen(name);
    for (const CommandOption& option : kOptions) {
        if (std::strlen(option.longName) != length || std::strncmp(option.longName, name, length) != 0) continue;
        if (equals) *inlineValue = equals + 1;
        return &option;
    }
    return nullptr;
}
int subcommandStatus = 0;
}  // namespace

int SubcommandStatus() { return subcommandStatus; }

namespace {
// An option that answers at once is answered only once the whole command
// line has been read and found good: a mistake anywhere on it is refused.
CommandLineResult ReadScreenLine(int argc, char** argv) {
    ForgetExpressionOptions();
    const CommandOption* answer = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        // The words that are no option are the expression's, as tcpdump
        // takes them; after "--" every argument is one.
        if (optionsEnded || argv[i][0] != '-' || argv[i][1] == '\0') {
            AddExpressionWord(argv[i]);
            continue;
        }
        if (std::strcmp(argv[i], "--") == 0) {
            optionsEnded = true;
            continue;
        }
        const char* value = nullptr;
        const CommandOption* option = FindOption(argv[i], &value);
        if (option == nullptr) {
            std::fprintf(stderr, "lens: unknown option '%s' (see lens --help)\n", argv[i]);
            return COMMAND_LINE_BAD;
        }
        if (option->description == nullptr) {
            option->apply(value);
            return COMMAND_LINE_BAD;
        }
        if (option->valueName != nullptr && value == nullptr) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lens: option '%s' needs a value %s (see lens --help)\n", argv[i],
                             option->valueName);
                return COMMAND_LINE_BAD;
            }
            value = argv[++i];
        } else if (option->valueName == nullptr && value != nullptr) {
            std::fprintf(stderr, "lens: option '--%s' takes no value (see lens --help)\n", option->longName);
            return COMMAND_LINE_BAD;
        }
        if (option->endsRun) {
            if (answer == nullptr) answer = option;
            continue;
        }
        if (!option->apply(value)) return COMMAND_LINE_BAD;
    }
    if (!SourceOptionsAgree() || !CompileExpressionOptions()) return COMMAND_LINE_BAD;
    if (answer == nullptr) {
        DecideFrameSource();
        return COMMAND_LINE_RUN;
    }
    return answer->apply(nullptr) ? COMMAND_LINE_DONE : COMMAND_LINE_BAD;
}

// A first argument that names a subcommand hands it the rest, which
// `step` (its run, or only its reading) takes under its name.
const Subcommand* NamedSubcommand(int argc, char** argv) { return argc > 1 ? FindSubcommand(argv[1]) : nullptr; }

int InSubcommand(const Subcommand& command, int (*step)(int, char**), int argc, char** argv) {
    std::snprintf(messageName, sizeof messageName, "lens %s", command.name);
    int status = step(argc - 2, argv + 2);
    std::snprintf(messageName, sizeof messageName, "lens");
    return status;
}
}  // namespace

CommandLineResult ParseCommandLine(int argc, char** argv) {
    ForgetSourceOptions();
    if (const Subcommand* command = NamedSubcommand(argc, argv)) {
        PlatformEndOnSignals();  // no temporary outlives a signal
        // A reader that closed its pipe makes a write fail with EPIPE,
        // which each subcommand tells in one line, status 1.
        std::signal(SIGPIPE, SIG_IGN);
        subcommandStatus = InSubcommand(*command, command->run, argc, argv);
        return COMMAND_LINE_SUBCOMMAND;
    }
    return ReadScreenLine(argc, argv);
}

CommandLineResult ReadCommandLine(int argc, char** argv) {
    ForgetSourceOptions();
    if (const Subcommand* command = NamedSubcommand(argc, argv)) {
        subcommandStatus = InSubcommand(*command, command->read, argc, argv);
        return COMMAND_LINE_SUBCOMMAND;
    }
    return ReadScreenLine(argc, argv);
}

void ForgetSourceOptions() {
    sourceOptions = {};
    ForgetCardFault();
    SetReplayTopSpeed(false);
    ForgetDropUser();
}

// Rows that end the run are passed over, and an unknown name gives false without a message. The
// value is not checked here: the caller must supply one wherever the row has a valueName.
bool ApplySourceOption(const char* longName, const char* value) {
    for (const CommandOption& option : kOptions)
        if (std::strcmp(option.longName, longName) == 0 && !option.endsRun) return option.apply(value);
    return false;
}

// To be called after the last ApplySourceOption; frameSourceChoice is left alone when the options
// disagree.
bool DecideSourceOptions() {
    if (!SourceOptionsAgree()) return false;
    DecideFrameSource();
    return true;
}
