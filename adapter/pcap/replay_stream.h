// A pcap or pcapng stream as the replay source's input: standard input
// (`-r -`), a FIFO, or a pipe named /dev/fd/N. A stream cannot be read
// again from its start, so it is read once, from its header on, by one
// thread for the whole run: while a trace runs its frames are delivered at
// the pace they arrive, and while none runs they are read and dropped, so
// that the writer never blocks and the next trace shows current traffic.
// The stream's end ends the delivery of this trace and of every later one,
// and leaves a source notice that says so.
#pragma once

#include <cstddef>

#include "adapter/adapter.h"

// "-", or the name of a FIFO or socket (as /dev/fd/N of a pipe is): read
// as a stream, not replayed from the start at each trace.
bool IsCaptureStream(const char* path);

// Opens the stream and reads its header (only that: the frames may be
// minutes away), then starts reading and dropping its frames. False with a
// message when it cannot be opened, its header is not a capture's, or its
// frames are of another link type than Ethernet.
bool OpenReplayStream(const char* path, char* message, size_t size);

// Ends the reading and closes the stream; nothing is delivered after it.
void CloseReplayStream();

bool ReplayStreamOpen();

// For a run without the screen (lens record), set before the stream is
// opened: its frames wait for the first trace instead of being dropped, so
// that a stream written at once (a file piped in) is recorded whole.
void KeepStreamForFirstTrace(bool keep);

// The trace's receiver on and off: frames are delivered through `glue`
// from the next one read. The stop returns once nothing more is delivered.
// Neither may be called with the interrupt gate held.
void StartStreamDelivery(ReceiveGlue glue);
void StopStreamDelivery();

// True once the stream has ended (or can no longer be read).
bool ReplayStreamEnded();
// True once it has ended part way: a record cut short, or damage.
bool ReplayStreamCutShort();

// For a run without the screen, set before the stream is opened: the wait
// for a FIFO's writer or for the header, when a signal interrupts it,
// ends (the open fails with "stopped while waiting for ...") once this
// says so. nullptr: such waits go on.
void SetStreamOpenStop(bool (*stopped)());
