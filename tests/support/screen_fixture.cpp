/*
 * Runs the program in a thread of its own on the virtual console and lets a test drive it in
 * turns. StartOnly starts the thread and Continue hands it more keys; both return once the program
 * has stopped in WaitForTest or ended, so the test looks at the screen while the program stands
 * still. The turn state is shared under turnMutex and its changes are signalled through
 * turnChanged. SetUp resets that state and installs the hooks that stop the program or turn its
 * exit into an exception; TearDown ends the thread before it takes them out.
 */
#include "tests/support/screen_fixture.h"

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "capture/buffer_pool.h"
#include "platform/console.h"
#include "platform/far_heap.h"
#include "platform/exit.h"
#include "platform/virtual_console.h"
#include "app/startup.h"

namespace {
struct ScriptEnded {};
struct ProgramEnded {
    int status;
};

// The turn-taking between the test and the program's thread.
std::mutex turnMutex;
std::condition_variable turnChanged;
unsigned long programTurns = 0;  // how often the program has stopped to wait
bool programEnded = false;
bool stopRequested = false;
bool released = false;   // the test has handed over: go on
bool waitingForKeys = false;
int endedStatus = -1;

// Called in the program's thread whenever it needs the test: when it waits
// for a key and none is queued, and after start-up.
void WaitForTest(bool forKeys) {
    std::unique_lock lock(turnMutex);
    // A hand-over counts for one stop only: left set from the last one, it would let the wait
    // below return at once.
    released = false;
    waitingForKeys = forKeys;
    ++programTurns;
    turnChanged.notify_all();
    turnChanged.wait(lock, [&] { return stopRequested || released; });
    if (stopRequested) throw ScriptEnded{};
    // Handed over with no key queued, as after a script of unknown names, the program has nothing
    // to read, so its thread is unwound.
    if (forKeys && VirtualKeysLeft() == 0) throw ScriptEnded{};
}

void KeysExhausted() { WaitForTest(true); }
void Polled() { WaitForTest(false); }

// Set by the test while the program waits for it.
std::chrono::steady_clock::time_point pauseFrom;
void PolledFrom() {
    if (std::chrono::steady_clock::now() >= pauseFrom) WaitForTest(false);
}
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

// Plain characters stand for themselves and a name in braces for its key's bytes; "{0:61}" gives a
// zero byte and 61 (0x3d), the same as "{F3}". An unknown name records a failure and adds no
// bytes.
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
    SetFarHeapBudget(kFarHeapUnlimited);
    virtualKeysExhausted = KeysExhausted;
    virtualIdleHook = nullptr;
    platformExitHook = EndProgram;
    programTurns = 0;
    programEnded = false;
    stopRequested = false;
    released = false;
    waitingForKeys = false;
    endedStatus = -1;
}

void ScreenTest::StopProgram() {
    if (!program.joinable()) return;
    {
        std::lock_guard lock(turnMutex);
        // Stays set until the next SetUp, so a program that is running just now is ended at its
        // next stop.
        stopRequested = true;
        turnChanged.notify_all();
    }
    // The lock is given up before this, as the thread needs it to get out of its wait.
    program.join();
}

void ScreenTest::PauseWhenPolled(bool pause) { virtualIdleHook = pause ? Polled : nullptr; }

void ScreenTest::PauseWhenPolledFrom(std::chrono::steady_clock::time_point when) {
    pauseFrom = when;
    virtualIdleHook = PolledFrom;
}

void ScreenTest::TearDown() {
    StopProgram();
    virtualIdleHook = nullptr;
    ConClose();
    FreeBufferPool();
    SetFarHeapBudget(kFarHeapUnlimited);
    virtualKeysExhausted = nullptr;
    platformExitHook = nullptr;
    std::filesystem::current_path(previousDirectory);
    std::filesystem::remove_all(directory);
}

void ScreenTest::WriteHelpFile(const std::string& text) { std::ofstream(directory / "lens.hlp") << text; }

void ScreenTest::RemoveHelpFile() { std::filesystem::remove(directory / "lens.hlp"); }

void ScreenTest::WaitUntilIdle(unsigned long turn) {
    std::unique_lock lock(turnMutex);
    turnChanged.wait(lock, [&] { return programEnded || programTurns > turn; });
    exitStatus = endedStatus;
}

// To be called once per SetUp: assigning to a thread that is still joinable ends the process, and
// only SetUp puts the turn count back to 0.
void ScreenTest::StartOnly(const std::string& script) {
    VirtualPushBytes(KeyScript(script));
    std::function<void()> after = afterStartUp;
    program = std::thread([after] {
        try {
            StartUp();
            if (after) after();
            WaitForTest(false);
            MainLoop();
        } catch (const ScriptEnded&) {
        } catch (const ProgramEnded& ended) {
            std::lock_guard lock(turnMutex);
            endedStatus = ended.status;
        }
        std::lock_guard lock(turnMutex);
        programEnded = true;
        turnChanged.notify_all();
    });
    WaitUntilIdle(0);
}

bool ScreenTest::Continue(const std::string& script) {
    unsigned long turn = 0;
    {
        std::lock_guard lock(turnMutex);
        if (programEnded) return true;
        if (script.empty() && waitingForKeys) return false;  // nothing to hand over
        VirtualPushBytes(KeyScript(script));
        // Read under the same lock that releases the program, so its next stop is sure to exceed
        // it: released at turn 1, the wait below ends at turn 2 or with the program.
        turn = programTurns;
        released = true;
        turnChanged.notify_all();
    }
    WaitUntilIdle(turn);
    std::lock_guard lock(turnMutex);
    return programEnded;
}

// The keys are queued only after the first stop. The stop that follows start-up is not one for
// keys, so even an empty script lets the program go on into MainLoop.
bool ScreenTest::Run(const std::string& script) {
    StartOnly();
    return Continue(script);
}

std::string ScreenTest::Row(int row, int first, int last) const { return VirtualRowText(row, first, last); }

uint8_t ScreenTest::Attr(int row, int column) const { return VirtualAttribute(row, column); }

bool ScreenTest::RowAttr(int row, int first, int last, uint8_t attribute) const {
    for (int column = first; column <= last; ++column)
        if (VirtualAttribute(row, column) != attribute) return false;
    return true;
}

// Centres in 78 columns, an odd blank going to the right: 5 characters get 36 blanks before them
// and 37 after. A text of 78 or more comes back unchanged.
std::string ScreenTest::Centred(const std::string& text) const {
    size_t lead = text.size() < 78 ? (78 - text.size()) / 2 : 0;
    std::string row = std::string(lead, ' ') + text;
    return row.size() < 78 ? row + std::string(78 - row.size(), ' ') : row;
}
