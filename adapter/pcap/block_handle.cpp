/*
 * Empties a block-mode handle by alternating dispatches with short polls, and turns libpcap's
 * running drop totals into the loss since the previous reading.
 */
#include "adapter/pcap/block_handle.h"

#include <poll.h>

namespace {
constexpr int kMostDrainRounds = 1000;
constexpr int kDrainWaitMilliseconds = 10;
}  // namespace

void DrainBlockHandle(pcap_t* handle, pcap_handler handler, u_char* user) {
    pollfd socket{pcap_get_selectable_fd(handle), POLLIN, 0};
    for (int round = 0; round < kMostDrainRounds; ++round) {
        int got = pcap_dispatch(handle, -1, handler, user);
        if (got < 0) return;
        // Only an empty dispatch waits; a timeout or a poll error then ends the drain.
        if (got == 0 && poll(&socket, 1, kDrainWaitMilliseconds) <= 0) return;
    }
}

uint32_t NewDrops(pcap_t* handle, DropCounters* counters) {
    pcap_stat stats{};
    // A failed read leaves the counters alone, so the next good one includes those drops.
    if (handle == nullptr || pcap_stats(handle, &stats) != 0) return 0;
    // The counters are unsigned and may wrap; the differences stay right.
    uint32_t lost = (stats.ps_drop - counters->kernel) + (stats.ps_ifdrop - counters->interface);
    counters->kernel = stats.ps_drop;
    counters->interface = stats.ps_ifdrop;
    return lost;
}
