#include "adapter/pcap/interface_list.h"

#include <linux/if_packet.h>
#include <pcap/pcap.h>
#include <sys/socket.h>

#include <cstring>

namespace {
// An empty list is no failure: *all is then null.
bool ListAll(pcap_if_t** all, char* message, size_t size) {
    char error[PCAP_ERRBUF_SIZE] = "";
    *all = nullptr;
    if (pcap_findalldevs(all, error) == 0) return true;
    std::snprintf(message, size, "cannot list the interfaces: %s", error);
    return false;
}

// The link-layer address among the interface's addresses, if it has one.
bool StationAddress(const pcap_if_t& device, uint8_t address[6]) {
    for (const pcap_addr_t* entry = device.addresses; entry != nullptr; entry = entry->next) {
        if (entry->addr == nullptr || entry->addr->sa_family != AF_PACKET) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->addr);
        if (link->sll_halen != 6) continue;
        std::memcpy(address, link->sll_addr, 6);
        return true;
    }
    return false;
}
}  // namespace

bool FindCaptureInterface(const char* name, CaptureInterface* result, char* message, size_t size) {
    *result = {};
    pcap_if_t* all = nullptr;
    if (!ListAll(&all, message, size)) return false;
    for (const pcap_if_t* device = all; device != nullptr; device = device->next) {
        if (std::strcmp(device->name, name) != 0) continue;
        result->found = true;
        result->hasAddress = StationAddress(*device, result->address);
        break;
    }
    if (all != nullptr) pcap_freealldevs(all);
    return true;
}

bool ListCaptureInterfaces(std::FILE* out, char* message, size_t size) {
    pcap_if_t* all = nullptr;
    if (!ListAll(&all, message, size)) return false;
    for (const pcap_if_t* device = all; device != nullptr; device = device->next) {
        if (device->description != nullptr && device->description[0] != '\0')
            std::fprintf(out, "%-16s %s\n", device->name, device->description);
        else
            std::fprintf(out, "%s\n", device->name);
    }
    if (all != nullptr) pcap_freealldevs(all);
    return true;
}
