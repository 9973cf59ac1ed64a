/*
 * Scans the kernel's status text of the process for its VmRSS line and returns the number there.
 */
#include "tests/soak/resident_memory.h"

#include <fstream>
#include <string>

long ResidentKibibytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
