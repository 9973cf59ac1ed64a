// Faults an operator can put into the emulated machine to see how the
// program meets a card that fails: each kind sets one of the switches the
// machine has for misbehaving hardware, every time the machine is started.
// A trace then fails as the card's driver finds it (its status, the step,
// and for a card that is there but switched off the driver's notice).
#pragma once

#include <cstdio>

struct CardFaultKind {
    const char* name;
    const char* what;  // what the machine does, and the driver's status then
    void (*apply)();   // with the interrupt gate held, the card just inserted
};

// The kinds in the order the help lists them, ended by a null name.
extern const CardFaultKind kCardFaultKinds[];

// false for a name that is not a kind.
bool SelectCardFault(const char* name);
void ForgetCardFault();
bool CardFaultSelected();

// What StartEmulatedMachine calls once the card is in its slot.
void ApplyCardFault();

// One line per kind, indented by `indent` blanks.
void PrintCardFaultKinds(std::FILE* out, int indent);
