// Runs the whole program on the virtual console with key scripts, in a
// scratch working directory with a help file of the test's own.
//
// The program runs in a thread of its own and the test takes turns with it:
// each call below hands the program some keys and waits until it has used
// them all and waits for the next key, so the test reads the screen exactly
// where a user would see it, even in the middle of a command or a help page.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

// Key script notation: plain characters are typed as they are; {Name} is a
// named key: Enter Esc BS Tab F3 F5 Left Right Up Down PgUp PgDn Home End
// ShiftTab, or {0:NN} for the extended key with scan code NN.
std::string KeyScript(const std::string& script);

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the help file the program will open from the working directory.
    void WriteHelpFile(const std::string& text);
    void RemoveHelpFile();

    // Starts the program; start-up reads the script when it asks for keys
    // (the frame-size prompt: Enter takes the default). The program stops
    // before its main loop until Continue. Runs afterStartUp, if set, in the
    // program's thread once start-up is done.
    void StartOnly(const std::string& script = "{Enter}");
    // Gives the program these keys and waits until it waits for more.
    // Returns true when the program has ended (exitStatus is then set).
    bool Continue(const std::string& script);
    // StartOnly, then Continue.
    bool Run(const std::string& script);

    std::string Row(int row, int first = 1, int last = 80) const;
    uint8_t Attr(int row, int column) const;
    // True when every cell of the row from first to last has the attribute.
    bool RowAttr(int row, int first, int last, uint8_t attribute) const;
    // The text as ShowCentred places it from column 2: the blanks before it
    // and after it up to column 79 included.
    std::string Centred(const std::string& text) const;
    std::string RowBetweenBorders(int row) const { return Row(row, 2, 79); }

    // From now on the program also hands the test a turn whenever a long
    // command tests for a key and none is queued (a trace's key check).
    void PauseWhenPolled(bool pause);
    // The same only from `when` on: a trace runs untouched until then.
    void PauseWhenPolledFrom(std::chrono::steady_clock::time_point when);

    std::function<void()> afterStartUp;
    int exitStatus = -1;
    std::filesystem::path directory;

private:
    void WaitUntilIdle(unsigned long turn);
    void StopProgram();

    std::thread program;
    std::filesystem::path previousDirectory;
};
