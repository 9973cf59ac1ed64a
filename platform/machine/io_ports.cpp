/*
 * Routes each port read or write to the device whose claimed range holds the port, passing the
 * offset from the range's start; the claims live in a fixed table searched on every access.
 */
#include "platform/machine/io_ports.h"

namespace {
struct PortRange {
    const PortDevice* device;
    uint16_t first;
    uint16_t count;
};

// The machine has a handful of devices: the controllers, the slot
// configuration ports and a card.
constexpr int kMaxRanges = 8;
PortRange ranges[kMaxRanges];

const PortRange* FindRange(uint16_t port) {
    // The earliest table entry wins where ranges overlap. With first 0x100 and count 8, port 0x107
    // gives 7 and matches, 0x108 gives 8 and does not.
    for (const PortRange& range : ranges)
        if (range.device != nullptr && port >= range.first && port - range.first < range.count) return &range;
    return nullptr;
}
}  // namespace

uint8_t PortIn(uint16_t port) {
    const PortRange* range = FindRange(port);
    if (range == nullptr || range->device->in == nullptr) return 0xFF;
    return range->device->in(static_cast<uint16_t>(port - range->first));
}

void PortOut(uint16_t port, uint8_t value) {
    const PortRange* range = FindRange(port);
    if (range == nullptr || range->device->out == nullptr) return;
    range->device->out(static_cast<uint16_t>(port - range->first), value);
}

void ClaimPorts(const PortDevice* device, uint16_t first, uint16_t count) {
    // Frees the device's old entry first, so a device that moves never answers at both bases.
    ReleasePorts(device);
    for (PortRange& range : ranges) {
        if (range.device != nullptr) continue;
        range = {device, first, count};
        return;
    }
}

void ReleasePorts(const PortDevice* device) {
    for (PortRange& range : ranges)
        if (range.device == device) range = {};
}
