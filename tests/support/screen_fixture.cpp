#include "tests/support/screen_fixture.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/virtual_console.h"
#include "shell/startup.h"

namespace {
struct ScriptEnded {};
struct ProgramEnded {
    int status;
};

void EndScript() { throw ScriptEnded{}; }
void EndProgram(int status) { throw ProgramEnded{status}; }

const std::map<std::string, std::string>& NamedKeys() {
    static const std::map<std::string, std::string> keys = {
        {"Enter", "\r"}, {"Esc", "\x1b"}, {"BS", "\b"}, {"Tab", "\t"},
        {"F3", std::string("\0\x3d", 2)}, {"F5", std::string("\0\x3f", 2)},
        {"Left", std::string("\0\x4b", 2)}, {"Right", std::string("\0\x4d", 2)},
        {"Up", std::string("\0\x48", 2)}, {"Down", std::string("\0\x50", 2)},
        {"PgUp", std::string("\0\x49", 2)}, {"PgDn", std::string("\0\x51", 2)},
        {"Home", std::string("\0\x47", 2)}, {"End", std::string("\0\x4f", 2)},
        {"ShiftTab", std::string("\0\x0f", 2)},
    };
    return keys;
}
}  // namespace

std::string KeyScript(const std::string& script) {
    std::string bytes;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            bytes += script[i];
            continue;
        }
        size_t close = script.find('}', i);
        std::string name = script.substr(i + 1, close - i - 1);
        if (name.rfind("0:", 0) == 0) {
            bytes += '\0';
            bytes += static_cast<char>(std::stoi(name.substr(2)));
        } else {
            auto found = NamedKeys().find(name);
            if (found == NamedKeys().end()) ADD_FAILURE() << "unknown key name " << name;
            else bytes += found->second;
        }
        i = close;
    }
    return bytes;
}

void ScreenTest::SetUp() {
    previousDirectory = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "lens-screen-XXXXXX").string();
    directory = mkdtemp(pattern.data());
    std::filesystem::current_path(directory);
    ConSelectDriver(&virtualConsoleDriver);
    VirtualClearKeys();
    virtualStandardOutput.clear();
    virtualMonochrome = false;
    virtualKeysExhausted = EndScript;
    platformExitHook = EndProgram;
}

void ScreenTest::TearDown() {
    ConClose();
    virtualKeysExhausted = nullptr;
    platformExitHook = nullptr;
    std::filesystem::current_path(previousDirectory);
    std::filesystem::remove_all(directory);
}

void ScreenTest::WriteHelpFile(const std::string& text) {
    std::ofstream(directory / "lens.hlp") << text;
}

void ScreenTest::RemoveHelpFile() { std::filesystem::remove(directory / "lens.hlp"); }

void ScreenTest::StartOnly(const std::string& script) {
    VirtualPushBytes(KeyScript(script));
    try {
        StartUp();
    } catch (const ScriptEnded&) {
        ADD_FAILURE() << "start-up ran out of keys";
    } catch (const ProgramEnded& ended) {
        exitStatus = ended.status;
    }
}

bool ScreenTest::Continue(const std::string& script) {
    VirtualPushBytes(KeyScript(script));
    try {
        MainLoop();
    } catch (const ScriptEnded&) {
        return false;
    } catch (const ProgramEnded& ended) {
        exitStatus = ended.status;
        return true;
    }
}

bool ScreenTest::Run(const std::string& script) {
    StartOnly();
    if (exitStatus != -1) return true;
    return Continue(script);
}

std::string ScreenTest::Row(int row, int first, int last) const { return VirtualRowText(row, first, last); }

uint8_t ScreenTest::Attr(int row, int column) const { return VirtualAttribute(row, column); }

bool ScreenTest::RowAttr(int row, int first, int last, uint8_t attribute) const {
    for (int column = first; column <= last; ++column)
        if (VirtualAttribute(row, column) != attribute) return false;
    return true;
}

std::string ScreenTest::Centred(const std::string& text) const {
    size_t lead = text.size() < 78 ? (78 - text.size()) / 2 : 0;
    std::string row = std::string(lead, ' ') + text;
    return row.size() < 78 ? row + std::string(78 - row.size(), ' ') : row;
}
