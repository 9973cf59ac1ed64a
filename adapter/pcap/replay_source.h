// Frames replayed from a pcap or pcapng file through libpcap, behind the
// adapter boundary. Each trace replays the file from its start, at the
// file's own pace or as fast as the receive side takes them; the end of
// the file ends the delivery, not the trace. A record that cannot be read
// (a file cut short or damaged) ends the delivery as the end would, after
// every frame before it, and leaves a source notice that says how many
// frames were read. A stream (standard input, a FIFO, a pipe) is not
// replayed but read once, as replay_stream.h says.
#pragma once

#include <cstddef>

#include "adapter/adapter.h"

extern const AdapterDriver replayDriver;

// Chooses the file each trace replays, after reading its header and its
// first record (not the rest, which may be gigabytes): false with a message
// when it is missing, unreadable, damaged from its first record on, or
// holds frames of another link type than Ethernet. "-", a FIFO or a socket
// is chosen as a stream: only its header is read here, and its reading
// starts at once.
bool SelectReplayFile(const char* path, char* message, size_t size);

// True: frames follow each other as fast as the receive side takes them;
// false: at the pace of their time stamps. Set while no trace runs.
void SetReplayTopSpeed(bool topSpeed);

// True once the delivery of the running trace is over: every frame of the
// file (or every one before its damage) has been delivered, or the stream
// has ended.
bool ReplayEnded();

// Opens the chosen file now, for the whole run, while the program may
// still read it; every trace then replays it through this descriptor from
// its start. False with a message when it cannot be opened.
bool KeepReplayFileOpen(char* message, size_t size);
