// A pcap file read frame by frame over a buffer the caller keeps, as the
// soak reads what lens convert makes of a file of the series.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// "" when the file is an Ethernet pcap file of microsecond stamps whose
// every record is a whole soak frame; their numbers go to *sequences.
std::string ReadPcapFrames(const std::filesystem::path& path, std::vector<uint8_t>* buffer,
                           std::vector<uint64_t>* sequences);
