/*
 * Queued frames go one at a time to the glue that Initialise stored, in a counted batch from
 * ScriptedDeliver or round and round from Poll. During each glue call `delivering` points at the
 * current frame, and Copy takes its bytes from there. Initialise has to come first, then
 * ReceiveMode with a mode other than RX_OFF, because both delivery loops need `receiving` set.
 */
#include "adapter/scripted/scripted_source.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/interrupt_gate.h"

ScriptedCalls scriptedCalls;
uint16_t scriptedInitialiseStatus = ADAPTER_OK;
uint16_t scriptedReceiveModeStatus = ADAPTER_OK;
const char* scriptedFailureText = "";

namespace {
std::deque<std::vector<uint8_t>> queued;
ReceiveGlue glue = nullptr;
bool receiving = false;
const std::vector<uint8_t>* delivering = nullptr;
const uint8_t kStation[6] = {0x02, 0x60, 0x8C, 0x00, 0x00, 0x01};

uint16_t Detect(const InitRequest* request) {
    ++scriptedCalls.detect;
    if (request != nullptr) scriptedCalls.request = *request;
    return ADAPTER_OK;
}

uint16_t Initialise(ReceiveGlue upcall, uint16_t* count) {
    ++scriptedCalls.initialise;
    // Initialising turns the receiver off, even when the status returned is a failure.
    receiving = false;
    glue = upcall;
    *count = 1;
    return scriptedInitialiseStatus;
}

uint16_t Option(uint16_t) {
    ++scriptedCalls.option;
    return ADAPTER_OK;
}

uint16_t WhoAmI(const uint8_t** address) {
    ++scriptedCalls.whoAmI;
    *address = kStation;
    return ADAPTER_OK;
}

uint16_t ReceiveMode(uint16_t mode) {
    ++scriptedCalls.receiveModeCalls;
    scriptedCalls.receiveMode = mode;
    // A failing status leaves `receiving` as it was, though the mode is already recorded.
    if (scriptedReceiveModeStatus != ADAPTER_OK) return scriptedReceiveModeStatus;
    receiving = mode != RX_OFF;
    return ADAPTER_OK;
}

uint16_t Copy(uint16_t count, uint8_t* destination, uint8_t flags) {
    if (count == 0) return (flags & COPY_DISCARD_FLAG) != 0 ? ADAPTER_OK : ADAPTER_BAD_COPY;
    // A count beyond the frame is cut to its size: 100 asked of a 60-byte frame copies 60.
    size_t have = std::min<size_t>(count, delivering->size());
    std::memcpy(destination, delivering->data(), have);
    return ADAPTER_OK;
}

const char* Failure() { return scriptedFailureText; }

// The endless stream: the queue goes round, a ringful each time the
// tracing loop asks.
void Poll() {
    if (!scriptedEndless || !receiving || queued.empty()) return;
    InterruptsDisabled gate;
    while (receiveSide.ringHasRoom == nullptr || receiveSide.ringHasRoom()) {
        delivering = &queued.front();
        glue(0, static_cast<uint16_t>(delivering->size()), 0);
        delivering = nullptr;
        // The frame moves to the back before its emptied slot is popped, so A, B goes out as A, B,
        // A.
        queued.push_back(std::move(queued.front()));
        queued.pop_front();
    }
}
}  // namespace

bool scriptedEndless = false;

const AdapterDriver scriptedSourceDriver = {"scripted", Detect, Initialise, Option, WhoAmI, ReceiveMode, Copy, Failure,
                                            nullptr, Poll};

void ScriptedQueueFrame(const std::vector<uint8_t>& frame) { queued.push_back(frame); }

size_t ScriptedDeliver(size_t count) {
    size_t delivered = 0;
    // `receiving` is tested again for each frame, so a glue call that turns the receiver off ends
    // the batch early.
    while (delivered < count && receiving && !queued.empty()) {
        std::vector<uint8_t> frame = std::move(queued.front());
        queued.pop_front();
        InterruptsDisabled gate;
        delivering = &frame;
        glue(0, static_cast<uint16_t>(frame.size()), 0);
        delivering = nullptr;
        ++delivered;
    }
    return delivered;
}

size_t ScriptedQueued() { return queued.size(); }

void ScriptedFailDelivery(const char* reason) {
    InterruptsDisabled gate;
    receiving = false;
    // Only the pointer is kept, so the text must outlive its use; it is set before the report so
    // that Failure can already return it.
    scriptedFailureText = reason;
    ReportDeliveryFailure();
}

void ScriptedReset() {
    queued.clear();
    receiving = false;
    glue = nullptr;
    scriptedCalls = {};
    scriptedInitialiseStatus = ADAPTER_OK;
    scriptedReceiveModeStatus = ADAPTER_OK;
    scriptedFailureText = "";
    scriptedEndless = false;
}
