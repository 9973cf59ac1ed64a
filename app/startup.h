// The program's entry: the command line, the start-up sequence and the main
// loop. It fills the tables through which the shell calls the screens.
#pragma once

// Parses the command line and, unless an option ends the run or the screen
// cannot be taken here (one line on standard error), takes the screen of
// the selected console and runs the program; returns only the exit status
// of a run that ended before the screen.
int LensMain(int argc, char** argv);

// The start-up sequence and the main loop; ends only through PlatformExit.
[[noreturn]] void RunLens();

// The two halves of RunLens, apart for the screen tests.
void StartUp();
[[noreturn]] void MainLoop();

// The frame source the command line chose, for a run without the screen:
// the receive side's calls filled in and the card started on its wire when
// the source is the card, its notices and its wire's going to standard
// error.
void StartSourceWithoutScreen();
