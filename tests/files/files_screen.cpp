/*
 * Runs a Files command in the test's own thread and feeds it keys through two hooks. SetUp
 * installs the hooks and points the kept screens at the fixture's shots, so it must come before
 * Drive. When the key queue runs dry inside a command, NextBatch copies the console and queues the
 * next batch. A command that wants too many keys, or ends the program, is unwound by an exception
 * that Drive turns into a test failure.
 */
#include "tests/files/files_screen.h"

#include "files/chooser.h"
#include "platform/exit.h"
#include "platform/os.h"
#include "platform/virtual_console.h"
#include "shell/line_input.h"
#include "shell/menus.h"
#include "shell/screen.h"
#include "shell/upcalls.h"
#include "tests/support/screen_fixture.h"

namespace {
struct OutOfKeys {};
struct Ended {};

// Kept outside the fixture because the hook takes no arguments and could not reach it.
std::vector<std::string> pending;
std::vector<ConsoleState>* kept = nullptr;

void NextBatch() {
    if (pending.empty()) throw OutOfKeys{};
    // Copied before the new keys go in, so the shot shows what the command had drawn when it began
    // to wait.
    kept->push_back(consoleState);
    VirtualPushBytes(KeyScript(pending.front()));
    pending.erase(pending.begin());
}

bool Collect(const char* name, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(name);
    return true;
}
}  // namespace

void FilesScreenTest::SetUp() {
    ConSelectDriver(&virtualConsoleDriver);
    ConReset();
    VirtualClearKeys();
    BuildMenus();
    ClearShellUpcalls();
    // Set after the upcalls are cleared, or it would be lost.
    shellUpcalls.chooseFile = ChooseFile;
    ChooserSelection[0] = '\0';
    virtualKeysExhausted = NextBatch;
    platformExitHook = [](int) { throw Ended{}; };
    kept = &shots;
    WorkFrame();
}

void FilesScreenTest::TearDown() {
    virtualKeysExhausted = nullptr;
    platformExitHook = nullptr;
    ClearShellUpcalls();
    VirtualClearKeys();
    pending.clear();
}

void FilesScreenTest::Drive(const std::function<void()>& command, const std::vector<std::string>& batches) {
    pending = batches;
    ASSERT_FALSE(pending.empty());
    // The first batch is queued without a shot, so n batches give n - 1 shots.
    VirtualPushBytes(KeyScript(pending.front()));
    pending.erase(pending.begin());
    try {
        command();
    } catch (const OutOfKeys&) {
        ADD_FAILURE() << "the command waited for more keys than the test gave";
    } catch (const Ended&) {
        ADD_FAILURE() << "the command ended the program";
    }
    EXPECT_TRUE(pending.empty()) << "the command ended before it used every batch of keys";
    EXPECT_EQ(VirtualKeysLeft(), 0u) << "keys left over";
}

std::string FilesScreenTest::Text(const ConsoleState& shot, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column)
        text += static_cast<char>(shot.cells[row - 1][column - 1].character);
    return text;
}

bool FilesScreenTest::Attributes(const ConsoleState& shot, int row, int first, int last, uint8_t attribute) {
    for (int column = first; column <= last; ++column)
        if (shot.cells[row - 1][column - 1].attribute != attribute) return false;
    return true;
}

std::string FilesScreenTest::Centred(const std::string& text) {
    // An odd blank goes behind the text: 47 characters get 15 before and 16 after.
    size_t lead = text.size() < 78 ? (78 - text.size()) / 2 : 0;
    std::string row = std::string(lead, ' ') + text;
    return row.size() < 78 ? row + std::string(78 - row.size(), ' ') : row.substr(0, 78);
}

std::vector<std::string> FilesScreenTest::PlatformOrder(const char* pattern) {
    std::vector<std::string> names;
    OsFindFiles(pattern, Collect, &names);
    return names;
}
