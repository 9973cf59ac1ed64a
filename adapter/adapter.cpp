#include "adapter/adapter.h"

#include <atomic>
#include <cstring>

#include "platform/interrupt_gate.h"

#include "platform/exit.h"
#include "platform/machine/vectors.h"

const AdapterDriver* adapterDriver = nullptr;
const uint8_t* stationAddress = nullptr;
ReceiveSideCalls receiveSide = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

void SelectAdapterDriver(const AdapterDriver* driver) { adapterDriver = driver; }

void SetRequestParameters(InitRequest* request, const char* text) {
    std::memcpy(request->bytes + kRequestParametersAt, &text, sizeof text);
}

const char* RequestParameters(const InitRequest* request) {
    const char* text = nullptr;
    std::memcpy(&text, request->bytes + kRequestParametersAt, sizeof text);
    return text;
}

namespace {
const char kInitText[] = "filename 3 300 1 \n";

// The failure texts, blanks and all: each is one line, the first row of
// the failure panel.
const char kInitParametersFailed[] = "ERROR : Bad return from InitParameters call ";
const char kWhoAmIFailed[] = "ERROR : Bad return from WhoAmI proc ";
const char kWrRxFilterFailed[] = " ERROR : Bad return from WrRxFilter proc";

// Set by a source's delivery thread, read by the tracing loop.
std::atomic<bool> deliveryFailed{false};

// The source and glue of the last set-up, which the way out puts back to
// idle: InitParameters stops and joins a delivery thread.
const AdapterDriver* setUpDriver = nullptr;
ReceiveGlue setUpGlue = nullptr;

void IdleSourceOnExit() {
    if (setUpDriver == nullptr) return;
    uint16_t count = 0;
    setUpDriver->InitParameters(setUpGlue, &count);
}

bool Fail(AdapterFailure* failure, const char* message, uint16_t status) {
    failure->message = message;
    failure->reason = adapterDriver != nullptr ? adapterDriver->LastFailure() : "no frame source is selected";
    failure->status = status;
    return false;
}
}  // namespace

// The program's interrupt vectors 0 to 63 as they were before a driver
// hooked one. The host sources deliver on threads and take no vector, so
// for them the copy only keeps what the machine's table held.
SavedVector savedVectors[kSavedVectorCount];

void SaveVectors() {
    InterruptsDisabled gate;
    for (int vector = 0; vector < kSavedVectorCount; ++vector) savedVectors[vector] = GetVector(static_cast<uint8_t>(vector));
}

// The calling sequence of a trace's start and end. InitParameters resets
// the source with its receiver off, so the closing sequence is the opening
// one without WrRxFilter, and nothing is delivered after it returns.
bool AdapterSetUp(bool stopping, ReceiveGlue glue, AdapterFailure* failure) {
    if (adapterDriver == nullptr) return Fail(failure, kInitParametersFailed, ADAPTER_NOT_FOUND);
    setUpDriver = adapterDriver;
    setUpGlue = glue;
    PlatformAddExitHook(IdleSourceOnExit);
    InitRequest request{};
    SetRequestParameters(&request, kInitText);
    SaveVectors();
    uint16_t status = adapterDriver->DetectAdapter(&request);
    if (status != ADAPTER_OK) return Fail(failure, kInitParametersFailed, status);
    uint16_t count = 0;
    status = adapterDriver->InitParameters(glue, &count);
    if (status != ADAPTER_OK) return Fail(failure, kInitParametersFailed, status);
    adapterDriver->DriverOption(6);
    status = adapterDriver->WhoAmI(&stationAddress);
    if (status != ADAPTER_OK) return Fail(failure, kWhoAmIFailed, status);
    if (stopping) return true;
    deliveryFailed.store(false);  // the source's thread, if any, has ended
    status = adapterDriver->WrRxFilter(RX_PROMISCUOUS);
    if (status != ADAPTER_OK) return Fail(failure, kWrRxFilterFailed, status);
    return true;
}

void ReportDeliveryFailure() { deliveryFailed.store(true, std::memory_order_release); }

bool DeliveryFailed() { return deliveryFailed.load(std::memory_order_acquire); }

AdapterFailure DeliveryFailure() {
    AdapterFailure failure{};
    Fail(&failure, "ERROR : The frame source failed during the trace", ADAPTER_INIT_FAILED);
    return failure;
}
