// WrRxFilter: the receive mode in configuration byte 8 and the receive
// unit started or stopped, with the card's interrupt held off meanwhile.
#include "adapter/etherlink/driver_state.h"
#include "platform/machine/io_ports.h"

namespace {
constexpr uint8_t CONFIG_PROMISCUOUS = 0x01;
constexpr uint8_t CONFIG_BROADCAST_DISABLE = 0x02;

uint16_t Reprogram(uint16_t mode) {
    driver.receiveMode = mode;
    if (!AbortReceiver()) return Failed(ADAPTER_INIT_FAILED, "the receive unit's abort");
    if (mode == RX_OFF) return ADAPTER_OK;
    uint8_t& filter = driver.configuration[8];
    filter = static_cast<uint8_t>(filter | CONFIG_BROADCAST_DISABLE);
    if (mode & RX_BROADCAST) filter = static_cast<uint8_t>(filter & ~CONFIG_BROADCAST_DISABLE);
    filter = static_cast<uint8_t>(filter & ~CONFIG_PROMISCUOUS);
    if (mode & RX_PROMISCUOUS) filter = static_cast<uint8_t>(filter | CONFIG_PROMISCUOUS);
    if (!ConfigureController()) return Failed(ADAPTER_INIT_FAILED, "Configure for the receive mode");
    if (!VerifyConfiguration()) return Failed(ADAPTER_INIT_FAILED, "Dump for the receive mode");
    if (!StartReceiver()) return Failed(ADAPTER_INIT_FAILED, "the receive unit's start");
    return ADAPTER_OK;
}
}  // namespace

// Every way out puts the control register back as it was, so an early
// return never leaves the card's interrupt off. A mode that failed leaves
// the receiver off and says so, so that asking for it again tries again.
uint16_t SetReceiveMode(uint16_t mode) {
    uint8_t saved = PortIn(driver.config.controlPort);
    WriteControl(static_cast<uint8_t>((saved & ~CONTROL_INTERRUPT) | CONTROL_MODE_CHANGE));
    uint16_t status = mode == driver.receiveMode ? ADAPTER_OK : Reprogram(mode);
    if (status != ADAPTER_OK) driver.receiveMode = RX_OFF;
    WriteControl(saved);
    return status;
}

uint16_t EtherlinkWrRxFilter(uint16_t mode) {
    InterruptsOffUnlessHandler gate;
    return SetReceiveMode(mode);
}
