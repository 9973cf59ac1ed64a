// The command line, read before the screen is taken. Each option is a row of
// one table; the subsystems that own a setting add their rows there.
#pragma once

enum CommandLineResult {
    COMMAND_LINE_RUN = 0,   // go on and take the screen
    COMMAND_LINE_DONE = 1,  // an informative option was answered: end with status 0
    COMMAND_LINE_BAD = 2,   // a message is on standard error: end with status 2
    COMMAND_LINE_SUBCOMMAND = 3,  // a subcommand ran: end with SubcommandStatus()
};

CommandLineResult ParseCommandLine(int argc, char** argv);
// The same reading and checking without running a subcommand: one is only
// read (SubcommandStatus() is then SUBCOMMAND_GOES_ON when it would go on
// to run). The screen's line is read as ParseCommandLine reads it: the
// source is chosen (the header and first frame of a file given with -r
// are read, a stream there starts being read) and no trace starts.
CommandLineResult ReadCommandLine(int argc, char** argv);

struct WireFeed;

// Where the frames come from, as the command line decided: the emulated
// card with a feed on its wire, or a source behind the adapter boundary on
// the host (adapterDriver). Start-up acts on it. Before any command line
// is read it is the card with the simulated traffic.
enum FrameSourceKind { FRAME_SOURCE_CARD, FRAME_SOURCE_HOST };
struct FrameSourceChoice {
    FrameSourceKind kind;
    const WireFeed* wireFeed;  // the card's wire
    double wireSpeed;          // 0: as fast as the wire goes
};
extern FrameSourceChoice frameSourceChoice;

// What the command line's messages begin with: "lens", or "lens NAME"
// while the subcommand NAME runs.
const char* MessageName();

// The exit status of the subcommand the command line named.
int SubcommandStatus();

// The frame-source options of the main command line (interface, read,
// topspeed, adapter, card-fault, far-memory by their long names), for a subcommand
// that takes its frames as the screen does. Forget them, apply each as the
// main line would (false after its one-line message), then decide the
// source once the whole line is read (false after a message).
void ForgetSourceOptions();
bool ApplySourceOption(const char* longName, const char* value);
bool DecideSourceOptions();
