// Giving up the privileges that capturing needs once the capture handles
// are open: root's identity for another user's, or the capabilities of a
// binary given them with setcap. Each call is checked; a failure leaves a
// message and the caller ends the run.
#pragma once

#include <sys/types.h>

#include <cstddef>

// True when the process runs as root (real or effective) or holds any
// capability: it may open what the user who started it may not.
bool PrivilegesHeld();
bool RunningAsRoot();

// Whom root becomes: a user by name (or number), with that user's groups,
// or the user sudo names in SUDO_UID and SUDO_GID.
struct PrivilegeTarget {
    bool drop;  // false: nobody was named, root stays root
    uid_t uid;
    gid_t gid;
    char name[256];  // empty when the user has no entry in the user database
};

// The user of -Z, by name or else by number (a uid the user database
// has): that user's primary group and groups. false with a message when
// there is no such user.
bool FindUserTarget(const char* user, PrivilegeTarget* target, char* message, size_t size);
// The user of SUDO_UID/SUDO_GID when both are set; drop false without them.
// False with a message when they are set but are not numbers, or when
// SUDO_UID is set without SUDO_GID.
bool FindSudoTarget(PrivilegeTarget* target, char* message, size_t size);

// As root: the supplementary groups, then the group, then the user of the
// target, each for real, effective and saved IDs, with the capability
// bounding set emptied first and no_new_privs set after; then checks that
// neither the user nor the group root can be taken back and that no
// capability is left, bounding set included. False with a message when any
// of it fails.
bool DropRoot(const PrivilegeTarget& target, char* message, size_t size);

// Without root: clears every capability (effective, permitted, inheritable
// and ambient, and the bounding set where CAP_SETPCAP allows), checks that
// none is left and sets no_new_privs.
bool DropCapabilities(char* message, size_t size);
