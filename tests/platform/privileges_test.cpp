// Giving up privileges: whom root becomes from -Z's user or sudo's
// variables, and the drop itself in a child process, whose IDs, groups and
// capabilities are then read back and root tried again.
#include "platform/privileges.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Tests the choice of a target apart from the drop itself. FindSudoTarget and FindUserTarget
// either fill a PrivilegeTarget or refuse with a message, and that is checked in the test process.
// DropRoot and DropCapabilities cannot be undone, so they run in a forked child that reports
// through its exit code, where 0 means nothing was found wrong. Tests that need root, a capability
// or the user nobody skip themselves when it is absent.
struct SudoCase {
    const char* name;
    const char* uid;  // nullptr: unset
    const char* gid;
    // The expected return value. A missing variable is accepted without a drop; a malformed one is
    // refused.
    bool accepted;
    bool drop;
    // Compared only when a drop is expected.
    uid_t expectedUid;
    gid_t expectedGid;
};
void PrintTo(const SudoCase& c, std::ostream* os) { *os << c.name; }

class SudoTargetTest : public ::testing::TestWithParam<SudoCase> {
protected:
    // The environment belongs to the whole process, so values left here would reach later tests.
    void TearDown() override {
        unsetenv("SUDO_UID");
        unsetenv("SUDO_GID");
    }
};

TEST_P(SudoTargetTest, ReadsBothVariablesAsWholeNumbers) {
    const SudoCase& c = GetParam();
    // A null must unset the variable explicitly, since a test run under sudo inherits real values.
    if (c.uid != nullptr) setenv("SUDO_UID", c.uid, 1);
    else unsetenv("SUDO_UID");
    if (c.gid != nullptr) setenv("SUDO_GID", c.gid, 1);
    else unsetenv("SUDO_GID");
    PrivilegeTarget target{};
    char message[256] = "";
    ASSERT_EQ(FindSudoTarget(&target, message, sizeof message), c.accepted) << message;
    if (!c.accepted) {
        // The message names SUDO_UID even when the group is the malformed one.
        EXPECT_NE(std::strstr(message, "SUDO_UID"), nullptr) << message;
        return;
    }
    EXPECT_EQ(target.drop, c.drop);
    if (!c.drop) return;
    EXPECT_EQ(target.uid, c.expectedUid);
    EXPECT_EQ(target.gid, c.expectedGid);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, SudoTargetTest,
    ::testing::Values(SudoCase{"Neither", nullptr, nullptr, true, false, 0, 0},
                      SudoCase{"OnlyTheUser", "1000", nullptr, false, false, 0, 0},
                      SudoCase{"OnlyTheGroup", nullptr, "1000", true, false, 0, 0},
                      SudoCase{"Both", "1000", "1001", true, true, 1000, 1001},
                      SudoCase{"NotANumber", "alice", "100", false, false, 0, 0},
                      SudoCase{"Negative", "-1", "100", false, false, 0, 0},
                      SudoCase{"TrailingText", "1000x", "100", false, false, 0, 0},
                      SudoCase{"TheInvalidId", "4294967295", "100", false, false, 0, 0},
                      SudoCase{"BeyondTheIdType", "99999999999", "100", false, false, 0, 0},
                      SudoCase{"GroupNotANumber", "1000", "", false, false, 0, 0}),
    [](const ::testing::TestParamInfo<SudoCase>& test) { return test.param.name; });

// A name, or a number the user database knows; nothing else.
TEST(UserTargetTest, FindsAUserByNameOrNumberWithItsGroup) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "the system has no user nobody";
    // Copied at once, because getpwnam returns static storage that a later lookup may overwrite.
    uid_t uid = nobody->pw_uid;
    gid_t gid = nobody->pw_gid;
    // The number must lead to the same entry as the name, including the name "nobody" in the
    // target.
    for (const std::string& name : {std::string("nobody"), std::to_string(uid)}) {
        PrivilegeTarget target{};
        char message[256] = "";
        ASSERT_TRUE(FindUserTarget(name.c_str(), &target, message, sizeof message)) << name << ": " << message;
        EXPECT_TRUE(target.drop);
        EXPECT_EQ(target.uid, uid) << name;
        EXPECT_EQ(target.gid, gid) << name;
        EXPECT_STREQ(target.name, "nobody");
    }
}

