// lens record -w OUT.log: the screen's trace without the screen, from the
// source the screen would use, into a buffer-pool file written as Put
// writes it.
#pragma once

#include <cstdio>

int RunRecordCommand(int argc, char** argv);
// Its command line read and checked: SUBCOMMAND_GOES_ON, or the status to
// end with (--help answered, or a refusal said on standard error).
int ReadRecordLine(int argc, char** argv);
void PrintRecordOptions(std::FILE* out);
