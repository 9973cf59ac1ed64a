// The safe write: where a file written by the program goes, whether the
// old file is replaced by a new one or written where it is, what it keeps
// (owner, mode, links), and which links a privileged process follows.
#include "files/data_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/files/scratch_files.h"

namespace {
constexpr size_t kNewSize = 200000;  // several buffers: written on the way
constexpr size_t kOldSize = 300000;  // longer: an in-place write must cut it

Bytes NewBytes() {
    Bytes bytes(kNewSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

DataFile file;

// 0 when `name` was written whole with NewBytes, else the error number.
int WriteNew(const char* name) {
    if (int error = DataFileOpenWrite(&file, name); error != 0) return error;
    Bytes bytes = NewBytes();
    bool written = DataFileWrite(&file, bytes.data(), bytes.size());
    if (!DataFileFinish(&file, written)) return file.error != 0 ? file.error : EIO;
    return 0;
}

struct stat StatOf(const char* path) {
    struct stat status{};
    EXPECT_EQ(lstat(path, &status), 0) << path;
    return status;
}

void MakeDirectory(const char* path, mode_t mode, uid_t owner) {
    ASSERT_TRUE(std::filesystem::create_directory(path));
    ASSERT_EQ(chmod(path, mode), 0);
    ASSERT_EQ(chown(path, owner, owner), 0);
}

void MakeOld(const char* path, mode_t mode, uid_t owner) {
    WriteBytes(path, Bytes(kOldSize, 'o'));
    ASSERT_EQ(chmod(path, mode), 0);
    ASSERT_EQ(chown(path, owner, owner), 0);
}

// A link made by the unprivileged user, as another user of the machine
// would plant it.
void PlantLink(const char* target, const char* link) {
    std::string why;
    std::optional<bool> planted = RunAsUnprivilegedUser([&] { return symlink(target, link) == 0; }, &why);
    ASSERT_TRUE(planted.has_value()) << why;
    ASSERT_TRUE(*planted);
    ASSERT_EQ(StatOf(link).st_uid, kNobody);
}

struct SafeWriteCase {
    const char* name;
    void (*scene)();      // makes "place" and what is in it, as root
    bool asNobody;        // the write runs as the unprivileged user
    const char* written;  // the name given to the write
    const char* lands;    // the file that must then hold the new bytes
    int error;            // 0, or the refusal expected (nothing written)
    bool inPlace;         // the old file is the one written (else a new one)
    uid_t owner;          // of the written file
    nlink_t links;
    mode_t mode;
};
void PrintTo(const SafeWriteCase& c, std::ostream* out) { *out << c.name; }

const SafeWriteCase kSafeWrites[] = {
    {"ANewName",
     [] { MakeDirectory("place", 0755, 0); },
     false, "place/out.log", "place/out.log", 0, false, 0, 1, 0},
    {"AFileOfItsOwnIsReplaced",
     [] {
         MakeDirectory("place", 0755, 0);
         MakeOld("place/out.log", 0640, 0);
     },
     false, "place/out.log", "place/out.log", 0, false, 0, 1, 0640},
    {"ALinkIsFollowedAndStaysALink",
     [] {
         MakeDirectory("place", 0755, 0);
         MakeOld("place/real.log", 0600, 0);
         ASSERT_EQ(symlink("real.log", "place/out.log"), 0);
     },
     false, "place/out.log", "place/real.log", 0, false, 0, 1, 0600},
    {"RootKeepsTheOwnerOfAUsersFile",
     [] {
         MakeDirectory("place", 0755, 0);
         MakeOld("place/out.log", 0640, kNobody);
     },
     false, "place/out.log", "place/out.log", 0, false, kNobody, 1, 0640},
    {"AFileWithOtherLinksIsWrittenInPlaceAndKeepsThem",
     [] {
         MakeDirectory("place", 0755, 0);
         MakeOld("place/out.log", 0644, 0);
         ASSERT_EQ(link("place/out.log", "place/other.log"), 0);
     },
     false, "place/out.log", "place/other.log", 0, true, 0, 2, 0644},
    {"AnothersFileInAStickyDirectoryIsWrittenInPlace",
     [] {
         MakeDirectory("place", 01777, 0);
         MakeOld("place/out.log", 0666, 0);
     },
     true, "place/out.log", "place/out.log", 0, true, 0, 1, 0666},
    {"ItsOwnFileInAStickyDirectoryIsReplaced",
     [] {
         MakeDirectory("place", 01777, 0);
         MakeOld("place/out.log", 0644, kNobody);
     },
     true, "place/out.log", "place/out.log", 0, false, kNobody, 1, 0644},
    {"AnothersWorldWritableFileIsNotTakenOver",
     [] {
         MakeDirectory("place", 0777, 0);
         MakeOld("place/out.log", 0666, 0);
     },
     true, "place/out.log", "place/out.log", 0, true, 0, 1, 0666},
    {"AWritableFileInADirectoryItMayNotWrite",
     [] {
         MakeDirectory("place", 0755, 0);
         MakeOld("place/out.log", 0644, kNobody);
     },
     true, "place/out.log", "place/out.log", 0, true, kNobody, 1, 0644},
    {"RootRefusesALinkPlantedInAStickyDirectory",
     [] {
         MakeDirectory("place", 01777, 0);
         MakeOld("place/secret", 0600, 0);
         PlantLink("secret", "place/out.log");
     },
     false, "place/out.log", nullptr, EACCES, false, 0, 0, 0},
    {"RootRefusesALinkPlantedInTheOtherUsersDirectory",
     [] {
         MakeDirectory("place", 0755, kNobody);
         MakeOld("secret", 0600, 0);
         PlantLink("../secret", "place/out.log");
     },
     false, "place/out.log", nullptr, EACCES, false, 0, 0, 0},
    {"RootRefusesAPlantedLinkToADirectoryOnTheWay",
     [] {
         MakeDirectory("place", 01777, 0);
         MakeDirectory("private", 0700, 0);
         PlantLink("../private", "place/sub");
     },
     false, "place/sub/out.log", nullptr, EACCES, false, 0, 0, 0},
    {"RootFollowsItsOwnLinkInAStickyDirectory",
     [] {
         MakeDirectory("place", 01777, 0);
         MakeOld("place/real.log", 0600, 0);
         ASSERT_EQ(symlink("real.log", "place/out.log"), 0);
     },
     false, "place/out.log", "place/real.log", 0, false, 0, 1, 0600},
    {"AnUnprivilegedWriterFollowsRootsLink",
     [] {
         MakeDirectory("place", 0777, 0);
         MakeOld("place/real.log", 0644, kNobody);
         ASSERT_EQ(symlink("real.log", "place/out.log"), 0);
     },
     true, "place/out.log", "place/real.log", 0, false, kNobody, 1, 0644},
};

class SafeWriteTest : public ::testing::TestWithParam<SafeWriteCase> {
protected:
    ScratchDirectory scratch;
};

TEST_P(SafeWriteTest, WritesWhereAPlainWriteWouldAndKeepsWhatTheFileWas) {
    const SafeWriteCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "the scenes need root to give files to another user";
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    c.scene();
    if (HasFatalFailure()) return;
    struct stat before{};
    bool existed = c.lands != nullptr && stat(c.lands, &before) == 0;
    std::vector<std::string> namesBefore = DirectoryNames("place");
    struct stat written{};
    bool wasLink = lstat(c.written, &written) == 0 && S_ISLNK(written.st_mode);
    Bytes secret = std::filesystem::exists("place/secret") ? ReadBytes("place/secret") : Bytes{};

    int error = -1;
    if (c.asNobody) {
        std::string why;
        std::optional<bool> done = RunAsUnprivilegedUser([&] { return WriteNew(c.written) == c.error; }, &why);
        if (!done) GTEST_SKIP() << why;
        error = *done ? c.error : -1;
    } else {
        error = WriteNew(c.written);
    }
    ASSERT_EQ(error, c.error) << std::strerror(error < 0 ? 0 : error);

    if (c.error != 0) {
        EXPECT_EQ(DirectoryNames("place"), namesBefore) << "nothing written";
        if (!secret.empty()) {
            EXPECT_TRUE(ReadBytes("place/secret") == secret) << "the linked file was written";
        }
        if (std::filesystem::exists("secret")) {
            EXPECT_TRUE(ReadBytes("secret") == Bytes(kOldSize, 'o'));
        }
        return;
    }
    EXPECT_TRUE(ReadBytes(c.lands) == NewBytes()) << "the new bytes, and nothing of the old file beyond them";
    struct stat after = StatOf(c.lands);
    if (existed) {
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << (c.inPlace ? "replaced" : "written in place");
    }
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_nlink, c.links);
    if (c.mode != 0) {
        EXPECT_EQ(after.st_mode & 07777, c.mode);
    }
    if (wasLink) {
        EXPECT_TRUE(S_ISLNK(StatOf(c.written).st_mode)) << "the link stays";
    }
    for (const std::string& name : DirectoryNames("place")) EXPECT_NE(name[0], '.') << "a temporary is left: " << name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SafeWriteTest, ::testing::ValuesIn(kSafeWrites),
                         [](const auto& test) { return std::string(test.param.name); });

// Written in place, an abandoned write leaves the old file whole while no
// byte has gone out, and afterwards only what was written: never new
// bytes ahead of old ones.
TEST(InPlaceWriteTest, AnAbandonedWriteLeavesTheOldFileOrTheBytesWrittenSoFar) {
    ScratchDirectory scratch;
    WriteBytes("out.log", Bytes(kOldSize, 'o'));
    ASSERT_EQ(link("out.log", "other.log"), 0);
    Bytes bytes = NewBytes();

    ASSERT_EQ(DataFileOpenWrite(&file, "out.log"), 0);
    ASSERT_TRUE(file.inPlace);
    ASSERT_TRUE(DataFileWrite(&file, bytes.data(), 100));
    EXPECT_FALSE(DataFileFinish(&file, false));
    EXPECT_TRUE(ReadBytes("out.log") == Bytes(kOldSize, 'o'));

    ASSERT_EQ(DataFileOpenWrite(&file, "out.log"), 0);
    ASSERT_TRUE(DataFileWrite(&file, bytes.data(), kDataFileBuffer + 100));  // straight out
    ASSERT_TRUE(DataFileWrite(&file, bytes.data() + kDataFileBuffer + 100, 50));  // held back
    EXPECT_FALSE(DataFileFinish(&file, false));
    EXPECT_TRUE(ReadBytes("other.log") == Bytes(bytes.begin(), bytes.begin() + kDataFileBuffer + 100));
    EXPECT_EQ(DirectoryNames(scratch.path()), (std::vector<std::string>{"other.log", "out.log"}));
}

// Kept, a write in place is the file, also when it wrote nothing.
TEST(InPlaceWriteTest, AKeptWriteOfNoBytesLeavesTheFileEmpty) {
    ScratchDirectory scratch;
    WriteBytes("out.log", Bytes(kOldSize, 'o'));
    ASSERT_EQ(link("out.log", "other.log"), 0);
    for (bool complete : {false, true}) {
        WriteBytes("out.log", Bytes(kOldSize, 'o'));
        ASSERT_EQ(DataFileOpenWrite(&file, "out.log"), 0);
        ASSERT_TRUE(file.inPlace);
        EXPECT_TRUE(complete ? DataFileComplete(&file) : DataFileFinish(&file, true));
        EXPECT_TRUE(ReadBytes("other.log").empty()) << (complete ? "completed" : "finished");
    }
}

// An output named on a command line may be a stream: a device or a pipe
// gets the bytes as they are written. The screen's files stay ordinary ones.
TEST(StreamOutputTest, ADeviceOrAPipeIsWrittenAsAStream) {
    ScratchDirectory scratch;
    EXPECT_EQ(DataFileOpenWrite(&file, "/dev/null"), EINVAL);
    ASSERT_EQ(DataFileOpenOutput(&file, "/dev/null"), 0);
    EXPECT_TRUE(file.stream);
    Bytes bytes = NewBytes();
    EXPECT_TRUE(DataFileWrite(&file, bytes.data(), bytes.size()));
    EXPECT_TRUE(DataFileFinish(&file, true));

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string name = "/dev/fd/" + std::to_string(fds[1]);
    ASSERT_EQ(DataFileOpenOutput(&file, name.c_str()), 0);
    close(fds[1]);
    EXPECT_TRUE(file.stream);
    EXPECT_TRUE(DataFileWrite(&file, bytes.data(), 1000));
    EXPECT_TRUE(DataFileFinish(&file, true));
    uint8_t got[2000];
    ssize_t read = ::read(fds[0], got, sizeof got);
    close(fds[0]);
    ASSERT_EQ(read, 1000);
    EXPECT_EQ(std::memcmp(got, bytes.data(), 1000), 0);
    EXPECT_TRUE(DirectoryNames(scratch.path()).empty());
}
}  // namespace
