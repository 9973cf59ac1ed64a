/*
 * Keeps one chosen entry of a fault table and applies it to the emulated card. Selecting only
 * records the entry; the fault itself is set when ApplyCardFault runs, so a choice takes effect at
 * the next machine start and at later ones until it is replaced or forgotten.
 */
#include "platform/machine/card_faults.h"

#include <cstring>

#include "platform/machine/bios.h"
#include "platform/machine/etherlink_card.h"

namespace {
void NoCard() { RemoveEtherlinkCard(); }
void NoConfigurationService() { SetBiosModel(false, 0); }
// Clears the enable bit alone: 0xD3 becomes 0xD2, and the interrupt, window and I/O base choices
// stay.
void NotEnabled() { CardSetPos2ForTests(static_cast<uint8_t>(CardPos2() & ~0x01)); }
void NoMemory() { SetCardWindowMissing(true); }
// Reaches into the chip, so this and the next three need the card already inserted.
void BusyStays() { CardChip()->faults.iscpBusyStays = true; }
void CommandsNeverEnd() { CardChip()->faults.commandsNeverEnd = true; }
void DumpDiffers() { CardChip()->faults.dumpDiffers = true; }
void AddressFails() { CardChip()->faults.addressSetupFails = true; }

// Points into the static table below, so there is nothing to free; null means no fault.
const CardFaultKind* selected = nullptr;
}  // namespace

const CardFaultKind kCardFaultKinds[] = {
    {"absent", "no card in any slot (0x301)", NoCard},
    {"no-configuration", "no slot configuration service (0x301)", NoConfigurationService},
    {"not-enabled", "the card switched off in its slot (0x301, a notice)", NotEnabled},
    {"memory", "its shared memory does not answer (0x302)", NoMemory},
    {"initialisation", "its controller never ends initialising (0x302)", BusyStays},
    {"commands", "its controller never ends a command (0x302)", CommandsNeverEnd},
    {"configuration", "its configuration reads back changed (0x303)", DumpDiffers},
    {"address", "its station address is not taken (0x305)", AddressFails},
    {nullptr, nullptr, nullptr},
};

// An unknown name leaves the earlier choice in place.
bool SelectCardFault(const char* name) {
    for (const CardFaultKind* kind = kCardFaultKinds; kind->name != nullptr; ++kind) {
        if (std::strcmp(kind->name, name) != 0) continue;
        selected = kind;
        return true;
    }
    return false;
}

void ForgetCardFault() { selected = nullptr; }

bool CardFaultSelected() { return selected != nullptr; }

void ApplyCardFault() {
    if (selected != nullptr) selected->apply();
}

void PrintCardFaultKinds(std::FILE* out, int indent) {
    for (const CardFaultKind* kind = kCardFaultKinds; kind->name != nullptr; ++kind)
        std::fprintf(out, "%*s%-17s %s\n", indent, "", kind->name, kind->what);
}
