// The TCP/IP mode against tshark, frame by frame: which layers each
// decodes, every field the detail view shows that tshark also gives, and
// the summary columns' addresses, ports, flags and lengths. Values are
// compared as numbers or addresses read back from the lens text, never as
// names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/display/test_pool.h"

// The fields asked of tshark, every occurrence of each joined by '|'.
const std::vector<std::string>& TcpipTsharkFields();
// The options tshark needs: absolute sequence numbers, no reassembly.
const char* TcpipTsharkOptions();

using TcpipDissection = std::map<std::string, std::vector<std::string>>;

struct TcpipTally {
    int frames = 0;
    int chains = 0;  // frames whose layers were compared
    std::map<std::string, int> fields;  // tshark field to the frames it was compared in
};

// Compares the frame at pool index `index` with tshark's dissection of it.
void CompareTcpipFrame(uint16_t index, const TcpipDissection& row, const std::string& context, TcpipTally* tally);

std::string DescribeTcpip(const TcpipTally& tally);
