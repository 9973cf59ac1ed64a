// lens report IN: the ASCII report of the Files menu, of the frames of a
// buffer-pool, pcap or pcapng file, to standard output or -o OUT.asc.
#pragma once

#include <cstdio>

int RunReportCommand(int argc, char** argv);
// Its command line read and checked, IN not opened yet: SUBCOMMAND_GOES_ON,
// or the status to end with (--help answered, or a refusal said).
int ReadReportLine(int argc, char** argv);
void PrintReportOptions(std::FILE* out);
