/*
 * Answers the configuration query from two settings; when the service is off, the caller's byte
 * stays untouched.
 */
#include "platform/machine/bios.h"

namespace {
bool serviceAnswers = true;
uint8_t model = 0xFC;
}  // namespace

bool BiosSystemConfiguration(uint8_t* modelByte) {
    if (!serviceAnswers) return false;
    *modelByte = model;
    return true;
}

void SetBiosModel(bool answers, uint8_t modelByte) {
    serviceAnswers = answers;
    model = modelByte;
}
