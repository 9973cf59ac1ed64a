// The Files menu's screens called directly on the virtual console, in a
// scratch working directory: a command runs in the test's own thread with
// its keys given in batches, and the screen is kept each time the command
// waits for a key and the batch before is used up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/files/scratch_files.h"

class FilesScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `command` with the first batch of keys queued (key script
    // notation of tests/support/screen_fixture.h); whenever it waits for a
    // key with the queue empty, the screen is kept in `shots` and the next
    // batch is queued. A command that wants more keys than the batches
    // give fails the test.
    void Drive(const std::function<void()>& command, const std::vector<std::string>& batches);

    // The text of a row of a kept screen (columns first..last) and the
    // attribute of one of its cells.
    static std::string Text(const ConsoleState& shot, int row, int first = 1, int last = 80);
    static bool Attributes(const ConsoleState& shot, int row, int first, int last, uint8_t attribute);
    // The text as ShowCentred places it from column 2 up to column 79.
    static std::string Centred(const std::string& text);
    // The names OsFindFiles gives for the pattern, in its order.
    static std::vector<std::string> PlatformOrder(const char* pattern);

    std::vector<ConsoleState> shots;
    ScratchDirectory scratch;
};
