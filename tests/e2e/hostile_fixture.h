// The real program under a shell on the real terminal, for the tests that
// treat it roughly: the screens and stages it can be in and the keys that
// lead to each, the way out by keys, and what must hold after every end
// (the status, the tty's modes as the shell had them, the alternate screen
// left, the cursor shown) and of the files the test laid out.
#pragma once

#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/lens_fixture.h"

// What the screen shows once a step's keys are done: `text` on `row`.
struct StageStep {
    std::vector<std::string> keys;  // tmux's key names; a plain word is typed as it is
    int row;
    std::string text;
};

// A screen of the program, or a stage of a command, and the way there
// from the start.
struct Stage {
    const char* name;
    std::vector<std::string> arguments;  // the program's command line
    std::string shell;                   // shell words before the program (ulimit ...)
    std::vector<StageStep> steps;        // from the start: the frame-size question first
    std::vector<int> moving;             // rows whose text changes by itself (a trace's counts)
};
void PrintTo(const Stage& stage, std::ostream* out);

// The screens, from the frame-size question to the card's failure panel;
// each is reached from a fresh start in the files that HostileTest lays
// out.
const std::vector<Stage>& AllStages();
const Stage& StageNamed(const std::string& name);

// A buffer-pool file of version 3.01 holding `frames` 60-byte frames.
std::string PoolFileBytes(int frames);
// The records a whole buffer-pool file holds: -1 when the bytes are no
// such file, or not all of one.
long PoolFileRecords(const std::string& bytes);

class HostileTest : public LensTest {
protected:
    // Lays out the files the stages use: keep.log, keep.fil and keep.asc,
    // whose bytes no stage may change, damaged.log and doomed.txt.
    void SetUp() override;

    // The program under a shell that notes the tty's modes before and
    // right after it and then reports its status, as the user nobody when
    // asked and root runs the test (the working directory is then that
    // user's), with the stage's
    // words and arguments, up to the stage's screen; false, with a
    // failure, when a step's screen did not come.
    bool StartAt(const Stage& stage, bool asNobody = false);
    // The user the program runs as: nobody when asked and the test is root.
    static uid_t ProgramUser(bool asNobody);
    bool ReachStage(const Stage& stage);
    bool Reach(const StageStep& step);
    // The same program and shell again in the pane, once it has ended.
    void Restart();
    // The program has ended and the shell reported it.
    bool Ended();
    // Bytes to the terminal's input as they are.
    void SendBytes(const std::string& bytes);
    // Esc, one at a time, until the quit prompt, and the key it names: the
    // program must end with status 0 and leave the terminal as it was.
    void QuitByKeys();
    // Once the program has ended: the shell's report shows `status`, the
    // tty's modes are as before it started, the alternate screen is left,
    // the cursor shown and no temporary left; and the kept files are as
    // laid out.
    void ExpectEndedWith(int status);
    void ExpectTerminalAfterEnd(int status);
    void ExpectKeptFiles();
    // The files of the working directory with their bytes.
    std::map<std::string, std::string> Files() const;

    std::string keptLog, keptFil, keptAsc;

private:
    std::vector<std::string> command_;
};

// The same screen: every cell's glyph and colours, and the cursor, except
// the text of the rows in `moving` (their borders are still compared).
::testing::AssertionResult SameScreen(const PaneScreen& before, const PaneScreen& after,
                                      const std::vector<int>& moving = {});
// The frames of the menus' screens, whatever is inside them; a screen
// without the menus passes.
::testing::AssertionResult FramesWhole(const PaneScreen& screen);
std::string Slurp(const std::string& path);
