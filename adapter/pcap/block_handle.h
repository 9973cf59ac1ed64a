// What the host's live source and the card's live wire feed share of an
// interface's handle in libpcap's block mode: emptying it of what queued,
// and the kernel's drop counters.
#pragma once

#include <pcap/pcap.h>

#include <cstdint>

// Dispatches what waits on the handle to `handler` until nothing is left.
// The last frames may be in the block the kernel is still filling, which
// it hands over only when the block's time is up; that timer runs on the
// kernel's clock ticks, a few milliseconds apart, so each empty look waits
// a little longer than a tick and the block's time together. Ends at an
// error, and after a bounded number of rounds on a busy interface.
void DrainBlockHandle(pcap_t* handle, pcap_handler handler, u_char* user);

// The kernel's drop counters as last read.
struct DropCounters {
    unsigned kernel = 0;     // ps_drop
    unsigned interface = 0;  // ps_ifdrop
};
// The frames dropped since the counters were last read, for lack of room
// in the kernel's buffer or by the interface; 0 when they cannot be read.
uint32_t NewDrops(pcap_t* handle, DropCounters* counters);
