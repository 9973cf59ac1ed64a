/*
 * Keeps the -Z user in dropUser between the reading of the command line and the opening of the
 * source, so SetDropUser must come before OpenSourceAndDropPrivileges, which opens first and drops
 * second.
 */
#include "app/privileged_start.h"

#include <cstdio>

#include "adapter/adapter.h"
#include "adapter/pcap/live_source.h"
#include "adapter/pcap/replay_source.h"
#include "adapter/pcap/wire_feeds.h"
#include "app/command_line.h"
#include "platform/privileges.h"

namespace {
PrivilegeTarget dropUser = {};

bool OpenSourceNow(char* message, size_t size) {
    // The card is asked about first: its wire feed then decides what opens, whatever adapterDriver
    // is.
    if (frameSourceChoice.kind == FRAME_SOURCE_CARD) return OpenWireSourceNow(frameSourceChoice.wireFeed, message, size);
    if (adapterDriver == &liveCaptureDriver) return ActivateLiveInterfaceNow(message, size);
    if (adapterDriver == &replayDriver) return KeepReplayFileOpen(message, size);
    return true;
}

// -Z first, then sudo's variables. Becoming root is staying root.
bool DropRootIfAsked(char* message, size_t size) {
    // A copy, so that a user found through sudo's variables never stays in dropUser as if -Z had
    // named it.
    PrivilegeTarget target = dropUser;
    // With -Z given, FindSudoTarget is not called and cannot fail the run.
    if (!target.drop && !FindSudoTarget(&target, message, size)) return false;
    if (!target.drop || target.uid == 0) return true;
    return DropRoot(target, message, size);
}
}  // namespace

bool SetDropUser(const char* user) {
    char message[320];
    if (FindUserTarget(user, &dropUser, message, sizeof message)) return true;
    std::fprintf(stderr, "%s: %s\n", MessageName(), message);
    return false;
}

void ForgetDropUser() { dropUser = {}; }

bool OpenSourceAndDropPrivileges(char* message, size_t size) {
    if (!PrivilegesHeld()) return true;
    // A failed opening returns with the privileges still held.
    if (!OpenSourceNow(message, size)) return false;
    if (RunningAsRoot()) return DropRootIfAsked(message, size);
    return DropCapabilities(message, size);
}
