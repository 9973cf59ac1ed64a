// lens convert IN OUT: a buffer-pool file (1.0 or 3.01), pcap or pcapng
// file into a pcap file, or into buffer-pool files when OUT ends in .log.
#pragma once

#include <cstdio>

int RunConvertCommand(int argc, char** argv);
// Its command line read and checked, no input opened yet:
// SUBCOMMAND_GOES_ON, or the status to end with (--help answered, or a
// refusal said).
int ReadConvertLine(int argc, char** argv);
void PrintConvertOptions(std::FILE* out);