TEST(UserTargetTest, RefusesAUserTheSystemDoesNotHave) {
    for (const char* name : {"no-such-user-here", "", "4000000000"}) {
        PrivilegeTarget target{};
        char message[256] = "";
        EXPECT_FALSE(FindUserTarget(name, &target, message, sizeof message)) << name;
        // The message quotes the user as given, so an empty name appears as ''.
        EXPECT_NE(std::strstr(message, (std::string("'") + name + "'").c_str()), nullptr) << message;
        EXPECT_FALSE(target.drop);
    }
}

// What a child that has dropped finds of itself, as bits of its exit code.
enum Finding {
    IDS_WRONG = 1,
    GROUPS_WRONG = 2,
    ROOT_BACK = 4,
    CAPABLE = 8,
    DROP_FAILED = 16,
    BOUNDING_LEFT = 32,  // an exec could still be granted a capability
    NEW_PRIVS = 64,      // an exec of a set-id program would gain its privileges
};

// A field of /proc/self/status, as the kernel writes it.
std::string StatusField(const char* name) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return "";
    char line[256];
    std::string value;
    size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, name, length) != 0 || line[length] != ':') continue;
        value = line + length + 1;
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\n") + 1);
    }
    std::fclose(status);
    return value;
}

bool AnyCapability() {
    // Version 3 splits each capability set into 32-bit words, hence the array below; pid 0 means
    // the caller itself.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    // A failed query counts as holding capabilities, so an error cannot pass for a successful
    // drop.
    if (syscall(SYS_capget, &header, data) != 0) return true;
    for (const auto& word : data)
        if (word.effective != 0 || word.permitted != 0 || word.inheritable != 0) return true;
    return false;
}

// Runs `drop` in a child and reads back its findings.
int FindingsOfChild(bool (*drop)(char*, size_t), uid_t uid, gid_t gid, bool checkIds) {
    pid_t child = fork();
    if (child == 0) {
        char message[256];
        if (!drop(message, sizeof message)) _exit(DROP_FAILED);
        int found = 0;
        uid_t r = 0, e = 0, s = 0;
        gid_t rg = 0, eg = 0, sg = 0;
        getresuid(&r, &e, &s);
        getresgid(&rg, &eg, &sg);
        if (checkIds && (r != uid || e != uid || s != uid || rg != gid || eg != gid || sg != gid)) found |= IDS_WRONG;
        gid_t groups[64];
        int count = getgroups(64, groups);
        if (checkIds && (count != 1 || groups[0] != gid)) found |= GROUPS_WRONG;
        if (checkIds && (setuid(0) == 0 || seteuid(0) == 0 || setgid(0) == 0)) found |= ROOT_BACK;
        if (AnyCapability()) found |= CAPABLE;
        if (StatusField("CapBnd") != "0000000000000000") found |= BOUNDING_LEFT;
        if (StatusField("NoNewPrivs") != "1") found |= NEW_PRIVS;
        _exit(found);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr uid_t kNoEntryUid = 4321;  // a user the user database does not know
constexpr gid_t kNoEntryGid = 4322;

TEST(DropTest, RootBecomesTheTargetWithItsGroupAloneAndCannotComeBack) {
    if (geteuid() != 0) GTEST_SKIP() << "giving up root needs root";
    int findings = FindingsOfChild(
        [](char* message, size_t size) {
            // Built inside the lambda, which may capture nothing if it is to be passed as a plain
            // function pointer.
            PrivilegeTarget target{true, kNoEntryUid, kNoEntryGid, ""};
            return DropRoot(target, message, size);
        },
        kNoEntryUid, kNoEntryGid, true);
    EXPECT_EQ(findings, 0);
}

// Root keeps its user but loses every capability: the route of a binary
// given capabilities, taken here from root's full set.
TEST(DropTest, CapabilitiesAreAllGivenUp) {
    if (!PrivilegesHeld()) GTEST_SKIP() << "holds no capability to give up";
    // With checkIds false the two zeros are not looked at, and neither are the groups or the way
    // back to root.
    int findings = FindingsOfChild(DropCapabilities, 0, 0, false);
    EXPECT_EQ(findings, 0);
}
}  // namespace
