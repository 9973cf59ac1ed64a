#include "adapter/pcap/interface_list.h"

#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <pcap/pcap.h>
#include <sys/socket.h>

#include <cstdlib>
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

// The interface's link-layer entry among its addresses, if it has one: the
// pseudo-devices (any, nflog, the buses) have none.
const sockaddr_ll* LinkEntry(const pcap_if_t& device) {
    for (const pcap_addr_t* entry = device.addresses; entry != nullptr; entry = entry->next)
        if (entry->addr != nullptr && entry->addr->sa_family == AF_PACKET)
            return reinterpret_cast<const sockaddr_ll*>(entry->addr);
    return nullptr;
}

// libpcap gives Ethernet frames of an Ethernet link, and of the loopback,
// whose frames the kernel gives Ethernet headers.
bool IsEthernet(const pcap_if_t& device) {
    const sockaddr_ll* link = LinkEntry(device);
    return link != nullptr && (link->sll_hatype == ARPHRD_ETHER || link->sll_hatype == ARPHRD_LOOPBACK);
}

// The station address, if the link has one.
bool StationAddress(const pcap_if_t& device, uint8_t address[6]) {
    const sockaddr_ll* link = LinkEntry(device);
    if (link == nullptr || link->sll_halen != 6) return false;
    std::memcpy(address, link->sll_addr, 6);
    return true;
}

// A number of -i: digits only, from 1; 0 when it is none.
unsigned long InterfaceNumber(const char* text) {
    size_t digits = std::strspn(text, "0123456789");
    if (digits == 0 || digits > 9 || text[digits] != '\0') return 0;
    return std::strtoul(text, nullptr, 10);
}

void Fill(const pcap_if_t& device, CaptureInterface* result) {
    result->found = true;
    result->ethernet = IsEthernet(device);
    result->hasAddress = StationAddress(device, result->address);
    std::snprintf(result->name, sizeof result->name, "%s", device.name);
}
}  // namespace

bool FindCaptureInterface(const char* asked, CaptureInterface* result, char* message, size_t size) {
    *result = {};
    pcap_if_t* all = nullptr;
    if (!ListAll(&all, message, size)) return false;
    for (const pcap_if_t* device = all; device != nullptr && !result->found; device = device->next)
        if (std::strcmp(device->name, asked) == 0) Fill(*device, result);
    unsigned long number = result->found ? 0 : InterfaceNumber(asked);
    result->byNumber = number != 0;
    for (const pcap_if_t* device = all; device != nullptr && number != 0; device = device->next)
        if (IsEthernet(*device) && --number == 0) Fill(*device, result);
    if (all != nullptr) pcap_freealldevs(all);
    return true;
}

bool ListCaptureInterfaces(std::FILE* out, char* message, size_t size) {
    pcap_if_t* all = nullptr;
    if (!ListAll(&all, message, size)) return false;
    unsigned number = 0;
    for (const pcap_if_t* device = all; device != nullptr; device = device->next) {
        if (!IsEthernet(*device)) continue;
        char label[300];
        std::snprintf(label, sizeof label, "%u.%s", ++number, device->name);
        if (device->description != nullptr && device->description[0] != '\0')
            std::fprintf(out, "%-16s %s\n", label, device->description);
        else
            std::fprintf(out, "%s\n", label);
    }
    if (all != nullptr) pcap_freealldevs(all);
    return true;
}
