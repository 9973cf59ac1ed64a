#include "platform/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The capability sets of this process through the raw system calls: two
// 32-bit words per set in version 3.
struct CapabilitySets {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
};

bool GetCapabilities(CapabilitySets* sets) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::memset(sets, 0, sizeof *sets);
    return syscall(SYS_capget, &header, sets->data) == 0;
}

bool AnyCapability(const CapabilitySets& sets) {
    for (const __user_cap_data_struct& word : sets.data)
        if (word.effective != 0 || word.permitted != 0 || word.inheritable != 0) return true;
    return false;
}

// A whole decimal number that fits the ID type, nothing else.
bool ParseId(const char* text, unsigned long* id) {
    if (text == nullptr || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value >= static_cast<unsigned long>(static_cast<uid_t>(-1))) return false;
    *id = value;
    return true;
}

void FillFromEntry(const passwd& entry, PrivilegeTarget* target) {
    target->drop = true;
    target->uid = entry.pw_uid;
    target->gid = entry.pw_gid;
    std::snprintf(target->name, sizeof target->name, "%s", entry.pw_name);
}

bool Failed(char* message, size_t size, const char* what) {
    std::snprintf(message, size, "cannot give up root: %s: %s", what, std::strerror(errno));
    return false;
}

// The supplementary groups: the user's own from the group database when
// the user has an entry, else the group alone.
bool SetGroups(const PrivilegeTarget& target, char* message, size_t size) {
    if (target.name[0] != '\0') {
        if (initgroups(target.name, target.gid) != 0) return Failed(message, size, "initgroups");
        return true;
    }
    if (setgroups(1, &target.gid) != 0) return Failed(message, size, "setgroups");
    return true;
}

// The bounding set limits what an exec could ever grant: emptied, no file
// capability can bring a privilege back. Dropping needs CAP_SETPCAP, which
// root has before its user changes and a binary given only capture's
// capabilities has not: without it (EPERM) the set stays as it is. The
// kernel answers EINVAL beyond its last capability.
bool EmptyBoundingSet() {
    for (int capability = 0; capability < 64; ++capability) {
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) == 0) continue;
        if (errno == EINVAL) return true;
        if (errno == EPERM) return false;
    }
    return true;
}

// Nothing the program could exec may gain a privilege: set-id bits and
// file capabilities stop working for it and its children.
bool ForbidNewPrivileges(char* message, size_t size, const char* what) {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1) return true;
    std::snprintf(message, size, "cannot give up %s: no_new_privs: %s", what, std::strerror(errno));
    return false;
}

// Root must be out of reach for good: taking it back has to fail, and every
// one of the real, effective and saved IDs has to be the target's.
bool RootIsGone(const PrivilegeTarget& target, char* message, size_t size) {
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0)
        return Failed(message, size, "getresuid");
    bool idsRight = ruid == target.uid && euid == target.uid && suid == target.uid && rgid == target.gid &&
                    egid == target.gid && sgid == target.gid;
    bool regained = setuid(0) == 0 || seteuid(0) == 0 || (target.gid != 0 && setegid(0) == 0);
    CapabilitySets sets;
    bool capable = !GetCapabilities(&sets) || AnyCapability(sets);
    if (idsRight && !regained && !capable) return true;
    std::snprintf(message, size, "cannot give up root: it can still be taken back");
    return false;
}
}  // namespace

bool RunningAsRoot() { return getuid() == 0 || geteuid() == 0; }

bool PrivilegesHeld() {
    if (RunningAsRoot()) return true;
    CapabilitySets sets;
    return GetCapabilities(&sets) && AnyCapability(sets);
}

bool FindUserTarget(const char* user, PrivilegeTarget* target, char* message, size_t size) {
    *target = {};
    errno = 0;
    const passwd* entry = getpwnam(user);
    unsigned long id = 0;
    bool number = entry == nullptr && ParseId(user, &id);
    if (number) entry = getpwuid(static_cast<uid_t>(id));
    // A number is taken only for a user the database has: without an entry
    // there would be no group to become but a guessed one.
    if (entry == nullptr) {
        std::snprintf(message, size, number ? "-Z: no user '%s' (a number must be the uid of a user the system has)"
                                            : "-Z: no user '%s'",
                      user);
        return false;
    }
    FillFromEntry(*entry, target);
    return true;
}

bool FindSudoTarget(PrivilegeTarget* target, char* message, size_t size) {
    *target = {};
    const char* uidText = std::getenv("SUDO_UID");
    const char* gidText = std::getenv("SUDO_GID");
    // sudo sets both: with the user alone the group to become is not
    // known, and staying root would not be what was asked.
    if (uidText != nullptr && gidText == nullptr) {
        std::snprintf(message, size, "SUDO_UID is set without SUDO_GID: say whom to become with -Z USER");
        return false;
    }
    if (uidText == nullptr || gidText == nullptr) return true;
    unsigned long uid = 0, gid = 0;
    if (!ParseId(uidText, &uid) || !ParseId(gidText, &gid)) {
        std::snprintf(message, size, "SUDO_UID and SUDO_GID must be numbers, not '%.40s' and '%.40s'", uidText,
                      gidText);
        return false;
    }
    target->drop = true;
    target->uid = static_cast<uid_t>(uid);
    target->gid = static_cast<gid_t>(gid);
    // The groups are that user's own where the user database knows them.
    if (const passwd* entry = getpwuid(target->uid)) std::snprintf(target->name, sizeof target->name, "%s", entry->pw_name);
    return true;
}

bool DropRoot(const PrivilegeTarget& target, char* message, size_t size) {
    // A root without CAP_SETPCAP (some containers) keeps its bounding set;
    // no_new_privs below still keeps an exec from gaining anything.
    EmptyBoundingSet();
    if (!SetGroups(target, message, size)) return false;
    if (setresgid(target.gid, target.gid, target.gid) != 0) return Failed(message, size, "setresgid");
    if (setresuid(target.uid, target.uid, target.uid) != 0) return Failed(message, size, "setresuid");
    // The user change clears the effective and permitted sets; the
    // inheritable and ambient ones go here.
    if (!DropCapabilities(message, size)) return false;
    return ForbidNewPrivileges(message, size, "root") && RootIsGone(target, message, size);
}

bool DropCapabilities(char* message, size_t size) {
    EmptyBoundingSet();  // where the process may: see there
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    CapabilitySets none{};
    // Ambient capabilities would survive an exec; older kernels lack them.
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
        std::snprintf(message, size, "cannot give up the capabilities: %s", std::strerror(errno));
        return false;
    }
    if (syscall(SYS_capset, &header, none.data) != 0) {
        std::snprintf(message, size, "cannot give up the capabilities: %s", std::strerror(errno));
        return false;
    }
    CapabilitySets left;
    if (!GetCapabilities(&left) || AnyCapability(left)) {
        std::snprintf(message, size, "cannot give up the capabilities: some are left");
        return false;
    }
    return ForbidNewPrivileges(message, size, "the capabilities");
}
