// The installed program: this build's install rules put lens in bin, the
// help file in share/lens and the manual page in share/man/man1 of the
// prefix, and lens started from there finds its help file with none in the
// working directory and none beside the executable.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/lens_fixture.h"
#include "tests/support/child_process.h"

namespace {
namespace fs = std::filesystem;

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class InstalledLensTest : public LensTest {
protected:
    void SetUp() override {
        LensTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        char name[] = "/tmp/lens-prefix-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        prefix = name;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!prefix.empty()) fs::remove_all(prefix, ignored);
        LensTest::TearDown();
    }

    std::string prefix;
};

TEST_F(InstalledLensTest, PutsItsFilesUnderThePrefixAndFindsItsHelpInShare) {
    ChildResult install = RunChild({LENS_CMAKE_COMMAND, "--install", LENS_BUILD_DIR, "--prefix", prefix});
    ASSERT_TRUE(install.started);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const std::string lens = prefix + "/bin/lens";
    ASSERT_TRUE(fs::is_regular_file(lens)) << install.out;
    EXPECT_EQ(FileText(prefix + "/share/lens/lens.hlp"), FileText(kHelpBesideBinary));
    EXPECT_EQ(FileText(prefix + "/share/man/man1/lens.1"), FileText(LENS_MAN_PAGE));
    // Only share/lens can give the help file.
    ASSERT_FALSE(fs::exists(prefix + "/bin/lens.hlp"));
    ASSERT_TRUE(fs::is_empty(directory));

    HelpTopic opening;
    ASSERT_TRUE(ReadHelpTopic(kHelpBesideBinary, ":head_doc", &opening) && !opening.lines.empty());
    Start({lens}, 25, 80);
    // Start-up shows the opening topic's text before it asks for the frame size.
    WaitForScreen([&](const PaneScreen& s) { return s.Row(5, 2, 79) == Padded(opening.lines[0], 78); },
                  "the opening topic of the installed help file");
}
}  // namespace
