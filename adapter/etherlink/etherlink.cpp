// The driver's table behind the adapter boundary, what the tests read of
// its state, and what program end puts back.
#include "adapter/etherlink/etherlink.h"

#include "adapter/etherlink/driver_state.h"
#include "platform/machine/io_ports.h"

// Offers the driver to the capture code as a table of entry points, gives read access to its
// shared state, and undoes the interrupt hook at program end. The two null entries say that the
// card holds each frame whole and delivers from its interrupt, without polling.
const AdapterDriver etherlinkDriver = {
    "EtherLink/MC",        EtherlinkDetectAdapter, EtherlinkInitParameters, EtherlinkDriverOption,
    EtherlinkWhoAmI,       EtherlinkWrRxFilter,    EtherlinkCopyReceived,   EtherlinkLastFailure,
    nullptr,               nullptr,
};

const DriverConfig& EtherlinkConfig() { return driver.config; }
uint16_t EtherlinkTimeoutCount() { return driver.timeoutCount; }
uint16_t EtherlinkReceiveMode() { return driver.receiveMode; }
uint32_t EtherlinkFramesDelivered() { return driver.framesDelivered; }
uint32_t EtherlinkInterruptsServed() { return driver.interruptsServed; }
const char* EtherlinkLastDiagnostic() { return driver.diagnostic; }

void EtherlinkShutdown() {
    InterruptsOffUnlessHandler gate;
    // Covers a program end before any set-up, and makes a second call do nothing.
    if (!driver.hooked) return;
    SetVector(driver.hookedVector, driver.previousVector);
    const DriverConfig& config = driver.config;
    // Only the card's bit is added; the other lines keep their masks.
    PortOut(config.picMaskPort, static_cast<uint8_t>(PortIn(config.picMaskPort) | config.irqBit));
    WriteControl(static_cast<uint8_t>(driver.control & ~CONTROL_INTERRUPT));
    driver.hooked = false;
}

void EtherlinkForgetState() {
    InterruptsOffUnlessHandler gate;
    driver = {};
}
