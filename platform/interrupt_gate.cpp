/*
 * Builds the one shared mutex on the first call.
 */
#include "platform/interrupt_gate.h"

std::mutex& InterruptGate() {
    static std::mutex gate;
    return gate;
}
