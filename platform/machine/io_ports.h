// The emulated machine's I/O port bus: the processor's IN and OUT
// instructions. Each device of the machine claims a range of ports; a read
// of a port nobody claims gives 0xFF (an open bus), a write goes nowhere.
#pragma once

#include <cstdint>

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// A device's decoding of its range: `offset` counts from the range's first
// port.
struct PortDevice {
    uint8_t (*in)(uint16_t offset);
    void (*out)(uint16_t offset, uint8_t value);
};

// Claims `count` ports from `first` for `device` (a device claims one range;
// claiming again moves it, as a card does when its I/O base changes).
void ClaimPorts(const PortDevice* device, uint16_t first, uint16_t count);
void ReleasePorts(const PortDevice* device);
