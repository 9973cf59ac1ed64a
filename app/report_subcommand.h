// lens report IN: the ASCII report of the Files menu, of the frames of a
// buffer-pool, pcap or pcapng file, to standard output or -o OUT.asc.
#pragma once

#include <cstdio>

int RunReportCommand(int argc, char** argv);
void PrintReportOptions(std::FILE* out);
