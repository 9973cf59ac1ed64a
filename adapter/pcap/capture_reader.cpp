#include "adapter/pcap/capture_reader.h"

#include <stdio_ext.h>

#include <cstdint>
#include <ctime>

pcap_t* OpenEthernetStream(std::FILE* stream, const char* verb, const char* name, char* message, size_t size) {
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_t* capture = pcap_fopen_offline(stream, error);
    if (capture == nullptr) {
        std::fclose(stream);
        std::snprintf(message, size, "cannot %s %s: %s", verb, name, error);
        return nullptr;
    }
    int linkType = pcap_datalink(capture);
    if (linkType == DLT_EN10MB) return capture;
    const char* linkName = pcap_datalink_val_to_name(linkType);
    std::snprintf(message, size, "cannot %s %s: its link type %d (%s) is not Ethernet", verb, name, linkType,
                  linkName != nullptr ? linkName : "unknown");
    pcap_close(capture);  // closes the stream too
    return nullptr;
}

pcap_t* OpenEthernetCapture(std::FILE* stream, char* buffer, const char* name, char* message, size_t size) {
    __fsetlocking(stream, FSETLOCKING_BYCALLER);
    std::setvbuf(stream, buffer, _IOFBF, kCaptureReadBufferBytes);
    return OpenEthernetStream(stream, "replay", name, message, size);
}

// pcapng is version 1 of its own format; a pcap file is 2.x, the only
// version libpcap takes of it. A live handle has no file.
void TakeFileSeconds(pcap_t* capture, pcap_pkthdr* header) {
    if (pcap_file(capture) == nullptr || pcap_major_version(capture) < 2) return;
    header->ts.tv_sec = static_cast<time_t>(static_cast<uint32_t>(header->ts.tv_sec));
}
