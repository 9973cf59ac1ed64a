// lens convert IN OUT: a buffer-pool file (1.0 or 3.01), pcap or pcapng
// file into a pcap file, or into buffer-pool files when OUT ends in .log.
#pragma once

#include <cstdio>

int RunConvertCommand(int argc, char** argv);
void PrintConvertOptions(std::FILE* out);
