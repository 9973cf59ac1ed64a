// Runs the whole program on the virtual console with a key script, in a
// scratch working directory with a help file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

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

    // Start-up, then the main loop until the script runs out. Returns true
    // when the program ended by itself (exitStatus is then set).
    bool Run(const std::string& script);
    // Start-up only, with the script queued for what start-up reads.
    void StartOnly(const std::string& script = "");
    // The main loop on what start-up left, until the script runs out.
    bool Continue(const std::string& script);

    std::string Row(int row, int first = 1, int last = 80) const;
    uint8_t Attr(int row, int column) const;
    // The text as ShowCentred places it at row, column 2: the blanks
    // before it and from it to column 79 included.
    std::string Centred(const std::string& text) const;
    std::string RowBetweenBorders(int row) const { return Row(row, 2, 79); }
    // True when every cell of the row from first to last has the attribute.
    bool RowAttr(int row, int first, int last, uint8_t attribute) const;

    int exitStatus = -1;
    std::filesystem::path directory;

private:
    std::filesystem::path previousDirectory;
};
